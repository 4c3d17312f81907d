/*
 * Checks the decisions made at program start (restart argument, version, file digest, signature,
 * single instance) as plain functions on tables of cases, then runs real downloads against a local
 * HTTP server. The download tests use short limits, so that size cap, rate window and deadline can
 * each be reached within seconds. The last test drives the self-update and the welcome page
 * through the same kinds of bad reply and checks that the old files stay in place. Its expected
 * messages separate a failed download from one the operator cancelled.
 */
#include "app/download.h"
#include "app/instancelock.h"
#include "app/selfupdate.h"
#include "foundation/progresssink.h"
#include "support/ed25519testkey.h"
#include "support/httptestserver.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

// The position, the letter case and the absence of a trailing blank all count. The empty list is
// included because the second element must not be read without checking the length.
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

TEST(StartupRules, OnlyANewerVersionUpdates) {
  struct Case {
    const char *offered;
    const char *running;
    bool update;
  };
  const Case cases[] = {
      {"1.0.0.1", "1.0.0.0", true},   {"2.0", "1.9.9.9", true},
      {"1.10.0.0", "1.9.0.0", true},  {"1.0.0.0", "1.0.0.0", false},
      {"1.0", "1.0.0.0", false},      {"1.0.0.0", "1.0.0.1", false},
      {"0.9.9.9", "1.0.0.0", false},  {"1.0.0.0 ", "1.0.0.0", false},
      {"1.0.0.0a", "1.0.0.0", false}, {"", "1.0.0.0", false},
      {"1..0", "1.0.0.0", false},     {"1.0.0.0.1", "1.0.0.0", false},
      {"-1.0", "0.0", false},         {"2.0", "", true},
      {"2.0", "unknown", true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(NeedsProgramUpdate(c.offered, c.running), c.update)
        << c.offered << " / " << c.running;
}

TEST(StartupRules, FileRefreshByExactDigest) {
  TempProgramFolder folder;
  // The name is given without a folder and is looked up in the program folder.
  EXPECT_TRUE(NeedsFileRefresh("welcome.mht", "D41D8CD98F00B204E9800998ECF8427E")) << "missing";
  QFile f(folder.path() + "welcome.mht");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<html>欢迎</html>");
  // Closing flushes the bytes; otherwise the digest could be taken of an incomplete file.
  f.close();
  const QByteArray md5 =
      QCryptographicHash::hash("<html>欢迎</html>", QCryptographicHash::Md5).toHex();
  // The comparison is exact and expects upper-case hex, hence toUpper() here.
  EXPECT_FALSE(NeedsFileRefresh("welcome.mht", QString::fromLatin1(md5.toUpper())));
  EXPECT_TRUE(NeedsFileRefresh("welcome.mht", QString::fromLatin1(md5)))
      << "a lower-case digest never matches";
  EXPECT_TRUE(NeedsFileRefresh("welcome.mht", ""));
  EXPECT_EQ(WelcomePagePath(), folder.path() + "welcome.mht");
}

TEST(StartupRules, DownloadPercentIn64Bits) {
  // 2147483648, one more than a signed 32-bit integer can hold.
  const qint64 big = qint64(1) << 31;
  EXPECT_EQ(DownloadPercent(1, 3), 33);
  // Rounded to the nearest percent: 66.67 gives 67, where cutting off would give 66.
  EXPECT_EQ(DownloadPercent(2, 3), 67);
  EXPECT_EQ(DownloadPercent(0, 10), 0);
  EXPECT_EQ(DownloadPercent(10, 10), 100);
  EXPECT_EQ(DownloadPercent(big, 3 * big), 33) << "totals above 2^31";
  // One byte short still rounds up to 100, so 100 percent does not prove that a download is
  // complete.
  EXPECT_EQ(DownloadPercent(5 * big - 1, 5 * big), 100);
  // The total is 2^62, which fits in 64 bits, but multiplying the received bytes by 100 first
  // would overflow.
  EXPECT_EQ(DownloadPercent(big * big / 2, big * big), 50);
  // More bytes than announced would be 120 percent; the result is held at 100.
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
  const QString v = "2.0.0.0";
  // The signature covers the version together with the bytes, so an old program cannot be offered
  // again under a newer number.
  const QByteArray sig = key.signUpdate(v, program);
  EXPECT_TRUE(VerifyProgramSignature(path, v, sig, key.publicKeyBase64()));
  EXPECT_FALSE(VerifyProgramSignature(path, "1.0.0.0", sig, key.publicKeyBase64()))
      << "signed as another version";
  EXPECT_FALSE(VerifyProgramSignature(path, v, key.sign(program), key.publicKeyBase64()))
      << "the bytes alone are not signed";
  EXPECT_FALSE(VerifyProgramSignature(path, v, sig, other.publicKeyBase64()));
  EXPECT_FALSE(
      VerifyProgramSignature(path, v, other.signUpdate(v, program), key.publicKeyBase64()));
  // A single added blank in the signed bytes is enough to make the signature fail.
  EXPECT_FALSE(
      VerifyProgramSignature(path, v, key.signUpdate(v, program + " "), key.publicKeyBase64()));
  // An Ed25519 signature has 64 bytes; one that is a byte short is refused.
  EXPECT_FALSE(VerifyProgramSignature(path, v, sig.left(63), key.publicKeyBase64()));
  EXPECT_FALSE(VerifyProgramSignature(path, v, sig, ""));
  EXPECT_FALSE(VerifyProgramSignature(path, v, sig, "not base64!"));
  // A file that cannot be read gives false like a bad signature, so the caller has one failure to
  // handle.
  EXPECT_FALSE(VerifyProgramSignature(dir.path() + "/missing", v, sig, key.publicKeyBase64()));
  // An empty file is signed like any other.
  QFile e(dir.path() + "/empty");
  ASSERT_TRUE(e.open(QIODevice::WriteOnly));
  e.close();
  EXPECT_TRUE(
      VerifyProgramSignature(e.fileName(), v, key.signUpdate(v, {}), key.publicKeyBase64()));
}

TEST(StartupRules, OneInstancePerLockUntilReleased) {
  QTemporaryDir dir;
  TInstanceLock first, second;
  EXPECT_TRUE(first.acquire(dir.path(), "PelsaClient"));
  EXPECT_TRUE(first.held());
  // The lock is refused even to a second object in the same process, and folder and name together
  // identify it, as the next line shows.
  EXPECT_FALSE(second.acquire(dir.path(), "PelsaClient"));
  EXPECT_TRUE(second.acquire(dir.path(), "OtherName"));
  first.release();
  // The temporary object is destroyed at the end of the statement, so it keeps no lock for the
  // lines below.
  EXPECT_TRUE(TInstanceLock().acquire(dir.path(), "PelsaClient"));
  // A folder where no lock file can be made does not keep the program from running.
  EXPECT_TRUE(first.acquire(dir.path() + "/missing", "PelsaClient"));
  // A true result means only that the program may run; held() tells whether there really is a
  // lock.
  EXPECT_FALSE(first.held());
}

// --- Downloads that must end ---------------------------------------------------------------

namespace {

// Records percents; says "cancel" once told to.
struct CancellingSink final : ProgressSink {
  // Changed from outside and read through cancelRequested(), so a test can cancel before or during
  // a download.
  bool cancel = false;
  int starts = 0;
  void start(const QString &, int) override { ++starts; }
  void reset(int, int) override {}
  void increase(int) override {}
  void setPercent(int) override {}
  void finish() override {}
  bool cancelRequested() const override { return cancel; }
};

// What one download left behind: its result, the time it took in milliseconds and the bytes in the
// file.
struct DownloadRun {
  DownloadResult result;
  qint64 ms;
  qint64 kept;
};

// Runs one download into a directory of its own, which is deleted on return. The size therefore
// has to be read here and handed back by value.
DownloadRun download(const QString &url, const DownloadLimits &limits,
                     ProgressSink *progress = nullptr) {
  QTemporaryDir dir;
  QFile out(dir.path() + "/part");
  out.open(QIODevice::WriteOnly);
  QElapsedTimer t;
  t.start();
  const DownloadResult result = DownloadUrlToFile(url, out, progress, limits);
  // Closed before the size is asked for, so buffered bytes are counted too.
  out.close();
  return {result, t.elapsed(), QFileInfo(out.fileName()).size()};
}

// Small enough to be reached quickly, yet a whole body of 300 KiB stays well under the cap of 1
// MiB. A window of 400 ms must bring at least 1024 bytes.
DownloadLimits quickLimits() {
  DownloadLimits l;
  l.maxBytes = 1 << 20;
  l.deadlineMs = 3000;
  l.rateWindowMs = 400;
  l.minWindowBytes = 1024;
  return l;
}

} // namespace

TEST(Download, EveryDownloadEnds) {
  CoreAppScope app;
  const QByteArray body(300 * 1024, 'b');
  struct Case {
    const char *what;
    HttpTestServer::Reply reply;
    DownloadLimits limits;
    DownloadResult result;
    qint64 maxMs;
  };
  // Only the deadline is shortened, so that the last case fails on it alone: 2048 bytes every 20
  // ms bring about 40 KiB per window, far above the minimum.
  DownloadLimits shortDeadline = quickLimits();
  shortDeadline.deadlineMs = 600;
  const Case cases[] = {
      {"whole", {body}, quickLimits(), DownloadResult::Done, 3000},
      // Refused on its announced length, before a byte of the body (which never comes).
      {"announced too large",
       {"x", 1, 60000, qint64(1) << 40},
       quickLimits(),
       DownloadResult::TooLarge,
       1500},
      {"unannounced, beyond the cap",
       {{}, 1 << 16, 0, -2, true},
       quickLimits(),
       DownloadResult::TooLarge,
       3000},
      // One byte every 50 ms: 8 bytes in a window that must bring 1024.
      {"trickling", {body, 1, 50}, quickLimits(), DownloadResult::Failed, 1500},
      // 2 KiB every 20 ms passes every window but would need 3 s in all.
      {"past the deadline", {body, 2048, 20}, shortDeadline, DownloadResult::Failed, 1500},
  };
  for (const Case &c : cases) {
    // A new server for each case, so that sent() counts the bytes of this case only.
    HttpTestServer server;
    server.setReply(c.reply);
    const DownloadRun run = download(server.url(), c.limits);
    EXPECT_EQ(run.result, c.result) << c.what;
    EXPECT_LT(run.ms, c.maxMs) << c.what;
    // Holds for the refused downloads too: bytes beyond the cap must not reach the file.
    EXPECT_LE(run.kept, c.limits.maxBytes) << c.what;
    if (c.result == DownloadResult::Done) {
      EXPECT_EQ(run.kept, body.size());
    }
    if (c.result == DownloadResult::TooLarge) {
      // The server may have sent more than was kept, as socket buffers take some, but eight times
      // the cap (8 MiB) shows that it did not go on sending.
      EXPECT_LT(server.sent(), 8 * c.limits.maxBytes) << c.what << ": the server was stopped";
    }
  }
}

TEST(Download, TheOperatorCancels) {
  CoreAppScope app;
  HttpTestServer server;
  // 100 bytes every 50 ms make about 800 per window, below the minimum of 1024. The cancel at 300
  // ms must therefore come before the first window ends at 400 ms, or the result would be Failed.
  server.setReply({QByteArray(100000, 'c'), 100, 50});
  CancellingSink sink;
  // The download call blocks this function, so the timer can fire only if the download keeps
  // processing events.
  QTimer::singleShot(300, [&] { sink.cancel = true; });
  const DownloadRun run = download(server.url(), quickLimits(), &sink);
  EXPECT_EQ(run.result, DownloadResult::Cancelled);
  EXPECT_LT(run.ms, 1500);
}

TEST(Download, UpdateAndWelcomePageRefuseSlowLargeAndCancelledDownloads) {
  CoreAppScope app;
  TempProgramFolder folder;
  ScriptedPrompter prompter;
  const QString program = folder.path() + "PelsaClient";
  const QByteArray old = "#!/bin/sh\necho old\n";
  auto writeFile = [](const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  };
  writeFile(program, old);
  // Taken after the program file is written and with hidden files included, so a leftover
  // temporary file would show up in the later comparison.
  const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
  // No case completes its download, so nothing is ever signed with this key.
  Ed25519TestKey key;

  // message tells whether the failure text is expected; the operator's own cancel ends without
  // one.
  struct Case {
    const char *what;
    HttpTestServer::Reply reply;
    bool cancel;
    bool message;
  };
  const Case updates[] = {
      {"trickling", {QByteArray(4096, 'p'), 1, 50}, false, true},
      {"announced too large", {"p", 1, 60000, qint64(1) << 40}, false, true},
      {"unannounced, too large", {{}, 1 << 16, 0, -2, true}, false, true},
      {"cancelled", {QByteArray(100000, 'p'), 100, 50}, true, false},
  };
  for (const Case &c : updates) {
    HttpTestServer server;
    server.setReply(c.reply);
    CancellingSink sink;
    // Set before the call, so the cancel is already pending when the sink is first asked.
    sink.cancel = c.cancel;
    // The prompter outlives the loop, so a message of the previous case must not be taken for one
    // of this case.
    prompter.clear();
    EXPECT_FALSE(
        RunSelfUpdate(program, "9.0.0.0", server.url(), key.publicKeyBase64(), sink, quickLimits()))
        << c.what;
    EXPECT_EQ(prompter.lastText(), c.message ? kDownloadFailedText : QString()) << c.what;
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Whatever ended the download, the installed program must still hold its old bytes.
    EXPECT_EQ(f.readAll(), old) << c.what;
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), before)
        << c.what << ": nothing left behind";
  }

  // A welcome page too large, or cancelled, is not taken, and the start goes on; a trickling
  // one fails as any failed download does.
  writeFile(WelcomePagePath(), "old page");
  // Does not match the digest of "old page", so a download is attempted in every case.
  const QString digest = "00112233445566778899AABBCCDDEEFF";
  // The first case announces one byte more than the page's cap, the smallest size that must be
  // refused.
  const Case pages[] = {
      {"announced too large", {"w", 1, 60000, kMaxWelcomePageBytes + 1}, false, false},
      {"unannounced, too large", {{}, 1 << 16, 0, -2, true}, false, false},
      {"cancelled", {QByteArray(100000, 'w'), 100, 50}, true, false},
      {"trickling", {QByteArray(4096, 'w'), 1, 50}, false, true},
  };
  for (const Case &c : pages) {
    HttpTestServer server;
    server.setReply(c.reply);
    CancellingSink sink;
    sink.cancel = c.cancel;
    prompter.clear();
    DownloadLimits limits = quickLimits();
    // Raises the general limit so that it cannot be what stops the download.
    limits.maxBytes = kMaxDownloadBytes; // the page's own cap applies
    // True means the start may go on. A page that is too large or cancelled counts as that; only a
    // failed download gives false, together with the message.
    EXPECT_EQ(RefreshWelcomePage(digest, server.url(), sink, limits), !c.message) << c.what;
    EXPECT_EQ(prompter.lastText(), c.message ? kDownloadFailedText : QString()) << c.what;
    QFile f(WelcomePagePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old page")) << c.what;
    if (c.reply.endless) {
      // Stopped at the cap: beyond it only what the sockets held (loopback buffers grow to
      // a few MB), whatever the cap.
      EXPECT_LT(server.sent(), kMaxWelcomePageBytes + 4 * 1024 * 1024) << c.what;
    }
  }
  EXPECT_TRUE(WelcomePageShowable());
  // One byte over the cap, then exactly the cap: the limit itself is still allowed.
  writeFile(WelcomePagePath(), QByteArray(kMaxWelcomePageBytes + 1, ' '));
  EXPECT_FALSE(WelcomePageShowable()) << "a page beyond the cap is not shown";
  writeFile(WelcomePagePath(), QByteArray(kMaxWelcomePageBytes, ' '));
  EXPECT_TRUE(WelcomePageShowable());
}
