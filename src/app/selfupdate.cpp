#include "app/selfupdate.h"

#include "app/download.h"
#include "app/instancelock.h"
#include "app/programstate.h"
#include "foundation/kwerror.h"
#include "foundation/progresssink.h"
#include "foundation/prompter.h"
#include "foundation/textrules.h"
#include "service/cuclasses.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <cstdio>
#include <memory>
#include <openssl/evp.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kEd25519KeyBytes = 32;
constexpr int kEd25519SignatureBytes = 64;

void showDownloadFailed() {
  prompter().inform(kDownloadFailedText, u"错误"_s, PromptIcon::Error);
}

// Downloads address into a new private temporary file in the program folder, named after
// fileName, under the progress window. Nothing when the download failed (the message has
// been shown); the old file of that name is never touched here.
std::unique_ptr<QTemporaryFile>
DownloadToProgramFolder(const QString &fileName, const QString &address, ProgressSink &progress) {
  auto file = std::make_unique<QTemporaryFile>(ProgramFolder() + fileName + u".XXXXXX"_s);
  bool ok = file->open();
  if (ok) {
    ProgressScope window(progress, kUpdatingTitle, 100);
    ok = DownloadUrlToFile(address, *file, &progress) && file->flush();
  }
  if (!ok) {
    file.reset();
    showDownloadFailed();
  }
  return file;
}

// Renames the finished download over target (atomically; the old file is replaced, never
// deleted first). The temporary file is no longer removed once it carries the new name.
bool putInPlace(QTemporaryFile &download, const QString &target, QFileDevice::Permissions perms) {
  if (!download.setPermissions(perms))
    return false;
  download.close();
  if (std::rename(QFile::encodeName(download.fileName()).constData(),
                  QFile::encodeName(target).constData()) != 0)
    return false;
  download.setAutoRemove(false);
  return true;
}

} // namespace

bool IsRestartArgument(const QStringList &arguments) {
  return arguments.size() > 1 && arguments[1] == kRestartArgument;
}

bool NeedsProgramUpdate(const QString &legalVersion, const QString &fileVersion) {
  return legalVersion != fileVersion;
}

bool NeedsFileRefresh(const QString &fileName, const QString &digest) {
  const QString path = ProgramFolder() + fileName;
  if (!QFileInfo(path).isFile())
    return true;
  try {
    return FileMD5Hex(path) != digest;
  } catch (const KwError &) {
    return true;
  }
}

QString WelcomePagePath() {
  return ProgramFolder() + kWelcomePageName;
}

bool VerifyProgramSignature(const QString &filePath, const QByteArray &signature,
                            const QString &publicKeyBase64) {
  const auto decoded = QByteArray::fromBase64Encoding(publicKeyBase64.trimmed().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != kEd25519KeyBytes ||
      signature.size() != kEd25519SignatureBytes)
    return false;
  QFile file(filePath);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  const qint64 size = file.size();
  const uchar *data = size > 0 ? file.map(0, size) : nullptr;
  if (size > 0 && !data)
    return false;

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(
          EVP_PKEY_ED25519, nullptr,
          reinterpret_cast<const unsigned char *>(decoded.decoded.constData()), kEd25519KeyBytes),
      &EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  static const unsigned char empty = 0;
  return key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
         EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                          size_t(signature.size()), data ? data : &empty, size_t(size)) == 1;
}

bool RunSelfUpdate(const QString &programFile, const QString &address,
                   const QString &publicKeyBase64, ProgressSink &progress) {
  std::unique_ptr<QTemporaryFile> download =
      DownloadToProgramFolder(u"KWExeShouldBe"_s, address, progress);
  if (!download)
    return false;

  QByteArray signature;
  QBuffer sigBuffer(&signature);
  sigBuffer.open(QIODevice::WriteOnly);
  const bool signed_ =
      DownloadUrlToFile(address + u".sig"_s, sigBuffer, nullptr, kEd25519SignatureBytes) &&
      VerifyProgramSignature(download->fileName(), signature, publicKeyBase64);

  // The program's own permissions, executable and readable by its owner at least.
  QFileDevice::Permissions perms = QFile::permissions(programFile);
  if (perms == QFileDevice::Permissions())
    perms = QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
            QFileDevice::ExeOther | QFileDevice::WriteOwner | QFileDevice::WriteUser;
  perms |=
      QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::ExeUser;
  if (!signed_ || !putInPlace(*download, programFile, perms)) {
    download.reset();
    showDownloadFailed();
    return false;
  }
  ProgramInstanceLock().release();
  QProcess::startDetached(programFile, {}, ProgramFolder());
  return true;
}

bool RefreshWelcomePage(const QString &digest, const QString &address, ProgressSink &progress) {
  if (!NeedsFileRefresh(kWelcomePageName, digest))
    return true;
  std::unique_ptr<QTemporaryFile> download =
      DownloadToProgramFolder(kWelcomePageName, address, progress);
  if (!download)
    return false;
  // A digest names the same bytes in either letter case.
  bool ok = false;
  try {
    ok = sameText(FileMD5Hex(download->fileName()), digest);
  } catch (const KwError &) {
  }
  const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                        QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  if (!ok || !putInPlace(*download, WelcomePagePath(), readable)) {
    download.reset();
    showDownloadFailed();
    return false;
  }
  return true;
}

void RestartProgram(const std::function<void()> &closeAllInstTabs) {
  if (closeAllInstTabs)
    closeAllInstTabs();
  ProgramInstanceLock().release();
  QProcess::startDetached(ProgramState().ProgramFilePath, {kRestartArgument}, ProgramFolder());
  if (QCoreApplication::instance())
    QCoreApplication::quit();
}
