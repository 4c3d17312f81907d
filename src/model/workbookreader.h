#pragma once
// The student list workbook as the new-task wizard reads it: the sheet list, one sheet
// loaded as a rectangle of texts, the header texts of a loaded sheet, the header row of
// a named sheet found by the titles it must contain, and named columns of such a sheet
// read into a text table. Every operation opens and reads the file anew and releases it
// before it returns. A file that cannot be read raises a KwError with a message for the
// operator; nothing the caller holds is changed then.
//
// Cell texts: text as stored; numbers in general form (up to 15 significant digits, ".");
// date cells "yyyy-MM-dd" with the time when there is one; formulas as their cached
// result; booleans "TRUE"/"FALSE"; a merged area's value in its top-left cell only.

#include "foundation/smallrecords.h"
#include "model/rawworkbook.h"

#include <QList>
#include <QString>
#include <QStringList>

// One sheet of a workbook.
struct TSheetInfo {
  int sheetIndex = 0; // position in the workbook, 0-based, hidden sheets counted
  QString sheetName;
  SheetVisibility Visibility = SheetVisibility::Visible;
  bool IsVisible() const { return Visibility == SheetVisibility::Visible; }
};

// The sheet list of a workbook.
struct TXlsInfo {
  int sheetCount = 0;
  QList<TSheetInfo> Sheets;
  // Some sheet, hidden ones included, is named exactly name.
  bool ExistSheet(const QString &name) const;
};

using TStringAArray = QList<QStringList>;

// One loaded sheet. RowCount and ColCount are the extent of its non-empty cells. Each
// row of CellAArray holds its texts up to its last non-empty cell only (the memory follows
// the content); Cell() reads any position of the extent, empty where a row is shorter.
struct TSheetData {
  TStringAArray CellAArray;
  int RowCount = 0;
  int ColCount = 0;

  QString Cell(int row, int column) const;
  // Appends the texts of row 0 from column 0 up to the first empty one (or ColCount).
  void TryGetColumnsHonest(QStringList &columns) const;
};

// The filter of the open-file dialog.
inline QString xlsFileFilter() {
  return QStringLiteral("Excel97-2003(*.xls);Excel2007(*.xlsx)|*.XLS;*.XLSX");
}

// Asks the operator for a workbook through the program's file chooser; true and
// fileName set when one was chosen, false and fileName unchanged on cancel.
bool OpenXlsFileDialog(const QString &title, const QString &initialFolder, QString &fileName);

TXlsInfo ReadXlsInfo(const QString &fileName);

// Loads the sheet at sheetIndex (0-based, hidden sheets counted), every "，" turned into
// ",". Gives false when a cell could not be filled (the cells before it stay filled).
bool ReadSheetCells(const QString &fileName, int sheetIndex, TSheetData &data);

// Finds the first row of sheetName whose run of non-empty cells (blanks removed) contains
// every required title, ignoring the case of A-Z. Gives the run's texts, the row and the
// run's first column; false with both -1 and no texts when no row qualifies.
bool FindHeaderRow(const QString &fileName, const QString &sheetName,
                   const QStringList &requiredTitles, QStringList &headerTexts, int &headerRow,
                   int &firstColumn);

// Reads columnCount cells from firstColumn for each row from firstRow on (blanks removed),
// up to the first row whose cells are all empty.
TStringAArray ReadDataRows(const QString &fileName, const QString &sheetName, int columnCount,
                           int firstColumn, int firstRow);

// Reads the columns of request ("*名称,班额指定": comma list of titles, "*" marking the
// required ones) from sheetName into table, one row per data row under the header and
// one column per request item in request order (empty where the sheet lacks an optional
// title). false and table unchanged when no row holds every required title.
bool ReadSheetColumns(const QString &fileName, const QString &sheetName, const QString &request,
                      TVarnData &table);
