#include "foundation/wholefile.h"

#include "foundation/kwerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>

#include <QDebug>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {
// The text of every write failure here: "无法写入文件“path”：why".
QString cannotWriteText(const QString &path, const QString &why) {
  return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), why);
}
} // namespace

bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *error, bool createFolder,
                    FileAccess access) {
  auto fail = [&](const QString &why) {
    if (error)
      *error = cannotWriteText(path, why);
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

namespace {

std::function<void(TCommitPoint)> &commitPointHook() {
  static std::function<void(TCommitPoint)> hook;
  return hook;
}

QString withSlash(const QString &folder) {
  return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString systemReason() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

[[noreturn]] void raiseCannotWrite(const QString &path, const QString &why) {
  kwRaise(cannotWriteText(path, why));
}

const QLatin1String kRecordSuffix(".pending");

// An open descriptor of path locked for this process, or -1 when the file is gone or a
// running program holds it.
int lockedIfFree(const QString &path) {
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return -1;
  struct stat st {};
  // Locked, but removed under its name meanwhile (its owner finished): nothing to take.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void unlock(int fd) {
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

} // namespace

void PassCommitPoint(TCommitPoint point) {
  if (commitPointHook())
    commitPointHook()(point);
}

void setCommitPointHook(std::function<void(TCommitPoint)> hook) {
  commitPointHook() = std::move(hook);
}

TPendingFile::TPendingFile(const QString &folder, const QString &stem, const QString &suffix,
                           const QString &target, const QString &ledgerFolder,
                           const QJsonObject &details)
    : m_target(target), m_details(details) {
  const QString dir = withSlash(folder);
  const QString ledger = withSlash(ledgerFolder);
  if (!QDir().mkpath(dir.isEmpty() ? u"."_s : dir))
    raiseCannotWrite(dir, QStringLiteral("无法创建文件夹"));
  if (!QDir().mkpath(ledger.isEmpty() ? u"."_s : ledger))
    raiseCannotWrite(ledger, QStringLiteral("无法创建文件夹"));
  // Random letters from the process-wide generator, so that no seeded sequence of the
  // engine moves.
  QString id;
  do {
    id = QLatin1Char('.') + stem + QLatin1Char('-') +
         QString::number(QRandomGenerator::global()->bounded(1u << 30), 36);
    m_path = dir + id + suffix;
    m_record = ledger + id + kRecordSuffix;
  } while (QFileInfo::exists(m_path) || QFileInfo::exists(m_record));

  // The record is written under a temporary name and locked there, then renamed: it appears
  // complete and already held.
  const QString temp = m_record + u".tmp"_s;
  const QByteArray tempName = QFile::encodeName(temp);
  const int fd =
      ::open(tempName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    raiseCannotWrite(m_record, systemReason());
  const QByteArray text =
      QJsonDocument(
          QJsonObject{{u"file"_s, m_path}, {u"target"_s, target}, {u"details"_s, details}})
          .toJson(QJsonDocument::Compact);
  if (::flock(fd, LOCK_EX) != 0 ||
      ::write(fd, text.constData(), size_t(text.size())) != text.size() ||
      std::rename(tempName.constData(), QFile::encodeName(m_record).constData()) != 0) {
    const QString why = systemReason();
    ::unlink(tempName.constData());
    unlock(fd);
    raiseCannotWrite(m_record, why);
  }
  m_fd = fd;
}

TPendingFile::~TPendingFile() {
  if (m_record.isEmpty())
    return;
  if (m_adopted)
    keep();
  else
    discard();
}

void TPendingFile::release() {
  if (m_fd >= 0)
    unlock(m_fd);
  m_fd = -1;
  m_record.clear();
}

void TPendingFile::putInPlace() {
  if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_target).constData()))
    raiseCannotWrite(m_target, systemReason());
  QFile::remove(m_record);
  release();
}

void TPendingFile::keep() {
  release();
}

void TPendingFile::discard() {
  if (m_record.isEmpty())
    return;
  // With the file, whatever a writer left beside it under its name ("name.XXXXXX").
  const QFileInfo file(m_path);
  QFile::remove(m_path);
  const QDir dir = file.absoluteDir();
  for (const QString &left :
       dir.entryList({file.fileName() + u".*"_s}, QDir::Files | QDir::Hidden | QDir::System))
    QFile::remove(dir.filePath(left));
  QFile::remove(m_record);
  release();
}

std::vector<std::unique_ptr<TPendingFile>> TPendingFile::TakeUnowned(const QString &ledgerFolder) {
  std::vector<std::unique_ptr<TPendingFile>> taken;
  const QDir dir(ledgerFolder);
  if (ledgerFolder.isEmpty() || !dir.exists())
    return taken;
  const auto hidden = QDir::Files | QDir::Hidden | QDir::System;
  // The loose files are listed before the records are read: a record is made before its
  // file, so the record of any file listed here is among those read below.
  const QStringList loose = dir.entryList({u".*.tmp"_s}, hidden);
  QSet<QString> named;
  for (const QString &name : dir.entryList({u".*"_s + kRecordSuffix}, hidden)) {
    const QString record = dir.filePath(name);
    QFile in(record);
    const QJsonObject o = in.open(QIODevice::ReadOnly)
                              ? QJsonDocument::fromJson(in.read(1 << 16)).object()
                              : QJsonObject();
    const QString file = o.value(u"file"_s).toString();
    if (!file.isEmpty())
      named.insert(QFileInfo(file).absoluteFilePath());
    const int fd = lockedIfFree(record);
    if (fd < 0)
      continue;
    // A record names only a file under its own name (".stem-id" + suffix), so that a record
    // made by hand cannot point the settling at another file.
    const QString own = name.chopped(kRecordSuffix.size()) + QLatin1Char('.');
    if (!QFileInfo(file).fileName().startsWith(own)) {
      QFile::remove(record);
      unlock(fd);
      continue;
    }
    std::unique_ptr<TPendingFile> p(new TPendingFile);
    p->m_path = file;
    p->m_target = o.value(u"target"_s).toString();
    p->m_details = o.value(u"details"_s).toObject();
    p->m_record = record;
    p->m_fd = fd;
    p->m_adopted = true;
    taken.push_back(std::move(p));
  }
  for (const QString &name : loose) {
    const QString path = dir.filePath(name);
    if (named.contains(QFileInfo(path).absoluteFilePath()))
      continue;
    const int fd = lockedIfFree(path);
    if (fd < 0)
      continue;
    QFile::remove(path);
    unlock(fd);
  }
  return taken;
}
