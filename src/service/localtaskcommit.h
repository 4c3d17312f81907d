#pragma once
// A local task file is put in place with the service's approval in steps that a crash at any
// moment leaves either undone or finishable, never neither:
//   1. the new file is written beside the old one (a TPendingFile recorded in the account's
//      task folder, see wholefile.h) and synced;
//   2. the service is told its digest and answers the time to give it (SaveInstLocal,
//      NewInstLocal);
//   3. the new file gets that time as its last-write time;
//   4. it is renamed over the old file.
// Until 4 the old file stays; after 2 the service approves only the new one. A program that
// dies in between leaves the new file and its record, and SettlePendingFiles (at the next
// start, and before the next open or save of the same task) asks the service which of the
// two files it approves. A file goes only on proof: the new one when the service approves
// the one in place or does not know the task, the old one when the service approves the new
// one (which then takes its place). Any other answer (a refusal, a fault, no connection,
// neither approved) keeps both, and the task waits for the next try. The service stays the
// only judge: nothing is ever approved anew on the client's word, so a file changed outside
// the program is never made openable by a crash.
//
// The time the service gave the new file is found whatever the two clocks say: it is asked
// at the time the file carries, at the times around the service's own record of the task's
// last save (QueryInstInfos), and only then in the window of the client's clock around the
// file's writing.

#include <QString>
#include <QStringList>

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
// KwError of write (and of the digest or the sync) leaves nothing behind; one of confirm (a
// transport failure: the service may have taken the digest) leaves the new file for
// SettlePendingFiles and goes on to the caller. Unsettled tells why in *why.
TLocalCommit
CommitLocalTaskFile(ISr &isr, const QString &name,
                    const std::function<void(const QString &path)> &write,
                    const std::function<bool(const QString &digest, QString &time)> &confirm,
                    QString *why = nullptr);

// Settles the pending files that no running program holds: with task empty (the start), all
// of them; else only the local task files of that task. A pending task file of the logged-in
// account goes in place when the service approves it, and goes when the service approves
// the file in place (or an earlier version's in the shared folder) or does not know the task
// (see above). Every other pending file (an export's workbook) is removed, at the start only.
// Records that are not the logged-in account's, or not the program's, are left alone and
// logged. Never raises for the service: the tasks left waiting come back as lines for the
// operator ("任务“name”：why"), empty when everything was settled.
QStringList SettlePendingFiles(ISr &isr, const QString &task = {});

// The message that tells the operator which tasks wait and why (the lines above).
QString PendingWaitText(const QStringList &waiting);
