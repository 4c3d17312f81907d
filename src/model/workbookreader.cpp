/*
 * Reads spreadsheet workbooks into lists of cell texts, either a whole sheet by index or a table
 * found by its header titles. The table functions load the named sheet with its blanks removed,
 * look for the header row, and copy the rows below it up to the first row that is empty across the
 * table's width. Column numbers inside a table count from the header's first column and are turned
 * into sheet columns when a cell is read. Each public function that takes a file name opens the
 * workbook anew, so nothing is kept between calls.
 */
#include "model/workbookreader.h"

#include "foundation/filechooser.h"
#include "foundation/kwerror.h"
#include "foundation/textrules.h"

#include <numeric>

namespace {

// A sheet with every cell's blanks removed, as the header search and the data rows read it.
struct BlanklessSheet {
  QList<QStringList> rows;
  int columns = 0;

  int rowCount() const { return int(rows.size()); }
  // A row may be shorter than the sheet's column count, so a position outside the stored cells
  // reads as empty.
  QString cell(int row, int column) const {
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows[row].size())
      return QString();
    return rows[row][column];
  }
};

BlanklessSheet loadNamedSheet(const QString &fileName, const QString &sheetName) {
  RawSheet sheet;
  {
    const std::unique_ptr<RawWorkbook> book = openRawWorkbook(fileName);
    const QList<RawSheetInfo> sheets = book->sheets();
    const auto found = std::find_if(sheets.cbegin(), sheets.cend(),
                                    [&](const RawSheetInfo &s) { return s.name == sheetName; });
    if (found == sheets.cend())
      kwRaise(QStringLiteral("工作簿中没有名为“%1”的工作表。").arg(sheetName));
    sheet = book->readSheet(int(found - sheets.cbegin()));
  } // the workbook and its string table are gone: the cells are the texts' only holders
  BlanklessSheet out;
  out.columns = sheet.columnCount();
  out.rows = sheet.takeRows();
  // Takes out ordinary spaces inside the text too, so a title typed as "姓 名" matches 姓名. Other
  // kinds of white space stay.
  cleanCellTexts(out.rows, [](QString &text) { text.remove(QLatin1Char(' ')); });
  return out;
}

// Takes the first row whose first unbroken run of filled cells holds all the required titles, in
// any order. The outputs are reset first, so a failed search leaves an empty header and -1 for
// both positions.
bool findHeader(const BlanklessSheet &sheet, const QStringList &requiredTitles,
                QStringList &headerTexts, int &headerRow, int &firstColumn) {
  headerTexts.clear();
  headerRow = -1;
  firstColumn = -1;
  for (int r = 0; r < sheet.rowCount(); ++r) {
    QStringList run;
    int start = -1;
    for (int c = 0; c < sheet.columns; ++c) {
      const QString text = sheet.cell(r, c);
      // Empty cells before the run are skipped; the first one after it ends the run. In a row of
      // empty, 姓名, 语文, empty, 备注 the run is 姓名, 语文 with start 1, and 备注 is not seen.
      if (text.isEmpty()) {
        if (start >= 0)
          break;
        continue;
      }
      if (start < 0)
        start = c;
      run << text;
    }
    if (start < 0)
      continue;
    // With no required titles this is true at once, so the first row with text becomes the header.
    const bool all =
        std::all_of(requiredTitles.cbegin(), requiredTitles.cend(), [&run](const QString &title) {
          return std::any_of(run.cbegin(), run.cend(),
                             [&title](const QString &t) { return sameText(t, title); });
        });
    if (all) {
      headerTexts = run;
      headerRow = r;
      firstColumn = start;
      return true;
    }
  }
  return false;
}

// The end of the data rows from firstRow on: the first row whose columnCount cells from
// firstColumn are all empty.
int dataRowsEnd(const BlanklessSheet &sheet, int columnCount, int firstColumn, int firstRow) {
  int r = std::max(firstRow, 0);
  for (; r < sheet.rowCount(); ++r) {
    bool any = false;
    // Looks only at the table's own columns: text to the left or right of them does not keep a row
    // in the data. A columnCount of 0 ends the data at the first row.
    for (int k = 0; k < columnCount && !any; ++k)
      any = !sheet.cell(r, firstColumn + k).isEmpty();
    if (!any)
      break;
  }
  return r;
}

// The data rows from firstRow on, each with the sheet's columns at columns (-1: an empty
// cell).
TStringAArray dataRows(const BlanklessSheet &sheet, const QList<int> &columns, int columnCount,
                       int firstColumn, int firstRow) {
  TStringAArray rows;
  const int begin = std::max(firstRow, 0);
  const int end = dataRowsEnd(sheet, columnCount, firstColumn, firstRow);
  // Never negative, because dataRowsEnd starts from the same clamped row and only moves forward.
  rows.reserve(end - begin);
  for (int r = begin; r < end; ++r) {
    QStringList row(columns.size());
    for (qsizetype i = 0; i < columns.size(); ++i) {
      if (columns[i] >= 0)
        row[i] = sheet.cell(r, firstColumn + columns[i]);
    }
    rows << row;
  }
  return rows;
}

} // namespace

bool TXlsInfo::ExistSheet(const QString &name) const {
  return std::any_of(Sheets.cbegin(), Sheets.cend(),
                     [&name](const TSheetInfo &s) { return s.sheetName == name; });
}

QString TSheetData::Cell(int row, int column) const {
  if (row < 0 || row >= CellAArray.size() || column < 0 || column >= CellAArray[row].size())
    return QString();
  return CellAArray[row][column];
}

// Appends the first row's texts up to the first empty cell, so titles after a gap are left out.
// Texts already in columns are kept.
void TSheetData::TryGetColumnsHonest(QStringList &columns) const {
  if (RowCount == 0)
    return;
  for (int c = 0; c < ColCount; ++c) {
    const QString text = Cell(0, c);
    if (text.isEmpty())
      break;
    columns << text;
  }
}

// Leaves fileName unchanged when the dialog is cancelled.
bool OpenXlsFileDialog(const QString &title, const QString &initialFolder, QString &fileName) {
  const std::optional<QString> chosen =
      fileChooser().chooseOpenFile(title, initialFolder, xlsFileFilter());
  if (!chosen)
    return false;
  fileName = *chosen;
  return true;
}

TXlsInfo ReadXlsInfo(const QString &fileName) {
  const std::unique_ptr<RawWorkbook> book = openRawWorkbook(fileName);
  TXlsInfo info;
  const QList<RawSheetInfo> sheets = book->sheets();
  // The stored index is the sheet's place in the workbook, the number ReadSheetCells takes.
  for (int i = 0; i < sheets.size(); ++i)
    info.Sheets.append({i, sheets[i].name, sheets[i].visibility});
  info.sheetCount = int(info.Sheets.size());
  return info;
}

bool ReadSheetCells(const QString &fileName, int sheetIndex, TSheetData &data) {
  RawSheet sheet = openRawWorkbook(fileName)->readSheet(sheetIndex);
  // The workbook is gone: the cells hold the only references to their texts.
  TSheetData loaded;
  loaded.RowCount = sheet.rowCount();
  loaded.ColCount = sheet.columnCount();
  loaded.CellAArray = sheet.takeRows();
  // Turns full-width commas into ASCII ones. Spaces are kept here, unlike in the look-ups by sheet
  // name.
  cleanCellTexts(loaded.CellAArray,
                 [](QString &text) { text.replace(QChar(0xFF0C), QLatin1Char(',')); });
  data = std::move(loaded);
  // The whole sheet is read before anything is filled: a cell either reads or the
  // workbook is refused as a whole.
  return true;
}

// The data starts one row below: pass headerRow + 1 with the same firstColumn to ReadDataRows to
// read it.
bool FindHeaderRow(const QString &fileName, const QString &sheetName,
                   const QStringList &requiredTitles, QStringList &headerTexts, int &headerRow,
                   int &firstColumn) {
  return findHeader(loadNamedSheet(fileName, sheetName), requiredTitles, headerTexts, headerRow,
                    firstColumn);
}

TStringAArray ReadDataRows(const QString &fileName, const QString &sheetName, int columnCount,
                           int firstColumn, int firstRow) {
  // Asks for columns 0 to columnCount - 1 in sheet order. A negative count is taken as 0 and gives
  // no rows.
  QList<int> columns(std::max(columnCount, 0));
  std::iota(columns.begin(), columns.end(), 0);
  return dataRows(loadNamedSheet(fileName, sheetName), columns, columnCount, firstColumn, firstRow);
}

// The request is a comma-separated list of titles in which "*" marks a required one: "*姓名,性别"
// fails without 姓名, while a missing 性别 only gives empty cells. On false the table is left as it
// was.
bool ReadSheetColumns(const QString &fileName, const QString &sheetName, const QString &request,
                      TVarnData &table) {
  QStringList titles;
  QStringList required;
  for (const QString &item : request.split(QLatin1Char(','))) {
    QString title = item;
    const bool isRequired = title.startsWith(QLatin1Char('*'));
    title.remove(QLatin1Char('*'));
    titles << title;
    if (isRequired)
      required << title;
  }
  const BlanklessSheet sheet = loadNamedSheet(fileName, sheetName);
  QStringList header;
  int headerRow = -1;
  int firstColumn = -1;
  if (!findHeader(sheet, required, header, headerRow, firstColumn))
    return false;
  // Only the requested columns are copied out (a text shared with the sheet, not a copy).
  QList<int> columns;
  for (const QString &title : titles) {
    const auto found = std::find_if(header.cbegin(), header.cend(),
                                    [&](const QString &h) { return sameText(h, title); });
    // The place in the header serves as the column offset because the header run has no gaps. With
    // firstColumn 1 and the header 学号, 姓名, 语文, the request "语文,姓名" gives offsets 2 and 1, read
    // from sheet columns 3 and 2.
    columns << (found == header.cend() ? -1 : int(found - header.cbegin()));
  }
  // Passes the full header width, not the number of requested titles, so a row whose requested
  // cells are all empty still counts as data when another column of the table is filled.
  table.aa = dataRows(sheet, columns, int(header.size()), firstColumn, headerRow + 1);
  return true;
}
