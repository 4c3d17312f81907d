/*
 * Converts a segment description to and from its "|"-separated text, tests mark items against its
 * range, and words its titles and limits for display. ToFNS and FNSTo are a pair: a change to a
 * sign or to the field order must be made in both. PBStyle decides whether the interval's limits
 * are marks or ranks, and in rank style 顺倒DR tells from which end the ranks count. The functions
 * ending in WhenPreDefinedUpDown ask upDownSide which limit is meant, so reading, writing and
 * resetting agree on the side.
 */
#include "model/mexpinfo.h"

#include "foundation/kwerror.h"
#include "foundation/textrules.h"
#include "model/markitem.h"
#include "model/mubject.h"

namespace {

const QChar kSignAutoH(0x2191); // ↑
const QChar kSignAutoL(0x2193); // ↓
const QChar kSignPreDefined('.');
const QChar kSignUserDefined('~');

// User-defined leaves the switch and takes the final return, so "~" is also the answer for a value
// outside the enumerators.
QChar kindSign(TMexpKind k) {
  switch (k) {
  case mexpkAutoH:
    return kSignAutoH;
  case mexpkAutoL:
    return kSignAutoL;
  case mexpkPreDefined:
    return kSignPreDefined;
  case mexpkUserDefined:
    break;
  }
  return kSignUserDefined;
}

[[noreturn]] void raiseFNSTo(const QString &text) {
  kwRaise(QStringLiteral("TMexpInfo.FNSTo(%1)").arg(text));
}

// -1 marks a limit not set yet and shows as nothing: a rank range closed at both ends with both
// limits unset reads "顺数[-名]".
QString limitText(double v) {
  return v == -1 ? QString() : formatNumber15(v);
}

// Rank limits share the double fields used for marks, so the value is rounded to a whole number
// before it becomes a rank.
QString rankText(double limit) {
  return OrderToText(static_cast<TOrder>(roundHalfEven(limit, 0)));
}

QString directionWord(int dr) {
  if (dr == 1)
    return QStringLiteral("顺数");
  if (dr == -1)
    return QStringLiteral("倒数");
  return QString();
}

enum class LimitSide { None, Left, Right };

// The limit a predefined "↑"/"↓" item edits: "↑" is the left limit with marks or ranks
// from the bottom and the right limit with ranks from the top; "↓" the mirror.
LimitSide upDownSide(const TMexpInfo &e) {
  if (!e.Predinfo)
    return LimitSide::None;
  // Counted from the top, better ranks are smaller numbers: "the best 10" is rank 10 or less, a
  // right limit, while "90 marks or more" is a left limit.
  const bool fromTop = e.PBStyle == TPBStyle::pbs名次 && e.顺倒DR == 1;
  if (e.Predinfo->划界模式 == kSignAutoH)
    return fromTop ? LimitSide::Right : LimitSide::Left;
  if (e.Predinfo->划界模式 == kSignAutoL)
    return fromTop ? LimitSide::Left : LimitSide::Right;
  return LimitSide::None;
}

} // namespace

// A family writes its sign without a title. The direction is written in rank style only, as 顺 or
// 倒; in mark style the sign is 分 and reading sets the direction to 1.
QString TMexpInfo::ToFNS() const {
  const QString part1 = QString(kindSign(MexpKind)) + (IsAmily ? QString() : SpecifiedTitle);
  QString basis = QStringLiteral("分");
  if (PBStyle == TPBStyle::pbs名次)
    basis = 顺倒DR == -1 ? QStringLiteral("倒") : QStringLiteral("顺");
  return JoinDelimitedText({part1, basis + Interval.ToStr(), TPVStyleHelper::ToStr(PVStyle)},
                           QLatin1Char('|'));
}

TMexpInfo TMexpInfo::FNSTo(const QString &text, bool fromFacade,
                           const QList<TMexpPreDefinedInfo> &defs) {
  const QStringList parts = SplitDelimitedText(text, QLatin1Char('|'));
  // The first two fields need at least one character because their first character is read as a
  // sign below.
  if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty())
    raiseFNSTo(text);
  TMexpInfo e;
  const QChar sign = parts[0][0];
  if (sign == kSignPreDefined)
    e.MexpKind = mexpkPreDefined;
  else if (sign == kSignUserDefined)
    e.MexpKind = mexpkUserDefined;
  else if (sign == kSignAutoH)
    e.MexpKind = mexpkAutoH;
  else if (sign == kSignAutoL)
    e.MexpKind = mexpkAutoL;
  else
    raiseFNSTo(text);
  // An automatic sign read from elsewhere than a facade list stays a single item and keeps the
  // title after the sign.
  e.IsAmily = fromFacade && TMexpKindHelper::IsAuto(e.MexpKind);
  if (!e.IsAmily)
    e.SpecifiedTitle = parts[0].mid(1);
  if (e.MexpKind == mexpkPreDefined) {
    for (const TMexpPreDefinedInfo &d : defs)
      if (d.Name == e.SpecifiedTitle) {
        // The record points into the list's own storage, so moving that storage breaks the link
        // too. With duplicate names the first definition wins.
        e.Predinfo = &d;
        break;
      }
    if (!e.Predinfo)
      raiseFNSTo(text);
  }
  // The first character is the basis and the rest is the interval: "分[90-100]" gives 分 and
  // "[90-100]".
  const QChar basis = parts[1][0];
  if (basis == QStringLiteral("分")[0]) {
    e.PBStyle = TPBStyle::pbs分值;
    e.顺倒DR = 1;
  } else if (basis == QStringLiteral("顺")[0]) {
    e.PBStyle = TPBStyle::pbs名次;
    e.顺倒DR = 1;
  } else if (basis == QStringLiteral("倒")[0]) {
    e.PBStyle = TPBStyle::pbs名次;
    e.顺倒DR = -1;
  } else {
    raiseFNSTo(text);
  }
  e.Interval.StrTo(parts[1].mid(1));
  e.PVStyle = TPVStyleHelper::StrTo(parts[2]);
  return e;
}

// Any direction other than -1, including the initial 0, is tested as a rank from the top.
bool TMexpInfo::CheckWithin(const TMarkItem *mi) const {
  double v = mi->Mark;
  if (PBStyle == TPBStyle::pbs名次)
    v = 顺倒DR == -1 ? mi->OrderLH() : mi->OrderHL();
  return Interval.CheckWithin(v);
}

// One pass over the mark items gathers three facts: whether any lies in the range, and whether
// those inside are all above or all below the average. With average 80, a range holding the marks
// 80 and 85 may be enabled for counting but not for fitted values, since the deviation 0 at 80
// clears both flags.
bool TMexpInfo::CheckCanEnable(const TMubject *mubject) const {
  if (!IsAmily && !Interval.CheckCompleted())
    return false;
  bool any = false, allAbove = true, allBelow = true;
  for (int i = 0; i < mubject->MarkItems.Count(); ++i) {
    const TMarkItem *mi = mubject->MarkItems.Item(i);
    if (!CheckWithin(mi))
      continue;
    any = true;
    allAbove = allAbove && mi->Mextreme > 0;
    allBelow = allBelow && mi->Mextreme < 0;
  }
  // Both side flags start as true, so without this test a range holding no marks would pass the
  // last line.
  if (!any)
    return false;
  if (IsAmily || PVStyle == TPVStyle::pvs计数)
    return true;
  return allAbove || allBelow;
}

QString TMexpInfo::CalcNativeTitle() const {
  return PBStyle == TPBStyle::pbs名次 ? CalcNativeTitle_名次() : CalcNativeTitle_分值();
}

QString TMexpInfo::CalcNativeTitle_分值() const {
  return QStringLiteral("分值") + Interval.ToStr();
}

// A side without a limit gets neither number nor bracket. Closed limits 1 and 10 from the top give
// "顺数[1-10名]"; with the right limit alone it is "顺数-10名]".
QString TMexpInfo::CalcNativeTitle_名次() const {
  QString s = directionWord(顺倒DR);
  if (Interval.lLimited)
    s += (Interval.lIncluded ? QLatin1Char('[') : QLatin1Char('(')) + limitText(Interval.lLimit);
  s += QLatin1Char('-');
  if (Interval.rLimited)
    s += limitText(Interval.rLimit) + QStringLiteral("名") +
         (Interval.rIncluded ? QLatin1Char(']') : QLatin1Char(')'));
  else
    s += QStringLiteral("名");
  return s;
}

// A family has a fixed title for its side. Other items use their own title or, when that is empty,
// one made from the range; a single automatic item also gets its arrow in front.
QString TMexpInfo::CalcTitle() const {
  if (IsAmily)
    return MexpKind == mexpkAutoH ? QStringLiteral("高优方向自动均衡")
                                  : QStringLiteral("低差方向自动均衡");
  QString t = SpecifiedTitle.isEmpty() ? CalcNativeTitle() : SpecifiedTitle;
  if (MexpKind == mexpkAutoH)
    t.prepend(kSignAutoH);
  else if (MexpKind == mexpkAutoL)
    t.prepend(kSignAutoL);
  return t;
}

QString TMexpInfo::CalcStr均衡模式() const {
  if (PVStyle == TPVStyle::pvs计数)
    return IsAmily ? QStringLiteral("逐段") : QStringLiteral("常规");
  return IsAmily ? QStringLiteral("逐点") : QStringLiteral("精细");
}

QString TMexpInfo::CalcStr均衡范围() const {
  if (IsAmily)
    return QStringLiteral("---------");
  return Interval.CheckCompleted() ? CalcNativeTitle() : QStringLiteral("?\?(双击设置)");
}

QString TMexpInfo::lLimitTo第名() const {
  if (PBStyle != TPBStyle::pbs名次)
    kwRaise(QStringLiteral("TMexpInfo.lLimitTo第名"));
  return rankText(Interval.lLimit);
}

QString TMexpInfo::rLimitTo第名() const {
  if (PBStyle != TPBStyle::pbs名次)
    kwRaise(QStringLiteral("TMexpInfo.rLimitTo第名"));
  return rankText(Interval.rLimit);
}

// The style check is left to lLimitTo第名, which raises outside rank style. A left limit of 3
// counted from the bottom reads "倒数第3名".
QString TMexpInfo::lLimitTo顺倒第名() const {
  return directionWord(顺倒DR) + lLimitTo第名();
}

QString TMexpInfo::rLimitTo顺倒第名() const {
  return directionWord(顺倒DR) + rLimitTo第名();
}

double TMexpInfo::LimitGet_WhenPreDefinedUpDown() const {
  switch (upDownSide(*this)) {
  case LimitSide::Left:
    return Interval.lLimit;
  case LimitSide::Right:
    return Interval.rLimit;
  case LimitSide::None:
    break;
  }
  // Here 0 means that the item has no single up/down limit; an unset limit comes back as -1.
  return 0;
}

// Changes the number alone and keeps the interval's brackets and its other limit;
// IntervalReset_WhenPreDefinedUpDown replaces the whole interval instead.
void TMexpInfo::LimitSet_WhenPreDefinedUpDown(double value) {
  switch (upDownSide(*this)) {
  case LimitSide::Left:
    Interval.lLimit = value;
    break;
  case LimitSide::Right:
    Interval.rLimit = value;
    break;
  case LimitSide::None:
    break;
  }
}

QString TMexpInfo::LimitGetTo第名_WhenPreDefinedUpDown() const {
  switch (upDownSide(*this)) {
  case LimitSide::Left:
    return lLimitTo第名();
  case LimitSide::Right:
    return rLimitTo第名();
  case LimitSide::None:
    break;
  }
  return QString();
}

// For "↑", the value 90 in mark style gives a range closed on the left at 90, and the value 10 in
// ranks from the top gives one closed on the right at 10.
void TMexpInfo::IntervalReset_WhenPreDefinedUpDown(double value) {
  switch (upDownSide(*this)) {
  case LimitSide::Left:
    Interval = TInterval::Create左闭(value);
    break;
  case LimitSide::Right:
    Interval = TInterval::Create右闭(value);
    break;
  case LimitSide::None:
    break;
  }
}
