#pragma once
// Every file the program writes is written whole or not at all: the bytes go to a temporary
// file beside the target, which is renamed over the old file only when complete.

#include <QByteArray>
#include <QString>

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

// A file written beside its target and put in place only once the work it belongs to is
// confirmed (the service accepted a task file's digest, the usage record of an export went
// through). Until then the old target stays as it was; the file is removed unless it was
// put in place.
class TPendingFile {
public:
  // A free name in folder: "." + stem + random letters + suffix (nothing is created).
  TPendingFile(const QString &folder, const QString &stem, const QString &suffix);
  ~TPendingFile();
  TPendingFile(const TPendingFile &) = delete;
  TPendingFile &operator=(const TPendingFile &) = delete;

  const QString &path() const { return m_path; }
  // Renames the file over target (replacing it in one step). Raises a KwError
  // "无法写入文件“target”：reason" when it cannot; the file then stays pending.
  void putInPlace(const QString &target);

private:
  QString m_path;
};
