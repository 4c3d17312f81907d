#include "app/download.h"
#include "app/instancelock.h"
#include "app/selfupdate.h"
#include "support/ed25519testkey.h"
#include "support/testenv.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(StartupRules, RestartArgumentIsTheExactFirstArgument) {
  struct Case {
    QStringList args;
    bool restart;
  };
  const Case cases[] = {
      {{"PelsaClient", "/restart"}, true},
      {{"PelsaClient", "/restart", "x"}, true},
      {{"PelsaClient", "x", "/restart"}, false},
      {{"PelsaClient", "/RESTART"}, false},
      {{"PelsaClient", "/restart "}, false},
      {{"PelsaClient"}, false},
      {{}, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(IsRestartArgument(c.args), c.restart) << qPrintable(c.args.join('|'));
}

TEST(StartupRules, AnyTextualDifferenceOfTheVersionUpdates) {
  EXPECT_FALSE(NeedsProgramUpdate("1.0.0.0", "1.0.0.0"));
  EXPECT_TRUE(NeedsProgramUpdate("1.0.0.0 ", "1.0.0.0"));
  EXPECT_TRUE(NeedsProgramUpdate("1.0.0.0a", "1.0.0.0A"));
  EXPECT_TRUE(NeedsProgramUpdate("", "1.0.0.0"));
}

TEST(StartupRules, FileRefreshByExactDigest) {
  TempProgramFolder folder;
  EXPECT_TRUE(NeedsFileRefresh("welcome.mht", "D41D8CD98F00B204E9800998ECF8427E")) << "missing";
  QFile f(folder.path() + "welcome.mht");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<html>欢迎</html>");
  f.close();
  const QByteArray md5 =
      QCryptographicHash::hash("<html>欢迎</html>", QCryptographicHash::Md5).toHex();
  EXPECT_FALSE(NeedsFileRefresh("welcome.mht", QString::fromLatin1(md5.toUpper())));
  EXPECT_TRUE(NeedsFileRefresh("welcome.mht", QString::fromLatin1(md5)))
      << "a lower-case digest never matches";
  EXPECT_TRUE(NeedsFileRefresh("welcome.mht", ""));
  EXPECT_EQ(WelcomePagePath(), folder.path() + "welcome.mht");
}

TEST(StartupRules, DownloadPercentIn64Bits) {
  const qint64 big = qint64(1) << 31;
  EXPECT_EQ(DownloadPercent(1, 3), 33);
  EXPECT_EQ(DownloadPercent(2, 3), 67);
  EXPECT_EQ(DownloadPercent(0, 10), 0);
  EXPECT_EQ(DownloadPercent(10, 10), 100);
  EXPECT_EQ(DownloadPercent(big, 3 * big), 33) << "totals above 2^31";
  EXPECT_EQ(DownloadPercent(5 * big - 1, 5 * big), 100);
  EXPECT_EQ(DownloadPercent(big * big / 2, big * big), 50);
  EXPECT_EQ(DownloadPercent(12, 10), 100);
  EXPECT_FALSE(DownloadPercent(5, 0).has_value()) << "unknown total leaves the bar";
  EXPECT_FALSE(DownloadPercent(5, -1).has_value());
}

TEST(StartupRules, ProgramSignature) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/prog";
  const QByteArray program = "#!/bin/sh\necho new\n";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(program);
  f.close();
  Ed25519TestKey key, other;
  const QByteArray sig = key.sign(program);
  EXPECT_TRUE(VerifyProgramSignature(path, sig, key.publicKeyBase64()));
  EXPECT_FALSE(VerifyProgramSignature(path, sig, other.publicKeyBase64()));
  EXPECT_FALSE(VerifyProgramSignature(path, other.sign(program), key.publicKeyBase64()));
  EXPECT_FALSE(VerifyProgramSignature(path, key.sign(program + " "), key.publicKeyBase64()));
  EXPECT_FALSE(VerifyProgramSignature(path, sig.left(63), key.publicKeyBase64()));
  EXPECT_FALSE(VerifyProgramSignature(path, sig, ""));
  EXPECT_FALSE(VerifyProgramSignature(path, sig, "not base64!"));
  EXPECT_FALSE(VerifyProgramSignature(dir.path() + "/missing", sig, key.publicKeyBase64()));
  // An empty file is signed like any other.
  QFile e(dir.path() + "/empty");
  ASSERT_TRUE(e.open(QIODevice::WriteOnly));
  e.close();
  EXPECT_TRUE(VerifyProgramSignature(e.fileName(), key.sign({}), key.publicKeyBase64()));
}

TEST(StartupRules, OneInstancePerLockUntilReleased) {
  QTemporaryDir dir;
  TInstanceLock first, second;
  EXPECT_TRUE(first.acquire(dir.path(), "PelsaClient"));
  EXPECT_TRUE(first.held());
  EXPECT_FALSE(second.acquire(dir.path(), "PelsaClient"));
  EXPECT_TRUE(second.acquire(dir.path(), "OtherName"));
  first.release();
  EXPECT_TRUE(TInstanceLock().acquire(dir.path(), "PelsaClient"));
  // A folder where no lock file can be made does not keep the program from running.
  EXPECT_TRUE(first.acquire(dir.path() + "/missing", "PelsaClient"));
  EXPECT_FALSE(first.held());
}
