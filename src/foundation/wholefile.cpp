#include "foundation/wholefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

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
