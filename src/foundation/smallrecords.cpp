/*
 * Reads columns out of a text table, searches a text list, and converts small records,
 * enumerations and flags to and from text. The table readers share cell, which absorbs uneven row
 * lengths, so their loops need no width checks. Segment definitions use a comma form per record
 * and a semicolon form for lists, with the list functions built on the single-record ones. Text
 * that fits no accepted form ends in kwRaise, not in a default value.
 */
#include "foundation/smallrecords.h"

#include "foundation/kwcommon.h"
#include "foundation/kwerror.h"
#include "foundation/textrules.h"

#include <QJsonValue>

// ---- TVarnData ----

QString TVarnData::cell(int row, int col) const {
  // The row must exist, which the callers ensure by looping below aa.size(); only the column is
  // checked, and a negative one also reads as empty.
  const QStringList &r = aa.at(row);
  return col >= 0 && col < r.size() ? r.at(col) : QString();
}

int TVarnData::GetRecCount() const {
  return int(aa.size());
}

// Gives one entry per row, so entry i belongs to row i even where that row is short.
QStringList TVarnData::GetStrArrayOfCol(int col) const {
  QStringList out;
  for (int i = 0; i < aa.size(); ++i)
    out.append(cell(i, col));
  return out;
}

// Drops empty cells, so positions in the result no longer match row numbers.
QStringList TVarnData::GetStr非空ArrayOfCol(int col) const {
  QStringList out;
  for (int i = 0; i < aa.size(); ++i) {
    const QString c = cell(i, col);
    if (!c.isEmpty())
      out.append(c);
  }
  return out;
}

QList<int> TVarnData::GetIntArrayOfCol(int col, int valueIfEmpty) const {
  QList<int> out;
  for (int i = 0; i < aa.size(); ++i) {
    const QString c = cell(i, col);
    // The empty cell is caught before parseInteger sees it, and every row keeps its place in the
    // result.
    out.append(c.isEmpty() ? valueIfEmpty : parseInteger(c));
  }
  return out;
}

int TVarnData::GetSumOfIntCol(int col) const {
  int sum = 0;
  for (const QString &c : GetStr非空ArrayOfCol(col))
    sum += parseInteger(c);
  return sum;
}

int TVarnData::Get某列非空行数(int col) const {
  return int(GetStr非空ArrayOfCol(col).size());
}

// With prefix "%n: ", mainCol 0 and subCols 1 and 2, the rows (A, x, y) and (B, empty, empty) give
// "2: A(x,y),B".
QString TVarnData::GetText(const QString &prefix, int mainCol, const QList<int> &subCols) const {
  QStringList items;
  for (int i = 0; i < aa.size(); ++i) {
    QStringList subs;
    for (int c : subCols) {
      const QString s = cell(i, c);
      if (!s.isEmpty())
        subs.append(s);
    }
    // A row with an empty main cell still adds an item, so the commas keep separating all rows.
    QString item = cell(i, mainCol);
    if (!subs.isEmpty())
      item += QLatin1Char('(') + subs.join(QLatin1Char(',')) + QLatin1Char(')');
    items.append(item);
  }
  QString result = items.join(QLatin1Char(','));
  if (!result.isEmpty() && !prefix.isEmpty()) {
    QString p = prefix;
    // The count covers all rows, including those whose cells are empty.
    p.replace(QStringLiteral("%n"), QString::number(aa.size()), Qt::CaseInsensitive);
    result.prepend(p);
  }
  return result;
}

// ---- TStrArrayRecord ----

void TStrArrayRecord::InsertItem(int atIndex, const QString &str) {
  Items.insert(atIndex, str);
}

bool TStrArrayRecord::Find(const QString &str, int &aIndex) const {
  // aIndex is written in either case and holds -1 when nothing matches.
  aIndex = IndexOf(str);
  return aIndex >= 0;
}

int TStrArrayRecord::IndexOf(const QString &str) const {
  for (int i = 0; i < Items.size(); ++i)
    if (sameText(Items.at(i), str))
      return i;
  return -1;
}

bool TStrArrayRecord::Find_StartsText(const QString &str, int &aIndex) const {
  aIndex = IndexOf_StartsText(str);
  return aIndex >= 0;
}

int TStrArrayRecord::IndexOf_StartsText(const QString &str) const {
  // The search text is folded once, outside the loop. An empty one matches the first item, if
  // there is one.
  const QString folded = foldAZ(str);
  for (int i = 0; i < Items.size(); ++i)
    if (foldAZ(Items.at(i)).startsWith(folded))
      return i;
  return -1;
}

void TStrArrayRecord::JoFNSArrayTo(const QJsonArray &joFNSArray) {
  // Collected aside and assigned at the end, so a raise halfway through cannot leave Items partly
  // replaced.
  QStringList items;
  for (const QJsonValue &v : joFNSArray) {
    if (!v.isString())
      kwRaise(QStringLiteral("TStrArrayRecord.JoFNSArrayTo"));
    items.append(v.toString());
  }
  Items = items;
}

// ---- TMexpPreDefinedInfo ----

QString TMexpPreDefinedInfo::ToFNS() const {
  return ToFNS(*this);
}

QString TMexpPreDefinedInfo::ToFNS(const TMexpPreDefinedInfo &value) {
  // The order here must match the indexes 0 to 3 that CreateFromFNS reads. The values are joined
  // without escaping, so a comma inside one would change the field count.
  return JoinWithChar({value.Name, QString(value.划界模式), value.界定依据, value.均衡模式},
                      QLatin1Char(','));
}

bool IsValidSegmentTitle(const QString &title) {
  // An empty title passes, because the loop meets no forbidden character.
  for (QChar c : title)
    if (c.unicode() <= 0x20 || c == QLatin1Char('|') || c == QLatin1Char('"'))
      return false;
  return true;
}

TMexpPreDefinedInfo TMexpPreDefinedInfo::CreateFromFNS(const QString &fns) {
  const QStringList f = SplitByChar(fns, QLatin1Char(','));
  // The name becomes a segment title, which the segment's text form must read back.
  if (f.size() != 4 || f.at(1).isEmpty() || !IsValidSegmentTitle(f.at(0)))
    kwRaise(QStringLiteral("TMexpPreDefinedInfo.CreateFromFNS"));
  TMexpPreDefinedInfo r;
  r.Name = f.at(0);
  // front() needs a non-empty text, which the check above guarantees.
  r.划界模式 = f.at(1).front();
  r.界定依据 = f.at(2);
  r.均衡模式 = f.at(3);
  return r;
}

QString TMexpPreDefinedInfo::ArrayToFNS(const QList<TMexpPreDefinedInfo> &itemAry) {
  QStringList parts;
  for (const TMexpPreDefinedInfo &i : itemAry)
    parts.append(i.ToFNS());
  return JoinWithChar(parts, QLatin1Char(';'));
}

QList<TMexpPreDefinedInfo> TMexpPreDefinedInfo::CreateArrayFromFNS(const QString &fns) {
  QList<TMexpPreDefinedInfo> out;
  if (fns.isEmpty())
    return out;
  // One bad record raises out of the loop, so the caller gets no partial list.
  for (const QString &part : SplitByChar(fns, QLatin1Char(';')))
    out.append(CreateFromFNS(part));
  return out;
}

// ---- enumerations ----

TLoginVerifyMode TLoginVerifyModeHelper::StringTo(const QString &text) {
  if (sameText(text, QStringLiteral("手机")))
    return TLoginVerifyMode::lvm手机;
  if (sameText(text, QStringLiteral("帐号")))
    return TLoginVerifyMode::lvm帐号;
  kwRaise(QStringLiteral("TLoginVerifyModeHelper.StringTo"));
}

QString TLoginVerifyModeHelper::ToString(TLoginVerifyMode value) {
  return value == TLoginVerifyMode::lvm手机 ? QStringLiteral("手机") : QStringLiteral("帐号");
}

THV THVHelper::ChCharTo(QChar ch) {
  if (ch == QChar(u'横'))
    return THV::H;
  if (ch == QChar(u'纵'))
    return THV::V;
  kwRaise(QStringLiteral("THVHelper.ChCharTo"));
}

QChar THVHelper::ToChar(THV value) {
  return value == THV::H ? QChar(u'横') : QChar(u'纵');
}

THV THVHelper::Opposite(THV value) {
  return value == THV::H ? THV::V : THV::H;
}

// ---- conversions ----

bool Char01ToBoolean(QChar ch) {
  if (ch == QLatin1Char('0'))
    return false;
  if (ch == QLatin1Char('1'))
    return true;
  kwRaise(QStringLiteral("Char01ToBoolean"));
}

T01 BooleanTo01(bool value) {
  return value ? 1 : 0;
}

int BooleanPairCase(bool a, bool b) {
  // a weighs 2 and b weighs 1, which gives each pair its own number for a switch.
  return (a ? 2 : 0) + (b ? 1 : 0);
}

int SignPairCase(TN0P a, TN0P b) {
  if (a == -1 && b == -1)
    return 0;
  if (a == -1 && b == 1)
    return 1;
  if (a == 1 && b == -1)
    return 2;
  // Pairs containing a zero land here too, for instance (0, -1).
  return 3;
}

TN0P SignOfInt(qint64 n) {
  return n > 0 ? 1 : (n < 0 ? -1 : 0);
}

TN0P SignOfDouble(double x) {
  // NaN fails both comparisons and so ends as 0.
  return x > 0 ? 1 : (x < 0 ? -1 : 0);
}

QString OrderToText(TOrder order) {
  if (order == -1)
    return QStringLiteral("第?名");
  return QStringLiteral("第%1名").arg(order);
}
