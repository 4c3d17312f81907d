#include "service/localtaskcommit.h"

#include "foundation/apppaths.h"
#include "foundation/basics.h"
#include "foundation/kwerror.h"
#include "foundation/wholefile.h"
#include "service/cuclasses.h"
#include "service/currentaccount.h"
#include "service/installsettings.h"
#include "service/isr.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kKindTask = u"task"_s;

// The service's file times have two-second steps.
QDateTime evenSecondAtOrBelow(const QDateTime &t) {
  QDateTime s = t.addMSecs(-t.time().msec());
  return s.time().second() % 2 ? s.addSecs(-1) : s;
}

// The times at which the service may approve a pending file: the one it carries (it was set
// when the service's answer came), then every even second from just before it was written
// (the call followed at once) to the end of the call's time-out.
QStringList candidateTimes(const QString &path) {
  QStringList times;
  const QString own = GetFileTimeText(path, 2);
  if (!own.isEmpty())
    times.append(own);
  const QDateTime written = QFileInfo(path).lastModified();
  if (!written.isValid())
    return times;
  const int windowSecs = qBound(10, installSettings().timeoutMs / 1000 + 20, 300);
  const QDateTime last = written.addSecs(windowSecs);
  for (QDateTime t = evenSecondAtOrBelow(written.addSecs(-2)); t <= last; t = t.addSecs(2)) {
    const QString text = t.toString(u"yyyy-MM-dd HH:mm:ss.000"_s);
    if (text != own)
      times.append(text);
  }
  return times;
}

// The digest of a file, empty when it cannot be read.
QString digestOf(const QString &path) {
  try {
    return FileMD5Hex(path);
  } catch (const KwError &) {
    return {};
  }
}

// A pending task file of the logged-in account: in place when the service approves it, gone
// when it approves the file in place or neither.
void settleTaskFile(ISr &isr, TPendingFile &pending) {
  const QString name = pending.details().value(u"task"_s).toString();
  // Only ever the task's own file as the target.
  if (!IsTaskFileName(name) || pending.target() != TaskFilePath(name) ||
      !QFileInfo(pending.path()).isFile()) {
    pending.discard();
    return;
  }
  const QString uc = CurrentUserCode();
  const QString pw = CurrentPassword();
  const QString target = pending.target();
  const QString inPlace = digestOf(target);
  const QString digest = digestOf(pending.path());
  // Gone when the service approves the file in place, or (a new task, no file in place)
  // does not know the task at all.
  if (digest.isEmpty() ||
      (inPlace.isEmpty()
           ? !isr.QueryInstNamesLike(uc, pw, u'地', name).contains(name)
           : isr.LoadInstLocalTry(uc, pw, name, inPlace, GetFileTimeText(target, 2)))) {
    pending.discard();
    return;
  }
  for (const QString &time : candidateTimes(pending.path())) {
    if (!isr.LoadInstLocalTry(uc, pw, name, digest, time))
      continue;
    if (GetFileTimeText(pending.path(), 2) != time &&
        SetFileTimeValue(pending.path(), 2, ReadServiceFileTime(time)) != 0)
      return; // kept for another try
    pending.putInPlace();
    return;
  }
  pending.discard();
}

} // namespace

QString PendingLedgerFolder() {
  // Beside the account's task files: the records of one account never meet another's.
  return MakeAccountTaskFolder();
}

TLocalCommit
CommitLocalTaskFile(ISr &isr, const QString &name,
                    const std::function<void(const QString &path)> &write,
                    const std::function<bool(const QString &digest, QString &time)> &confirm) {
  SettlePendingFiles(isr, name);
  const QString target = TaskFilePath(name);
  TPendingFile file(QFileInfo(target).absolutePath(), u"save"_s, u".tmp"_s, target,
                    PendingLedgerFolder(),
                    {{u"kind"_s, kKindTask}, {u"task"_s, name}, {u"user"_s, CurrentUserCode()}});
  write(file.path());
  const QString digest = FileMD5Hex(file.path());
  PassCommitPoint(TCommitPoint::BeforeConfirm);
  QString time;
  bool accepted = false;
  try {
    accepted = confirm(digest, time);
  } catch (...) {
    file.keep();
    throw;
  }
  PassCommitPoint(TCommitPoint::AfterConfirm);
  if (!accepted)
    return TLocalCommit::Refused;
  // From here on the service approves only the new file: it is never given up.
  const QDateTime t = ReadServiceFileTime(time);
  try {
    if (!t.isValid() || SetFileTimeValue(file.path(), 2, t) != 0) {
      file.keep();
      return TLocalCommit::Unsettled;
    }
    file.putInPlace();
  } catch (const KwError &) {
    file.keep();
    return TLocalCommit::Unsettled;
  }
  PassCommitPoint(TCommitPoint::AfterPutInPlace);
  return TLocalCommit::Done;
}

void SettlePendingFiles(ISr &isr, const QString &task) {
  auto pending = TPendingFile::TakeUnowned(PendingLedgerFolder());
  if (task.isEmpty()) {
    // The shared task folder, where earlier versions wrote their pending files: only loose
    // leftovers are found there (and removed); nothing is recorded there any more.
    auto shared = TPendingFile::TakeUnowned(AppPaths::datasFolder());
    for (auto &p : shared)
      pending.push_back(std::move(p));
  }
  // What is not settled when the service fails is let go (kept) by its destructor.
  for (auto &p : pending) {
    const QJsonObject &d = p->details();
    if (d.value(u"kind"_s).toString() != kKindTask) {
      if (task.isEmpty())
        p->discard();
      continue;
    }
    if (d.value(u"user"_s).toString() != CurrentUserCode() ||
        (!task.isEmpty() && d.value(u"task"_s).toString() != task))
      continue;
    settleTaskFile(isr, *p);
  }
}
