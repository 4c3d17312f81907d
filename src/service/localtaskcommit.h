#pragma once
// A local task file is put in place with the service's approval in steps that a crash at any
// moment leaves either undone or finishable, never neither:
//   1. the new file is written beside the old one (a TPendingFile recorded in the account's
//      task folder, see wholefile.h);
//   2. the service is told its digest and answers the time to give it (SaveInstLocal,
//      NewInstLocal);
//   3. the new file gets that time as its last-write time;
//   4. it is renamed over the old file.
// Until 4 the old file stays; after 2 the service approves only the new one. A program that
// dies in between leaves the new file and its record, and SettlePendingFiles (at the next
// start, and before the next open or save of the same task) asks the service which of the
// two files it approves: the old one stays and the new one goes, or the new one is put in
// place. The service stays the only judge: nothing is ever approved anew on the client's
// word, so a file changed outside the program is never made openable by a crash.

#include <QString>

#include <functional>

class ISr;

// The logged-in account's task folder (made when missing), where the records of its pending
// files are kept.
QString PendingLedgerFolder();

enum class TLocalCommit {
  Done,     // the new file is in place with the service's time
  Refused,  // the service refused the digest; the old file stays, the new one is gone
  Unsettled // the service took the digest but its time could not be read or set, or the
            // file not renamed: the new file waits for SettlePendingFiles
};

// Writes task name's new local file through write(path) beside TaskFilePath(name), settles
// the task's own leftovers first, and commits it with confirm(digest, time) (the service
// call, which answers whether it accepted the digest and the time it gives the file). A
// KwError of write (and of the digest) leaves nothing behind; one of confirm (a transport
// failure: the service may have taken the digest) leaves the new file for SettlePendingFiles
// and goes on to the caller.
TLocalCommit
CommitLocalTaskFile(ISr &isr, const QString &name,
                    const std::function<void(const QString &path)> &write,
                    const std::function<bool(const QString &digest, QString &time)> &confirm);

// Settles the pending files that no running program holds: with task empty (the start), all
// of them; else only the local task file's of that task. A pending task file of the logged-in
// account goes in place when the service approves its digest (at the time it carries, or at
// one of the even seconds from just before it was written to the end of the time-out of the
// call that was made with it), and is removed when the service approves the file in place or
// neither; one of another account waits for that account. Every other pending file (an
// export's workbook) is removed, at the start only. A service failure goes on to the caller;
// what is not settled then stays for the next time.
void SettlePendingFiles(ISr &isr, const QString &task = {});
