#include "foundation/wholefile.h"

#include "foundation/kwerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <optional>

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

QString systemReason(int error = errno) {
  return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void raiseCannotWrite(const QString &path, const QString &why) {
  kwRaise(cannotWriteText(path, why));
}

const QLatin1String kRecordSuffix(".pending");
const QLatin1String kNoteSuffix(".where");
// The largest record or note the program writes, with room to spare.
constexpr qint64 kMaxRecordBytes = 64 << 10;

// The names the program gives: a record ".stem-id.pending", its note ".stem-id.where", its
// file ".stem-id.ext"; loose leftovers: a record's temporary ".stem-id.pending.tmp" (or
// ".where.tmp"), a pending file ".stem-id.tmp" and a writer's temporary of it
// ".stem-id.tmp.XXXXXX".
const QRegularExpression &recordNameRule() {
  static const QRegularExpression re(u"^(\\.[a-z]+-[0-9a-z]+)\\.(pending|where)$"_s);
  return re;
}
const QRegularExpression &looseNameRule() {
  static const QRegularExpression re(
      u"^\\.[a-z]+-[0-9a-z]+\\.((pending|where)\\.tmp|tmp(\\.[A-Za-z0-9]{6})?)$"_s);
  return re;
}

QString absoluteFolder(const QString &folder) {
  return withSlash(
      QDir::cleanPath(QFileInfo(folder.isEmpty() ? u"."_s : folder).absoluteFilePath()));
}

// Whether path is a regular file of this user (no link), as the program makes them.
bool isOwnRegularFile(const QString &path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
         st.st_uid == ::geteuid();
}

// Removes path when it is a regular file of this user; anything else is left and logged.
void removeOwnFile(const QString &path) {
  struct stat st {};
  const QByteArray native = QFile::encodeName(path);
  if (::lstat(native.constData(), &st) != 0)
    return;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    qWarning().noquote() << "pending work: left alone (no regular file of ours):" << path;
    return;
  }
  if (::unlink(native.constData()) != 0)
    qWarning().noquote() << "pending work: not removed:" << path << systemReason();
}

// Writes a folder's entries through to the disk (a rename, a new or removed file).
bool syncFolder(const QString &folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// How a record or note was found: taken (fd open and locked), held by a running program,
// gone, or not one the program made (left alone).
enum class TFound { Taken, Held, Missing, Foreign };

// Opens path without following a link and without blocking, and locks it when it is a
// small regular file of this user that nobody holds; its text in *text.
TFound openOwnRecord(const QString &path, int &fd, QByteArray *text, QString &why,
                     qint64 maxBytes = kMaxRecordBytes) {
  fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT)
      return TFound::Missing;
    why = errno == ELOOP ? u"a link"_s : systemReason();
    return TFound::Foreign;
  }
  auto fail = [&](TFound f, const QString &reason) {
    why = reason;
    ::close(fd);
    fd = -1;
    return f;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return fail(TFound::Foreign, systemReason());
  if (!S_ISREG(st.st_mode))
    return fail(TFound::Foreign, u"not a regular file"_s);
  if (st.st_uid != ::geteuid())
    return fail(TFound::Foreign, u"another user's file"_s);
  if (maxBytes >= 0 && st.st_size > maxBytes)
    return fail(TFound::Foreign, u"too large"_s);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    return fail(TFound::Held, QString());
  // Locked, but removed under its name meanwhile (its owner finished): nothing to take.
  if (::fstat(fd, &st) != 0 || st.st_nlink == 0)
    return fail(TFound::Missing, QString());
  if (text) {
    text->resize(kMaxRecordBytes + 1);
    const ssize_t n = ::read(fd, text->data(), size_t(text->size()));
    if (n < 0 || n > kMaxRecordBytes)
      return fail(TFound::Foreign, n < 0 ? systemReason() : u"too large"_s);
    text->resize(qsizetype(n));
  }
  return TFound::Taken;
}

void unlock(int fd) {
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

// The name a record gives for a file in its own folder: a bare name, or the last part of an
// absolute path (records of earlier versions named their folder too: a folder moved or
// copied since then still settles its own files). Empty for anything else.
QString ownName(const QString &value) {
  const QString name = value.contains(u'/')
                           ? (QDir::isAbsolutePath(value) ? QFileInfo(value).fileName() : QString())
                           : value;
  return name == u"."_s || name == u".."_s ? QString() : name;
}

// Writes text as path, complete and synced before it appears: under a temporary name,
// locked, synced, renamed, the folder synced. The descriptor, still locked, with lock; else
// -1 (the lock given back). Raises on failure (nothing left).
int writeRecordFile(const QString &path, const QByteArray &text, bool lock) {
  const QByteArray tempName = QFile::encodeName(path + u".tmp"_s);
  const int fd =
      ::open(tempName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    raiseCannotWrite(path, systemReason());
  // Locked from the start: a settling that meets the temporary leaves it alone.
  if (::flock(fd, LOCK_EX) != 0 ||
      ::write(fd, text.constData(), size_t(text.size())) != text.size() || ::fsync(fd) != 0 ||
      std::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0) {
    const QString why = systemReason();
    ::unlink(tempName.constData());
    unlock(fd);
    raiseCannotWrite(path, why);
  }
  syncFolder(QFileInfo(path).absolutePath());
  if (lock)
    return fd;
  unlock(fd);
  return -1;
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
  const QString dir = absoluteFolder(folder);
  const QString ledger = absoluteFolder(ledgerFolder);
  if (!QDir().mkpath(dir))
    raiseCannotWrite(dir, QStringLiteral("无法创建文件夹"));
  if (!QDir().mkpath(ledger))
    raiseCannotWrite(ledger, QStringLiteral("无法创建文件夹"));
  // Random letters from the process-wide generator, so that no seeded sequence of the
  // engine moves.
  QString id;
  QString note;
  do {
    id = QLatin1Char('.') + stem + QLatin1Char('-') +
         QString::number(QRandomGenerator::global()->bounded(1u << 30), 36);
    m_path = dir + id + suffix;
    m_record = dir + id + kRecordSuffix;
    note = ledger == dir ? QString() : ledger + id + kNoteSuffix;
  } while (QFileInfo::exists(m_path) || QFileInfo::exists(m_record) ||
           (!note.isEmpty() && QFileInfo::exists(note)));

  // The note first: one whose record never came is removed by the next start; a record
  // without its note would never be found.
  if (!note.isEmpty()) {
    // Held, like the record, while the work runs.
    m_noteFd = writeRecordFile(
        note, QJsonDocument(QJsonObject{{u"folder"_s, dir}}).toJson(QJsonDocument::Compact), true);
    m_note = note;
  }
  const QByteArray text = QJsonDocument(QJsonObject{{u"file"_s, QFileInfo(m_path).fileName()},
                                                    {u"target"_s, QFileInfo(target).fileName()},
                                                    {u"details"_s, details}})
                              .toJson(QJsonDocument::Compact);
  try {
    m_fd = writeRecordFile(m_record, text, true);
  } catch (...) {
    if (!m_note.isEmpty())
      QFile::remove(m_note);
    if (m_noteFd >= 0)
      unlock(m_noteFd);
    throw;
  }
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
  if (m_noteFd >= 0)
    unlock(m_noteFd);
  m_fd = -1;
  m_noteFd = -1;
  m_record.clear();
  m_note.clear();
}

void TPendingFile::sync() {
  const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    raiseCannotWrite(m_path, systemReason());
  const bool ok = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!ok || !syncFolder(QFileInfo(m_path).absolutePath()))
    raiseCannotWrite(m_path, systemReason(ok ? errno : error));
}

void TPendingFile::putInPlace() {
  if (!isOwnRegularFile(m_path))
    raiseCannotWrite(m_target, QStringLiteral("待定文件“%1”不是本程序写下的文件").arg(m_path));
  if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_target).constData()))
    raiseCannotWrite(m_target, systemReason());
  // The rename reaches the disk before the record that tells of it goes.
  if (!syncFolder(QFileInfo(m_target).absolutePath()))
    qWarning().noquote() << "pending work: folder not synced after the rename:" << m_target;
  QFile::remove(m_record);
  syncFolder(QFileInfo(m_record).absolutePath());
  if (!m_note.isEmpty())
    QFile::remove(m_note);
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
  removeOwnFile(m_path);
  const QDir dir = file.absoluteDir();
  for (const QString &left :
       dir.entryList({file.fileName() + u".*"_s}, QDir::Files | QDir::Hidden | QDir::System))
    removeOwnFile(dir.filePath(left));
  syncFolder(dir.absolutePath());
  QFile::remove(m_record);
  if (!m_note.isEmpty())
    QFile::remove(m_note);
  release();
}

namespace {

struct TTakenRecord {
  QString file, target, record;
  QJsonObject details;
  int fd = -1;
};

// The record name in folder dir, taken when nobody holds it and it is one the program made
// (its file and target named in its own folder); what was left alone is logged.
std::optional<TTakenRecord> takeRecord(const QString &dir, const QString &name, TFound &found) {
  const QString record = dir + name;
  const QRegularExpressionMatch m = recordNameRule().match(name);
  int fd = -1;
  QByteArray text;
  QString why = u"not a name the program gives"_s;
  found = m.hasMatch() ? openOwnRecord(record, fd, &text, why) : TFound::Foreign;
  if (found == TFound::Taken) {
    const QJsonObject o = QJsonDocument::fromJson(text).object();
    const QString stem = m.captured(1);
    const QString file = ownName(o.value(u"file"_s).toString());
    const QString target = ownName(o.value(u"target"_s).toString());
    // Only its own file: ".stem-id" + an extension, and a target that is none of its names.
    static const QRegularExpression ext(u"^\\.[A-Za-z0-9]+$"_s);
    if (file.startsWith(stem) && ext.match(file.mid(stem.size())).hasMatch() && !target.isEmpty() &&
        !target.startsWith(stem + u"."_s))
      return TTakenRecord{dir + file, dir + target, record, o.value(u"details"_s).toObject(), fd};
    unlock(fd);
    found = TFound::Foreign;
    why = u"names no file of its own"_s;
  }
  if (found == TFound::Foreign)
    qWarning().noquote() << "pending work: record left alone (" + why + "):" << record;
  return std::nullopt;
}

} // namespace

std::vector<std::unique_ptr<TPendingFile>> TPendingFile::TakeUnowned(const QString &ledgerFolder) {
  std::vector<std::unique_ptr<TPendingFile>> taken;
  if (ledgerFolder.isEmpty() || !QDir(ledgerFolder).exists())
    return taken;
  const QString ledger = absoluteFolder(ledgerFolder);
  const QDir dir(ledger);
  const auto hidden = QDir::Files | QDir::Hidden | QDir::System;
  auto adopt = [&](const TTakenRecord &r, const QString &note) {
    std::unique_ptr<TPendingFile> p(new TPendingFile);
    p->m_path = r.file;
    p->m_target = r.target;
    p->m_details = r.details;
    p->m_record = r.record;
    p->m_note = note;
    p->m_fd = r.fd;
    p->m_adopted = true;
    taken.push_back(std::move(p));
  };
  // The loose files are listed before the records: a record is made before its file, so the
  // record of any file listed here is among those listed below. A loose file belongs to a
  // record (whoever holds it) when it bears the record's ".stem-id".
  const QStringList loose = dir.entryList({u".*.tmp*"_s}, hidden);
  QSet<QString> named;
  const QStringList records = dir.entryList({u".*"_s + kRecordSuffix}, hidden);
  const QStringList notes = dir.entryList({u".*"_s + kNoteSuffix}, hidden);
  for (const QString &name : records + notes) {
    const QRegularExpressionMatch m = recordNameRule().match(name);
    if (m.hasMatch())
      named.insert(m.captured(1));
  }
  TFound found;
  for (const QString &name : records)
    if (const auto r = takeRecord(ledger, name, found))
      adopt(*r, QString());
  // Records kept beside work in other folders, found through their notes.
  for (const QString &name : notes) {
    const QString note = ledger + name;
    int fd = -1;
    QByteArray text;
    QString why;
    const TFound n = recordNameRule().match(name).hasMatch() ? openOwnRecord(note, fd, &text, why)
                                                             : TFound::Foreign;
    if (n != TFound::Taken) {
      if (n == TFound::Foreign)
        qWarning().noquote() << "pending work: note left alone:" << note;
      continue;
    }
    const QString folder = QJsonDocument::fromJson(text).object().value(u"folder"_s).toString();
    if (!QDir::isAbsolutePath(folder) || absoluteFolder(folder) == ledger) {
      qWarning().noquote() << "pending work: note left alone (names no other folder):" << note;
      unlock(fd);
      continue;
    }
    const QString recordName = name.chopped(kNoteSuffix.size()) + kRecordSuffix;
    if (const auto r = takeRecord(absoluteFolder(folder), recordName, found)) {
      adopt(*r, note);
      taken.back()->m_noteFd = fd; // held with its record
      continue;
    }
    if (found == TFound::Missing) {
      // Its work finished, or never began: then the record's temporary may be there, of the
      // note's own name, unless its maker still writes it.
      const QString temp = absoluteFolder(folder) + recordName + u".tmp"_s;
      bool cleared = !QFileInfo::exists(temp);
      int tempFd = -1;
      if (!cleared && openOwnRecord(temp, tempFd, nullptr, why) == TFound::Taken) {
        removeOwnFile(temp);
        unlock(tempFd);
        cleared = true;
      }
      if (cleared)
        QFile::remove(note);
    }
    unlock(fd);
  }
  for (const QString &name : loose) {
    if (!looseNameRule().match(name).hasMatch())
      continue;
    const QString path = ledger + name;
    if (named.contains(name.left(name.indexOf(u'.', 1))))
      continue;
    // A record's temporary is held while its record is made.
    int fd = -1;
    QString why;
    if (openOwnRecord(path, fd, nullptr, why, -1) != TFound::Taken)
      continue;
    removeOwnFile(path);
    unlock(fd);
  }
  return taken;
}
