#include "foundation/wholefile.h"

#include "foundation/kwerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <QDebug>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *error, bool createFolder,
                    FileAccess access) {
  auto fail = [&](const QString &why) {
    if (error)
      *error = QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), why);
    return false;
  };
  const bool ownerOnly = access == FileAccess::OwnerOnly;
  const QString folder = QFileInfo(path).absolutePath();
  if (createFolder && !(ownerOnly ? MakeOwnerOnlyFolder(folder) : QDir().mkpath(folder)))
    return fail(QStringLiteral("无法创建文件夹"));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return fail(file.errorString());
  // Narrowed before the first byte goes in; an old file's wider mode is not kept.
  if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    return fail(file.errorString());
  if (file.write(bytes) != bytes.size())
    return fail(file.errorString());
  if (!file.commit())
    return fail(file.errorString());
  return true;
}

bool MakeOwnerOnlyFolder(const QString &folder) {
  const QString target = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  QStringList missing;
  for (QString p = target; !QFileInfo::exists(p);) {
    missing.prepend(p);
    const QString parent = QFileInfo(p).path();
    if (parent == p)
      break;
    p = parent;
  }
  for (const QString &p : missing)
    if (::mkdir(QFile::encodeName(p).constData(), 0700) != 0 && errno != EEXIST)
      return false;
  const QByteArray native = QFile::encodeName(target);
  struct stat st {};
  if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
    return false;
  if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
    qWarning().noquote() << "folder not narrowed to its owner:" << target << std::strerror(errno);
  return true;
}

TPendingFile::TPendingFile(const QString &folder, const QString &stem, const QString &suffix) {
  QString dir = folder;
  if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
    dir += QLatin1Char('/');
  // Random letters from the process-wide generator, so that no seeded sequence of the
  // engine moves.
  do {
    m_path = dir + QLatin1Char('.') + stem + QLatin1Char('-') +
             QString::number(QRandomGenerator::global()->bounded(1u << 30), 36) + suffix;
  } while (QFileInfo::exists(m_path));
}

TPendingFile::~TPendingFile() {
  if (!m_path.isEmpty())
    QFile::remove(m_path);
}

void TPendingFile::putInPlace(const QString &target) {
  if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData())) {
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    kwRaise(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(target), why));
  }
  m_path.clear();
}
