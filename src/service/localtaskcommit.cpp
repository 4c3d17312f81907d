#include "service/localtaskcommit.h"

#include "foundation/apppaths.h"
#include "foundation/basics.h"
#include "foundation/kwerror.h"
#include "foundation/wholefile.h"
#include "service/cuclasses.h"
#include "service/currentaccount.h"
#include "service/installsettings.h"
#include "service/isr.h"
#include "service/soaperror.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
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

QString serviceTimeText(const QDateTime &t) {
  return t.toString(u"yyyy-MM-dd HH:mm:ss.000"_s);
}

// The even seconds from from to to, as the service's time texts.
void addEvenSeconds(QStringList &times, const QDateTime &from, const QDateTime &to) {
  for (QDateTime t = evenSecondAtOrBelow(from); t <= to; t = t.addSecs(2))
    times.append(serviceTimeText(t));
}

// The times at which the service may approve a pending file of task name, besides the one
// it carries (set when the service's answer came), most likely first: those around the
// service's record of the task's last save, on the service's own clock (the answer lost with
// the program, whatever the two clocks say); then every even second of the client's clock
// from just before the file was written (the call followed at once) to the end of the
// call's time-out (a service that keeps no such record, clocks that agree).
QStringList candidateTimes(ISr &isr, const QString &name, const QString &path) {
  QStringList times;
  try {
    for (const TInstInfo &info :
         isr.QueryInstInfos(CurrentUserCode(), CurrentPassword(), u'地', 6000)) {
      if (info.InstName != name || !info.LastPostTime.isValid())
        continue;
      const QDateTime posted = info.LastPostTime.toLocalTime();
      addEvenSeconds(times, posted.addSecs(-4), posted.addSecs(2));
    }
  } catch (const SoapFaultError &e) {
    // A service that does not list local tasks: the client's window alone.
    qWarning().noquote() << "no record of the last save of" << name
                         << "from the service:" << e.message();
  }
  const QDateTime written = QFileInfo(path).lastModified();
  if (written.isValid()) {
    const int windowSecs = qBound(10, installSettings().timeoutMs / 1000 + 20, 300);
    addEvenSeconds(times, written.addSecs(-2), written.addSecs(windowSecs));
  }
  times.removeAll(GetFileTimeText(path, 2));
  times.removeDuplicates();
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

bool regularFile(const QString &path) {
  const QFileInfo fi(path);
  return fi.isFile() && !fi.isSymLink();
}

// Settles a pending task file of the logged-in account: in place when the service approves
// it, gone when it approves the file in place or does not know the task. Empty when
// settled (or left alone, logged), else why the task waits. A service failure raises.
QString settleTaskFile(ISr &isr, TPendingFile &pending) {
  const QString name = pending.details().value(u"task"_s).toString();
  const QString path = pending.path();
  // Only ever the task's own file in the account's folder as the target.
  if (!IsTaskFileName(name) || QFileInfo(pending.target()).absoluteFilePath() !=
                                   QFileInfo(TaskFilePath(name)).absoluteFilePath()) {
    qWarning().noquote() << "pending save left alone (not this task's file):" << path;
    pending.keep();
    return {};
  }
  if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
    pending.discard(); // the record of a file that is gone: nothing to settle
    return {};
  }
  if (!regularFile(path)) {
    qWarning().noquote() << "pending save left alone (no regular file):" << path;
    pending.keep();
    return {};
  }
  const QString digest = digestOf(path);
  if (digest.isEmpty()) {
    pending.keep();
    return u"待保存的文件“%1”无法读取，已保留。"_s.arg(QDir::toNativeSeparators(path));
  }
  const QString uc = CurrentUserCode();
  const QString pw = CurrentPassword();
  if (!isr.QueryInstNamesLike(uc, pw, u'地', name).contains(name)) {
    pending.discard(); // the service does not know the task: nothing of it is approved
    return {};
  }
  // The file the task opens from now: the one in place, else an earlier version's in the
  // shared folder.
  QString other = pending.target();
  if (!regularFile(other))
    other = regularFile(SharedTaskFilePath(name)) ? SharedTaskFilePath(name) : QString();
  if (!other.isEmpty()) {
    const QString otherDigest = digestOf(other);
    if (!otherDigest.isEmpty() &&
        isr.LoadInstLocalTry(uc, pw, name, otherDigest, GetFileTimeText(other, 2))) {
      pending.discard();
      return {};
    }
  }
  const QString own = GetFileTimeText(path, 2);
  const QStringList times = isr.LoadInstLocalTry(uc, pw, name, digest, own)
                                ? QStringList{own}
                                : candidateTimes(isr, name, path);
  for (const QString &time : times) {
    if (time != own && !isr.LoadInstLocalTry(uc, pw, name, digest, time))
      continue;
    try {
      if (GetFileTimeText(path, 2) != time &&
          SetFileTimeValue(path, 2, ReadServiceFileTime(time)) != 0)
        kwRaise(u"无法设置文件“%1”的修改时间"_s.arg(QDir::toNativeSeparators(path)));
      pending.sync();
      pending.putInPlace();
    } catch (const KwError &e) {
      pending.keep();
      return u"服务已确认待保存的文件，但无法将它放到位：%1"_s.arg(e.message());
    }
    return {};
  }
  pending.keep();
  return u"服务既未确认现有文件，也未确认待保存的文件，两者均已保留。"_s;
}

} // namespace

QString PendingLedgerFolder() {
  // Beside the account's task files: the records of one account never meet another's.
  return MakeAccountTaskFolder();
}

TLocalCommit CommitLocalTaskFile(
    ISr &isr, const QString &name, const std::function<void(const QString &path)> &write,
    const std::function<bool(const QString &digest, QString &time)> &confirm, QString *why) {
  for (const QString &line : SettlePendingFiles(isr, name))
    qWarning().noquote() << "before the save:" << line;
  const QString target = TaskFilePath(name);
  TPendingFile file(QFileInfo(target).absolutePath(), u"save"_s, u".tmp"_s, target,
                    PendingLedgerFolder(),
                    {{u"kind"_s, kKindTask}, {u"task"_s, name}, {u"user"_s, CurrentUserCode()}});
  write(file.path());
  const QString digest = FileMD5Hex(file.path());
  // On the disk before the service is told of it.
  file.sync();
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
    if (!t.isValid())
      kwRaise(u"服务给出的时间“%1”无法识别"_s.arg(time));
    if (SetFileTimeValue(file.path(), 2, t) != 0)
      kwRaise(u"无法设置文件“%1”的修改时间"_s.arg(QDir::toNativeSeparators(file.path())));
    file.sync();
    file.putInPlace();
  } catch (const KwError &e) {
    file.keep();
    if (why)
      *why = e.message() + u"；文件已保留，下次启动或打开该任务时再完成。"_s;
    return TLocalCommit::Unsettled;
  }
  PassCommitPoint(TCommitPoint::AfterPutInPlace);
  return TLocalCommit::Done;
}

QStringList SettlePendingFiles(ISr &isr, const QString &task) {
  auto pending = TPendingFile::TakeUnowned(PendingLedgerFolder());
  if (task.isEmpty()) {
    // The shared task folder, where earlier versions wrote their pending files: only loose
    // leftovers are found there (and removed); nothing is recorded there any more.
    auto shared = TPendingFile::TakeUnowned(AppPaths::datasFolder());
    for (auto &p : shared)
      pending.push_back(std::move(p));
  }
  QStringList waiting;
  QString unreachable; // once the service cannot be reached, nothing more is asked
  // What is not settled is let go (kept) by its destructor.
  for (auto &p : pending) {
    const QJsonObject &d = p->details();
    if (d.value(u"kind"_s).toString() != kKindTask) {
      if (task.isEmpty())
        p->discard();
      continue;
    }
    const QString name = d.value(u"task"_s).toString();
    if (d.value(u"user"_s).toString() != CurrentUserCode()) {
      qWarning().noquote() << "pending save of another account left alone:" << p->path();
      continue;
    }
    if (!task.isEmpty() && name != task)
      continue;
    QString why = unreachable;
    if (why.isEmpty()) {
      try {
        why = settleTaskFile(isr, *p);
      } catch (const SoapTransportError &e) {
        unreachable = u"无法连接服务（%1）。"_s.arg(e.detail());
        why = unreachable;
      } catch (const KwError &e) {
        why = u"服务未给出确认：%1"_s.arg(e.message());
      }
    }
    if (!why.isEmpty())
      waiting.append(u"任务“%1”：%2"_s.arg(name, why));
  }
  waiting.removeDuplicates();
  return waiting;
}

QString PendingWaitText(const QStringList &waiting) {
  return u"以下任务有一次未完成的保存，文件均已保留，下次启动或打开该任务时将再次处理：\n"_s +
         waiting.join(u'\n');
}
