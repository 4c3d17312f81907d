#include "model/workbookreader.h"

#include "foundation/filechooser.h"
#include "foundation/kwerror.h"
#include "foundation/textrules.h"

namespace {

// A sheet with every cell's blanks removed, as the header search and the data rows read it.
struct BlanklessSheet {
  QList<QStringList> rows;
  int columns = 0;

  int rowCount() const { return int(rows.size()); }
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
  cleanCellTexts(out.rows, [](QString &text) { text.remove(QLatin1Char(' ')); });
  return out;
}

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

TStringAArray dataRows(const BlanklessSheet &sheet, int columnCount, int firstColumn,
                       int firstRow) {
  TStringAArray rows;
  for (int r = std::max(firstRow, 0); r < sheet.rowCount(); ++r) {
    QStringList row;
    bool any = false;
    for (int k = 0; k < columnCount; ++k) {
      row << sheet.cell(r, firstColumn + k);
      any = any || !row.constLast().isEmpty();
    }
    if (!any)
      break;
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
  cleanCellTexts(loaded.CellAArray,
                 [](QString &text) { text.replace(QChar(0xFF0C), QLatin1Char(',')); });
  data = std::move(loaded);
  // The whole sheet is read before anything is filled: a cell either reads or the
  // workbook is refused as a whole.
  return true;
}

bool FindHeaderRow(const QString &fileName, const QString &sheetName,
                   const QStringList &requiredTitles, QStringList &headerTexts, int &headerRow,
                   int &firstColumn) {
  return findHeader(loadNamedSheet(fileName, sheetName), requiredTitles, headerTexts, headerRow,
                    firstColumn);
}

TStringAArray ReadDataRows(const QString &fileName, const QString &sheetName, int columnCount,
                           int firstColumn, int firstRow) {
  return dataRows(loadNamedSheet(fileName, sheetName), columnCount, firstColumn, firstRow);
}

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
  const TStringAArray rows = dataRows(sheet, int(header.size()), firstColumn, headerRow + 1);
  TStringAArray result(rows.size(), QStringList(titles.size()));
  for (int i = 0; i < titles.size(); ++i) {
    const auto found = std::find_if(header.cbegin(), header.cend(),
                                    [&](const QString &h) { return sameText(h, titles[i]); });
    if (found == header.cend())
      continue;
    const qsizetype k = found - header.cbegin();
    for (qsizetype j = 0; j < rows.size(); ++j)
      result[j][i] = rows[j][k];
  }
  table.aa = std::move(result);
  return true;
}
