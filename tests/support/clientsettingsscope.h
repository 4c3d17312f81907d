#pragma once
// A temporary program folder holding an installation's settings and a settings file of the
// brand "Pelsa", opened as the program's settings file, with the remembered password's key
// in a temporary folder. For the tests and pictures of the login windows (header only: the
// settings file belongs to the desktop program, so only programs that link it include this).

#include "app/clientsettings.h"
#include "app/userprotect.h"
#include "foundation/aestextcodec.h"
#include "service/installsettings.h"
#include "support/testenv.h"

#include <QFile>
#include <QTemporaryDir>

class ClientSettingsScope {
public:
  static inline const QString kSettingsKey = QStringLiteral("ZxCvBnMaSd");
  static inline const QString kForcedKey = QStringLiteral("QwErTyUiOp");

  // remember: lines of the section "Remember" as the file stores them (see coded()).
  explicit ClientSettingsScope(const QByteArray &remember = {},
                               const QString &endpoint = QString()) {
    InstallSettings s;
    if (!endpoint.isEmpty())
      s.endpoint = endpoint;
    s.settingsKey = kSettingsKey;
    s.forcedVerificationKey = kForcedKey;
    setInstallSettings(s);
    UserProtect::setKeyFolder(m_keys.path() + QStringLiteral("/PelsaClient"));
    QByteArray bytes = "[Brand]\nBrand=" + coded(QStringLiteral("Pelsa")) + "\n";
    if (!remember.isEmpty())
      bytes += "[Remember]\n" + remember;
    QFile f(ClientSettingsPath());
    if (f.open(QIODevice::WriteOnly))
      f.write(bytes);
    f.close();
    m_loaded = LoadClientSettings();
  }
  ~ClientSettingsScope() {
    FreeClientSettings();
    UserProtect::setKeyFolder({});
  }
  ClientSettingsScope(const ClientSettingsScope &) = delete;
  ClientSettingsScope &operator=(const ClientSettingsScope &) = delete;

  bool loaded() const { return m_loaded; }
  // A value as the settings file stores it.
  static QByteArray coded(const QString &text) {
    return EncryptTextHex(text, kSettingsKey).toLatin1();
  }
  // The settings file's bytes now.
  static QByteArray bytes() {
    QFile f(ClientSettingsPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

private:
  TempProgramFolder m_folder;
  QTemporaryDir m_keys;
  bool m_loaded = false;
};
