/*
 * Holds a student list as rows of text while it is imported, checked and edited. BuildFields()
 * takes the columns from the task and gives each field a place in the row; ImportFromXLS() then
 * follows Map from sheet columns to fields, and refuses oversized lists before any row is added to
 * the table. The accessors read the row at the cursor FRecNo, looking fields up by name. Averages
 * and warning lines per subject are computed after an import by 导入后初步统计分值() and then adjusted mark
 * by mark.
 */
#include "model/stimb.h"

#include "foundation/kwcommon.h"
#include "foundation/kwerror.h"
#include "foundation/textrules.h"
#include "model/inst.h"
#include "model/kubject.h"
#include "model/stvield.h"
#include "service/cuclasses.h"

#include <QSet>

namespace {
QList<TStimbColumn> taskColumns(const TInst &inst) {
  QList<TStimbColumn> columns;
  for (const TStvield *c : inst.Stvields->ToList())
    columns.append({c->StvieldKind, c->Name()});
  return columns;
}

bool numeric(const QString &text, double &value) {
  return tryParseNumber(text, value);
}
} // namespace

// BuildFields() gets its columns through this pointer, which starts out as taskColumns and can be
// replaced.
QList<TStimbColumn> (*TStimb::ColumnsHook)(const TInst &) = taskColumns;

// The full-width comma U+FF0C becomes an ASCII one, so "3，5" turns into "3,5".
QString CleanStimbListText(const QString &text) {
  return RemoveBlanks(text).replace(QChar(0xFF0C), QLatin1Char(','));
}

// --- map ------------------------------------------------------------------------------------

void TStimbMap::AddItem(const QString &Column, const TStimbColumn &Field) {
  // Columns and Fields stay parallel, one entry per call. For the kinds that keep a single column
  // the last call wins, while subjects, attributes and notes collect theirs in call order.
  Columns << Column;
  Fields << Field;
  switch (Field.Kind) {
  case TStvieldKind::skXingming:
    XingmingColumn = Column;
    break;
  case TStvieldKind::sk预涉:
    预涉Column = Column;
    break;
  case TStvieldKind::skDMubject:
    DMubjectColumns << Column;
    break;
  case TStvieldKind::skKubject:
    KubjectColumns << Column;
    break;
  case TStvieldKind::skNote:
    NoteColumns << Column;
    break;
  case TStvieldKind::sk同班捆绑:
    同班捆绑Column = Column;
    break;
  case TStvieldKind::sk互斥分散:
    互斥分散Column = Column;
    break;
  default:
    break;
  }
}

void TStimbMap::ClearItems() {
  *this = TStimbMap();
}

// --- table ----------------------------------------------------------------------------------

TStimb::TStimb(TInst *Inst) : MarkWarning(ClientUser().XingmingMarkWarningSetting), FInst(Inst) {}

TStimb::~TStimb() = default;

void TStimb::BuildFields() {
  FColumns = ColumnsHook(*FInst);
  const TStudentLayout layout = FInst->StudentLayout();
  FDMubjectNames.clear();
  for (int i = 0; i < layout.MubjectNames.size(); ++i) {
    // Composite subjects are left out, so a MubjectIndex in this class counts the others only:
    // with A, composite B and C, index 1 is C.
    if (!layout.MubjectComposite.value(i))
      FDMubjectNames << layout.MubjectNames[i];
  }
  FKubjectNames = layout.KubjectNames;
  FNoteNames = layout.NoteNames;
  FFieldNames.clear();
  FFieldIndex.clear();
  for (const TStimbColumn &c : FColumns) {
    // These kinds get no field in the rows but stay in FColumns, where the import still counts
    // them towards its cost.
    if (c.Kind == TStvieldKind::skSettledBan || c.Kind == TStvieldKind::skXMubject)
      continue;
    // Of columns with the same name the first one gets the field. The index stored here is the
    // position in every row, so rows made under another field list would no longer match.
    if (FFieldIndex.contains(c.Name))
      continue;
    FFieldIndex.insert(c.Name, int(FFieldNames.size()));
    FFieldNames << c.Name;
  }
}

// Appends one entry per name and clears nothing, so call it once after BuildFields().
void TStimb::BuildDMubjectAbouts() {
  for (qsizetype i = 0; i < FDMubjectNames.size(); ++i)
    DMubjectAbouts << TStimbDMubjectAbout();
}

void TStimb::ClearImport() {
  FRows.clear();
  FRecNo = 0;
  FColumns.clear();
  FFieldNames.clear();
  FFieldIndex.clear();
  FDMubjectNames.clear();
  FKubjectNames.clear();
  FNoteNames.clear();
  Map.ClearItems();
  DMubjectAbouts.clear();
}

// Sheet row 0 is the header, and mapping position k is sheet column k. The list passes three
// bounds in turn: row count, estimated cost and width of the result. Each refusal is thrown before
// FRows changes.
void TStimb::ImportFromXLS(const TSheetData &sheet) {
  const int sn1Field = FieldIndex(columnName(TStvieldKind::skSN1));
  QList<int> targets; // the field of each mapping position, -1 for none
  QList<bool> listCell;
  for (const TStimbColumn &f : Map.Fields) {
    targets << FieldIndex(f.Name);
    listCell << (f.Kind == TStvieldKind::sk预涉 || f.Kind == TStvieldKind::sk互斥分散);
  }
  // The rows are counted first: a list beyond what a task can hold is refused before
  // anything is copied.
  const auto blankRow = [&](int r) {
    for (int k = 0; k < targets.size(); ++k)
      if (!trimBlanks(sheet.Cell(r, k)).isEmpty())
        return false;
    return true;
  };
  // The list ends at the first row that is blank in every mapped position, and later rows are
  // ignored. Positions whose field is unknown count in this test as well. A sheet without rows
  // leaves end at 1 and count at 0.
  int end = 1;
  while (end < sheet.RowCount && !blankRow(end))
    ++end;
  const int count = std::max(end - 1, 0);
  if (count > MaxRows)
    throw TStimbImportRefusal(QStringLiteral("学生名单超过 %1 行，无法导入。").arg(MaxRows));
  // What the whole road costs, from the sheet's cells, before anything is copied.
  TListFigures figures;
  figures.students = count;
  figures.columns = FColumns.size();
  for (const TStimbColumn &c : FColumns)
    if (c.Kind == TStvieldKind::skDMubject || c.Kind == TStvieldKind::skXMubject ||
        c.Kind == TStvieldKind::skKubject)
      ++figures.balanced;
  const int nameField = FieldIndex(columnName(TStvieldKind::skXingming));
  for (int r = 1; r < end; ++r)
    for (int k = 0; k < targets.size(); ++k) {
      if (targets[k] < 0)
        continue;
      const QString &cell = sheet.Cell(r, k);
      figures.textChars += cell.size();
      // The untrimmed size is compared first because trimming cannot lengthen a text, which spares
      // the trim for most cells. Without a name field nameField is -1, and such targets were
      // skipped above.
      if (targets[k] == nameField && cell.size() > figures.longestName) {
        const qsizetype length = trimBlanks(cell).size();
        if (length > figures.longestName) {
          figures.longestName = length;
          figures.longestNameRow = r;
        }
      }
    }
  const QString tooCostly = ListTooCostlyText(figures);
  if (!tooCostly.isEmpty())
    throw TStimbImportRefusal(tooCostly);

  QList<QStringList> rows;
  rows.reserve(count);
  for (int r = 1; r < end; ++r) {
    QStringList row(FFieldNames.size());
    // The serial number is the sheet row, so the first student gets 1. It is written before the
    // mapped cells, so a mapped column with the same field replaces it.
    if (sn1Field >= 0)
      row[sn1Field] = QString::number(r);
    for (int k = 0; k < targets.size(); ++k) {
      if (targets[k] >= 0) {
        const QString text = trimBlanks(sheet.Cell(r, k));
        // When two positions share a field, the later one wins.
        row[targets[k]] = listCell[k] ? CleanStimbListText(text) : text;
      }
    }
    rows << row;
  }
  // Measured on the local rows, so a refusal leaves the table as it was.
  const QString tooWide =
      ResultTooWideText(resultWidth(rows, ImportPlaces.classes, ImportPlaces.headTeachers));
  if (!tooWide.isEmpty())
    throw TStimbImportRefusal(tooWide);
  FRows += rows;
}

TResultWidth TStimb::ResultWidth(int classes, bool headTeachers) const {
  return resultWidth(FRows, classes, headTeachers);
}

TResultWidth TStimb::resultWidth(const QList<QStringList> &rows, int classes,
                                 bool headTeachers) const {
  const TClientUser &profile = ClientUser();
  const TStudentLayout layout = FInst->StudentLayout();
  TResultWidth w;
  const bool marksShown = profile.cuv.iv_M;
  // Hidden marks take both the subject columns and the segments out of the width.
  w.subjects = marksShown ? layout.MubjectNames.size() : 0;
  w.categories = layout.KubjectNames.size();
  w.notes = layout.NoteNames.size();
  w.headTeachers = headTeachers ? 1 : 0;
  // 0, 1 or 2, by how many of the high and low families are generated automatically.
  const int sides = (profile.AutoGenHMexparas ? 1 : 0) + (profile.AutoGenLMexparas ? 1 : 0);
  if (marksShown && FInst->OMubject && classes > 0)
    w.segments = AutoSegmentsBound(rows.size(), classes, sides);
  for (const QString &name : FKubjectNames) {
    const int f = FieldIndex(name);
    if (f < 0)
      continue;
    // position maps a value to its slot in counts, in order of first appearance: A, B, A and a
    // blank give the counts 2 and 1. Blanks belong to no value.
    QHash<QString, int> position;
    QList<int> counts;
    for (const QStringList &row : rows) {
      const QString &value = row[f];
      if (value.isEmpty())
        continue;
      const auto it = position.constFind(value);
      if (it == position.cend()) {
        position.insert(value, int(counts.size()));
        counts.append(1);
      } else {
        ++counts[*it];
      }
    }
    // One flag comes back per distinct value, and only values flagged as balanced add a column.
    for (const bool balanced : BalancedDivisValues(counts, profile.DivisionThreshold, classes))
      w.balancedValues += balanced ? 1 : 0;
  }
  return w;
}

// The new row has an empty text for each field and becomes the current one, so SetFieldText() can
// fill it directly.
void TStimb::Append() {
  FRows << QStringList(FFieldNames.size());
  FRecNo = RecordCount() - 1;
}

QString TStimb::rowText(int row, const QString &field) const {
  const int f = FieldIndex(field);
  // An unknown field or a row outside the table reads as an empty text, whereas SetFieldText()
  // raises for an unknown field or at Eof().
  if (f < 0 || row < 0 || row >= RecordCount())
    return QString();
  return FRows[row][f];
}

QString TStimb::FieldText(const QString &name) const {
  return rowText(FRecNo, name);
}

void TStimb::SetFieldText(const QString &name, const QString &text) {
  const int f = FieldIndex(name);
  if (f < 0 || Eof())
    kwRaise(QStringLiteral("TStimb.SetFieldText(%1)").arg(name));
  // Only the text changes here; the subject's sum and average are kept up by
  // DoOnDMubjectDataUpdate().
  FRows[FRecNo][f] = text;
}

// --- statistics -----------------------------------------------------------------------------

void TStimb::recomputeLines(TStimbDMubjectAbout &about) const {
  // Without a numeric mark there is no average; the lines are never compared then.
  about.AVG = about.ValidCount ? about.SUM / about.ValidCount : 0;
  // The cordons are factors of the average, not marks: an average of 80 and a factor of 0.5 put
  // the line at 40.
  about.LowLine = about.AVG * MarkWarning.LowMarkCordon;
  about.HighLine = about.AVG * MarkWarning.HighMarkCordon;
}

// Adds to the sums already in DMubjectAbouts, so run it once on fresh entries. Blank and
// non-numeric marks count neither in the sum nor in the divisor.
void TStimb::导入后初步统计分值() {
  for (int i = 0; i < DMubjectAbouts.size(); ++i) {
    TStimbDMubjectAbout &about = DMubjectAbouts[i];
    const QString field = FDMubjectNames.value(i);
    for (int r = 0; r < RecordCount(); ++r) {
      double v;
      if (numeric(rowText(r, field), v)) {
        about.SUM += v;
        ++about.ValidCount;
      }
    }
    recomputeLines(about);
  }
}

TStimbFieldCRET TStimb::CheckDMubject(int MubjectIndex) const {
  const QString text = DMubjectMarkAsString(MubjectIndex);
  if (text.isEmpty())
    return TStimbFieldCRET::rkOK;
  double x;
  if (!numeric(text, x))
    return TStimbFieldCRET::rkError;
  const TStimbDMubjectAbout &about = DMubjectAbouts.at(MubjectIndex);
  // A mark exactly on a line already warns: with lines at 40 and 120, 40 gives a warning and 41
  // does not. A side whose warning is switched off is not tested.
  const bool inside = (!MarkWarning.LowMarkWarning || x > about.LowLine) &&
                      (!MarkWarning.HighMarkWarning || x < about.HighLine);
  return inside ? TStimbFieldCRET::rkOK : TStimbFieldCRET::rkWarning;
}

// Must run before the new text is stored, because the old mark is read from the table. With marks
// 80 and 90, blanking the 80 takes SUM from 170 to 90 and ValidCount from 2 to 1, so the average
// becomes 90.
void TStimb::DoOnDMubjectDataUpdate(int MubjectIndex, const QString &NewText) {
  TStimbDMubjectAbout &about = DMubjectAbouts[MubjectIndex];
  double oldValue, newValue;
  const bool oldNumeric = numeric(DMubjectMarkAsString(MubjectIndex), oldValue);
  const bool newNumeric = numeric(NewText, newValue);
  if (!oldNumeric && !newNumeric)
    return;
  if (oldNumeric) {
    about.SUM -= oldValue;
    --about.ValidCount;
  }
  if (newNumeric) {
    about.SUM += newValue;
    ++about.ValidCount;
  }
  recomputeLines(about);
}

void TStimb::DoOnFieldValueUpdate_预涉(QString &newText, bool &UseText) {
  // newText is changed in place, and UseText tells the caller to take it.
  newText = CleanStimbListText(newText);
  UseText = true;
}

void TStimb::DoOnFieldValueUpdate_互斥分散(QString &newText, bool &UseText) {
  newText = CleanStimbListText(newText);
  UseText = true;
}

// Tells whether a note column looks like marks: over 80% of all rows must hold a number strictly
// between 10 and 10000, with more than 25 different values. Of 100 rows, 81 such numbers are
// enough and 80 are not. Blank rows count in the total, and a list of 25 rows or fewer cannot
// qualify.
bool TStimb::CheckNoteLikeM(int NoteIndex) const {
  if (RecordCount() == 0)
    return false;
  const QString field = FNoteNames.value(NoteIndex);
  int counted = 0;
  QSet<double> distinct;
  for (int r = 0; r < RecordCount(); ++r) {
    double v;
    if (numeric(rowText(r, field), v) && v > 10 && v < 10000) {
      ++counted;
      distinct.insert(v);
    }
  }
  return double(counted) / RecordCount() > 0.8 && distinct.size() > 25;
}

// --- columns and accessors ------------------------------------------------------------------

QString TStimb::columnName(TStvieldKind kind) const {
  // The task keeps the last column added of each single kind.
  for (qsizetype i = FColumns.size() - 1; i >= 0; --i) {
    if (FColumns[i].Kind == kind)
      return FColumns[i].Name;
  }
  return QString();
}

// Like the accessors below, this reads the row at the cursor and gives an empty text when the
// cursor is outside the table.
QString TStimb::SN1AsString() const {
  return FieldText(columnName(TStvieldKind::skSN1));
}
int TStimb::SN1() const {
  return parseInteger(SN1AsString());
}
QString TStimb::XingmingAsString() const {
  return FieldText(columnName(TStvieldKind::skXingming));
}
QString TStimb::XingmingYinAsString() const {
  return FieldText(columnName(TStvieldKind::skXingmingYin));
}
QString TStimb::预涉AsString() const {
  return FieldText(columnName(TStvieldKind::sk预涉));
}
QString TStimb::同班捆绑AsString() const {
  return FieldText(columnName(TStvieldKind::sk同班捆绑));
}
QString TStimb::互斥分散AsString() const {
  return FieldText(columnName(TStvieldKind::sk互斥分散));
}
QString TStimb::DMubjectMarkAsString(int MubjectIndex) const {
  return FieldText(FDMubjectNames.value(MubjectIndex));
}
QString TStimb::Divistring(int KubjectIndex) const {
  return FieldText(FKubjectNames.value(KubjectIndex));
}
QString TStimb::NoteAsString(int NoteIndex) const {
  return FieldText(FNoteNames.value(NoteIndex));
}
