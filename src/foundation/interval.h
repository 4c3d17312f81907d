#pragma once
// The interval of marks or rank positions that bounds a segment, with its bracket text form.
//
// Text form: left part + "-" + right part. A limited left side is "[" (included) or "("
// (excluded) followed by its limit; a limited right side is its limit followed by "]" or ")".
// An unlimited side is empty; a limited side whose limit is not set (-1) shows its bracket
// alone. So [60, 90) is "[60-90)", [90, unlimited) "[90-", (unlimited, 60] "-60]" and an
// interval without a limited side "-". Limits are written with at most 15 significant
// digits and "." as decimal point whatever the locale, so a task file reads the same
// everywhere. A negative limit reads back too: the text is split at the "-" that separates
// the two sides, not at a sign.

#include <QString>

enum class TIntervalLimitedSides { ils0, ils1L, ils1R, ils2 };

struct TInterval {
  bool lLimited = false;
  double lLimit = -1; // -1: not set
  bool lIncluded = false;
  bool rLimited = false;
  double rLimit = -1; // -1: not set
  bool rIncluded = false;

  // [limit, unlimited)
  static TInterval Create左闭(double limit);
  // (unlimited, limit]
  static TInterval Create右闭(double limit);
  // (limit, unlimited)
  static TInterval Create左开(double limit);
  // (unlimited, limit)
  static TInterval Create右开(double limit);
  // [lLimit, rLimit]
  static TInterval Create左闭右闭(double lLimit, double rLimit);
  // Sets this interval as Create左闭 / Create右闭 would make it.
  void ResetAs左闭(double limit);
  void ResetAs右闭(double limit);

  TIntervalLimitedSides CalcLimitedSides() const;
  // The value lies inside; an unlimited side accepts everything, a limited side whose
  // limit is not set compares with -1.
  bool CheckWithin(double value) const;
  // At least one side is limited.
  bool Check至少一侧要求限定() const;
  // Every limited side has its limit set.
  bool Check限定边界值已设定() const;
  // False only when both sides are limited and the left limit is above the right one.
  bool Check两侧边界值大小关系() const;
  // The three checks above, in that order.
  bool CheckCompleted() const;

  QString ToStr() const;
  static QString ToStr(const TInterval &value);
  // Sets every field from the text form. Raises KwError "TInterval.StrTo(<text>)" for a
  // text that no interval writes (a side without its bracket, an unreadable limit, a
  // non-empty text without "-"); the interval is then left as it was.
  void StrTo(const QString &str);

  bool operator==(const TInterval &) const = default;
};
