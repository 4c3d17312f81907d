/*
 * Derives task display names and local file paths, and reads file digests and service times. For a
 * path, the current user code is encoded into a folder name and checked for length, then joined to
 * the data folder, the checked task name and ".jsz". The path functions only compute;
 * MakeAccountTaskFolder creates the folder and has to run before a first file is written there. An
 * account must be set, as an empty user code raises.
 */
#include "service/cuclasses.h"

#include "foundation/apppaths.h"
#include "foundation/basics.h"
#include "foundation/kwerror.h"
#include "foundation/namerules.h"
#include "foundation/wholefile.h"
#include "service/currentaccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <openssl/evp.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

QString InstXName(QChar storage, const QString &name, QChar account存储位置) {
  // Tested before the account's places, so an unstored task gets its "-" whatever the account may
  // use.
  if (storage == QLatin1Char('-'))
    return QLatin1Char('-') + name;
  if (account存储位置 == QChar(u'■')) {
    if (storage == QChar(u'地'))
      return QStringLiteral("【本地】") + name;
    if (storage == QChar(u'网'))
      return QStringLiteral("【网络】") + name;
    return QString();
  }
  // With a single place the task's own storage is not examined: account '网' with storage '地' still
  // gives the bare name.
  if (account存储位置 == QChar(u'地') || account存储位置 == QChar(u'网'))
    return name;
  return QString();
}

bool IsTaskFileName(const QString &name) {
  // The task name rules but the length limit (a stored task keeps its name), bounded by
  // what a file name can hold: name + ".jsz" within 255 bytes.
  return StoredNameProblem(TNameKind::Task, name).isEmpty() && name.toUtf8().size() + 4 <= 255;
}

namespace {

// Returns its own argument by reference, so the result must not outlive the string passed in.
const QString &checkedTaskFileName(const QString &name) {
  // Separators and ".." are outside the allowed characters; the check is kept in one place.
  if (!IsTaskFileName(name))
    kwRaise(QStringLiteral("任务名称不能用作文件名：") + name);
  return name;
}

} // namespace

namespace {

QString accountFolderName(const QString &userCode) {
  QString folder;
  // Goes by code points, so a surrogate pair is encoded as one character of four bytes and not as
  // two broken halves. "A.b" becomes "A%2Eb"; "%" is itself escaped, which keeps the result
  // unambiguous.
  for (const char32_t cp : userCode.toUcs4()) {
    const QString ch = QString::fromUcs4(&cp, 1);
    if (cp <= 0xFFFF && (IsWordChar(ch[0]) || cp == U'-' || cp == U'_')) {
      folder += ch;
      continue;
    }
    // The uchar cast keeps bytes from 0x80 up from turning into negative numbers.
    for (const char byte : ch.toUtf8())
      folder += u"%%1"_s.arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
  }
  return folder;
}

} // namespace

bool UserCodeFitsFolder(const QString &userCode) {
  // Measures the encoded name: an escaped ASCII character grows to three bytes, so 85 of them just
  // fit into 255.
  return !userCode.isEmpty() && accountFolderName(userCode).toUtf8().size() <= kMaxFolderNameBytes;
}

QString AccountTaskFolder(const QString &userCode) {
  // Tested first because an empty code also fails UserCodeFitsFolder and would be reported as too
  // long.
  if (userCode.isEmpty())
    kwRaise(QStringLiteral("AccountTaskFolder"));
  if (!UserCodeFitsFolder(userCode))
    kwRaise(kUserCodeTooLongText);
  return AppPaths::datasFolder() + accountFolderName(userCode) + QLatin1Char('/');
}

QString MakeAccountTaskFolder() {
  const QString folder = AccountTaskFolder(CurrentUserCode());
  // The parent comes first, as the account's folder lies inside it.
  if (!MakeOwnerOnlyFolder(AppPaths::datasFolder()) || !MakeOwnerOnlyFolder(folder))
    kwRaise(QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(folder)));
  return folder;
}

QString TaskFilePath(const QString &name) {
  return AccountTaskFolder(CurrentUserCode()) + checkedTaskFileName(name) + QStringLiteral(".jsz");
}

QString SharedTaskFilePath(const QString &name) {
  return AppPaths::datasFolder() + checkedTaskFileName(name) + QStringLiteral(".jsz");
}

QString TaskFileToOpen(const QString &name) {
  const QString own = TaskFilePath(name);
  // The shared path is returned without a look at the disk, so the file may be absent.
  return QFileInfo::exists(own) ? own : SharedTaskFilePath(name);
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
  // The context is freed on every way out, including a raise inside the loop.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
    kwRaise(QStringLiteral("FileMD5Hex"));
  QByteArray chunk;
  while (!(chunk = file.read(1 << 16)).isEmpty())
    if (EVP_DigestUpdate(ctx.get(), chunk.constData(), size_t(chunk.size())) != 1)
      kwRaise(QStringLiteral("FileMD5Hex"));
  // An empty chunk means the end or a failed read. Without this test a partly read file would
  // yield a plausible digest.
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
  // fromString must match the whole text, so each form needs its own format.
  for (const QString &format :
       {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")}) {
    const QDateTime t = QDateTime::fromString(text, format);
    if (t.isValid())
      return t;
  }
  return {};
}
