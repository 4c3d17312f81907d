/*
 * Tracks how far a sequence of draw runs has gone. With a limit, progress is read from the run
 * count, where the runs before the last are trials; without one (-1), Executed alone tells whether
 * the work is done. Create normalises the limit first, because the count depends on it.
 */
#include "model/execinfo.h"

#include "foundation/kwerror.h"

namespace {
int normalLimit(int llTimes) {
  return llTimes <= 0 ? -1 : llTimes;
}
} // namespace

TExecinfo TExecinfo::Create(int _llTimes, TN0P _试抽真假, bool _Executed) {
  TExecinfo e;
  e.llTimes = normalLimit(_llTimes);
  e.试抽真假 = _试抽真假;
  e.Executed = _Executed;
  // A stored result under limit 3 comes back with count 3, so Locked() holds after loading.
  e.ll已抽次数 = (_Executed && e.llTimes != -1) ? e.llTimes : 0;
  return e;
}

TExecinfo TExecinfo::CreateFromJosn(const QJsonObject &jo) {
  return Create(jo.value(QStringLiteral("llTimes")).toInt(0),
                jo.value(QStringLiteral("试抽真假")).toInt(0),
                jo.value(QStringLiteral("Executed")).toBool(false));
}

QJsonObject TExecinfo::SaveToJosn() const {
  QJsonObject jo;
  jo.insert(QStringLiteral("llTimes"), llTimes);
  jo.insert(QStringLiteral("试抽真假"), 试抽真假);
  jo.insert(QStringLiteral("Executed"), Executed);
  return jo;
}

void TExecinfo::SetllTimesAnd试抽真假(int _llTimes, TN0P _试抽真假) {
  llTimes = normalLimit(_llTimes);
  试抽真假 = _试抽真假;
}

bool TExecinfo::SameTo(const TExecinfo &another) const {
  return llTimes == another.llTimes && 试抽真假 == another.试抽真假 &&
         ll已抽次数 == another.ll已抽次数 && Executed == another.Executed;
}

int TExecinfo::ll可试抽次数() const {
  if (llTimes == -1)
    kwRaise(QStringLiteral("TExecinfo.ll可试抽次数"));
  return llTimes - 1;
}

bool TExecinfo::Check中途() const {
  return llTimes != -1 && llTimes != 1 && ll已抽次数 > 0 && ll已抽次数 < llTimes;
}

bool TExecinfo::Locked() const {
  return llTimes != -1 && ll已抽次数 == llTimes;
}

bool TExecinfo::Check试抽虚假状态中() const {
  // With limit 3, count 1 qualifies, count 2 only while a result is present, and count 3, the
  // final run, does not.
  return 试抽involved() && 试抽真假 == -1 && ll已抽次数 > 0 &&
         (ll已抽次数 < llTimes - 1 || (ll已抽次数 == llTimes - 1 && Executed));
}

bool TExecinfo::Check尚未开始执行() const {
  return llTimes == -1 ? !Executed : ll已抽次数 == 0;
}

bool TExecinfo::Check全程执行完毕() const {
  return llTimes == -1 ? Executed : ll已抽次数 == llTimes;
}

bool TExecinfo::Check未开始或已完毕() const {
  return llTimes == -1 || ll已抽次数 == 0 || ll已抽次数 == llTimes;
}
