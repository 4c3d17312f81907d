/*
 * Writes the installation's settings to the .install file in the program folder, reads them back,
 * and then feeds the reader hand-written files. A missing file or an unusable endpoint raises
 * KwError, while absent keys and an unreadable number fall back to defaults.
 */
#include "foundation/kwerror.h"
#include "service/installsettings.h"
#include "support/testenv.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(InstallSettings, ReadsWhatWasWrittenAndChecksTheEndpoint) {
  TempProgramFolder folder;
  const QString path = InstallSettings::filePath();
  EXPECT_TRUE(path.startsWith(folder.path()));
  EXPECT_TRUE(path.endsWith(QStringLiteral(".install")));
  EXPECT_THROW(InstallSettings::loadFrom(path), KwError) << "missing file";

  InstallSettings s;
  s.endpoint = QStringLiteral("https://svc.example:8443/soap/ISr");
  s.retryCount = 5;
  s.settingsKey = QStringLiteral("k1");
  s.forcedVerificationKey = QStringLiteral("AbCdEfGhIj");
  s.updatePublicKey = QStringLiteral("pub");
  s.aliasBrandName = QStringLiteral("旧名");
  s.saveTo(path);
  const InstallSettings r = InstallSettings::loadFrom(path);
  EXPECT_EQ(r.endpoint, s.endpoint);
  EXPECT_EQ(r.retryCount, 5);
  EXPECT_EQ(r.settingsKey, s.settingsKey);
  EXPECT_EQ(r.forcedVerificationKey, s.forcedVerificationKey);
  EXPECT_EQ(r.updatePublicKey, s.updatePublicKey);
  EXPECT_EQ(r.aliasBrandName, s.aliasBrandName);
  // The timeout was not set above, so this is the default of 100 seconds after a round trip.
  EXPECT_EQ(r.timeoutMs, 100000);

  for (const char *bad : {"file:///etc/passwd", "ftp://x/soap/ISr", "not a url", "http://"}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The text is written directly, not with saveTo, so the check under test is the reader's own.
    f.write(QByteArray("[Service]\nEndpoint=") + bad + "\n");
    f.close();
    EXPECT_THROW(InstallSettings::loadFrom(path), KwError) << bad;
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("[Service]\nRetryCount=x\n");
  f.close();
  const InstallSettings d = InstallSettings::loadFrom(path);
  // "x" is no number and gives the default of 3, and the absent endpoint gives the local address;
  // neither raises, unlike an endpoint that is present but bad.
  EXPECT_EQ(d.retryCount, 3);
  EXPECT_EQ(d.endpoint, QStringLiteral("http://127.0.0.1:8717/soap/ISr"));
}
