#include "foundation/wholefile.h"

#include "foundation/kwerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *error,
                    bool createFolder) {
  auto fail = [&](const QString &why) {
    if (error)
      *error = QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), why);
    return false;
  };
  if (createFolder && !QDir().mkpath(QFileInfo(path).absolutePath()))
    return fail(QStringLiteral("无法创建文件夹"));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return fail(file.errorString());
  if (file.write(bytes) != bytes.size())
    return fail(file.errorString());
  if (!file.commit())
    return fail(file.errorString());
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
