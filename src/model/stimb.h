#pragma once
// The imported-row table: the rows of a student list workbook between reading the sheet
// and creating the students of a new task. One text field per column of the new task
// (named after the column), a cursor, running mark statistics that flag doubtful marks,
// and the accessors through which the checks and the student loader read the current row.
//
// The table learns the task's columns through TStimb::ColumnsHook (by default the task's
// column list, TInst::Stvields; tests install columns of their own) and its subjects,
// attributes and notes through TInst::StudentLayout(). The mark warning settings come from
// the account profile (ClientUser()), copied into MarkWarning when the table is made.

#include "foundation/kwerror.h"
#include "model/listlimits.h"
#include "model/workbookreader.h"
#include "service/clientuser.h"
#include "service/stvieldkind.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>

class TInst;
struct TStudentLayout;

// An import refused for a reason the operator is told (the list is too large).
class TStimbImportRefusal : public KwError {
public:
  using KwError::KwError;
};

// A column of the task as the table needs it: its kind and its name (the subject,
// attribute or note name for those kinds, the kind's title for the others).
struct TStimbColumn {
  TStvieldKind Kind = TStvieldKind::skSN1;
  QString Name;
};

// Which sheet header feeds which column of the task.
class TStimbMap {
public:
  QStringList Columns;        // sheet headers, in mapping order
  QList<TStimbColumn> Fields; // the task column of each header, same positions
  QString XingmingColumn;
  QString 预涉Column;
  QString 同班捆绑Column;
  QString 互斥分散Column;
  QStringList DMubjectColumns;
  QStringList KubjectColumns;
  QStringList NoteColumns;

  // Appends the pair and files the header by the column's kind (a later header of a single
  // kind replaces the earlier one).
  void AddItem(const QString &Column, const TStimbColumn &Field);
  void ClearItems();
};

// Running statistics of one directly marked subject's marks.
struct TStimbDMubjectAbout {
  double SUM = 0;
  double AVG = 0;
  int ValidCount = 0;
  double LowLine = 0;
  double HighLine = 0;
};

enum class TStimbFieldCRET { rkOK, rkWarning, rkError };

class TStimb {
public:
  // At most this many rows (students) are imported.
  static constexpr int MaxRows = 32767;

  // The task's columns in column order; by default read from the task's column list.
  static QList<TStimbColumn> (*ColumnsHook)(const TInst &inst);

  explicit TStimb(TInst *Inst);
  ~TStimb();
  TStimb(const TStimb &) = delete;
  TStimb &operator=(const TStimb &) = delete;

  TInst *Inst() const { return FInst; }

  TStimbMap Map;
  QList<TStimbDMubjectAbout> DMubjectAbouts;
  // The profile's mark warning settings, taken when the table is made.
  TXingmingMarkWarningSetting MarkWarning;

  // One field per column of the task in column order, except "录取班级" and the
  // automatic scores; reads the task's subjects, attributes and notes too.
  void BuildFields();
  // One new statistics record per directly marked subject, in subject order.
  void BuildDMubjectAbouts();
  // Drops the rows, the fields, the map and the statistics (a new import starts again
  // from BuildFields).
  void ClearImport();

  const QStringList &FieldNames() const { return FFieldNames; }
  int FieldIndex(const QString &name) const { return FFieldIndex.value(name, -1); }

  // Where an import goes, for the width of its result workbook: the class count (0: not
  // known, no automatic segments counted) and whether the task has head teachers, as the
  // wizard knows them at the import.
  struct TResultPlaces {
    int classes = 0;
    bool headTeachers = false;
  };
  TResultPlaces ImportPlaces;

  // Appends the data rows of a loaded sheet: row r (from 1) feeds a row numbered r while
  // some of its first Map.Columns.size() cells is not blank; cells are trimmed, the preset
  // and scatter-group cells cleaned as the grid cleans them. More than MaxRows rows, a list
  // beyond what the whole road takes in time and memory (ListTooCostlyText, counted before
  // anything is copied; stricter than what a task document can hold) or one whose result workbook
  // would be too wide for its format (ResultTooWideText, with ImportPlaces) raise a
  // TStimbImportRefusal with the operator's message and import nothing.
  void ImportFromXLS(const TSheetData &sheet);
  // The widest the result workbook of the rows may become in a task of classes classes,
  // with or without head teachers (model/listlimits.h): the profile's shown subjects, the
  // attributes, the notes, the bound of the ordering subject's automatic segments and the
  // attribute values the threshold rule balances.
  TResultWidth ResultWidth(int classes, bool headTeachers) const;

  // --- data set
  int RecordCount() const { return int(FRows.size()); }
  // Appends an empty row and moves the cursor onto it.
  void Append();
  void First() { FRecNo = 0; }
  void Next() {
    if (FRecNo < RecordCount())
      ++FRecNo;
  }
  bool Eof() const { return FRecNo >= RecordCount(); }
  int RecNo() const { return FRecNo; } // 0-based; RecordCount() when past the last row
  void SetRecNo(int recNo) { FRecNo = std::clamp(recNo, 0, RecordCount()); }
  // The current row's text of a field (empty for a field the table does not have).
  QString FieldText(const QString &name) const;
  // The text of row row (0-based) in the field at position field of FieldNames().
  QString Cell(int row, int field) const { return FRows.at(row).at(field); }
  // Stores text in the current row's field (the grid calls the update hooks first).
  void SetFieldText(const QString &name, const QString &text);

  // --- statistics and checks
  void 导入后初步统计分值();
  TStimbFieldCRET CheckDMubject(int MubjectIndex) const;
  // Before the current row's mark of the subject changes to NewText.
  void DoOnDMubjectDataUpdate(int MubjectIndex, const QString &NewText);
  static void DoOnFieldValueUpdate_预涉(QString &newText, bool &UseText);
  static void DoOnFieldValueUpdate_互斥分散(QString &newText, bool &UseText);
  // The note column holds numbers in (10, 10000) in more than 80 % of the rows with more
  // than 25 distinct values: marks entered as a note.
  bool CheckNoteLikeM(int NoteIndex) const;

  // --- the task's columns
  bool HasColumn(TStvieldKind kind) const { return !columnName(kind).isEmpty(); }
  int DMubjectCount() const { return int(FDMubjectNames.size()); }

  // --- accessors of the current row
  QString SN1AsString() const;
  int SN1() const;
  QString XingmingAsString() const;
  QString XingmingYinAsString() const;
  QString 预涉AsString() const;
  QString 同班捆绑AsString() const;
  QString 互斥分散AsString() const;
  QString DMubjectMarkAsString(int MubjectIndex) const;
  QString Divistring(int KubjectIndex) const;
  QString NoteAsString(int NoteIndex) const;

private:
  QString columnName(TStvieldKind kind) const;
  void recomputeLines(TStimbDMubjectAbout &about) const;
  QString rowText(int row, const QString &field) const;
  TResultWidth resultWidth(const QList<QStringList> &rows, int classes, bool headTeachers) const;

  TInst *FInst;
  QList<TStimbColumn> FColumns;
  QStringList FFieldNames;
  QHash<QString, int> FFieldIndex;
  QStringList FDMubjectNames;
  QStringList FKubjectNames;
  QStringList FNoteNames;
  QList<QStringList> FRows;
  int FRecNo = 0;
};

// The clean-up of a preset or scatter-group cell: blanks removed, "，" turned into ",".
QString CleanStimbListText(const QString &text);
