// The result workbook's sheets, read back through python3-xlrd.

#include "model/kwexports.h"
#include "support/xlsreadback.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Pairs a column title with one figure per class, in the order of banNames. The title goes through
// fromUtf8 because literals such as "≥90" are not plain ASCII.
TExportCount count(const char *title, QList<double> perClass) {
  return {QString::fromUtf8(title), perClass};
}

// Three classes (the third without students), two subjects, two categories of which one is
// balanced, one note; a student without a mark in 数学 and one not placed.
TExportData fixture(bool bzrs, bool marks) {
  // The figures agree with each other, so a changed student needs its averages and counts changed
  // too. In 一班, 李四 (95) and 赵六 (88) give the 语文 average 91.5, and 李四 alone gives 70 in 数学.
  TExportData d;
  d.brandNameCH = QStringLiteral("星河");
  // The subjects below are filled in whatever this flag says. With marks hidden, the missing
  // columns are therefore the exporter's doing and not the result of absent data.
  d.marksShown = marks;
  d.banNames = {QStringLiteral("一班"), QStringLiteral("二班"), QStringLiteral("三班")};
  d.bzrsHaved = bzrs;
  // The name in the middle is left null, so 二班 has no head teacher although the column exists.
  if (bzrs)
    d.bzrNames = {QStringLiteral("王老师"), QString(), QStringLiteral("李老师")};
  // After the per-class averages come the figures of the summary's last three rows: the overall
  // value 85.75 = (91.5 + 80) / 2, the mean deviation and the largest difference 11.5 = 91.5 - 80.
  // The class without students has nullopt, not 0.
  TExportSubject yw{QStringLiteral("语文"), {91.5, 80, std::nullopt}, 85.75, 1.125, 11.5, {}};
  yw.published = {count("≥90", {1, 0, 0}), count("<60", {0, 1, 0})};
  TExportSubject sx{QStringLiteral("数学"), {70, 99.25, std::nullopt}, 84.625, 14.625, 29.25, {}};
  d.subjects = {yw, sx};
  d.categoryNames = {QStringLiteral("性别"), QStringLiteral("生源")};
  // 生源 is listed as a category but has no entry here, so it gets a column in the lists and none in
  // the summary.
  d.balancedCategories = {
      {QStringLiteral("性别"), {count("男", {1, 1, 0}), count("女", {1, 0, 0})}}};
  d.noteNames = {QStringLiteral("备注")};
  // The class is a zero-based index into banNames, with -1 for a student not placed. Marks are in
  // the order of d.subjects and attributes in the order of categoryNames.
  auto st = [](const char *name, int ban, std::optional<double> m1, std::optional<double> m2,
               const char *sex, const char *from, const char *note) {
    return TExportStudent{QString::fromUtf8(name),
                          ban,
                          {m1, m2},
                          {QString::fromUtf8(sex), QString::fromUtf8(from)},
                          {QString::fromUtf8(note)}};
  };
  // The classes are deliberately mixed: 李四 and 赵六 share class 0 with 王五 between them, so a class
  // sheet has to pick its students out and still keep this order.
  d.students = {
      st("张三", 1, 80, 99.25, "男", "本地", ""), st("李四", 0, 95, 70, "女", "外地", "走读"),
      st("王五", -1, 60, 50, "女", "本地", ""), st("赵六", 0, 88, std::nullopt, "男", "", "")};
  return d;
}

// Every test goes the same way: build a TExportData, export it to a real file, turn that file into
// text lines with xlsDump, and compare lines. A line starts with its kind and zero-based indices,
// as in "cell sheet row col value | format". Nothing is checked against the exporter's internal
// state.
class KwExportsTest : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture object for each test, so each one has its own directory, which
  // is removed with the object.
  QTemporaryDir dir;
  // A failed export is reported with its reason but does not stop the test, and the dump is still
  // attempted. The reason is streamed after the call has run, so it holds the text set by that
  // call.
  QStringList write(const TExportData &d) {
    const QString file = dir.filePath(QStringLiteral("result.xls"));
    QString error;
    EXPECT_TRUE(ExportDivisionResultToXLS(d, file, &error)) << error.toStdString();
    return xlsDump(file);
  }
  // The blank at the end of the prefix matters: without it column 1 would also match column 10.
  // Section 4 onwards drops "cell" and the three indices. A cell without a line gives an empty
  // string.
  static QString cell(const QStringList &d, int sheet, int row, int col) {
    const QStringList l =
        linesStarting(d, QStringLiteral("cell %1 %2 %3 ").arg(sheet).arg(row).arg(col));
    return l.isEmpty() ? QString() : l.first().section(QLatin1Char(' '), 4);
  }
  // The value part of a cell line ("text \"x\"", "number 1.5", "blank -").
  static QString value(const QStringList &d, int sheet, int row, int col) {
    return cell(d, sheet, row, col).section(QStringLiteral(" | "), 0, 0);
  }
  // Compares from column 0 for as many columns as values has; cells further right are not looked
  // at. To assert that a cell is absent, its place must be listed with none.
  static void expectRow(const QStringList &d, int sheet, int row, const QStringList &values) {
    for (int c = 0; c < values.size(); ++c)
      EXPECT_EQ(value(d, sheet, row, c).toStdString(), values[c].toStdString())
          << "sheet " << sheet << " row " << row << " col " << c;
  }
};

// Differs from "blank -", which is a cell that exists with a format but holds no value. The tests
// tell the two apart.
const QString none; // no cell

TEST_F(KwExportsTest, WithHeadTeachersAndMarksShown) {
  const QStringList d = write(fixture(true, true));
  // The class sheets sit between the whole list and the summary, so class i is on sheet i + 1 and
  // the summary of three classes is sheet 4.
  EXPECT_EQ(linesStarting(d, QStringLiteral("sheet ")).join(QLatin1Char('|')).toStdString(),
            "sheet 0 \"全体名单\"|sheet 1 \"一班\"|sheet 2 \"二班\"|sheet 3 \"三班\"|"
            "sheet 4 \"分班结果汇总\"");

  // The whole list.
  expectRow(d, 0, 0,
            {"text \"录取班级\"", "text \"姓名\"", "text \"语文\"", "text \"数学\"",
             "text \"性别\"", "text \"生源\"", "text \"备注\""});
  // Student i stands in row i + 1 below the header, so this is 李四, whose class index 0 is shown as
  // the name 一班.
  expectRow(d, 0, 2,
            {"text \"一班\"", "text \"李四\"", "number 95.0", "number 70.0", "text \"女\"",
             "text \"外地\"", "text \"走读\""});
  // A student not placed keeps the class cell, but blank.
  expectRow(d, 0, 3, {"blank -", "text \"王五\"", "number 60.0", "number 50.0"});
  // Neither a missing mark nor an empty attribute gets a cell at all, unlike the blank class cell
  // in the row above.
  expectRow(d, 0, 4, {"text \"一班\"", "text \"赵六\"", "number 88.0", none, "text \"男\"", none});
  EXPECT_TRUE(cell(d, 0, 0, 3)
                  .endsWith(QStringLiteral(
                      "font=宋体,11,b h=general v=bottom wrap=0 border=none,none,none,none")));
  // The class column is bold in the data rows too, while the name beside it is not.
  EXPECT_TRUE(cell(d, 0, 2, 0).contains(QStringLiteral("font=宋体,11,b")));
  EXPECT_TRUE(cell(d, 0, 2, 1).contains(QStringLiteral("font=宋体,11,n")));

  // A class sheet: students in task order, then the class averages.
  EXPECT_TRUE(d.contains(QStringLiteral("row 1 0 height=4000 custom=1")));
  // Here the class column is dropped, so everything stands one column further left than in the
  // whole list.
  expectRow(d, 1, 0,
            {"text \"姓名\"", "text \"语文\"", "text \"数学\"", "text \"性别\"", "text \"生源\"",
             "text \"备注\""});
  expectRow(d, 1, 1,
            {"text \"李四\"", "number 95.0", "number 70.0", "text \"女\"", "text \"外地\"",
             "text \"走读\""});
  expectRow(d, 1, 2, {"text \"赵六\"", "number 88.0", none, "text \"男\"", none, none});
  // The averages follow directly after the last student: two students fill rows 1 and 2, so they
  // land in row 3.
  expectRow(d, 1, 3, {"text \"全班\"", "number 91.5", "number 70.0"});
  EXPECT_TRUE(cell(d, 1, 3, 0).contains(QStringLiteral(",b ")));
  EXPECT_TRUE(cell(d, 1, 0, 5).contains(QStringLiteral(",b ")));
  // The empty class: its header and "全班" with empty averages.
  expectRow(d, 3, 1, {"text \"全班\"", "blank -", "blank -"});
  // The prefix means sheet 3, row 2: nothing may follow the averages of the empty class.
  EXPECT_EQ(linesStarting(d, QStringLiteral("cell 3 2 ")).size(), 0);

  // The summary: H = 1, M = 2, P = 2, D = 2, L = 9, N = 3.
  const int S = 4;
  expectRow(d, S, 0, {none, "text \"【星河分班】结果汇总\""});
  // Column 0 is a margin, and the table runs from column 1 to 2 + 1 + 2 + 2 + 2 = 9. 语文 comes
  // twice, first over its average and then over its two segments. Column 10 lies outside and
  // exists for the frame.
  expectRow(d, S, 1,
            {"blank -", "text \"班级\"", "text \"班主任\"", "text \"人数\"", "text \"语文\"",
             "text \"数学\"", "text \"语文\"", "blank -", "text \"性别\"", "blank -", "blank -"});
  expectRow(d, S, 2,
            {"blank -", "blank -", "blank -", "blank -", "blank -", "blank -", "text \"≥90\"",
             "text \"<60\"", "text \"男\"", "text \"女\""});
  // The size 2 is 李四 and 赵六. Next come the two averages, the two segment counts and the counts of
  // 男 and 女.
  expectRow(d, S, 3,
            {"blank -", "text \"一班\"", "text \"王老师\"", "number 2.0", "number 91.5",
             "number 70.0", "number 1.0", "number 0.0", "number 1.0", "number 1.0"});
  expectRow(d, S, 4,
            {"blank -", "text \"二班\"", "blank -", "number 1.0", "number 80.0", "number 99.25"});
  // A class without students shows 0 as its size but blank averages, so it cannot be mistaken for
  // one averaging 0.
  expectRow(d, S, 5,
            {"blank -", "text \"三班\"", "text \"李老师\"", "number 0.0", "blank -", "blank -"});
  expectRow(d, S, 6,
            {"blank -", "text \"全体\"", "blank -", none, "number 85.75", "number 84.625"});
  // The deviations are written as text with two decimals, not as numbers. Both fixture values end
  // in an exact half, and 1.125 has to appear as 1.12 and 14.625 as 14.62, not rounded up.
  expectRow(
      d, S, 7,
      {"blank -", "text \"各班均差\"", "blank -", "blank -", "text \"1.12\"", "text \"14.62\""});
  expectRow(d, S, 8,
            {"blank -", "text \"最大相差\"", "blank -", none, "text \"11.50\"", "text \"29.25\""});

  // A merge line gives the sheet, then first and last row, then first and last column, ends
  // included: "1 1 6 7" is row 1 over columns 6 to 7. Sorting makes the check independent of the
  // order in which the merges were written; plain text order suffices while the indices have one
  // digit.
  QStringList merges = linesStarting(d, QStringLiteral("merge %1 ").arg(S));
  merges.sort();
  EXPECT_EQ(merges.join(QLatin1Char('|')).toStdString(),
            "merge 4 0 0 1 9|merge 4 1 1 6 7|merge 4 1 1 8 9|merge 4 1 2 1 1|merge 4 1 2 2 2|"
            "merge 4 1 2 3 3|merge 4 1 2 4 4|merge 4 1 2 5 5");
  for (const char *line : {"row 4 0 height=900 custom=1", "row 4 1 height=375 custom=1",
                           "row 4 2 height=750 custom=1"})
    EXPECT_TRUE(d.contains(QString::fromUtf8(line))) << line;
  // Widths in pixels for columns 0 to 9. One pixel of tolerance is left because the file stores
  // widths in fractions of a character, and converting back can round.
  const QList<int> widths = {20, 75, 75, 30, 60, 60, 25, 25, 25, 25};
  for (int c = 0; c < widths.size(); ++c) {
    const QStringList l = linesStarting(d, QStringLiteral("col %1 %2 ").arg(S).arg(c));
    // ASSERT rather than EXPECT, since first() on an empty list below would crash the test run.
    ASSERT_EQ(l.size(), 1) << c;
    EXPECT_LE(std::abs(l.first().section(QStringLiteral("px="), 1).toInt() - widths[c]), 1)
        << l.first().toStdString();
  }

  // Formats of sample cells: title, headings, segment and category heads, figures, the
  // bold mean-deviation row and the medium frame drawn on the cells outside the table.
  struct Want {
    int row, col;
    const char *format;
  };
  // Borders read left, right, top, bottom. The frame around rows 1 to 8 and columns 1 to 9 is
  // drawn by the neighbours: the title's bottom edge, the right edge of column 0, the left edge of
  // column 10 and the top edge of row 9. Moving the table means moving these sample cells as well.
  const QList<Want> formats = {
      {0, 1, "font=黑体,18,b h=center v=center wrap=0 border=none,none,none,medium"},
      {1, 1, "font=宋体,14,b h=center v=center wrap=1 border=none,thin,none,thin"},
      {2, 4, "font=宋体,14,b h=center v=center wrap=1 border=thin,thin,thin,thin"},
      {1, 6, "font=宋体,12,b h=center v=center wrap=1 border=thin,thin,none,thin"},
      {2, 9, "font=宋体,8,b h=center v=center wrap=1 border=thin,none,thin,thin"},
      {3, 4, "font=宋体,10,n h=left v=bottom wrap=0 border=none,none,none,none"},
      {6, 7, "font=宋体,10,n h=center v=bottom wrap=0 border=none,none,none,none"},
      {3, 1, "font=宋体,12,n h=center v=bottom wrap=0 border=none,none,none,none"},
      {7, 1, "font=宋体,12,b h=center v=bottom wrap=0 border=none,none,none,none"},
      {7, 4, "font=宋体,11,b h=general v=bottom wrap=0 border=none,none,none,none"},
      {5, 0, "font=宋体,11,n h=general v=bottom wrap=0 border=none,medium,none,none"},
      {8, 10, "font=宋体,11,n h=general v=bottom wrap=0 border=medium,none,none,none"},
      {9, 5, "font=宋体,11,n h=general v=bottom wrap=0 border=none,none,medium,none"},
  };
  for (const Want &w : formats)
    EXPECT_EQ(cell(d, S, w.row, w.col).section(QStringLiteral(" | "), 1).toStdString(), w.format)
        << w.row << "," << w.col;
}

TEST_F(KwExportsTest, WithoutHeadTeachersAndMarksHidden) {
  // The same students and subjects as above, so any difference in the sheets comes from the two
  // flags.
  const QStringList d = write(fixture(false, false));
  // The whole list: categories start at column 2.
  expectRow(d, 0, 0,
            {"text \"录取班级\"", "text \"姓名\"", "text \"性别\"", "text \"生源\"",
             "text \"备注\"", none});
  expectRow(d, 0, 2,
            {"text \"一班\"", "text \"李四\"", "text \"女\"", "text \"外地\"", "text \"走读\""});
  // Class sheets without the averages row.
  expectRow(d, 1, 2, {"text \"赵六\"", "text \"男\"", none, none});
  // Sheet 1 ends with its second student in row 2, and sheet 3 for the empty class has nothing
  // below its header.
  EXPECT_TRUE(linesStarting(d, QStringLiteral("cell 1 3 ")).isEmpty());
  EXPECT_TRUE(linesStarting(d, QStringLiteral("cell 3 1 ")).isEmpty());

  // The summary: H = 0, M = 0, P = 0, D = 2, L = 4.
  const int S = 4;
  // Without head teachers, subjects and segments the size moves to column 2 and the category to
  // columns 3 and 4, which puts the frame column at 5.
  expectRow(d, S, 1,
            {"blank -", "text \"班级\"", "text \"人数\"", "text \"性别\"", "blank -", "blank -"});
  expectRow(d, S, 2, {"blank -", "blank -", "blank -", "text \"男\"", "text \"女\""});
  expectRow(d, S, 3,
            {"blank -", "text \"一班\"", "number 2.0", "number 1.0", "number 1.0", "blank -"});
  // Rows 6 to 8 keep formatted blank cells although their labels and figures are gone.
  expectRow(d, S, 6, {"blank -", "blank -", "blank -", "blank -", "blank -", "blank -"});
  expectRow(d, S, 7, {"blank -", "blank -", "blank -", "blank -", "blank -", "blank -"});
  expectRow(d, S, 8, {"blank -", "blank -", "blank -", none, none, "blank -"});
  QStringList merges = linesStarting(d, QStringLiteral("merge %1 ").arg(S));
  merges.sort();
  EXPECT_EQ(merges.join(QLatin1Char('|')).toStdString(),
            "merge 4 0 0 1 4|merge 4 1 1 3 4|merge 4 1 2 1 1|merge 4 1 2 2 2");
  // Searches every cell of the summary, so a total label that slipped into another row or column
  // is caught too.
  for (const QString &l : linesStarting(d, QStringLiteral("cell 4 ")))
    EXPECT_FALSE(l.contains(QStringLiteral("全体")) || l.contains(QStringLiteral("均差")) ||
                 l.contains(QStringLiteral("相差")))
        << l.toStdString();
}

TEST_F(KwExportsTest, BadAndDuplicateClassNamesAreMended) {
  TExportData d = fixture(false, true);
  // One case per name: a repeat gets "(2)", the characters / and ? become underscores, 40 letters
  // are cut to the 31 that Excel allows, and the null name becomes 班级7 from its position counted
  // from 1. The two names the workbook needs itself stay with its own sheets, so classes called
  // the same get "(2)", even though the summary is written last.
  d.banNames = {QStringLiteral("一班"),
                QStringLiteral("一班"),
                QStringLiteral("a/b?"),
                QString(40, QLatin1Char('X')),
                QStringLiteral("全体名单"),
                QStringLiteral("分班结果汇总"),
                QString()};
  // Per-class lists need one entry per class, so going from three classes to seven means replacing
  // the averages, the segment counts and the category counts. The head teachers need nothing, as
  // the fixture was built without them.
  for (TExportSubject &s : d.subjects) {
    s.classAverages = QList<std::optional<double>>(7, 80.0);
    for (TExportCount &c : s.published)
      c.perClass = QList<double>(7, 1);
  }
  for (TExportCount &c : d.balancedCategories[0].values)
    c.perClass = QList<double>(7, 1);
  const QStringList dump = write(d);
  EXPECT_EQ(linesStarting(dump, QStringLiteral("sheet ")).join(QLatin1Char('|')).toStdString(),
            "sheet 0 \"全体名单\"|sheet 1 \"一班\"|sheet 2 \"一班(2)\"|sheet 3 \"a_b_\"|"
            "sheet 4 \"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\"|sheet 5 \"全体名单(2)\"|"
            "sheet 6 \"分班结果汇总(2)\"|sheet 7 \"班级7\"|sheet 8 \"分班结果汇总\"");
  // The names inside the sheets stay as the classes are named.
  EXPECT_EQ(value(dump, 8, 7, 1).toStdString(), "text \"全体名单\"");
  // Row 4 is the second class, whose sheet is called 一班(2) while its label here keeps the plain
  // name. Classes start at row 3, so class i is in row 3 + i.
  EXPECT_EQ(value(dump, 8, 4, 1).toStdString(), "text \"一班\"");
}

TEST_F(KwExportsTest, FailuresGiveFalseWithTheReason) {
  QString error;
  // An unwritable path.
  EXPECT_FALSE(ExportDivisionResultToXLS(
      fixture(true, true), dir.filePath(QStringLiteral("missing/result.xls")), &error));
  // The message has to name the file, so that the user can tell which path failed.
  EXPECT_TRUE(error.contains(QStringLiteral("result.xls"))) << error.toStdString();

  // An inconsistent read-out.
  TExportData bad = fixture(true, true);
  // Three classes allow the indices 0 to 2 besides -1, so 3 is the first one out of range.
  bad.students[0].ban = 3;
  EXPECT_FALSE(ExportDivisionResultToXLS(bad, dir.filePath(QStringLiteral("bad.xls")), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("张三"))) << error.toStdString();

  // More summary columns than the format holds.
  TExportData wide = fixture(true, true);
  // Each value of a balanced category takes one summary column, so 300 more go past the 256
  // columns of an .xls sheet.
  for (int k = 0; k < 300; ++k)
    wide.balancedCategories[0].values.append(count("值", {0, 0, 0}));
  EXPECT_FALSE(ExportDivisionResultToXLS(wide, dir.filePath(QStringLiteral("wide.xls")), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("256"))) << error.toStdString();
  EXPECT_TRUE(error.contains(TExporter::Sheet分班结果汇总)) << error.toStdString();
  // The refusal leaves no file behind that could be taken for a finished result.
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("wide.xls"))));
}

} // namespace
