#include "foundation/biff8reader.h"
#include "foundation/filechooser.h"
#include "foundation/kwerror.h"
#include "foundation/ole2reader.h"
#include "model/workbookreader.h"
#include "model/xlsworkbook.h"
#include "model/xlsxworkbook.h"
#include "support/hostileinputs.h"
#include "support/testenv.h"
#include "support/workbookbuilders.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>

using namespace wbtest;

namespace {

QString u(const char *s) {
  return QString::fromUtf8(s);
}

// Writes data to a file in a temporary folder and gives its path.
class TempWorkbook {
public:
  explicit TempWorkbook(const QByteArray &data, const char *name = "book.xls") {
    m_path = m_dir.path() + QLatin1Char('/') + QLatin1String(name);
    EXPECT_TRUE(writeFile(m_path, data));
  }
  const QString &path() const { return m_path; }

private:
  QTemporaryDir m_dir;
  QString m_path;
};

TSheetData load(const QString &path, int sheet) {
  TSheetData data;
  EXPECT_TRUE(ReadSheetCells(path, sheet, data));
  return data;
}

QString refusal(const QByteArray &file) {
  try {
    const auto book = openRawWorkbookData(file);
    for (int i = 0; i < book->sheets().size(); ++i)
      book->readSheet(i);
  } catch (const KwError &e) {
    return e.message();
  }
  return QString();
}

} // namespace

// ---- The same workbook saved in both formats ------------------------------------------

class SampleWorkbook : public ::testing::TestWithParam<const char *> {
protected:
  QString path() const {
    return fixturePath(QStringLiteral("workbook/") + QLatin1String(GetParam()));
  }
};

TEST_P(SampleWorkbook, SheetListCountsHiddenSheets) {
  const TXlsInfo info = ReadXlsInfo(path());
  ASSERT_EQ(info.sheetCount, 4);
  EXPECT_EQ(info.Sheets[0].sheetName, u("学生名单"));
  EXPECT_TRUE(info.Sheets[0].IsVisible());
  EXPECT_EQ(info.Sheets[1].Visibility, SheetVisibility::Hidden);
  EXPECT_EQ(info.Sheets[2].Visibility, SheetVisibility::VeryHidden);
  EXPECT_FALSE(info.Sheets[2].IsVisible());
  EXPECT_EQ(info.Sheets[3].sheetIndex, 3);
  EXPECT_TRUE(info.ExistSheet(u("目标班级")));
  EXPECT_FALSE(info.ExistSheet(u("目标班级 ")));
}

TEST_P(SampleWorkbook, CellTexts) {
  const TSheetData d = load(path(), 0);
  EXPECT_EQ(d.RowCount, 1203);
  EXPECT_EQ(d.ColCount, 8);
  QStringList header;
  d.TryGetColumnsHonest(header);
  EXPECT_EQ(header.join(QLatin1Char('|')), u("序号|姓名|性别|数学|语文|入学日期|备注|住校"));
  EXPECT_EQ(QStringList(d.CellAArray[1].mid(0, 8)).join(QLatin1Char('|')),
            u("1|赵伟伟0|女|60.5|0|2024-09-01 08:30:00||FALSE"));
  EXPECT_EQ(d.Cell(2, 5), u("2024-09-01"));
  EXPECT_EQ(d.Cell(2, 7), u("TRUE"));
  EXPECT_EQ(d.Cell(4, 6), u("1班,2班")); // full-width comma made plain
  EXPECT_EQ(d.Cell(5, 6), u("a b"));     // inner blank kept
  EXPECT_EQ(d.Cell(1201, 0), QString());
  EXPECT_EQ(d.Cell(1202, 1), u("后面的行"));
  EXPECT_EQ(d.Cell(1202, 3), u("20230101001"));
  EXPECT_EQ(d.Cell(1202, 4), u("0.3"));
  EXPECT_EQ(d.Cell(1202, 5), u("-3.25"));
  EXPECT_EQ(d.Cell(1202, 7), QString()); // beyond the row's last cell
  EXPECT_EQ(d.Cell(1200, 1), u("杨军刚1199"));

  const TSheetData empty = load(path(), 3);
  EXPECT_EQ(empty.RowCount, 0);
  EXPECT_EQ(empty.ColCount, 0);
  QStringList none;
  empty.TryGetColumnsHonest(none);
  EXPECT_TRUE(none.isEmpty());
}

TEST_P(SampleWorkbook, OptionalSheetHeaderFoundByTitles) {
  QStringList header;
  int row = 0, col = 0;
  ASSERT_TRUE(FindHeaderRow(path(), u("目标班级"), {u("名称")}, header, row, col));
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 3);
  EXPECT_EQ(header, QStringList({u("名称"), u("班额指定")}));

  TVarnData table;
  table.aa = {{u("旧")}};
  ASSERT_TRUE(ReadSheetColumns(path(), u("目标班级"), u("*名称,班额指定,备注"), table));
  ASSERT_EQ(table.aa.size(), 2);
  EXPECT_EQ(table.aa[0], QStringList({u("1班"), u("45"), QString()}));
  EXPECT_EQ(table.aa[1], QStringList({u("2班"), QString(), QString()}));

  TVarnData kept;
  kept.aa = {{u("旧")}};
  EXPECT_FALSE(ReadSheetColumns(path(), u("目标班级"), u("*名称,*预设班级"), kept));
  EXPECT_EQ(kept.aa, TStringAArray{{u("旧")}});
  EXPECT_THROW(ReadSheetColumns(path(), u("没有这张表"), u("*名称"), kept), KwError);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, SampleWorkbook,
                         ::testing::Values("sample.xls", "sample.xlsx"));

TEST(WorkbookReader, BothFormatsReadIdentically) {
  const QString xls = fixturePath(QStringLiteral("workbook/sample.xls"));
  const QString xlsx = fixturePath(QStringLiteral("workbook/sample.xlsx"));
  const TXlsInfo a = ReadXlsInfo(xls);
  const TXlsInfo b = ReadXlsInfo(xlsx);
  ASSERT_EQ(a.sheetCount, b.sheetCount);
  for (int i = 0; i < a.sheetCount; ++i) {
    EXPECT_EQ(a.Sheets[i].sheetName, b.Sheets[i].sheetName);
    EXPECT_EQ(a.Sheets[i].Visibility, b.Sheets[i].Visibility);
    const TSheetData da = load(xls, i);
    const TSheetData db = load(xlsx, i);
    EXPECT_EQ(da.RowCount, db.RowCount);
    EXPECT_EQ(da.ColCount, db.ColCount);
    EXPECT_EQ(da.CellAArray, db.CellAArray) << "sheet " << i;
  }
}

// ---- Header search and optional-sheet rows ----------------------------------------------

TEST(WorkbookReader, HeaderRunsAndDataRowsFollowTheBlankCleanUp) {
  // Row 0: titles with a gap at column 2; row 1 "Name" in another case; rows below.
  const QByteArray sheet =
      "<row><c t=\"inlineStr\"><is><t>甲</t></is></c><c t=\"inlineStr\"><is><t>乙</t></is></c>"
      "<c/><c t=\"inlineStr\"><is><t>丙</t></is></c></row>"
      "<row><c r=\"B2\" t=\"inlineStr\"><is><t>NAME</t></is></c>"
      "<c t=\"inlineStr\"><is><t>班 额</t></is></c></row>"
      "<row><c r=\"A3\" t=\"inlineStr\"><is><t>左边</t></is></c>"
      "<c t=\"inlineStr\"><is><t>张 三</t></is></c><c><v>40</v></c></row>"
      "<row><c r=\"A4\" t=\"inlineStr\"><is><t>左边</t></is></c></row>"
      "<row><c r=\"B5\" t=\"inlineStr\"><is><t>李四</t></is></c></row>";
  TempWorkbook f(xlsxFile({{u("表"), {}, sheet}}), "h.xlsx");

  const TSheetData d = load(f.path(), 0);
  QStringList header;
  d.TryGetColumnsHonest(header);
  EXPECT_EQ(header, QStringList({u("甲"), u("乙")})); // stops at the first empty cell

  QStringList texts;
  int row = 0, col = 0;
  ASSERT_TRUE(FindHeaderRow(f.path(), u("表"), {u("name"), u("班额")}, texts, row, col));
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(texts, QStringList({u("NAME"), u("班额")}));
  // Row 3 is empty under the header's columns (its only cell is left of them): the rows
  // end there, though row 4 holds data.
  const TStringAArray rows = ReadDataRows(f.path(), u("表"), 2, 1, 2);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0], QStringList({u("张三"), u("40")}));

  EXPECT_FALSE(FindHeaderRow(f.path(), u("表"), {u("丁")}, texts, row, col));
  EXPECT_EQ(row, -1);
  EXPECT_EQ(col, -1);
  EXPECT_TRUE(texts.isEmpty());
}

TEST(WorkbookReader, OpenDialogGoesThroughTheFileChooser) {
  struct Chooser : FileChooser {
    std::optional<QString> answer;
    QString filter;
    std::optional<QString> chooseOpenFile(const QString &, const QString &,
                                          const QString &f) override {
      filter = f;
      return answer;
    }
  } chooser;
  FileChooserScope scope(&chooser);
  QString name = u("old.xls");
  EXPECT_FALSE(OpenXlsFileDialog(u("打开"), u("/tmp"), name));
  EXPECT_EQ(name, u("old.xls"));
  chooser.answer = u("/tmp/new.xlsx");
  EXPECT_TRUE(OpenXlsFileDialog(u("打开"), u("/tmp"), name));
  EXPECT_EQ(name, u("/tmp/new.xlsx"));
  EXPECT_EQ(chooser.filter, u("Excel97-2003(*.xls);Excel2007(*.xlsx)|*.XLS;*.XLSX"));
}

// ---- .xls records ---------------------------------------------------------------------

namespace {

// SST: "abc"; "xyz张三李" split after "xyz", the rest wide in a CONTINUE that starts with
// its own option byte; "王五" with a rich run and a phonetic block, the run itself split
// by the next CONTINUE; "下一" starting at a CONTINUE with no option byte before it.
QByteArray splitSst() {
  QByteArray part1 = le32(4) + le32(4) + xlString(u("abc"), false);
  part1 += le16(6) + QByteArray(1, '\0') + QByteArray("xyz");
  QByteArray part2 = QByteArray(1, '\x01');
  for (QChar ch : u("张三李"))
    part2 += le16(ch.unicode());
  part2 += le16(2) + QByteArray(1, '\x0D') + le16(1) + le32(6);
  part2 += le16(u("王").at(0).unicode()) + le16(u("五").at(0).unicode());
  part2 += QByteArray("\x01\x00", 2); // first half of the rich run
  QByteArray part3 = QByteArray("\x02\x00", 2) + QByteArray("PHONET", 6);
  QByteArray part4 = xlString(u("下一"), true);
  return record(0x00FC, part1) + record(0x003C, part2) + record(0x003C, part3) +
         record(0x003C, part4);
}

XlsBook richBook() {
  XlsBook book;
  book.formats = {{164, u("yyyy\\-mm\\-dd")}, {165, u("0.00;[Red]-0.00")}};
  // XF 0 general, 1 custom date, 2 built-in date 14, 3 number format, 4 built-in time 20
  book.xfFormats = {0, 164, 14, 165, 20};
  book.sstRecords = splitSst();
  XlsSheet s;
  s.name = u("学生");
  QByteArray &r = s.records;
  r += record(0x0200, QByteArray(14, '\0'));                          // DIMENSIONS: ignored
  r += record(0x00FD, cellHead(0, 0, 0) + le32(0));                   // abc
  r += record(0x00FD, cellHead(0, 1, 0) + le32(1));                   // split string
  r += record(0x00FD, cellHead(0, 2, 0) + le32(2));                   // rich + phonetic
  r += record(0x00FD, cellHead(0, 3, 0) + le32(3));                   // after CONTINUE
  r += record(0x0204, cellHead(1, 0, 0) + xlString(u("标签"), true)); // LABEL
  r += record(0x00D6, cellHead(1, 1, 0) + xlString(u("rich"), false) + le16(1) + le32(0));
  r += record(0x0203, cellHead(1, 2, 0) + f64(89.5));      // NUMBER
  r += record(0x0203, cellHead(1, 3, 3) + f64(0.1 + 0.2)); // NUMBER, "0.00" format
  r += rk(2, 0, 0, (90u << 2) | 2);                        // RK integer
  r += rk(2, 1, 0, (12345u << 2) | 3);                     // RK integer / 100
  {
    // RK float: the high 30 bits of 1.5
    quint64 bits;
    const double v = 1.5;
    std::memcpy(&bits, &v, 8);
    r += rk(2, 2, 0, quint32(bits >> 32));
  }
  // MULRK: columns 3..5 of row 2
  r += record(0x00BD, le16(2) + le16(3) + le16(0) + le32((7u << 2) | 2) + le16(0) +
                          le32((8u << 2) | 2) + le16(2) + le32((45536u << 2) | 2) + le16(5));
  r += record(0x0205, cellHead(3, 0, 0) + QByteArray("\x01\x00", 2)); // TRUE
  r += record(0x0205, cellHead(3, 1, 0) + QByteArray("\x07\x01", 2)); // #DIV/0!
  // FORMULA with a string result, then its STRING record
  r += record(0x0006, cellHead(3, 2, 0) + QByteArray("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8) +
                          le16(0) + le32(0) + le16(0));
  r += record(0x0207, xlString(u("公式结果"), true));
  r += record(0x0006, cellHead(3, 3, 0) + f64(3.0) + le16(0) + le32(0) + le16(0));
  r += record(0x0006, cellHead(3, 4, 0) + QByteArray("\x01\x00\x01\x00\x00\x00\xFF\xFF", 8) +
                          le16(0) + le32(0) + le16(0));
  r += record(0x0006, cellHead(3, 5, 0) + QByteArray("\x03\x00\x00\x00\x00\x00\xFF\xFF", 8) +
                          le16(0) + le32(0) + le16(0));                 // empty text
  r += record(0x0203, cellHead(4, 0, 1) + f64(45536.0));                // custom date
  r += record(0x0203, cellHead(4, 1, 2) + f64(45536.75));               // built-in date with time
  r += record(0x0203, cellHead(4, 2, 4) + f64(0.5));                    // time of day only
  r += record(0x0201, cellHead(9, 9, 0));                               // BLANK: no extent
  r += record(0x00BE, le16(8) + le16(0) + le16(0) + le16(0) + le16(1)); // MULBLANK
  // A chart embedded in the sheet has its own BOF ... EOF; its records are not cells.
  r += record(0x0809, le16(0x0600) + le16(0x0020) + QByteArray(12, '\0'));
  r += record(0x0203, cellHead(7, 7, 0) + f64(1));
  r += record(0x000A, {});
  book.sheets << s;
  book.sheets << XlsSheet{u("隐藏"), 1, record(0x0203, cellHead(0, 0, 0) + f64(1)), 0x0010};
  book.sheets << XlsSheet{u("深藏"), 2, {}, 0x0010};
  book.sheets << XlsSheet{u("图表"), 0, {}, 0x0020};
  return book;
}

} // namespace

TEST(XlsReader, CellRecordsAndSharedStrings) {
  TempWorkbook f(xlsFile(richBook()));
  const TXlsInfo info = ReadXlsInfo(f.path());
  ASSERT_EQ(info.sheetCount, 4);
  EXPECT_EQ(info.Sheets[1].Visibility, SheetVisibility::Hidden);
  EXPECT_EQ(info.Sheets[2].Visibility, SheetVisibility::VeryHidden);

  const TSheetData d = load(f.path(), 0);
  EXPECT_EQ(d.RowCount, 5);
  EXPECT_EQ(d.ColCount, 6);
  const TStringAArray expected = {
      {u("abc"), u("xyz张三李"), u("王五"), u("下一")},
      {u("标签"), u("rich"), u("89.5"), u("0.3")},
      {u("90"), u("123.45"), u("1.5"), u("7"), u("8"), u("2024-09-01")},
      {u("TRUE"), u("#DIV/0!"), u("公式结果"), u("3"), u("TRUE")},
      {u("2024-09-01"), u("2024-09-01 18:00:00"), u("12:00:00")},
  };
  EXPECT_EQ(d.CellAArray, expected);
  EXPECT_EQ(load(f.path(), 3).RowCount, 0); // a chart sheet has no cells
}

TEST(XlsReader, Date1904System) {
  XlsBook book;
  book.date1904 = true;
  book.xfFormats = {0, 14};
  book.sheets << XlsSheet{u("s"), 0,
                          record(0x0203, cellHead(0, 0, 1) + f64(0)) +
                              record(0x0203, cellHead(0, 1, 1) + f64(44074)),
                          0x0010};
  TempWorkbook f(xlsFile(book));
  const TSheetData d = load(f.path(), 0);
  EXPECT_EQ(d.CellAArray[0], QStringList({u("1904-01-01"), u("2024-09-01")}));
}

TEST(XlsReader, RefusedWorkbooksSayWhy) {
  XlsBook biff5 = richBook();
  biff5.bofVersion = 0x0500;
  biff5.streamName = u("Book");
  EXPECT_TRUE(refusal(xlsFile(biff5)).contains(u("Excel 95")));
  biff5.streamName = u("Workbook");
  EXPECT_TRUE(refusal(xlsFile(biff5)).contains(u("Excel 95")));

  XlsBook locked = richBook();
  locked.filePass = true;
  EXPECT_TRUE(refusal(xlsFile(locked)).contains(u("密码")));
  EXPECT_TRUE(refusal(ole2File({{u("EncryptionInfo"), "x"}, {u("EncryptedPackage"), "y"}}))
                  .contains(u("密码")));

  EXPECT_TRUE(refusal("<html><table></table></html>").contains(u("不是 Excel 工作簿")));
  EXPECT_TRUE(refusal(ole2File({{u("Other"), "x"}})).contains(u("损坏")));

  // A stream cut in the middle of a record, and a shared-string index past the table.
  XlsBook oneSheet = richBook();
  oneSheet.sheets.resize(1);
  QByteArray stream = xlsStream(oneSheet);
  EXPECT_TRUE(
      refusal(ole2File({{u("Workbook"), stream.left(stream.size() - 3)}})).contains(u("损坏")));
  XlsBook badIndex = richBook();
  badIndex.sheets[0].records += record(0x00FD, cellHead(6, 0, 0) + le32(99));
  EXPECT_TRUE(refusal(xlsFile(badIndex)).contains(u("损坏")));

  // Nothing changes in the caller's data when a file is refused.
  TempWorkbook f(xlsFile(locked));
  TSheetData kept;
  kept.RowCount = 7;
  EXPECT_THROW(ReadSheetCells(f.path(), 0, kept), KwError);
  EXPECT_EQ(kept.RowCount, 7);
  EXPECT_THROW(ReadXlsInfo(QStringLiteral("/nonexistent/book.xls")), KwError);
}

TEST(XlsReader, CellsBeyondTheBoundsAreRefused) {
  XlsBook book;
  book.xfFormats = {0};
  book.sheets << XlsSheet{u("s"), 0, record(0x0203, cellHead(40000, 0, 0) + f64(1)), 0x0010};
  EXPECT_TRUE(refusal(xlsFile(book)).contains(u("超出可读取的范围")));
  // An empty cell out there does not count.
  book.sheets[0].records = record(0x0201, cellHead(40000, 0, 0));
  EXPECT_EQ(refusal(xlsFile(book)), QString());
}

// ---- .xlsx parts ----------------------------------------------------------------------

TEST(XlsxReader, CellTypesStringsAndStyles) {
  const QByteArray strings =
      "<si><t>plain</t></si>"
      "<si><r><rPr><b/></rPr><t>张</t></r><r><t xml:space=\"preserve\"> 三</t></r>"
      "<rPh sb=\"0\" eb=\"1\"><t>ZHANG</t></rPh><phoneticPr fontId=\"1\"/></si>"
      "<si><t>a_x000D_b_x005F_x0041_</t></si>";
  const QByteArray styles =
      "<numFmts count=\"1\"><numFmt numFmtId=\"170\" "
      "formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/></numFmts>"
      "<cellStyleXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellStyleXfs>"
      "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"170\"/><xf numFmtId=\"2\"/>"
      "<xf numFmtId=\"22\"/></cellXfs>"
      "<dxfs><dxf><numFmt numFmtId=\"2\" formatCode=\"yyyy\"/></dxf></dxfs>";
  const QByteArray sheet =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
      "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"inlineStr\"><is><t>内联</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"str\"><f>A1&amp;\"x\"</f><v>plainx</v></c>"
      "<c r=\"B2\" t=\"b\"><v>1</v></c><c r=\"C2\" t=\"e\"><v>#N/A</v></c>"
      "<c r=\"D2\"><f>1+1</f><v>2</v></c><c r=\"E2\" t=\"d\"><v>2024-09-01T08:30:00</v></c></row>"
      "<row r=\"3\"><c r=\"A3\" s=\"1\"><v>45536</v></c><c r=\"B3\" s=\"2\"><v>1.5</v></c>"
      "<c r=\"C3\" s=\"3\"><v>45536.5</v></c><c r=\"D3\" s=\"9\"><v>1E-3</v></c>"
      "<c r=\"E3\" s=\"1\"/></row>"
      "<row><c><v>7</v></c><c/><c><v>9</v></c></row>"; // row 4 and its cells without r
  TempWorkbook f(xlsxFile({{u("S"), {}, sheet}}, strings, styles), "t.xlsx");
  const TSheetData d = load(f.path(), 0);
  const TStringAArray expected = {
      {u("plain"), u("张 三"), u("a\rb_x0041_"), u("内联")},
      {u("plainx"), u("TRUE"), u("#N/A"), u("2"), u("2024-09-01 08:30:00")},
      {u("2024-09-01"), u("1.5"), u("2024-09-01 12:00:00"), u("0.001")},
      {u("7"), QString(), u("9")},
  };
  EXPECT_EQ(d.CellAArray, expected);
  EXPECT_EQ(d.ColCount, 5);
}

TEST(XlsxReader, WorkbookPartsAndVisibility) {
  const QByteArray cell = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c></row>";
  const QByteArray styles =
      "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>";
  TempWorkbook f(
      xlsxFile({{u("一"), {}, cell}, {u("二"), u("hidden"), cell}, {u("三"), u("veryHidden"), {}}},
               {}, styles, "<workbookPr date1904=\"1\"/>"),
      "v.xlsx");
  const TXlsInfo info = ReadXlsInfo(f.path());
  ASSERT_EQ(info.sheetCount, 3);
  EXPECT_EQ(info.Sheets[1].Visibility, SheetVisibility::Hidden);
  EXPECT_EQ(info.Sheets[2].Visibility, SheetVisibility::VeryHidden);
  EXPECT_EQ(load(f.path(), 1).Cell(0, 0), u("1904-01-01")); // the absolute target
  EXPECT_EQ(load(f.path(), 2).RowCount, 0);
}

TEST(XlsxReader, RefusedPackagesSayWhy) {
  EXPECT_TRUE(refusal(zipFile({{u("a.txt"), "x"}})).contains(u("损坏")));
  const QByteArray dtd = "<!DOCTYPE x [<!ENTITY a \"aaaa\">]>";
  QList<QPair<QString, QByteArray>> parts = {
      {u("xl/workbook.xml"), "<?xml version=\"1.0\"?>" + dtd + "<workbook/>"}};
  EXPECT_TRUE(refusal(zipFile(parts)).contains(u("文档类型声明")));
  EXPECT_TRUE(refusal(xlsxFile({{u("S"), {}, "<row><c t=\"s\"><v>3</v></c></row>"}}))
                  .contains(u("共享字符串")));
  EXPECT_TRUE(refusal(xlsxFile({{u("S"), {}, "<row><c r=\"A40000\"><v>1</v></c></row>"}}))
                  .contains(u("超出可读取的范围")));
  EXPECT_TRUE(
      refusal(xlsxFile({{u("S"), {}, "<row><c r=\"A1\"><v>1</v></row>"}})).contains(u("损坏")));
  EXPECT_TRUE(refusal(zipFile({{u("EncryptedPackage"), "x"}})).contains(u("密码")));
}

// ---- Hostile workbooks: memory and time in proportion to what they can hold -------------

namespace {

// How many texts the non-empty cells of rows hold in memory (cells sharing one count once).
qsizetype storedTexts(const TStringAArray &rows) {
  QSet<const QChar *> texts;
  for (const QStringList &row : rows)
    for (const QString &cell : row)
      if (!cell.isEmpty())
        texts.insert(cell.constData());
  return texts.size();
}

qsizetype nonEmptyCells(const TStringAArray &rows) {
  qsizetype n = 0;
  for (const QStringList &row : rows)
    n += std::count_if(row.cbegin(), row.cend(), [](const QString &c) { return !c.isEmpty(); });
  return n;
}

} // namespace

TEST(HostileWorkbook, ASharedStringIsStoredAndCleanedOnceForAllItsCells) {
  // 4000 cells of one 32767-character string (with full-width commas and blanks): just
  // under the sheet's text cap, yet a copy per cell would be 262 MB.
  TempWorkbook x(hostile::xlsxSharedStringFlood(100, 40, 32767), "flood.xlsx");
  TempWorkbook b(hostile::xlsSharedStringFlood(100, 40, 4100), "flood.xls");
  for (const QString &path : {x.path(), b.path()}) {
    SCOPED_TRACE(path.toStdString());
    const TSheetData d = load(path, 0);
    EXPECT_EQ(nonEmptyCells(d.CellAArray), 4000);
    EXPECT_EQ(storedTexts(d.CellAArray), 1);
    EXPECT_FALSE(d.Cell(99, 39).contains(QChar(0xFF0C)));

    // The wizard's column path: every cell without its blanks (its commas as stored), still
    // one text.
    const QString title =
        d.Cell(0, 0).replace(QLatin1Char(','), QChar(0xFF0C)).remove(QLatin1Char(' '));
    QStringList header;
    int row = -1, column = -1;
    ASSERT_TRUE(FindHeaderRow(path, u("S"), {title}, header, row, column));
    EXPECT_EQ(header.size(), 40);
    const TStringAArray rows = ReadDataRows(path, u("S"), 40, 0, 1);
    EXPECT_EQ(nonEmptyCells(rows), 99 * 40);
    EXPECT_EQ(storedTexts(rows), 1);
    EXPECT_FALSE(rows[0][0].contains(QLatin1Char(' ')));
    TVarnData table;
    ASSERT_TRUE(ReadSheetColumns(path, u("S"), u("*") + title, table));
    EXPECT_EQ(storedTexts(table.aa), 1);
  }
  // One cell more and the sheet's text is beyond its cap.
  EXPECT_TRUE(refusal(hostile::xlsxSharedStringFlood(100, 41, 32767)).contains(u("文字总量")));
}

TEST(HostileWorkbook, RepeatedNumbersShareTheirTexts) {
  // 12800 cells of at most 1000 values.
  TempWorkbook x(hostile::xlsxNumberSheet(200, 64), "numbers.xlsx");
  const TSheetData d = load(x.path(), 0);
  EXPECT_EQ(nonEmptyCells(d.CellAArray), 200 * 64);
  EXPECT_LE(storedTexts(d.CellAArray), 1000);
  EXPECT_EQ(d.Cell(1, 2), u("9.5"));
}

TEST(HostileWorkbook, LongLabelsAreReadFromTheFilePieceByPiece) {
  // Cells whose texts stand in their own records, 8-bit and UTF-16: read from the file
  // through a window, records that cross its edge included, never the whole stream at once.
  for (const bool wide : {false, true}) {
    const int chars = wide ? 4000 : 8000;
    TempWorkbook book(hostile::xlsLongLabels(300, 2, chars, wide));
    TSheetData data;
    ASSERT_TRUE(ReadSheetCells(book.path(), 0, data));
    ASSERT_EQ(data.RowCount, 300);
    ASSERT_EQ(data.ColCount, 2);
    const QString expected(chars, wide ? QChar(u'字') : QChar(u'x'));
    for (int r = 0; r < data.RowCount; ++r)
      for (int c = 0; c < 2; ++c)
        ASSERT_EQ(data.Cell(r, c), expected) << r << ' ' << c;

    Ole2Reader ole(book.path(), Ole2Reader::FromFile);
    std::unique_ptr<Ole2Stream> stream;
    ASSERT_EQ(ole.openStream({QStringLiteral("Workbook")}, kMaxInflatedBytes, stream),
              Ole2Reader::Status::Ok);
    EXPECT_GT(stream->size(), 4 << 20);
    Biff8RecordReader reader(*stream);
    Biff8Record rec;
    int labels = 0;
    while (reader.next(rec))
      labels += rec.id == biff8::kLabel;
    EXPECT_FALSE(reader.truncated());
    EXPECT_EQ(labels, 600);
    EXPECT_LE(stream->heldBytes(), 1 << 20);
  }
}

TEST(HostileWorkbook, DeepNestingIsRefusedInEveryPart) {
  for (const char *part : {"sheet", "strings", "styles", "workbook", "rels"}) {
    SCOPED_TRACE(part);
    EXPECT_TRUE(refusal(hostile::xlsxDeepNesting(u(part), 1000000)).contains(u("嵌套过深")));
  }
  // A cell nested far less deep reads.
  const QByteArray nested = "<row><c><v>7</v>" + QByteArray("<x>").repeated(50) +
                            QByteArray("</x>").repeated(50) + "</c></row>";
  TempWorkbook f(xlsxFile({{u("S"), {}, nested}}), "nested.xlsx");
  EXPECT_EQ(load(f.path(), 0).Cell(0, 0), u("7"));
}

TEST(HostileWorkbook, OverlongTextsAndListsAreRefusedEarly) {
  // 2 MiB of blanks: one text token longer than any cell can be.
  EXPECT_TRUE(refusal(hostile::xlsxWhitespace(2 << 20)).contains(u("过长")));
  // Rows beyond what a sheet can list, however short.
  EXPECT_TRUE(refusal(xlsxFile({{u("S"), {}, QByteArray("<row/>").repeated((1 << 20) + 1)}}))
                  .contains(u("行或单元格过多")));
  // String tables of more strings than a readable sheet has cells, refused by their
  // declaration before a string is read (an .xls table never holds more than it declares);
  // an .xlsx table is counted as it is read: its text is bounded too.
  const QString tooMany = u("共享字符串超过 %1 个").arg(kMaxSharedStrings);
  EXPECT_TRUE(refusal(hostile::xlsxEmptySharedStrings(1, kMaxSharedStrings + 1)).contains(tooMany));
  EXPECT_TRUE(refusal(hostile::xlsEmptySst(1, kMaxSharedStrings + 1)).contains(tooMany));
  const qint64 chars = 1000000;
  EXPECT_TRUE(refusal(hostile::xlsxLongSharedStrings(kMaxSheetTextChars / chars + 1, chars))
                  .contains(u("共享字符串超过 %1 个字符").arg(kMaxSheetTextChars)));
}

TEST(HostileWorkbook, TheSheetListDoesNotReadTheStringTable) {
  // A string table that cannot be read does not keep the sheet list from being read: the
  // list (ReadXlsInfo) reads no more than the workbook part.
  TempWorkbook f(hostile::xlsxDeepNesting(u("strings"), 100), "strings.xlsx");
  EXPECT_EQ(ReadXlsInfo(f.path()).sheetCount, 1);
  TSheetData d;
  EXPECT_THROW(ReadSheetCells(f.path(), 0, d), KwError);
}

// ---- Speed ----------------------------------------------------------------------------

TEST(WorkbookReader, ReadsA5000By20SheetQuickly) {
  constexpr int kRows = 5000, kCols = 20;
  QByteArray xlsx;
  for (int r = 0; r < kRows; ++r) {
    xlsx += "<row r=\"" + QByteArray::number(r + 1) + "\">";
    for (int c = 0; c < kCols; ++c)
      xlsx += c % 2 ? "<c t=\"s\"><v>" + QByteArray::number(r % 500) + "</v></c>"
                    : "<c><v>" + QByteArray::number(r * 0.5 + c) + "</v></c>";
    xlsx += "</row>";
  }
  QByteArray strings;
  for (int i = 0; i < 500; ++i)
    strings += "<si><t>" + u("学生%1").arg(i).toUtf8() + "</t></si>";

  XlsBook book;
  book.xfFormats = {0};
  QByteArray sst = le32(500) + le32(500);
  for (int i = 0; i < 500; ++i)
    sst += xlString(u("学生%1").arg(i), true);
  book.sstRecords = record(0x00FC, sst);
  XlsSheet s{u("S"), 0, {}, 0x0010};
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c)
      s.records += c % 2 ? record(0x00FD, cellHead(r, c, 0) + le32(r % 500))
                         : record(0x0203, cellHead(r, c, 0) + f64(r * 0.5 + c));
  }
  book.sheets << s;

  TempWorkbook a(xlsFile(book), "big.xls");
  TempWorkbook b(xlsxFile({{u("S"), {}, xlsx}}, strings), "big.xlsx");
  for (const QString &path : {a.path(), b.path()}) {
    QElapsedTimer timer;
    timer.start();
    const TSheetData d = load(path, 0);
    std::printf("read %s: %d x %d in %lld ms\n", qPrintable(path.section(QLatin1Char('/'), -1)),
                d.RowCount, d.ColCount, static_cast<long long>(timer.elapsed()));
    EXPECT_EQ(d.RowCount, kRows);
    EXPECT_EQ(d.Cell(4999, 19), u("学生499"));
  }
  EXPECT_EQ(load(a.path(), 0).CellAArray, load(b.path(), 0).CellAArray);
}
