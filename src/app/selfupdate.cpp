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
#include <QtDebug>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <stdlib.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kEd25519KeyBytes = 32;
constexpr int kEd25519SignatureBytes = 64;

void showDownloadFailed() {
  prompter().inform(kDownloadFailedText, u"错误"_s, PromptIcon::Error);
}

// A private file (mode 0600) beside its target, named after it, that receives a download;
// removed when it goes unless it was put in place. The old file of the target's name is
// never touched before the new one is complete and checked.
class PartFile {
public:
  explicit PartFile(const QString &target) {
    QByteArray name = QFile::encodeName(target + u".XXXXXX"_s);
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) {
      m_path = QFile::decodeName(name);
      if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        ::close(fd);
    }
  }
  ~PartFile() {
    m_file.close();
    if (!m_path.isEmpty() && !m_kept)
      QFile::remove(m_path);
  }
  PartFile(const PartFile &) = delete;
  PartFile &operator=(const PartFile &) = delete;

  bool isOpen() const { return m_file.isOpen(); }
  QFile &file() { return m_file; }
  const QString &path() const { return m_path; }
  // Puts the bytes on the disk, closes the file, gives it perms and renames it over target in
  // one step.
  bool putInPlace(const QString &target, QFileDevice::Permissions perms) {
    const bool synced = m_file.flush() && ::fsync(m_file.handle()) == 0;
    m_file.close();
    if (!synced || !QFile::setPermissions(m_path, perms) ||
        std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) !=
            0)
      return false;
    m_kept = true;
    return true;
  }

private:
  QString m_path;
  QFile m_file;
  bool m_kept = false;
};

// Downloads address into a PartFile for program folder + fileName under the progress
// window. Nothing when the download failed (the message has been shown).
std::unique_ptr<PartFile> DownloadToProgramFolder(const QString &fileName, const QString &address,
                                                  ProgressSink &progress) {
  auto part = std::make_unique<PartFile>(ProgramFolder() + fileName);
  bool ok = part->isOpen();
  if (ok) {
    ProgressScope window(progress, kUpdatingTitle, 100);
    ok = DownloadUrlToFile(address, part->file(), &progress) && part->file().flush();
  }
  if (!ok) {
    part.reset();
    showDownloadFailed();
  }
  return part;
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
  std::unique_ptr<PartFile> download =
      DownloadToProgramFolder(u"KWExeShouldBe"_s, address, progress);
  if (!download)
    return false;

  QByteArray signature;
  QBuffer sigBuffer(&signature);
  sigBuffer.open(QIODevice::WriteOnly);
  const bool signed_ =
      DownloadUrlToFile(address + u".sig"_s, sigBuffer, nullptr, kEd25519SignatureBytes) &&
      VerifyProgramSignature(download->path(), signature, publicKeyBase64);

  // The program's own permissions, executable and readable by its owner at least.
  QFileDevice::Permissions perms = QFile::permissions(programFile);
  if (perms == QFileDevice::Permissions())
    perms = QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
            QFileDevice::ExeOther | QFileDevice::WriteOwner | QFileDevice::WriteUser;
  perms |=
      QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::ExeUser;
  if (!signed_ || !download->putInPlace(programFile, perms)) {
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
  std::unique_ptr<PartFile> download = DownloadToProgramFolder(kWelcomePageName, address, progress);
  if (!download)
    return false;
  // A digest names the same bytes in either letter case.
  bool ok = false;
  try {
    ok = sameText(FileMD5Hex(download->path()), digest);
  } catch (const KwError &) {
  }
  if (!ok) {
    // The service's page and its digest disagree: no client can help that. The page the
    // program has stays (none: the main window shows the brand's address or the start
    // picture) and the start-up goes on.
    qWarning().noquote() << "welcome page: the download from" << address
                         << "does not have the announced digest" << digest
                         << "- the page in the program folder stays";
    return true;
  }
  const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                        QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  if (!download->putInPlace(WelcomePagePath(), readable)) {
    download.reset();
    showDownloadFailed();
    return false;
  }
  return true;
}

void RestartProgram(const std::function<void()> &closeAllInstTabs) {
  if (closeAllInstTabs)
    closeAllInstTabs();
  // This copy ends first, for sure: exit, unlike quit, asks no window to close, so no
  // question can keep it and no logout runs. Only then is the lock given back and the new
  // copy started (it waits before its own lock test).
  if (QCoreApplication::instance())
    QCoreApplication::exit(0);
  ProgramInstanceLock().release();
  QProcess::startDetached(ProgramState().ProgramFilePath, {kRestartArgument}, ProgramFolder());
}
