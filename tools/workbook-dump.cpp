// workbook-dump FILE [SHEET]: prints the sheets of a workbook (position, name, visibility)
// and then the cells of one sheet (by position or name; the first when none is given) as
// tab-separated rows, exactly as the program's workbook reader sees them.
// workbook-dump --columns REQUEST FILE SHEET: reads the columns of REQUEST ("*姓名,性别":
// comma list of titles, "*" marking the required ones) of the named sheet the way the
// new-task wizard does (ReadSheetColumns), and prints them as tab-separated rows.

#include "foundation/kwerror.h"
#include "model/workbookreader.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// The wizard's column path: the rows of the requested columns.
int dumpColumns(const QStringList &args, QTextStream &out, QTextStream &err) {
  TVarnData table;
  if (!ReadSheetColumns(args[3], args[4], args[2], table)) {
    err << "no row holds every required title\n";
    return 1;
  }
  out << "-- columns: " << table.aa.size() << " rows\n";
  for (const QStringList &row : std::as_const(table.aa))
    out << row.join(QLatin1Char('\t')) << '\n';
  return 0;
}

// The sheet list, then one sheet's cells.
int dumpSheet(const QStringList &args, QTextStream &out, QTextStream &err) {
  const TXlsInfo info = ReadXlsInfo(args[1]);
  static const char *const kVisibility[] = {"visible", "hidden", "veryHidden"};
  for (const TSheetInfo &s : info.Sheets)
    out << s.sheetIndex << '\t' << s.sheetName << '\t'
        << kVisibility[static_cast<int>(s.Visibility)] << '\n';
  int index = info.sheetCount > 0 ? 0 : -1;
  if (args.size() == 3) {
    bool isNumber = false;
    index = args[2].toInt(&isNumber);
    if (!isNumber) {
      index = -1;
      for (const TSheetInfo &s : info.Sheets) {
        if (s.sheetName == args[2])
          index = s.sheetIndex;
      }
    }
  }
  if (index < 0 || index >= info.sheetCount) {
    if (args.size() == 3) {
      err << "no such sheet: " << args[2] << '\n';
      return 1;
    }
    return 0;
  }
  TSheetData data;
  ReadSheetCells(args[1], index, data);
  out << "-- sheet " << index << ": " << data.RowCount << " x " << data.ColCount << '\n';
  for (int r = 0; r < data.RowCount; ++r) {
    QStringList row;
    for (int c = 0; c < data.ColCount; ++c)
      row << data.Cell(r, c);
    out << row.join(QLatin1Char('\t')) << '\n';
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  QTextStream out(stdout);
  QTextStream err(stderr);
  const bool columns = args.value(1) == QLatin1String("--columns");
  if (columns ? args.size() != 5 : args.size() < 2 || args.size() > 3) {
    err << "usage: workbook-dump FILE [SHEET] | --columns REQUEST FILE SHEET\n";
    return 2;
  }
  try {
    return columns ? dumpColumns(args, out, err) : dumpSheet(args, out, err);
  } catch (const KwError &e) {
    out.flush();
    err << e.message() << '\n';
    return 1;
  }
}
