/*
 * Validates an imported table in two stages, first row by row and then across rows. The
 * TXMDataChecker constructor walks the cursor over the table and builds one checker per row, which
 * keeps its own verdicts and writes its split preset and scatter items into arrays of the parent.
 * The group checks read those arrays, so they must follow the row loop. Failures become message
 * lines and flags, and Ok() combines the flags with the list of failed rows.
 */
#include "model/xmdatachecker.h"

#include "foundation/basics.h"
#include "foundation/gx.h"
#include "foundation/kwcommon.h"
#include "foundation/textrules.h"
#include "model/inst.h"
#include "model/stimb.h"

// --- one row --------------------------------------------------------------------------------

TStimbRecordChecker::TStimbRecordChecker(TXMDataChecker *_DataChecker, int _RecIndex)
    : FDataChecker(_DataChecker), FRecIndex(_RecIndex), FMap(_DataChecker->FMap),
      FStimb(_DataChecker->FStimb) {
  Check();
}

// Cells are read at the table's cursor, while FRecIndex only picks the slot written in the
// parent's arrays, so both must refer to the same row.
void TStimbRecordChecker::Check() {
  FXingming = !trimBlanks(FStimb.XingmingAsString()).isEmpty();

  // A missing column or an empty cell is accepted. The split list is stored before the syntax
  // test, so the slot is filled for a refused preset too.
  F预涉 = true;
  const QString preset = FStimb.HasColumn(TStvieldKind::sk预涉) ? FStimb.预涉AsString() : QString();
  if (!preset.isEmpty()) {
    FDataChecker->F预涉Array[FRecIndex] = SplitByChar(preset, QLatin1Char(','));
    // The table's task is the new task, current while the wizard checks.
    F预涉 = FStimb.Inst()->Try预涉BBText语法Ok(preset);
  }

  FDMubjects.clear();
  // One verdict per mapped column, in column order, because ErrorString() finds the column name by
  // the same index. An empty mark passes.
  for (qsizetype i = 0; i < FMap.DMubjectColumns.size(); ++i) {
    const QString mark = FStimb.DMubjectMarkAsString(int(i));
    double value;
    FDMubjects << (mark.isEmpty() || tryParseNumber(mark, value));
  }
  FKubjects = QList<bool>(FMap.KubjectColumns.size(), true); // values are not tested

  F同班捆绑 = true;
  if (FStimb.HasColumn(TStvieldKind::sk同班捆绑)) {
    const QString bundle = FStimb.同班捆绑AsString();
    F同班捆绑 = bundle.isEmpty() || (IsAllWordChars(bundle) && IsValidName(TNameKind::Kun, bundle));
  }

  F互斥分散 = true;
  if (FStimb.HasColumn(TStvieldKind::sk互斥分散)) {
    const QString text = FStimb.互斥分散AsString();
    if (!text.isEmpty()) {
      QStringList items;
      for (const QString &item : SplitByChar(text, QLatin1Char(','))) {
        if (item.isEmpty())
          continue; // "A,,B," names A and B
        // A repeated name is refused because it would enter the same row twice in one group: "A,A"
        // would then meet the two-person minimum with a single student.
        if (!IsAllWordChars(item) || !IsValidName(TNameKind::San, item) || items.contains(item)) {
          F互斥分散 = false;
          break;
        }
        items << item;
      }
      if (F互斥分散)
        FDataChecker->F互斥分散Array[FRecIndex] = items;
    }
  }
}

bool TStimbRecordChecker::OK() const {
  return FXingming && F预涉 && !FDMubjects.contains(false) && !FKubjects.contains(false) &&
         F同班捆绑 && F互斥分散;
}

// Each failed item adds a space and its label, so a row at position 2 with no name and a bad mark
// under 数学 is reported as "第3条: 姓名 数学".
QString TStimbRecordChecker::ErrorString() const {
  QString s;
  if (!FXingming)
    s += QStringLiteral(" 姓名");
  if (!F预涉)
    s += QStringLiteral(" 预设班级(注意不要超出范围)");
  for (qsizetype i = 0; i < FDMubjects.size(); ++i) {
    if (!FDMubjects[i])
      s += QLatin1Char(' ') + FMap.DMubjectColumns.value(i);
  }
  for (qsizetype i = 0; i < FKubjects.size(); ++i) {
    if (!FKubjects[i])
      s += QLatin1Char(' ') + FMap.KubjectColumns.value(i);
  }
  if (!F同班捆绑)
    s += QStringLiteral(" 同班捆绑");
  if (!F互斥分散)
    s += QStringLiteral(" 互斥分散");
  return s;
}

// --- the whole import -----------------------------------------------------------------------

void TXMDataChecker::Groups::add(const QString &name, int row) {
  // names and rows grow together, and index holds the position they share. Adding A at row 0, B at
  // 1 and A at 2 gives names A, B and rows [0, 2], [1].
  auto it = index.constFind(name);
  if (it == index.constEnd()) {
    it = index.insert(name, int(names.size()));
    names << name;
    rows << QList<int>();
  }
  rows[*it] << row;
}

TXMDataChecker::TXMDataChecker(const QStringList &BanNameArray, TStimb &Stimb)
    : FBanNames(BanNameArray), FMap(Stimb.Map), FStimb(Stimb) {
  // Sized before the loop, since each row checker assigns to its slot while it is being
  // constructed.
  F预涉Array = QList<QStringList>(Stimb.RecordCount());
  F互斥分散Array = QList<QStringList>(Stimb.RecordCount());

  int p = 0;
  for (FStimb.First(); !FStimb.Eof(); FStimb.Next(), ++p) {
    FRecords.push_back(std::make_unique<TStimbRecordChecker>(this, p));
    TStimbRecordChecker *rec = FRecords.back().get();
    if (!rec->OK()) {
      FErrorRecords << rec;
      FErrorText << QStringLiteral("第%1条:").arg(p + 1) + rec->ErrorString();
    }
  }
  checkBundles();
  checkScatterGroups();
}

TXMDataChecker::~TXMDataChecker() = default;

void TXMDataChecker::checkBundles() {
  if (!FStimb.HasColumn(TStvieldKind::sk同班捆绑))
    return;
  // One malformed cell in any row stops the grouping, leaving the groups empty and their flags
  // true; Ok() is still false because that row is in FErrorRecords.
  for (const auto &rec : FRecords) {
    if (!rec->同班捆绑())
      return;
  }
  for (FStimb.First(); !FStimb.Eof(); FStimb.Next()) {
    const QString name = FStimb.同班捆绑AsString();
    if (!name.isEmpty())
      FDict同班捆绑.add(name, FStimb.RecNo());
  }
  QStringList single, inconsistent;
  for (qsizetype g = 0; g < FDict同班捆绑.names.size(); ++g) {
    const QList<int> &rows = FDict同班捆绑.rows[g];
    if (rows.size() == 1)
      single << FDict同班捆绑.names[g];
    QList<QStringList> presets;
    for (int row : rows)
      presets << F预涉Array[row];
    if (!TGX::CheckSameArrays(presets))
      inconsistent << FDict同班捆绑.names[g];
  }
  if (!single.isEmpty()) {
    F没有单人同班捆绑组 = false;
    FErrorText << QStringLiteral("必须2人以上才能构成同班捆绑:") + single.join(QLatin1Char(','));
  }
  if (!inconsistent.isEmpty()) {
    F没有预涉不同同班捆绑组 = false;
    FErrorText << QStringLiteral("同班捆绑的预设班级必须一致:") +
                      inconsistent.join(QLatin1Char(','));
  }
}

void TXMDataChecker::checkScatterGroups() {
  if (!FStimb.HasColumn(TStvieldKind::sk互斥分散))
    return;
  for (const auto &rec : FRecords) {
    if (!rec->互斥分散())
      return;
  }
  // A row with "A,B" joins both groups, and taking the rows in order keeps each member list
  // ascending.
  for (qsizetype row = 0; row < F互斥分散Array.size(); ++row) {
    for (const QString &name : F互斥分散Array[row])
      FDict互斥分散.add(name, int(row));
  }
  QStringList single;
  for (qsizetype g = 0; g < FDict互斥分散.names.size(); ++g) {
    if (FDict互斥分散.rows[g].size() == 1)
      single << FDict互斥分散.names[g];
  }
  if (!single.isEmpty()) {
    F没有单人互斥分散组 = false;
    FErrorText << QStringLiteral("必须2人以上才能构成互斥分散:") + single.join(QLatin1Char(','));
  }
}

bool TXMDataChecker::Ok() const {
  return FErrorRecords.isEmpty() && F没有单人同班捆绑组 && F没有预涉不同同班捆绑组 &&
         F没有单人互斥分散组;
}

QList<TStimbRecordChecker *> TXMDataChecker::Records() const {
  QList<TStimbRecordChecker *> out;
  for (const auto &rec : FRecords)
    out << rec.get();
  return out;
}

// Groups with one member or with differing presets are still in these lists, so Ok() has to be
// consulted before relying on them.
void TXMDataChecker::Get同班捆绑embryos(QStringList &同班捆绑Names,
                                        QList<QList<int>> &同班捆绑StuiArrays) const {
  同班捆绑Names = FDict同班捆绑.names;
  同班捆绑StuiArrays = FDict同班捆绑.rows;
}

void TXMDataChecker::Get互斥分散embryos(QStringList &互斥分散Names,
                                        QList<QList<int>> &互斥分散StuiArrays) const {
  互斥分散Names = FDict互斥分散.names;
  互斥分散StuiArrays = FDict互斥分散.rows;
}
