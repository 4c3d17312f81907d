/*
 * Loads the installation's brand at start-up and reads and rewrites the remembered login for the
 * login dialog. LoadClientSettings fills g_file with the path and keys; the routines for the
 * remembered login reach the file through openFile, which raises a KwError until then. No parsed
 * copy is kept between calls: each store or delete rereads the file, changes it in memory and
 * saves it. FreeClientSettings empties both shared states, g_file and the record behind Culinfo().
 */
#include "app/clientsettings.h"

#include "app/inifile.h"
#include "app/userprotect.h"
#include "foundation/aestextcodec.h"
#include "foundation/apppaths.h"
#include "foundation/kwerror.h"
#include "foundation/prompter.h"
#include "service/installsettings.h"

#include <QFileInfo>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Serves both as the section name and as the key within it.
const QString kBrand = u"Brand"_s;
const QString kRemember = u"Remember"_s;
const QString kDefaultLVM = u"DefaultLVM"_s;
const QString kUserCode = u"RememberedUserCode"_s;
const QString kPassword = u"RememberedPassword"_s;
const QString kMobile = u"RememberedMobilephone"_s;
// protect and unprotect are given this same label; entries already stored were made with it, so
// changing it affects reading them.
const QByteArray kPasswordLabel = "PelsaClient RememberedPassword";

// The open settings file: where it is and the installation's keys.
struct SettingsFile {
  QString path;
  QString key;
  QString aliasBrand;
};
// Empty before LoadClientSettings and after FreeClientSettings. A reference from openFile is valid
// only until this is reset.
std::optional<SettingsFile> g_file;

const SettingsFile &openFile() {
  if (!g_file)
    kwRaise(u"ClientSettings: not open"_s);
  return *g_file;
}

IniFile readIni(const QString &path) {
  IniFile ini;
  QString error;
  if (!IniFile::load(path, ini, &error))
    kwRaise(error);
  return ini;
}

// Reads the file, lets change edit it and writes it back whole.
template <class F> void edit(F change) {
  // If change raises, save is not reached and the file stays as it was. The save happens even when
  // change altered nothing.
  const SettingsFile &f = openFile();
  IniFile ini = readIni(f.path);
  change(ini, f);
  ini.save(f.path);
}

void writeCoded(const QString &key, const QString &text) {
  edit([&](IniFile &ini, const SettingsFile &f) {
    ini.setValue(kRemember, key, EncryptTextHex(text, f.key));
  });
}

void deleteKey(const QString &key) {
  // The result of removeKey is ignored, so deleting an entry that is not there is no error.
  edit([&](IniFile &ini, const SettingsFile &) { ini.removeKey(kRemember, key); });
}

// The deciphered value, or the empty text when it cannot be deciphered.
QString decodedOrEmpty(const QString &cipher, const QString &key) {
  try {
    return DecryptTextHex(cipher, key);
  } catch (const KwError &) {
    return {};
  }
}

} // namespace

TCulinfo &Culinfo() {
  static TCulinfo info;
  return info;
}

QString ClientSettingsPath() {
  return AppPaths::programFolder() + AppPaths::baseName() + u".culi"_s;
}

bool LoadClientSettings() {
  const QString path = ClientSettingsPath();
  if (!QFileInfo(path).isFile()) {
    prompter().inform(kCuliMissingText, u"错误"_s, PromptIcon::Error);
    return false;
  }
  const InstallSettings install = installSettings();
  // Has to come before the conversions below, which use the key held here.
  g_file = SettingsFile{path, install.settingsKey, install.aliasBrandName};
  const QString &key = g_file->key;

  IniFile ini = readIni(path);
  bool changed = false;
  // The oldest layout kept a code for the brand in [UC0].
  if (ini.hasSection(u"UC0"_s)) {
    const QString uc0 = ini.value(u"UC0"_s, u"UC0"_s);
    const QString code = uc0.isEmpty() ? QString() : DecryptTextHex(uc0, key);
    // An absent or empty code clears the brand. A code other than the two known ones leaves
    // [Brand] untouched, yet the section still goes, so the conversion runs only once.
    if (code.isEmpty())
      ini.setValue(kBrand, kBrand, QString());
    else if (code == u"000000"_s)
      ini.setValue(kBrand, kBrand, EncryptTextHex(u"Pelsa"_s, key));
    else if (code == u"111111"_s)
      ini.setValue(kBrand, kBrand, EncryptTextHex(u"Zelkor"_s, key));
    ini.eraseSection(u"UC0"_s);
    changed = true;
  }
  // Sections of earlier versions.
  for (const QString &old : {u"ASP"_s, u"LVF"_s, u"KWS"_s})
    changed = ini.eraseSection(old) || changed;
  if (changed)
    ini.save(path);

  // Read after the conversion, from the same ini, so a converted brand is picked up in this run:
  // code 000000 was enciphered as Pelsa above and is deciphered to Pelsa here.
  const QString brand = ini.value(kBrand, kBrand);
  Culinfo().BrandNameCH = brand.isEmpty() ? QString() : DecryptTextHex(brand, key);
  // The alias counts as Pelsa from here on. Without the test for an empty alias, an installation
  // with neither alias nor brand would match and be named Pelsa.
  if (!g_file->aliasBrand.isEmpty() && Culinfo().BrandNameCH == g_file->aliasBrand)
    Culinfo().BrandNameCH = u"Pelsa"_s;
  return true;
}

void FreeClientSettings() {
  g_file.reset();
  Culinfo() = TCulinfo{};
}

void LoadRememberedLogin(TCulinfoRemember &out) {
  const SettingsFile &f = openFile();
  const IniFile ini = readIni(f.path);
  // Clears what the caller's record held; a missing key then leaves the default mode, a switch
  // that is off and an empty text.
  out = TCulinfoRemember{};
  if (ini.hasKey(kRemember, kDefaultLVM)) {
    try {
      out.DefaultLoginVerifyMode = TLoginVerifyModeHelper::StringTo(
          DecryptTextHex(ini.value(kRemember, kDefaultLVM), f.key));
    } catch (const KwError &) {
      out.DefaultLoginVerifyMode = TLoginVerifyMode::lvm手机;
    }
  }
  out.RememberUserCode = ini.hasKey(kRemember, kUserCode);
  if (out.RememberUserCode)
    out.RememberedUserCode = decodedOrEmpty(ini.value(kRemember, kUserCode), f.key);
  out.RememberMobilephone = ini.hasKey(kRemember, kMobile);
  if (out.RememberMobilephone)
    out.RememberedMobilephone = decodedOrEmpty(ini.value(kRemember, kMobile), f.key);

  out.RememberPassword = ini.hasKey(kRemember, kPassword);
  if (!out.RememberPassword)
    return;
  const QString stored = ini.value(kRemember, kPassword);
  if (stored.startsWith(kProtectedMarker)) {
    // Only the digits after the marker are decoded: "AESGCM:0AFF" gives the two bytes 0A and FF.
    const QByteArray data = QByteArray::fromHex(stored.mid(kProtectedMarker.size()).toLatin1());
    QByteArray plain;
    // When unprotecting fails, the password stays empty while RememberPassword stays true.
    if (UserProtect::unprotect(data, kPasswordLabel, plain))
      out.RememberedPassword = QString::fromUtf8(plain);
    return;
  }
  // An entry of an earlier version, in the codec form: read it and store it protected.
  out.RememberedPassword = decodedOrEmpty(stored, f.key);
  try {
    // Goes through edit, which reads the file anew; the ini above is a separate copy and does not
    // see the new entry.
    WriteRememberedPassword(out.RememberedPassword);
  } catch (const KwError &) {
    // A folder that cannot be written keeps the old entry until the next store.
  }
}

void SaveDefaultLoginMode(TLoginVerifyMode mode) {
  writeCoded(kDefaultLVM, TLoginVerifyModeHelper::ToString(mode));
}

void WriteRememberedUserCode(const QString &text) {
  writeCoded(kUserCode, text);
}

void DeleteRememberedUserCode() {
  deleteKey(kUserCode);
}

void WriteRememberedPassword(const QString &text) {
  // Protected before edit opens the file, so the file is touched only once the data to store
  // exists.
  const QByteArray data = UserProtect::protect(text.toUtf8(), kPasswordLabel);
  edit([&](IniFile &ini, const SettingsFile &) {
    ini.setValue(kRemember, kPassword,
                 kProtectedMarker + QString::fromLatin1(data.toHex().toUpper()));
  });
}

void DeleteRememberedPassword() {
  deleteKey(kPassword);
}

void WriteRememberedMobilephone(const QString &text) {
  writeCoded(kMobile, text);
}

void DeleteRememberedMobilephone() {
  deleteKey(kMobile);
}
