/*
 * Builds intervals, tests values against them and converts them to and from bracket text. Each
 * factory and reset begins from a default interval, so a side it does not set stays unlimited.
 * ToStr writes the two sides around a separating "-"; StrTo tries the "-" positions from the left
 * and hands the pieces to readLeft and readRight, which must both succeed.
 */
#include "foundation/interval.h"

#include "foundation/kwerror.h"
#include "foundation/textrules.h"

TInterval TInterval::Create左闭(double limit) {
  TInterval r;
  r.ResetAs左闭(limit);
  return r;
}

TInterval TInterval::Create右闭(double limit) {
  TInterval r;
  r.ResetAs右闭(limit);
  return r;
}

TInterval TInterval::Create左开(double limit) {
  TInterval r;
  // lIncluded keeps its default of false, which is what makes this side open.
  r.lLimited = true;
  r.lLimit = limit;
  return r;
}

TInterval TInterval::Create右开(double limit) {
  TInterval r;
  r.rLimited = true;
  r.rLimit = limit;
  return r;
}

TInterval TInterval::Create左闭右闭(double lLimit, double rLimit) {
  TInterval r;
  r.lLimited = true;
  r.lLimit = lLimit;
  r.lIncluded = true;
  r.rLimited = true;
  r.rLimit = rLimit;
  r.rIncluded = true;
  return r;
}

void TInterval::ResetAs左闭(double limit) {
  *this = TInterval();
  lLimited = true;
  lLimit = limit;
  lIncluded = true;
}

void TInterval::ResetAs右闭(double limit) {
  *this = TInterval();
  rLimited = true;
  rLimit = limit;
  rIncluded = true;
}

TIntervalLimitedSides TInterval::CalcLimitedSides() const {
  // The two-sided case must come first, or the next test would report it as ils1L.
  if (lLimited && rLimited)
    return TIntervalLimitedSides::ils2;
  if (lLimited)
    return TIntervalLimitedSides::ils1L;
  if (rLimited)
    return TIntervalLimitedSides::ils1R;
  return TIntervalLimitedSides::ils0;
}

bool TInterval::CheckWithin(double value) const {
  // In [60, 90) the value 60 passes and 90 does not. As the comparison is negated, NaN falls
  // outside a limited side.
  if (lLimited && !(lIncluded ? value >= lLimit : value > lLimit))
    return false;
  if (rLimited && !(rIncluded ? value <= rLimit : value < rLimit))
    return false;
  return true;
}

bool TInterval::Check至少一侧要求限定() const {
  return lLimited || rLimited;
}

bool TInterval::Check限定边界值已设定() const {
  // The value -1 doubles as the "not set" mark, so a limit of exactly -1 counts as missing.
  return !(lLimited && lLimit == -1) && !(rLimited && rLimit == -1);
}

bool TInterval::Check两侧边界值大小关系() const {
  return !(lLimited && rLimited && lLimit > rLimit);
}

bool TInterval::CheckCompleted() const {
  // The order check comes last because an unset -1 would distort it: 60 on the left against an
  // unset right side compares as 60 > -1.
  return Check至少一侧要求限定() && Check限定边界值已设定() && Check两侧边界值大小关系();
}

QString TInterval::ToStr() const {
  return ToStr(*this);
}

QString TInterval::ToStr(const TInterval &value) {
  QString s;
  if (value.lLimited) {
    s += value.lIncluded ? QLatin1Char('[') : QLatin1Char('(');
    if (value.lLimit != -1)
      s += formatNumber15(value.lLimit);
  }
  s += QLatin1Char('-');
  if (value.rLimited) {
    if (value.rLimit != -1)
      s += formatNumber15(value.rLimit);
    s += value.rIncluded ? QLatin1Char(']') : QLatin1Char(')');
  }
  return s;
}

namespace {

struct Side {
  bool limited = false;
  double limit = -1;
  bool included = false;
};

// A side's text without its bracket: empty (limit not set) or a number.
bool readLimit(const QString &number, double &limit) {
  // The bracket alone is valid and restores the -1 that ToStr left out.
  if (number.isEmpty()) {
    limit = -1;
    return true;
  }
  return tryParseNumber(number, limit);
}

bool readLeft(const QString &text, Side &side) {
  side = Side();
  if (text.isEmpty())
    return true;
  const QChar bracket = text.front();
  if (bracket != QLatin1Char('[') && bracket != QLatin1Char('('))
    return false;
  side.limited = true;
  side.included = bracket == QLatin1Char('[');
  return readLimit(text.mid(1), side.limit);
}

bool readRight(const QString &text, Side &side) {
  side = Side();
  if (text.isEmpty())
    return true;
  const QChar bracket = text.back();
  if (bracket != QLatin1Char(']') && bracket != QLatin1Char(')'))
    return false;
  side.limited = true;
  side.included = bracket == QLatin1Char(']');
  return readLimit(text.chopped(1), side.limit);
}

} // namespace

void TInterval::StrTo(const QString &str) {
  if (str.isEmpty()) {
    *this = TInterval();
    return;
  }
  // The separating "-" is the one at which both sides read; a sign or an exponent's sign
  // never leaves two readable sides, so at most one position qualifies.
  for (qsizetype i = str.indexOf(QLatin1Char('-')); i >= 0;
       i = str.indexOf(QLatin1Char('-'), i + 1)) {
    // For "[-5-3]" the first "-" gives "[" and "5-3]", whose limit is no number; the second gives
    // "[-5" and "3]", which both read.
    Side left, right;
    if (readLeft(str.left(i), left) && readRight(str.mid(i + 1), right)) {
      // Fields are assigned only after both sides have read, so a failed attempt changes nothing
      // here.
      lLimited = left.limited;
      lLimit = left.limit;
      lIncluded = left.included;
      rLimited = right.limited;
      rLimit = right.limit;
      rIncluded = right.included;
      return;
    }
  }
  kwRaise(QStringLiteral("TInterval.StrTo(%1)").arg(str));
}
