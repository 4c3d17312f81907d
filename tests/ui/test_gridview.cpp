// The grid widget: the two-level title row, the footer band, title-click sorting, selection
// and Ctrl+C.

#include "ui/grid/gridfooter.h"
#include "ui/grid/gridheader.h"
#include "ui/grid/gridtheme.h"
#include "ui/grid/gridview.h"

#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

GridColumn col(const QString &field, const QString &title = QString(), int width = 0) {
  GridColumn c;
  c.field = field;
  c.title = title;
  c.width = width;
  return c;
}

// A shown grid with the given columns; cells "<field><row>" in rows 0..rows-1.
void fill(GridView &grid, const QList<GridColumn> &columns, int rows) {
  GridModel &m = grid.model();
  m.setColumns(columns);
  GridModel::BulkUpdate bulk(m);
  for (int r = 0; r < rows; ++r) {
    GridModel::Row row;
    for (const GridColumn &c : columns)
      row.push_back(QString("%1%2").arg(c.field).arg(r));
    m.appendRow(row);
  }
}

void showGrid(GridView &grid, int width = 600, int height = 300) {
  grid.resize(width, height);
  grid.show();
  QVERIFY(QTest::qWaitForWindowExposed(&grid));
}

// Centre of column c's title in the header (lower level when there are two).
QPoint titlePoint(const GridHeader *header, int c) {
  const int x = header->sectionViewportPosition(c) + header->sectionSize(c) / 2;
  return QPoint(x, header->height() - header->levelHeight() / 2);
}

void select(GridView &grid, int top, int left, int bottom, int right,
            QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect) {
  GridModel &m = grid.model();
  grid.table()->selectionModel()->select(QItemSelection(m.index(top, left), m.index(bottom, right)),
                                         how);
}

} // namespace

class TestGridView : public QObject {
  Q_OBJECT
private slots:
  void twoLevelTitlesShareEqualUpperParts();
  void titleClicksCycleTheSort();
  void copyTwoByTwoBlockInViewOrder();
  void copyRaggedSelectionAndSelectAll();
  void selectedRowsAndCursor();
  void footersFollowResizeMoveAndScroll();
  void columnsKeepTheirPlaceThroughFillsAndFollowInsertion();
};

void TestGridView::twoLevelTitlesShareEqualUpperParts() {
  GridView grid;
  fill(grid,
       {col("Ban", u"班级"_qs, 60), col(u"性别|男"_qs, u"性别|男"_qs, 40),
        col(u"性别|女"_qs, u"性别|女"_qs, 40), col("NOS", u"人数"_qs, 40),
        col(u"数学|A"_qs, u"数学|A"_qs, 40), col(u"数学|B"_qs, u"数学|B"_qs, 40),
        col(u"性别|X"_qs, u"性别|X"_qs, 40)},
       3);
  showGrid(grid);
  GridHeader *h = grid.header();
  QCOMPARE(h->levels(), 2);
  QCOMPARE(h->height(), 2 * h->levelHeight());
  QCOMPARE(h->groupOf(1), std::make_pair(1, 2));
  QCOMPARE(h->groupOf(2), std::make_pair(1, 2));
  QCOMPARE(h->groupOf(4), std::make_pair(4, 5));
  QCOMPARE(h->groupOf(6), std::make_pair(6, 6)); // same upper part, but not a neighbour
  QCOMPARE(h->groupOf(0), std::make_pair(0, 0)); // no upper part

  // Drawn: no border between 男 and 女 in the upper level, one in the lower level; a border
  // between 女 and 人数 from top to bottom.
  const QImage image = h->grab().toImage();
  const int border = h->sectionViewportPosition(1) + h->sectionSize(1) - 1;
  const int top = 1, bottom = h->height() - 3;
  const QRgb line = gridtheme::headerLineColor().rgb();
  QVERIFY(image.pixel(border, top) != line);
  QCOMPARE(image.pixel(border, bottom), line);
  const int afterGroup = h->sectionViewportPosition(2) + h->sectionSize(2) - 1;
  QCOMPARE(image.pixel(afterGroup, top), line);
  QCOMPARE(image.pixel(afterGroup, bottom), line);

  // The order shown decides who is a neighbour; hidden columns do not count.
  h->moveSection(h->visualIndex(6), h->visualIndex(2) + 1);
  QCOMPARE(h->groupOf(6), std::make_pair(1, 6));
  grid.model().setColumnVisible(2, false);
  QCOMPARE(h->groupOf(1), std::make_pair(1, 6));
  grid.model().setColumnVisible(6, false);
  QCOMPARE(h->groupOf(1), std::make_pair(1, 1));

  // A press on the shared upper title is no click on a column.
  grid.model().setColumnVisible(2, true);
  QSignalSpy clicked(&grid, &GridView::titleClicked);
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                    QPoint(h->sectionViewportPosition(2), h->levelHeight() / 2));
  QCOMPARE(clicked.count(), 0);
  QCOMPARE(grid.model().sortColumn(), -1);

  // Without a "|" in any visible title the header has one level.
  for (int c : {1, 2, 4, 5})
    grid.model().setColumnVisible(c, false);
  QCOMPARE(h->levels(), 1);
  QCOMPARE(h->height(), h->levelHeight());
}

void TestGridView::titleClicksCycleTheSort() {
  GridView grid;
  GridModel &m = grid.model();
  m.setColumns({col("SN1", u"序号"_qs), col(u"数学|Mark"_qs, u"数学"_qs)});
  const QList<GridValue> marks = {80.0, GridValue(), 9.5, u"缺考", 100.0};
  for (int i = 0; i < marks.size(); ++i)
    m.appendRow({i + 1, marks[i]});
  showGrid(grid);
  QSignalSpy sorted(&m, &GridModel::sortChanged);
  auto marksShown = [&m] {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
      out.append(m.cellText(r, 1));
    return out;
  };
  auto click = [&grid](int c) {
    QTest::mouseClick(grid.header()->viewport(), Qt::LeftButton, {}, titlePoint(grid.header(), c));
  };

  click(1);
  QCOMPARE(m.sortText(), u"数学|Mark ASC"_qs);
  QCOMPARE(marksShown(), QStringList({"", "9.5", "80", "100", u"缺考"_qs}));
  click(1);
  QCOMPARE(m.sortText(), u"数学|Mark DESC"_qs);
  QCOMPARE(marksShown(), QStringList({u"缺考"_qs, "100", "80", "9.5", ""}));
  click(1);
  QCOMPARE(m.sortText(), u"数学|Mark ASC"_qs);
  // Another column starts ascending, then alternates on its own.
  click(0);
  QCOMPARE(m.sortText(), QStringLiteral("SN1 ASC"));
  click(0);
  QCOMPARE(m.sortText(), QStringLiteral("SN1 DESC"));
  QCOMPARE(m.cellText(0, 0), QStringLiteral("5"));
  click(1);
  QCOMPARE(m.sortText(), u"数学|Mark ASC"_qs);
  QCOMPARE(sorted.count(), 6);

  // A column that is not sortable ignores the click.
  m.setColumns({col("A")});
  GridColumn fixed = col("B");
  fixed.sortable = false;
  m.addColumn(fixed);
  grid.onTitleClicked(1);
  QCOMPARE(m.sortColumn(), -1);
}

void TestGridView::copyTwoByTwoBlockInViewOrder() {
  GridView grid;
  fill(grid, {col("A"), col("B"), col("C"), col("D")}, 4);
  showGrid(grid);
  GridHeader *h = grid.header();
  grid.model().setColumnVisible(1, false);              // B hidden
  h->moveSection(h->visualIndex(3), h->visualIndex(2)); // shown: A D C
  grid.model().sort(0, Qt::DescendingOrder);            // rows shown: 3 2 1 0

  // Logical columns A..C hold A, hidden B and C; shown rows 1..2 are A2/A1.
  select(grid, 1, 0, 2, 2);
  QCOMPARE(grid.selectionText(), QStringLiteral("A2\tC2\nA1\tC1"));
  // The whole visible block A, D, C of two rows, in the order shown.
  select(grid, 1, 0, 2, 3);
  const QString expected = QStringLiteral("A2\tD2\tC2\nA1\tD1\tC1");
  QCOMPARE(grid.selectionText(), expected);

  QApplication::clipboard()->clear();
  grid.table()->setFocus();
  QTest::keyClick(grid.table(), Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), expected);
}

void TestGridView::copyRaggedSelectionAndSelectAll() {
  GridView grid;
  fill(grid, {col("A"), col("B"), col("C")}, 3);
  grid.model().setCell(1, 1, u"x\ty\nz"_qs);
  grid.model().setCell(2, 2, 85.5);
  showGrid(grid);

  // Two cells not in one rectangle: the hole is an empty cell; tabs and line breaks inside a
  // cell become blanks.
  select(grid, 0, 0, 0, 0);
  select(grid, 1, 1, 1, 1, QItemSelectionModel::Select);
  QCOMPARE(grid.selectionText(), QStringLiteral("A0\t\n\tx y z"));

  QTest::keyClick(grid.table(), Qt::Key_A, Qt::ControlModifier);
  grid.model().setColumnVisible(0, false);
  QCOMPARE(grid.selectionText(), QStringLiteral("B0\tC0\nx y z\tC1\nB2\t85.5"));
  grid.table()->clearSelection();
  QCOMPARE(grid.selectionText(), QString());
}

void TestGridView::selectedRowsAndCursor() {
  GridView grid;
  fill(grid, {col("SN1"), col("Xingming")}, 6);
  showGrid(grid);
  grid.table()->selectionModel()->clear();
  QCOMPARE(grid.selectedRows(), QList<int>());
  grid.setCurrentRow(4);
  QCOMPARE(grid.currentRow(), 4);
  QCOMPARE(grid.selectedRows(), QList<int>({4}));

  select(grid, 3, 1, 3, 1);
  select(grid, 0, 0, 1, 0, QItemSelectionModel::Select);
  QCOMPARE(grid.selectedRows(), QList<int>({0, 1, 3}));

  // The cursor goes to the first visible column when the current one is hidden.
  grid.model().setColumnVisible(0, false);
  grid.table()->selectionModel()->clear();
  grid.setCurrentRow(0);
  QCOMPARE(grid.table()->currentIndex(), grid.model().index(0, 1));
  grid.setCurrentRow(-1);
  QCOMPARE(grid.selectedRows(), QList<int>());
}

void TestGridView::footersFollowResizeMoveAndScroll() {
  GridView grid;
  fill(grid,
       {col("Ban", u"班级"_qs, 60), col(u"语文"_qs, u"语文"_qs, 80),
        col(u"数学"_qs, u"数学"_qs, 80), col("NOS", u"人数"_qs, 80), col("E", "E", 80),
        col("F", "F", 80)},
       5);
  grid.setFooterRowCount(2);
  grid.setFooterRowBold(0, true);
  GridModel &m = grid.model();
  m.setFooter(0, 0, u"各班均差"_qs);
  m.setFooter(0, 1, u"最大相差"_qs);
  m.setFooter(2, 0, "0.53");
  showGrid(grid, 300, 260);
  GridFooter *footer = grid.footer();
  GridHeader *h = grid.header();
  QVERIFY(footer->isVisible());
  QCOMPARE(footer->height(), 2 * footer->rowHeight() + 1);
  QVERIFY(footer->isRowBold(0));
  QVERIFY(!footer->isRowBold(1));
  QCOMPARE(m.footer(0, 1), u"最大相差"_qs);

  // Footer cell c sits exactly under the table's cells of column c.
  auto checkAligned = [&](int c) {
    const QRect cell = grid.table()->visualRect(m.index(0, c));
    const QPoint cellLeft = grid.table()->viewport()->mapTo(&grid, cell.topLeft());
    const QRect foot = footer->cellRect(c, 0);
    QVERIFY2(!foot.isNull(), qPrintable(QString("column %1").arg(c)));
    QCOMPARE(footer->mapTo(&grid, foot.topLeft()).x(), cellLeft.x());
    QCOMPARE(foot.width(), cell.width());
  };
  checkAligned(0);
  checkAligned(2);

  h->resizeSection(0, 110);
  checkAligned(2);
  QCOMPARE(footer->cellRect(0, 1).width(), 110);

  h->moveSection(h->visualIndex(2), 0); // 数学 first
  checkAligned(2);
  checkAligned(0);
  QCOMPARE(footer->mapTo(&grid, footer->cellRect(2, 0).topLeft()).x(),
           grid.table()->viewport()->mapTo(&grid, QPoint(0, 0)).x());

  // Scrolling: the footer's picture moves with the cells, and our scroll bar drives both.
  const QImage before = footer->grab().toImage();
  QScrollBar *bar = grid.findChild<QScrollBar *>(QString(), Qt::FindDirectChildrenOnly);
  QVERIFY(bar && bar->isVisible());
  QCOMPARE(bar->maximum(), grid.table()->horizontalScrollBar()->maximum());
  bar->setValue(50);
  QCOMPARE(grid.table()->horizontalScrollBar()->value(), 50);
  checkAligned(0);
  QVERIFY(footer->grab().toImage() != before);

  // A hidden column has no footer cell; none-row footers hide the band.
  m.setColumnVisible(0, false);
  QVERIFY(footer->cellRect(0, 0).isNull());
  grid.setFooterRowCount(0);
  QVERIFY(!footer->isVisible());
}

void TestGridView::columnsKeepTheirPlaceThroughFillsAndFollowInsertion() {
  GridView grid;
  fill(grid, {col("Ban", "", 60), col("NOS", "", 25), col("X", "", 0)}, 3);
  showGrid(grid);
  GridHeader *h = grid.header();
  const int scale = grid.logicalDpiX();
  QCOMPARE(grid.columnWidth(0), qRound(60 * scale / 96.0));
  QCOMPARE(grid.columnWidth(2), qRound(kGridDefaultColumnWidth * scale / 96.0));

  // What the operator did to the columns survives a refill of the rows.
  h->resizeSection(0, 150);
  h->moveSection(2, 0);
  {
    GridModel::BulkUpdate bulk(grid.model());
    grid.model().clearRows();
    for (int r = 0; r < 7; ++r)
      grid.model().appendRow({QString::number(r)});
  }
  QCOMPARE(grid.columnWidth(0), 150);
  QCOMPARE(h->visualIndex(2), 0);

  // An inserted column takes its own width and visibility; the others keep theirs.
  GridColumn hidden = col("H", "", 18);
  hidden.visible = false;
  grid.model().insertColumnAt(1, hidden);
  QVERIFY(h->isSectionHidden(1));
  grid.model().setColumnVisible(1, true);
  QCOMPARE(h->sectionSize(1), qRound(18 * scale / 96.0));
  QCOMPARE(grid.columnWidth(0), 150);
  grid.model().insertColumnAt(1, col(u"数学|A"_qs, "", 18));
  QCOMPARE(grid.columnWidth(1), qRound(18 * scale / 96.0));
  QCOMPARE(h->levels(), 2);
  grid.model().removeColumnAt(1);
  QCOMPARE(h->levels(), 1);

  // New columns start again in their own order.
  grid.model().setColumns({col("P", "", 30), col("Q", "", 40)});
  QCOMPARE(h->visualIndex(0), 0);
  QCOMPARE(grid.columnWidth(1), qRound(40 * scale / 96.0));
}

QTEST_MAIN(TestGridView)
#include "test_gridview.moc"
