#pragma once
// The draw-count state of one kind of run (the student division or the head-teacher draw):
// an optional limit on the number of runs, whether presets hold during trial runs, the runs
// done and whether a result is present.

#include "foundation/smallrecords.h"

#include <QJsonObject>

struct TExecinfo {
  // The limit: -1 none; n >= 1 at most n runs, the n-th final.
  int llTimes = -1;
  // Presets during trial runs: -1 they do not hold, 1 they hold, 0 not applicable.
  TN0P 试抽真假 = 0;
  // Runs done in the sequence (not stored).
  int ll已抽次数 = 0;
  // A result of this kind is present in the task.
  bool Executed = false;

  // ll已抽次数 := _llTimes when a result is present under a limit, else 0. A limit of 0 or
  // less means no limit (-1).
  static TExecinfo Create(int _llTimes, TN0P _试抽真假, bool _Executed);
  // "llTimes" (absent, 0 or negative: no limit), "试抽真假" and "Executed" (absent: 0, false).
  static TExecinfo CreateFromJosn(const QJsonObject &jo);
  QJsonObject SaveToJosn() const;
  void SetllTimesAnd试抽真假(int _llTimes, TN0P _试抽真假);
  bool SameTo(const TExecinfo &another) const;

  bool LimitLock() const { return llTimes != -1; }
  bool 试抽involved() const { return llTimes > 1; }
  // The number of trial runs; raises "TExecinfo.ll可试抽次数" without a limit.
  int ll可试抽次数() const;
  bool Check中途() const;
  bool Locked() const;
  bool Check试抽虚假状态中() const;
  bool Check尚未开始执行() const;
  bool Check全程执行完毕() const;
  bool Check未开始或已完毕() const;
};
