// The grid layer: a class summary with two-level titles and a footer band, and an imported-
// row table with flagged cells and alternating rows.

#include "uishot.h"

#include "ui/grid/gridview.h"

namespace {

GridColumn column(const QString &field, const QString &title, int width, int titleFontSize = 0) {
  GridColumn c;
  c.field = field;
  c.title = title;
  c.width = width;
  c.titleFontSize = titleFontSize;
  return c;
}

UiShot gridShot("grid", [] {
  auto *grid = new GridView;
  grid->setObjectName(QStringLiteral("gd"));
  GridModel &m = grid->model();
  // The first argument is the data field and the second the title, and they may differ:
  // 数学|Mexpara_A is shown as 数学|A. Titles with the same part before the bar, such as 性别|男 and
  // 性别|女, share an upper title.
  m.setColumns(
      {column("Ban", u"班级"_qs, 60), column("Bzr", u"班主任"_qs, 100),
       column(u"语文|Maverage"_qs, u"语文"_qs, 55), column(u"数学|Maverage"_qs, u"数学"_qs, 55),
       column(u"英语|Maverage"_qs, u"英语"_qs, 55), column("NOS", u"人数"_qs, 25),
       column(u"性别|男"_qs, u"性别|男"_qs, 18, 8), column(u"性别|女"_qs, u"性别|女"_qs, 18, 8),
       column(u"数学|Mexpara_A"_qs, u"数学|A"_qs, 18, 8),
       column(u"数学|Mexpara_B"_qs, u"数学|B"_qs, 18, 8),
       column(u"数学|Mexpara_C"_qs, u"数学|C"_qs, 18, 8),
       column(u"民族|汉"_qs, u"民族|汉"_qs, 18, 8), column(u"民族|回"_qs, u"民族|回"_qs, 18, 8)});
  const QString teachers[] = {u"王建国"_qs, u"李秀英"_qs, QString(),  u"预设(赵敏)"_qs,
                              u"陈志强"_qs, u"刘洋"_qs,   u"杨丽"_qs, u"黄海"_qs};
  {
    // The block ends the bulk update before the footer is filled and the rows are sorted.
    GridModel::BulkUpdate bulk(m);
    // Each row needs 13 values in column order. The counts agree with each other: in row i the
    // boys and girls, 22 + i % 3 and 23 - i % 3 + i % 2, add up to the 45 + i % 2 of 人数, and so do
    // the two 民族 columns.
    for (int i = 0; i < 8; ++i)
      m.appendRow({QString(u"%1班"_qs).arg(i + 1), teachers[i], 85.123 - i * 0.37, 90.0 - i * 0.125,
                   78.5 + i * 0.2, 45 + i % 2, 22 + i % 3, 23 - i % 3 + i % 2, 12, 11 + i % 2, 9,
                   40, 5 + i % 2});
  }
  grid->setFooterRowCount(3);
  grid->setFooterRowBold(0, true);
  m.setFooter(0, 0, u"各班均差"_qs);
  m.setFooter(0, 1, u"最大相差"_qs);
  // Fixed text, indexed by subject and then by footer row. The second figures match the data
  // above: over eight rows 语文 falls by 7 x 0.37 = 2.59, so a change to the row formulas needs a
  // change here too.
  const char *footers[3][2] = {{"0.53", "2.59"}, {"0.22", "0.88"}, {"0.41", "1.40"}};
  for (int s = 0; s < 3; ++s)
    for (int row = 0; row < 2; ++row)
      m.setFooter(2 + s, row, QString::fromLatin1(footers[s][row]));
  // 数学 already falls by 0.125 from row to row, so the sort keeps the order of appending. The
  // current row is set afterwards and therefore counts in sorted order.
  m.sortByText(u"数学|Maverage DESC"_qs);
  // The column widths add up to 476, so all 13 columns fit in 560.
  grid->resize(560, 330);
  grid->setCurrentRow(2);
  return grid;
});

UiShot gridMarksShot("grid-marks", [] {
  auto *grid = new GridView;
  GridModel &m = grid->model();
  GridColumn sn = column(u"序号"_qs, QString(), 40);
  sn.readOnly = true;
  GridColumn reading = column(u"读音"_qs, QString(), 90);
  // A hidden column still keeps its index 2. The rows below therefore pass an empty string for it,
  // and 语文 and 数学 are columns 4 and 5 in the marker.
  reading.visible = false;
  m.setColumns({sn, column(u"姓名"_qs, QString(), 70), reading,
                column(u"预设班级"_qs, QString(), 70), column(u"语文"_qs, QString(), 60),
                column(u"数学"_qs, QString(), 60), column(u"性别"_qs, QString(), 50),
                column(u"备注"_qs, QString(), 120)});
  const QString rows[][7] = {
      {u"张伟"_qs, "", "92", "88", u"男"_qs, ""},
      {u"王芳"_qs, u"1班"_qs, "85.5", "97", u"女"_qs, u"走读"_qs},
      {u"李娜"_qs, "", "12", "76", u"女"_qs, ""},
      {u"刘洋"_qs, "", u"缺考"_qs, "81", u"男"_qs, u"住校"_qs},
      {u"陈静"_qs, "", "79", "149", u"女"_qs, ""},
      {u"杨帆"_qs, u"2班"_qs, "88", "90", u"男"_qs, ""},
      {u"赵磊"_qs, "", "91", "85", u"男"_qs, u"转入"_qs},
      {u"黄丽"_qs, "", "83", "79.5", u"女"_qs, ""},
  };
  {
    GridModel::BulkUpdate bulk(m);
    for (int i = 0; i < 8; ++i)
      m.appendRow({QString::number(i + 1), rows[i][0], QString(), rows[i][1], rows[i][2],
                   rows[i][3], rows[i][4], rows[i][5]});
  }
  // m refers to the grid's own model, not to a local object, so the capture stays valid after this
  // function returns.
  m.setCellMarker([&m](int row, int c) {
    if (c != 4 && c != 5)
      return GridMark::None;
    bool ok = false;
    const double v = m.cellText(row, c).toDouble(&ok);
    if (!ok)
      return m.cell(row, c).isEmpty() ? GridMark::None : GridMark::Error;
    // Both limits are included: 12 and 149 in the rows above give a warning, and so would exactly
    // 30 or 120, while 76 or 97 stay unmarked.
    return v <= 30 || v >= 120 ? GridMark::Warning : GridMark::None;
  });
  grid->setAlternatingRowColors(true);
  grid->resize(500, 260);
  grid->setCurrentRow(1);
  return grid;
});

} // namespace
