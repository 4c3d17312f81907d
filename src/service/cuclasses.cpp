#include "service/cuclasses.h"

#include "foundation/apppaths.h"
#include "foundation/basics.h"
#include "foundation/kwerror.h"
#include "foundation/namerules.h"

#include <QFile>
#include <openssl/evp.h>

#include <memory>

QString InstXName(QChar storage, const QString &name, QChar account存储位置) {
  if (storage == QLatin1Char('-'))
    return QLatin1Char('-') + name;
  if (account存储位置 == QChar(u'■')) {
    if (storage == QChar(u'地'))
      return QStringLiteral("【本地】") + name;
    if (storage == QChar(u'网'))
      return QStringLiteral("【网络】") + name;
    return QString();
  }
  if (account存储位置 == QChar(u'地') || account存储位置 == QChar(u'网'))
    return name;
  return QString();
}

bool IsTaskFileName(const QString &name) {
  return IsValidName(TNameKind::Task, name);
}

QString TaskFilePath(const QString &name) {
  // Separators and ".." are outside the allowed characters; the check is kept in one place.
  if (!IsTaskFileName(name))
    kwRaise(QStringLiteral("任务名称不能用作文件名：") + name);
  return AppPaths::datasFolder() + name + QStringLiteral(".jsz");
}

QString RemoveBlanks(const QString &text) {
  QString s = text;
  s.remove(QLatin1Char(' '));
  return s;
}

QString FileMD5Hex(const QString &filePath) {
  QFile file(filePath);
  if (!file.open(QIODevice::ReadOnly))
    kwRaise(QStringLiteral("无法读取文件 %1: %2").arg(filePath, file.errorString()));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
    kwRaise(QStringLiteral("FileMD5Hex"));
  QByteArray chunk;
  while (!(chunk = file.read(1 << 16)).isEmpty())
    if (EVP_DigestUpdate(ctx.get(), chunk.constData(), size_t(chunk.size())) != 1)
      kwRaise(QStringLiteral("FileMD5Hex"));
  if (file.error() != QFileDevice::NoError)
    kwRaise(QStringLiteral("无法读取文件 %1: %2").arg(filePath, file.errorString()));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1)
    kwRaise(QStringLiteral("FileMD5Hex"));
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char *>(digest), int(len)).toHex().toUpper());
}

QDateTime ReadServiceFileTime(const QString &text) {
  for (const QString &format :
       {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")}) {
    const QDateTime t = QDateTime::fromString(text, format);
    if (t.isValid())
      return t;
  }
  return {};
}
