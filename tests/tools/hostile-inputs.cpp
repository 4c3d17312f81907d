// hostile-inputs full DIR [NAME] | seeds DIR: writes the hostile inputs of
// support/hostileinputs.h (with NAME only the full-size input of that file name).
// "full" writes them at the sizes the bounds are measured with (workbook-dump, task-dump and
// requests to the local service under /usr/bin/time -v); "seeds" writes smaller ones into one
// folder per fuzz target (DIR/xlsx, DIR/xls, DIR/taskdocument, DIR/attachment, DIR/soapreply).

#include "support/hostileinputs.h"
#include "support/workbookbuilders.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <functional>

namespace {

// Writes one generated input and reports it. The false it returns on a failed write makes main end
// with 1, so a script that runs the tool does not go on with an incomplete set.
bool put(const QString &dir, const QString &name, const QByteArray &data) {
  // mkpath also succeeds for a folder that is already there, so several inputs can share one.
  QDir().mkpath(dir);
  const QString path = dir + QLatin1Char('/') + name;
  if (!wbtest::writeFile(path, data)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  // One line per file, path and byte count parted by a tab, for easy splitting. The cast makes the
  // size match %lld, whatever integer type size() has on the platform.
  std::printf("%s\t%lld\n", qPrintable(path), static_cast<long long>(data.size()));
  return true;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  // args[0] is the program's name, so the mode is args[1] and DIR is args[2]. The size is tested
  // before args[1] is read; a call without arguments must not index past the list.
  const bool full = args.size() >= 3 && args[1] == QLatin1String("full");
  // "full" takes three or four entries, "seeds" exactly three: "seeds DIR NAME" therefore ends
  // with the usage text and 2.
  if (!(full && args.size() <= 4) && !(args.size() == 3 && args[1] == QLatin1String("seeds"))) {
    std::fprintf(stderr, "usage: hostile-inputs full DIR [NAME] | seeds DIR\n");
    return 2;
  }
  // Empty means no filter, and in seeds mode it is always empty.
  const QString only = args.size() == 4 ? args[3] : QString();
  const QString dir = args[2];
  using namespace hostile;
  struct Item {
    const char *folder; // the fuzz target (seeds) or nothing (full)
    const char *name;
    // Called only when the item's turn comes. The table thus holds recipes, not data: one input at
    // a time is in memory, and those that NAME leaves out are never built.
    std::function<QByteArray()> make;
  };
  QList<Item> items;
  if (full) {
    // The empty folder puts these straight into DIR, so the names must differ from each other;
    // NAME also picks by them.
    items = {
        {"", "xlsx-shared-flood.xlsx", [] { return xlsxSharedStringFlood(32768, 256, 32767); }},
        {"", "xlsx-deep-sheet.xlsx",
         [] { return xlsxDeepNesting(QStringLiteral("sheet"), 10000000); }},
        {"", "xlsx-deep-strings.xlsx",
         [] { return xlsxDeepNesting(QStringLiteral("strings"), 10000000); }},
        {"", "xlsx-deep-styles.xlsx",
         [] { return xlsxDeepNesting(QStringLiteral("styles"), 10000000); }},
        {"", "xlsx-deep-workbook.xlsx",
         [] { return xlsxDeepNesting(QStringLiteral("workbook"), 10000000); }},
        {"", "xlsx-deep-rels.xlsx",
         [] { return xlsxDeepNesting(QStringLiteral("rels"), 10000000); }},
        {"", "xlsx-empty-strings.xlsx", [] { return xlsxEmptySharedStrings(50000000); }},
        {"", "xlsx-whitespace.xlsx", [] { return xlsxWhitespace(qint64(250) << 20); }},
        {"", "xlsx-empty-cells.xlsx", [] { return xlsxEmptyCells(64000000); }},
        {"", "xlsx-numbers.xlsx", [] { return xlsxNumberSheet(32768, 256); }},
        {"", "xls-shared-flood.xls", [] { return xlsSharedStringFlood(32768, 256, 4100); }},
        {"", "xls-long-labels.xls", [] { return xlsLongLabels(8350, 2, 8000); }},
        {"", "xls-long-wide-labels.xls", [] { return xlsLongLabels(16600, 2, 4000, true); }},
        {"", "xls-empty-sst.xls", [] { return xlsEmptySst(80000000); }},
        {"", "xls-empty-sst-undeclared.xls", [] { return xlsEmptySst(80000000, 1000); }},
        {"", "task-zeros.jsz", [] { return taskArrayOfZeros(66000000); }},
        {"", "task-empty-objects.jsz", [] { return taskArrayOfEmptyObjects(44000000); }},
        {"", "task-deep.jsz", [] { return taskDeepArrays(10000000); }},
        {"", "soap-deep-header.xml", [] { return soapDeepHeader(66000000); }},
        {"", "soap-padded-login.xml", [] { return soapPaddedLogin(200000000); }},
    };
  } else {
    // The count and character form is needed: QByteArray("\0") would stop at the NUL and be empty.
    // The two soapreply lambdas capture this by value because they run after this block has ended.
    const QByteArray reply = QByteArray(1, '\0');
    items = {
        {"xlsx", "shared-flood.xlsx", [] { return xlsxSharedStringFlood(2000, 64, 32767); }},
        {"xlsx", "deep-sheet.xlsx",
         [] { return xlsxDeepNesting(QStringLiteral("sheet"), 200000); }},
        {"xlsx", "deep-strings.xlsx",
         [] { return xlsxDeepNesting(QStringLiteral("strings"), 200000); }},
        {"xlsx", "deep-styles.xlsx",
         [] { return xlsxDeepNesting(QStringLiteral("styles"), 200000); }},
        {"xlsx", "deep-workbook.xlsx",
         [] { return xlsxDeepNesting(QStringLiteral("workbook"), 200000); }},
        {"xlsx", "deep-rels.xlsx", [] { return xlsxDeepNesting(QStringLiteral("rels"), 200000); }},
        {"xlsx", "empty-strings.xlsx", [] { return xlsxEmptySharedStrings(2000000); }},
        {"xlsx", "whitespace.xlsx", [] { return xlsxWhitespace(qint64(16) << 20); }},
        {"xlsx", "empty-cells.xlsx", [] { return xlsxEmptyCells(4000000); }},
        {"xlsx", "numbers.xlsx", [] { return xlsxNumberSheet(2000, 64); }},
        // The target's raw form: sheet data, NUL, shared strings, NUL, styles.
        {"xlsx", "raw-deep-sheet", [] { return "<row><c>" + QByteArray("<a>").repeated(100000); }},
        {"xlsx", "raw-deep-strings",
         [] {
           // The length is given because the literal holds a NUL that would otherwise end it: 32
           // bytes of sheet, the NUL and 4 bytes of "<si>" make 37. Change it together with the
           // text.
           return QByteArray("<row><c t=\"s\"><v>0</v></c></row>\0<si>", 37) +
                  QByteArray("<a>").repeated(100000);
         }},
        {"xlsx", "raw-empty-cells",
         [] { return "<row>" + QByteArray("<c/>").repeated(200000) + "</row>"; }},
        {"xlsx", "raw-shared-flood",
         [] {
           // Each of the 20000 cells is 21 bytes and points to string 0, which has 30000
           // characters. About 450 KB of input would thus become 600 million characters if every
           // cell got its own copy. The 14 below counts "</row>", the NUL and "<si><t>".
           return "<row>" + QByteArray("<c t=\"s\"><v>0</v></c>").repeated(20000) +
                  QByteArray("</row>\0<si><t>", 14) + QByteArray(30000, 'x') + "</t></si>";
         }},
        {"xls", "shared-flood.xls", [] { return xlsSharedStringFlood(300, 64, 4100); }},
        {"xls", "long-labels.xls", [] { return xlsLongLabels(200, 2, 8000); }},
        {"xls", "empty-sst.xls", [] { return xlsEmptySst(200000); }},
        {"taskdocument", "zeros.jsz", [] { return taskArrayOfZeros(4000000); }},
        {"taskdocument", "empty-objects.jsz", [] { return taskArrayOfEmptyObjects(3000000); }},
        {"taskdocument", "deep.jsz", [] { return taskDeepArrays(1000000); }},
        {"attachment", "zeros.jsz", [] { return taskArrayOfZeros(4000000); }},
        {"attachment", "empty-objects.jsz", [] { return taskArrayOfEmptyObjects(3000000); }},
        {"attachment", "deep.jsz", [] { return taskDeepArrays(1000000); }},
        {"soapreply", "deep-header", [reply] { return reply + soapDeepHeader(1000000); }},
        {"soapreply", "padded", [reply] { return reply + soapPaddedLogin(1000000); }},
    };
  }
  // Goes through the table in order and stops at the first failed write; files written before it
  // stay.
  for (const Item &item : items) {
    // NAME must equal the whole file name, case included.
    if (!only.isEmpty() && only != QLatin1String(item.name))
      continue;
    const QString folder = QString::fromLatin1(item.folder);
    // For example, folder "xls" and name "long-labels.xls" give DIR/xls/long-labels.xls.
    if (!put(folder.isEmpty() ? dir : dir + QLatin1Char('/') + folder,
             QString::fromLatin1(item.name), item.make()))
      return 1;
  }
  // Tells that no write failed, which is also so when NAME matched no entry.
  return 0;
}
