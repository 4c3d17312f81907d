#include "app/selfupdate.h"

#include "app/download.h"
#include "app/instancelock.h"
#include "app/programstate.h"
#include "foundation/kwerror.h"
#include "foundation/progresssink.h"
#include "foundation/prompter.h"
#include "foundation/textrules.h"
#include "foundation/wholefile.h"
#include "service/cuclasses.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <optional>
#include <stdlib.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kEd25519KeyBytes = 32;
constexpr int kEd25519SignatureBytes = 64;

// Starts program detached, inheriting no descriptor of this copy but the standard three.
// The welcome page's Chromium helpers end only when every copy of their sockets is closed;
// a copy inherited by the new program (QProcess does not close them) would keep the old
// copy's helpers running until the new program ends, one more pair at every restart.
void startDetachedAlone(const QString &program, const QStringList &arguments) {
  const QDir fdFolder(u"/proc/self/fd"_s);
  QList<int> fds;
  if (fdFolder.exists()) {
    for (const QString &name :
         fdFolder.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
      fds.append(name.toInt());
  } else {
    for (int fd = 3; fd < 1024; ++fd)
      fds.append(fd);
  }
  for (const int fd : fds) {
    const int flags = fd > 2 ? ::fcntl(fd, F_GETFD) : -1;
    if (flags >= 0 && !(flags & FD_CLOEXEC))
      ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
  QProcess::startDetached(program, arguments, ProgramFolder());
}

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
// window. Nothing when the download did not come whole; result tells why.
std::unique_ptr<PartFile> DownloadToProgramFolder(const QString &fileName, const QString &address,
                                                  ProgressSink &progress,
                                                  const DownloadLimits &limits,
                                                  DownloadResult &result) {
  auto part = std::make_unique<PartFile>(ProgramFolder() + fileName);
  result = DownloadResult::Failed;
  if (part->isOpen()) {
    ProgressScope window(progress, kUpdatingTitle, 100);
    result = DownloadUrlToFile(address, part->file(), &progress, limits);
    if (result == DownloadResult::Done && !part->file().flush())
      result = DownloadResult::Failed;
  }
  if (result != DownloadResult::Done)
    part.reset();
  return part;
}

// A version as its numbers; nothing when the text is no version.
std::optional<QList<quint64>> versionNumbers(const QString &text) {
  const QStringList parts = text.split(u'.');
  if (parts.isEmpty() || parts.size() > 4)
    return std::nullopt;
  QList<quint64> numbers;
  for (const QString &part : parts) {
    if (part.isEmpty() || part.size() > 9 ||
        !std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
      return std::nullopt;
    numbers.append(part.toULongLong());
  }
  numbers.resize(4, 0);
  return numbers;
}

// SHA-256 of the file, read in pieces; empty when it cannot be read.
QByteArray fileSha256(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  return hash.addData(&file) && file.error() == QFileDevice::NoError ? hash.result() : QByteArray();
}

} // namespace

bool IsRestartArgument(const QStringList &arguments) {
  return arguments.size() > 1 && arguments[1] == kRestartArgument;
}

bool NeedsProgramUpdate(const QString &legalVersion, const QString &fileVersion) {
  const auto offered = versionNumbers(legalVersion);
  const auto running = versionNumbers(fileVersion);
  if (!offered) {
    if (!legalVersion.isEmpty())
      qWarning().noquote() << "update: the service's version is no version:" << legalVersion;
    return false;
  }
  // A program without a readable version takes any offered one.
  return !running || *offered > *running;
}

QByteArray ProgramUpdateMessage(const QString &version, const QByteArray &sha256) {
  return "PelsaClient update " + version.toUtf8() + '\n' + sha256;
}

bool UpdateAlreadyInstalled(const QString &legalVersion, const QString &fileVersion) {
  QFile mark(ProgramFolder() + kUpdateMarkName);
  if (!mark.open(QIODevice::ReadOnly))
    return false;
  const QString installed = QString::fromUtf8(mark.read(64)).trimmed();
  mark.close();
  if (!NeedsProgramUpdate(installed, fileVersion)) {
    mark.remove();
    return false;
  }
  return installed == legalVersion;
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

bool VerifyProgramSignature(const QString &filePath, const QString &version,
                            const QByteArray &signature, const QString &publicKeyBase64) {
  const auto decoded = QByteArray::fromBase64Encoding(publicKeyBase64.trimmed().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != kEd25519KeyBytes ||
      signature.size() != kEd25519SignatureBytes)
    return false;
  const QByteArray sha256 = fileSha256(filePath);
  if (sha256.isEmpty())
    return false;
  const QByteArray message = ProgramUpdateMessage(version, sha256);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(
          EVP_PKEY_ED25519, nullptr,
          reinterpret_cast<const unsigned char *>(decoded.decoded.constData()), kEd25519KeyBytes),
      &EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  return key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
         EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                          size_t(signature.size()),
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          size_t(message.size())) == 1;
}

bool RunSelfUpdate(const QString &programFile, const QString &version, const QString &address,
                   const QString &publicKeyBase64, ProgressSink &progress,
                   const DownloadLimits &limits) {
  DownloadResult result;
  std::unique_ptr<PartFile> download =
      DownloadToProgramFolder(u"KWExeShouldBe"_s, address, progress, limits, result);
  if (result == DownloadResult::Cancelled)
    return false;
  if (!download) {
    showDownloadFailed();
    return false;
  }

  QByteArray signature;
  QBuffer sigBuffer(&signature);
  sigBuffer.open(QIODevice::WriteOnly);
  DownloadLimits sigLimits = limits;
  sigLimits.maxBytes = kEd25519SignatureBytes;
  const bool signed_ =
      DownloadUrlToFile(address + u".sig"_s, sigBuffer, nullptr, sigLimits) ==
          DownloadResult::Done &&
      VerifyProgramSignature(download->path(), version, signature, publicKeyBase64);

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
  // The new program does not install this version again, whatever version it reports.
  QString error;
  if (!WriteWholeFile(ProgramFolder() + kUpdateMarkName, version.toUtf8() + '\n', &error))
    qWarning().noquote() << "update: the installed version is not noted:" << error;
  ProgramInstanceLock().release();
  startDetachedAlone(programFile, {});
  return true;
}

bool RefreshWelcomePage(const QString &digest, const QString &address, ProgressSink &progress,
                        const DownloadLimits &downloadLimits) {
  if (!NeedsFileRefresh(kWelcomePageName, digest))
    return true;
  DownloadLimits limits = downloadLimits;
  limits.maxBytes = qMin(limits.maxBytes, kMaxWelcomePageBytes);
  DownloadResult result;
  std::unique_ptr<PartFile> download =
      DownloadToProgramFolder(kWelcomePageName, address, progress, limits, result);
  if (result == DownloadResult::TooLarge || result == DownloadResult::Cancelled) {
    qWarning().noquote() << "welcome page not taken:"
                         << (result == DownloadResult::TooLarge
                                 ? u"larger than %1 bytes"_s.arg(kMaxWelcomePageBytes)
                                 : u"the download was cancelled"_s);
    return true;
  }
  if (!download) {
    showDownloadFailed();
    return false;
  }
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

bool WelcomePageShowable() {
  const QFileInfo page(WelcomePagePath());
  return page.isFile() && page.size() <= kMaxWelcomePageBytes;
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
  startDetachedAlone(ProgramState().ProgramFilePath, {kRestartArgument});
}
