#pragma once
// Every file the program writes is written whole or not at all: the bytes go to a temporary
// file beside the target, which is renamed over the old file only when complete.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Who may read a written file: Default follows the process's umask (the workbooks the
// operator exports, the settings file); OwnerOnly (mode 0600, folders created 0700) is for
// the task files, which other users of the machine must not read.
enum class FileAccess { Default, OwnerOnly };

// Writes bytes to path (creating the folder first when it is missing and createFolder is
// set). False with a text for the operator in *error, naming the file and the system's
// reason, when it cannot; the old file then stays as it was.
bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                    bool createFolder = false, FileAccess access = FileAccess::Default);

// Creates folder and its missing parents, each new one owner-only (0700), and narrows folder
// itself to its owner when it was wider. False when it is no folder afterwards; a folder
// that cannot be narrowed (not ours) is used as it is.
bool MakeOwnerOnlyFolder(const QString &folder);

// The moments of a commit (work written beside its target, confirmed, put in place), where
// a test may stop the program to see what the next start makes of it.
enum class TCommitPoint {
  BeforeConfirm,  // the work is written; the confirmation (a service call) is still to come
  AfterConfirm,   // the confirmation came back; nothing is in place yet
  AfterPutInPlace // the work is in place
};
// Passes a commit point: calls the hook a test set, else nothing.
void PassCommitPoint(TCommitPoint point);
// Sets the hook (tests); an empty function removes it.
void setCommitPointHook(std::function<void(TCommitPoint)> hook);

// A file written beside its target and put in place only once the work it belongs to is
// confirmed (the service accepted a task file's digest, the usage record of an export went
// through). Until then the old target stays as it was.
//
// While it is pending, a record beside it names it: "." + stem + "-" + id + ".pending", a
// JSON object with "file" and "target" (names in the record's own folder, never paths) and
// the caller's details. The record is complete and synced before it appears and is held
// locked (flock) by the program that owns the work, so a record that nobody holds belongs
// to a program that died (or to work it left for later, keep()); TakeUnowned hands such
// records to the next start, which settles them. When the work's folder is not the ledger
// folder (an export beside the chosen workbook), a note "." + stem + "-" + id + ".where" in
// the ledger folder tells the next start which folder holds the record.
//
// Records are contained: settling reads only regular files of this user that are no links
// and touches only the file and target a record names in its own folder, under the names
// the program gives them. A folder moved or copied as a whole settles its own records.
class TPendingFile {
public:
  // A free name in folder: "." + stem + "-" + id + suffix (nothing is written there), its
  // record made beside it (and, when ledgerFolder is another folder, the note there; both
  // folders made when missing). Raises a KwError "无法写入文件“record”：reason" when the
  // record cannot be made.
  TPendingFile(const QString &folder, const QString &stem, const QString &suffix,
               const QString &target, const QString &ledgerFolder, const QJsonObject &details = {});
  // Work that was neither put in place nor kept is given up: the file (with what a writer
  // left beside it under its name) and then its record are removed. A record taken over by
  // TakeUnowned is only let go (kept), unless it was discarded or put in place.
  ~TPendingFile();
  TPendingFile(const TPendingFile &) = delete;
  TPendingFile &operator=(const TPendingFile &) = delete;

  const QString &path() const { return m_path; }
  const QString &target() const { return m_target; }
  const QJsonObject &details() const { return m_details; }

  // Writes the file (and the folder's entry of it) through to the disk, so that the work
  // the service is told about survives a power cut. Raises a KwError when it cannot.
  void sync();
  // Renames the file over the target (replacing it in one step), syncs the folder, then
  // removes the record. Raises a KwError "无法写入文件“target”：reason" when it cannot (the
  // pending file is then not a regular file of ours, or the rename failed); the file then
  // stays pending.
  void putInPlace();
  // Leaves the file and its record for the next start to settle; the lock is given back.
  void keep();
  // Gives the work up now (as the destructor of an owner does).
  void discard();

  // The records that no running program holds, each now held by the caller: those in
  // ledgerFolder, and those in the folders its notes name. A record that is no regular file
  // of this user, is a link, is too large, cannot be read or names anything but its own
  // file and target in its own folder is left alone and logged; nothing blocks on a file
  // that is no regular file. Hidden ".tmp" files of the program's own naming in ledgerFolder
  // that no record names and nobody holds (left by a program that died before it made a
  // record) are removed, and notes whose record is gone.
  static std::vector<std::unique_ptr<TPendingFile>> TakeUnowned(const QString &ledgerFolder);

private:
  TPendingFile() = default;
  void release();

  QString m_path;
  QString m_target;
  QString m_record;
  QString m_note; // the ledger's note of a record kept elsewhere, or empty
  QJsonObject m_details;
  int m_fd = -1;
  int m_noteFd = -1; // the note's lock, held with the record's
  bool m_adopted = false;
};
