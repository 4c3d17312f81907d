/*
 * Writes small settings files into a temporary program folder, loads them through
 * LoadClientSettings and compares both the values in memory and the file read back from disk. The
 * fixture installs the codec key and the alias brand before a test body runs, since coded() and
 * the loader must work with the same key. The remembered-login functions are then called on the
 * loaded settings, and LoadRememberedLogin is repeated after writes and deletes to see their
 * effect. Settings, key folder and install settings are shared by the whole process, so one test's
 * state would reach the next without the teardown.
 */
#include "app/clientsettings.h"
#include "app/inifile.h"
#include "app/userprotect.h"
#include "foundation/aestextcodec.h"
#include "service/installsettings.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The one key for both directions: SetUp gives it to the program and coded() enciphers with it, so
// a change here needs no other edit.
const QString kKey = QStringLiteral("QwErTyUiOp");

// The members are built before SetUp runs, so the temporary paths exist when it uses them. They
// are destroyed in reverse order after TearDown, the program folder last.
class ClientSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    InstallSettings s;
    s.settingsKey = kKey;
    s.aliasBrandName = QStringLiteral("旧品牌");
    setInstallSettings(s);
    // Keeps the key that protects passwords inside a temporary directory instead of the real
    // user's configuration. The subfolder is not created here.
    UserProtect::setKeyFolder(m_userConfig.path() + QStringLiteral("/PelsaClient"));
  }
  // Runs while the temporary folders still exist, so the settings are freed before their file
  // disappears.
  void TearDown() override {
    FreeClientSettings();
    UserProtect::setKeyFolder({});
  }
  // Opening with WriteOnly truncates, so a test can call this repeatedly and each file replaces
  // the one before. The QFile destructor closes and flushes it before the caller loads. A failed
  // ASSERT leaves only this helper, not the calling test.
  void writeCuli(const QByteArray &bytes) {
    QFile f(ClientSettingsPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Parses the file anew each time, so what is checked is what reached the disk and not the
  // program's copy. EXPECT is used because ASSERT cannot stand in a function that returns a value.
  IniFile onDisk() {
    IniFile ini;
    EXPECT_TRUE(IniFile::load(ClientSettingsPath(), ini));
    return ini;
  }
  static QByteArray coded(const QString &text) { return EncryptTextHex(text, kKey).toLatin1(); }

  TempProgramFolder m_folder;
  QTemporaryDir m_userConfig;
  ScriptedPrompter m_prompter;
};

} // namespace

TEST_F(ClientSettingsTest, MissingFileIsReportedAndFails) {
  EXPECT_FALSE(LoadClientSettings());
  ASSERT_EQ(m_prompter.shown().size(), 1);
  EXPECT_EQ(m_prompter.shown()[0].text, QStringLiteral("CULI丢失！！ Error!"));
  EXPECT_EQ(m_prompter.shown()[0].caption, QStringLiteral("错误"));
  EXPECT_EQ(m_prompter.shown()[0].icon, PromptIcon::Error);
}

// The value of UC0 decides what becomes of Brand, and the old sections are dropped in the same
// load. Sections the program does not know, here "Mine", must survive.
TEST_F(ClientSettingsTest, OldestLayoutIsConvertedAndEarlierSectionsErased) {
  struct Case {
    QByteArray uc0;
    QString brandAfter; // deciphered, "=raw" for a raw value
  };
  const Case cases[] = {
      {"", "=raw"},                // empty value: Brand becomes an empty text
      {coded(""), "=raw"},         // deciphers to an empty text: the same
      {coded("000000"), "Pelsa"},  // the product word
      {coded("111111"), "Zelkor"}, // the maker word
      {coded("123456"), "Kept"},   // anything else leaves Brand as it was
  };
  for (const Case &c : cases) {
    // Brand starts as "Kept", so an untouched value can be told from a rewritten one. LVF has no
    // keys and must be erased all the same.
    writeCuli("[Brand]\nBrand=" + coded("Kept") + "\n[UC0]\nUC0=" + c.uc0 +
              "\n[ASP]\na=1\n[LVF]\n[kws]\nb=2\n[Mine]\nm=3\n");
    ASSERT_TRUE(LoadClientSettings());
    const IniFile ini = onDisk();
    EXPECT_EQ(ini.sectionNames(), (QStringList{"Brand", "Mine"})) << c.uc0.constData();
    const QString stored = ini.value("Brand", "Brand");
    // Here the stored value itself must be empty, not the enciphered form of an empty text, so it
    // is not compared through EncryptTextHex.
    if (c.brandAfter == QStringLiteral("=raw")) {
      EXPECT_TRUE(stored.isEmpty());
      EXPECT_TRUE(Culinfo().BrandNameCH.isEmpty());
    } else {
      EXPECT_EQ(stored, EncryptTextHex(c.brandAfter, kKey));
      EXPECT_EQ(Culinfo().BrandNameCH, c.brandAfter);
    }
  }
  // Only the section "UC0": it gives the brand "Pelsa".
  writeCuli("[UC0]\nUC0=" + coded("000000") + "\n");
  // There is no Brand section to change in this file, so the conversion has to create one.
  ASSERT_TRUE(LoadClientSettings());
  EXPECT_EQ(onDisk().sectionNames(), QStringList{"Brand"});
  EXPECT_EQ(Culinfo().BrandNameCH, QStringLiteral("Pelsa"));
  // The prompter has collected over all the loads above, so this one check covers every case.
  EXPECT_TRUE(m_prompter.shown().isEmpty());
}

TEST_F(ClientSettingsTest, BrandNameAliasAndNoBrand) {
  writeCuli("[Remember]\n");
  ASSERT_TRUE(LoadClientSettings());
  EXPECT_TRUE(Culinfo().BrandNameCH.isEmpty());
  writeCuli("[Brand]\nBrand=" + coded("旧品牌") + "\n");
  ASSERT_TRUE(LoadClientSettings());
  // The alias is matched on the deciphered text as a whole; the longer name loaded next is kept as
  // it is.
  EXPECT_EQ(Culinfo().BrandNameCH, QStringLiteral("Pelsa"));
  writeCuli("[Brand]\nBrand=" + coded("智分Pelsa") + "\n");
  // Taken before the load, because afterwards the bytes could no longer show whether the loader
  // had rewritten the file.
  const QByteArray before = onDisk().toBytes();
  ASSERT_TRUE(LoadClientSettings());
  EXPECT_EQ(Culinfo().BrandNameCH, QStringLiteral("智分Pelsa"));
  EXPECT_EQ(onDisk().toBytes(), before) << "nothing to convert, nothing written";
}

TEST_F(ClientSettingsTest, RememberedLoginRoundTripsInGbk) {
  writeCuli("[Brand]\nBrand=" + coded("Pelsa") + "\n");
  ASSERT_TRUE(LoadClientSettings());
  TCulinfoRemember r;
  LoadRememberedLogin(r);
  // Without a Remember section the mode falls back to lvm手机 and the three switches are off.
  EXPECT_EQ(r.DefaultLoginVerifyMode, TLoginVerifyMode::lvm手机);
  EXPECT_FALSE(r.RememberUserCode || r.RememberPassword || r.RememberMobilephone);

  const QString user = QStringLiteral("张三·abc");
  WriteRememberedUserCode(user);
  WriteRememberedMobilephone(QStringLiteral("13800138000"));
  SaveDefaultLoginMode(TLoginVerifyMode::lvm帐号);
  // Each write is on the disk at once, in the codec form of the GBK bytes.
  const IniFile ini = onDisk();
  const QString stored = ini.value("Remember", "RememberedUserCode");
  EXPECT_EQ(stored, EncryptTextHex(user, kKey));
  // The same r is filled again and again, so loading must set its fields both ways: on here, and
  // off again after the deletes below.
  LoadRememberedLogin(r);
  EXPECT_EQ(r.DefaultLoginVerifyMode, TLoginVerifyMode::lvm帐号);
  EXPECT_TRUE(r.RememberUserCode);
  EXPECT_EQ(r.RememberedUserCode, user);
  EXPECT_TRUE(r.RememberMobilephone);
  EXPECT_EQ(r.RememberedMobilephone, QStringLiteral("13800138000"));

  DeleteRememberedUserCode();
  DeleteRememberedMobilephone();
  LoadRememberedLogin(r);
  EXPECT_FALSE(r.RememberUserCode);
  EXPECT_FALSE(r.RememberMobilephone);
  // Removing remembered entries must not disturb the other sections of the file.
  EXPECT_EQ(onDisk().value("Brand", "Brand"), EncryptTextHex("Pelsa", kKey));
}

TEST_F(ClientSettingsTest, DamagedRememberedValuesStillOpenTheLoginDialog) {
  // One value deciphers to a text that names no mode and another is not even hex; all of them must
  // end in the default mode without an exception.
  for (const QByteArray &lvm : {coded("短信"), QByteArray("XYZ"), QByteArray("0100000012")}) {
    writeCuli("[Remember]\nDefaultLVM=" + lvm + "\nRememberedUserCode=GG\n");
    ASSERT_TRUE(LoadClientSettings());
    TCulinfoRemember r;
    LoadRememberedLogin(r);
    EXPECT_EQ(r.DefaultLoginVerifyMode, TLoginVerifyMode::lvm手机) << lvm.constData();
    // The switch follows the presence of the key, while the text that cannot be deciphered comes
    // back empty.
    EXPECT_TRUE(r.RememberUserCode);
    EXPECT_TRUE(r.RememberedUserCode.isEmpty());
  }
}

TEST_F(ClientSettingsTest, PasswordIsProtectedForTheUserAndOlderEntriesAreRewritten) {
  // An entry of an earlier version, in the codec form.
  writeCuli("[Remember]\nRememberedPassword=" + coded("old-pw") + "\n");
  ASSERT_TRUE(LoadClientSettings());
  TCulinfoRemember r;
  LoadRememberedLogin(r);
  EXPECT_TRUE(r.RememberPassword);
  EXPECT_EQ(r.RememberedPassword, QStringLiteral("old-pw"));
  // Read after both loads: by then the older entry has been replaced on disk, although no write
  // function was called.
  QString stored = onDisk().value("Remember", "RememberedPassword");
  EXPECT_TRUE(stored.startsWith(kProtectedMarker)) << qPrintable(stored);
  // The marker alone would not prove the change, so the old enciphered text must not follow it
  // either.
  EXPECT_FALSE(stored.contains(EncryptTextHex("old-pw", kKey)));

  const QString pw = QStringLiteral("新密码 with blanks");
  WriteRememberedPassword(pw);
  stored = onDisk().value("Remember", "RememberedPassword");
  EXPECT_TRUE(stored.startsWith(kProtectedMarker));
  // Looks for the plain hex of the UTF-8 bytes in either letter case, so a merely hex-coded
  // password would fail here.
  EXPECT_FALSE(stored.contains(QString::fromLatin1(pw.toUtf8().toHex()), Qt::CaseInsensitive));
  LoadRememberedLogin(r);
  EXPECT_EQ(r.RememberedPassword, pw);
  const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                      QFileDevice::WriteOther;
  // Masks out the owner's bits and requires the remaining group and other bits to be zero.
  EXPECT_EQ((QFile::permissions(UserProtect::keyFilePath()) & others).toInt(), 0)
      << "the key file is the user's alone";

  // Another user (another key) sees the switch but not the password.
  QTemporaryDir other;
  // A different folder means a different key, so the entry written above can no longer be opened.
  // The entry itself is still in the file, which is why the switch stays on.
  UserProtect::setKeyFolder(other.path());
  LoadRememberedLogin(r);
  EXPECT_TRUE(r.RememberPassword);
  EXPECT_TRUE(r.RememberedPassword.isEmpty());

  // Deleting needs no key: it works although the current one cannot open the entry.
  DeleteRememberedPassword();
  LoadRememberedLogin(r);
  EXPECT_FALSE(r.RememberPassword);
}
