#pragma once
// Small routines of the client: the name under which a task is shown, the path of a local
// task file, blank removal from typed credentials and the MD5 digest of a file.

#include <QChar>
#include <QDateTime>
#include <QString>

// The name under which a task is listed and shown on its page. storage is the task's place
// ('-', '地', '网'); account存储位置 the places the account may use ('地', '网', or '■' both):
// "-" + name for a task that is not stored; "【本地】"/"【网络】" + name when the account uses
// both places; the bare name when it uses one; the empty text for any other combination.
QString InstXName(QChar storage, const QString &name, QChar account存储位置);

// The text with every blank (U+0020) removed; other blanks (tabs, U+3000) stay.
QString RemoveBlanks(const QString &text);

// The local tasks of one account: the task folder + the user code + "/" (a folder per
// account, so that two accounts on one installation never write each other's files). The
// user code keeps its word characters, "-" and "_"; every other character is written as
// "%" and two hexadecimal digits per UTF-8 byte, so no code leads out of the task folder and
// two codes never share a folder. An empty user code raises a KwError, and so does one
// whose folder name would pass kMaxFolderNameBytes (kUserCodeTooLongText).
QString AccountTaskFolder(const QString &userCode);
// The longest file name the file systems take, in bytes.
inline constexpr qsizetype kMaxFolderNameBytes = 255;
inline const QString kUserCodeTooLongText =
    QStringLiteral("帐号名称过长，无法建立本地任务文件夹，请改用网络存储！");
// Whether the user code's task folder name fits (an empty code fits nothing).
bool UserCodeFitsFolder(const QString &userCode);
// Creates the logged-in account's task folder when it is missing and makes it and the task
// folder owner-only (0700); gives it, with a trailing "/". Raises a KwError when it cannot.
QString MakeAccountTaskFolder();

// The file of a local task of the logged-in account: AccountTaskFolder(CurrentUserCode()) +
// name + ".jsz". The name must be a task name by the name rules (foundation/namerules.h):
// not empty, only word characters (0-9, A-Z, a-z, U+4E00-U+9FA5) and "(" ")", so no
// separator and no ".."; the 80-character limit of new names does not apply (a stored task
// keeps its name), the file name's 255 bytes do. Any other name raises a KwError
// "任务名称不能用作文件名：" + name, so a name from outside never leads out of the task folder.
QString TaskFilePath(const QString &name);
// The same name in the task folder itself, where earlier versions kept the local tasks of
// every account. Only tasks the account registered are read from there; they are saved
// into the account's folder.
QString SharedTaskFilePath(const QString &name);
// The file to open for a local task of the logged-in account: its own file, else the file
// of that name in the shared task folder.
QString TaskFileToOpen(const QString &name);
// The name is one TaskFilePath accepts (the stored-name rules, within a file name's bytes).
bool IsTaskFileName(const QString &name);

// MD5 digest of the whole file as 32 upper-case hexadecimal digits. Raises KwError when the
// file cannot be read.
QString FileMD5Hex(const QString &filePath);

// A file time the service gives back for a local task file ("YYYY-MM-DD HH:MM:SS", with or
// without ".ZZZ" milliseconds) as a local date-time; invalid when the text is not one.
QDateTime ReadServiceFileTime(const QString &text);
