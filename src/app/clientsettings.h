#pragma once
// The client settings file: program folder + base name + ".culi", an INI file next to the
// program. It names the brand of the installation and keeps the login data the operator
// asked to remember. Every value is stored through the AES text codec under the
// installation's settings key (installsettings.h): the text as GBK bytes, enciphered,
// written as upper-case hexadecimal digits. The remembered password alone is protected for
// the current user instead (userprotect.h) and stored as kProtectedMarker + hexadecimal
// digits; an entry in the codec form, written by earlier versions, is still read and is
// rewritten protected when it is read.
//
//   [Brand]     Brand
//   [Remember]  DefaultLVM ("手机" or "帐号"), RememberedUserCode, RememberedPassword,
//               RememberedMobilephone (a key's presence is the switch to remember it)
//
// The program-wide settings-file object is opened by LoadClientSettings at start-up; every
// write and delete reaches the file at once and whole (temporary file, then rename). A file
// that cannot be written makes the write routines raise a KwError naming the file.

#include "foundation/smallrecords.h"

#include <QString>

// Marks a protected password entry; the codec's digits never hold it.
inline const QString kProtectedMarker = QStringLiteral("AESGCM:");
inline const QString kCuliMissingText = QStringLiteral("CULI丢失！！ Error!");

// The installation's settings, filled at start-up.
struct TCulinfo {
  QString BrandNameCH;
};

// The remembered login, for the login dialog.
struct TCulinfoRemember {
  TLoginVerifyMode DefaultLoginVerifyMode = TLoginVerifyMode::lvm手机;
  bool RememberUserCode = false;
  QString RememberedUserCode;
  bool RememberPassword = false;
  QString RememberedPassword;
  bool RememberMobilephone = false;
  QString RememberedMobilephone;
};

// The program-wide record.
TCulinfo &Culinfo();
// The settings file's path.
QString ClientSettingsPath();

// Opens the settings file, converts older layouts and fills Culinfo(). A missing file shows
// kCuliMissingText (caption "错误", error icon) and gives false. Raises a KwError when the
// installation file is missing, when the brand cannot be deciphered, or when a conversion
// cannot be written.
bool LoadClientSettings();
// Forgets the settings-file object (the program ends).
void FreeClientSettings();

// Reads the section "Remember". A "DefaultLVM" that is not a mode, and a remembered value
// that cannot be deciphered, read as the mobile mode and as an empty text (the switch stays
// on): a damaged entry must not keep the login dialog from opening.
void LoadRememberedLogin(TCulinfoRemember &out);
void SaveDefaultLoginMode(TLoginVerifyMode mode);
void WriteRememberedUserCode(const QString &text);
void DeleteRememberedUserCode();
void WriteRememberedPassword(const QString &text);
void DeleteRememberedPassword();
void WriteRememberedMobilephone(const QString &text);
void DeleteRememberedMobilephone();
