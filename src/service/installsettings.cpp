/*
 * Reads the per-installation values from an INI file, checks them, and keeps one program-wide copy
 * behind a mutex. The first installSettings() call loads that copy through filePath() and
 * loadFrom(); later calls return copies of it without touching the file. When setInstallSettings()
 * runs first, the file is not read at all.
 */
#include "service/installsettings.h"

#include "foundation/apppaths.h"
#include "foundation/kwerror.h"

#include <QFileInfo>
#include <QSettings>
#include <QUrl>
#include <mutex>
#include <optional>

namespace {

std::mutex g_mutex;
std::optional<InstallSettings> g_settings;

} // namespace

QString InstallSettings::filePath() {
  return AppPaths::programFolder() + AppPaths::baseName() + QStringLiteral(".install");
}

InstallSettings InstallSettings::loadFrom(const QString &path) {
  // QSettings reports no error for a file that does not exist, so without this check a missing
  // file would load as plain defaults.
  if (!QFileInfo(path).isFile())
    kwRaise(QStringLiteral("安装文件丢失：") + path);
  QSettings ini(path, QSettings::IniFormat);
  if (ini.status() != QSettings::NoError)
    kwRaise(QStringLiteral("安装文件无法读取：") + path);
  InstallSettings s;
  s.endpoint = ini.value(QStringLiteral("Service/Endpoint"), s.endpoint).toString().trimmed();
  bool ok = false;
  int retries = ini.value(QStringLiteral("Service/RetryCount"), 3).toInt(&ok);
  // Text that is no number gives 3, while a number is pulled into range: 0 becomes 1 and 25
  // becomes 10.
  s.retryCount = ok ? qBound(1, retries, 10) : 3;
  s.settingsKey = ini.value(QStringLiteral("Keys/SettingsKey")).toString();
  s.forcedVerificationKey = ini.value(QStringLiteral("Keys/ForcedVerificationKey")).toString();
  s.updatePublicKey = ini.value(QStringLiteral("Keys/UpdatePublicKey")).toString();
  s.aliasBrandName = ini.value(QStringLiteral("Brand/AliasBrandName")).toString();
  const QUrl url(s.endpoint, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    kwRaise(QStringLiteral("安装文件中的服务地址无效：") + s.endpoint);
  return s;
}

void InstallSettings::saveTo(const QString &path) const {
  QSettings ini(path, QSettings::IniFormat);
  ini.setValue(QStringLiteral("Service/Endpoint"), endpoint);
  ini.setValue(QStringLiteral("Service/RetryCount"), retryCount);
  ini.setValue(QStringLiteral("Keys/SettingsKey"), settingsKey);
  ini.setValue(QStringLiteral("Keys/ForcedVerificationKey"), forcedVerificationKey);
  ini.setValue(QStringLiteral("Keys/UpdatePublicKey"), updatePublicKey);
  ini.setValue(QStringLiteral("Brand/AliasBrandName"), aliasBrandName);
  // Forces the write now; before it, status() need not show a failed write yet.
  ini.sync();
  if (ini.status() != QSettings::NoError)
    kwRaise(QStringLiteral("安装文件无法写入：") + path);
}

InstallSettings installSettings() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // The lock stays held while loading, so two first callers do not both read the file. If loading
  // raises, g_settings stays empty and the next call tries again.
  if (!g_settings)
    g_settings = InstallSettings::loadFrom(InstallSettings::filePath());
  return *g_settings;
}

void setInstallSettings(const InstallSettings &settings) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_settings = settings;
}
