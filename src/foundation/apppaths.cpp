/*
 * Answers where the program's files live from two process-wide overrides, with fallbacks while
 * they are empty. Without a set folder it uses Qt's application folder, or the current folder as
 * long as no application object exists. One mutex guards both overrides.
 */
#include "foundation/apppaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>

namespace {
QMutex g_mutex;
QString g_folder;
QString g_baseName;

QString withSlash(QString folder) {
  folder = QDir::fromNativeSeparators(folder);
  if (!folder.endsWith(QLatin1Char('/')))
    folder += QLatin1Char('/');
  return folder;
}
} // namespace

QString AppPaths::programFolder() {
  QMutexLocker lock(&g_mutex);
  if (!g_folder.isEmpty())
    return g_folder;
  if (QCoreApplication::instance())
    return withSlash(QCoreApplication::applicationDirPath());
  return withSlash(QDir::currentPath());
}

void AppPaths::setProgramFolder(const QString &folder) {
  QMutexLocker lock(&g_mutex);
  // Empty must stay empty: withSlash would make it "/", which would count as an override.
  g_folder = folder.isEmpty() ? QString() : withSlash(folder);
}

QString AppPaths::baseName() {
  QMutexLocker lock(&g_mutex);
  return g_baseName.isEmpty() ? QStringLiteral("PelsaClient") : g_baseName;
}

void AppPaths::setBaseName(const QString &name) {
  QMutexLocker lock(&g_mutex);
  g_baseName = name;
}

QString AppPaths::datasFolder() {
  // Takes no lock here, because programFolder locks the same non-recursive mutex.
  return programFolder() + QStringLiteral("datas/");
}
