// The grid's table model: number form, sorting, bulk updates, columns, look-ups, marks and
// typed changes.

#include "foundation/kwerror.h"
#include "ui/grid/gridmodel.h"
#include "ui/grid/gridview.h"

#include <QCollator>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Exercises GridModel, whose shown rows can differ from the order in which they were appended:
// sorting maps view rows to source rows, cellText and setData take view rows, and a column's
// beforeStore hook receives the source row. Columns are addressed by index, by field or by
// caption, and the sort is also available as a text of field and direction. BulkUpdate gathers
// many changes into one reset when its outermost scope ends. A GridView is created only for the
// caption look-up that names the grid in its error and for the timing of scrolled painting.
GridColumn col(const QString &field, const QString &title = QString()) {
  GridColumn c;
  c.field = field;
  c.title = title;
  return c;
}

// The texts of column c, top to bottom.
QStringList columnTexts(const GridModel &m, int c) {
  QStringList out;
  for (int r = 0; r < m.rowCount(); ++r)
    out.append(m.cellText(r, c));
  return out;
}

} // namespace

class TestGridModel : public QObject {
  Q_OBJECT
private slots:
  void numberForm_data();
  void numberForm();
  void numberFormIgnoresTheLocale();
  void sortCycleEmptyFirstNumbersAsNumbers();
  void sortTextsByChineseCollation();
  void sortText();
  void sortKeepsTheCurrentRecord();
  void bulkUpdateIsOneReset();
  void bulkUpdateSortsNewRowsAgain();
  void insertAndRemoveColumns();
  void captionLookup();
  void marks();
  void typedChanges();
  void twoThousandRowsBySixtyColumns();
};

void TestGridModel::numberForm_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("text");
  QTest::newRow("three decimals") << 85.123 << "85.123";
  QTest::newRow("whole") << 90.0 << "90";
  QTest::newRow("minus one") << -1.0 << "-1";
  // The sum is stored as 0.30000000000000004; rounding to 15 significant digits gives 0.3. The
  // next row shows the same limit with fifteen threes.
  QTest::newRow("0.1+0.2") << 0.1 + 0.2 << "0.3";
  QTest::newRow("one third") << 1.0 / 3 << "0.333333333333333";
  QTest::newRow("half to even kept") << 80.062 << "80.062";
  QTest::newRow("negative fraction") << -1234.5 << "-1234.5";
  QTest::newRow("15 digits") << 123456789012345.0 << "123456789012345";
  // 1e16 has 17 digits before the point, more than 15, so it takes the exponent form; the 15-digit
  // row above still prints plainly.
  QTest::newRow("large") << 1e16 << "1e+16";
  QTest::newRow("large negative") << -2.5e20 << "-2.5e+20";
  QTest::newRow("tiny") << 2.5e-7 << "2.5e-07";
  QTest::newRow("minus zero") << -0.0 << "0";
  // A value that is not a number shows as an empty cell rather than as "nan".
  QTest::newRow("not finite") << std::numeric_limits<double>::quiet_NaN() << "";
}

void TestGridModel::numberForm() {
  QFETCH(double, value);
  QFETCH(QString, text);
  QCOMPARE(gridNumberText(value), text);
  QCOMPARE(GridValue(value).text(), text);
}

void TestGridModel::numberFormIgnoresTheLocale() {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const QString text = gridNumberText(85.5);
  // The default locale belongs to the whole process and is put back before the comparison, because
  // a failing QCOMPARE returns at once and would leave German set for the tests that follow. With
  // the German decimal comma the text would be "85,5".
  QLocale::setDefault(before);
  QCOMPARE(text, QStringLiteral("85.5"));
}

void TestGridModel::sortCycleEmptyFirstNumbersAsNumbers() {
  GridModel m;
  m.setColumns({col("SN1"), col(u"数学|Mark"_qs)});
  // Source rows: numbers, numeric texts (the wizard's cells), empty cells and a text.
  const QList<GridValue> marks = {90.0,    GridValue(), QString("100"), 7.0,
                                  u"缺考", QString(""), 85.5,           QString("10")};
  for (int i = 0; i < marks.size(); ++i)
    m.appendRow({i + 1, marks[i]});

  m.sort(1, Qt::AscendingOrder);
  // Ascending order is empty cells, then numbers by value, then other texts. GridValue() and ""
  // both count as empty, and the text "10" takes its place between the numbers 7 and 85.5.
  QCOMPARE(columnTexts(m, 1), QStringList({"", "", "7", "10", "85.5", "90", "100", u"缺考"_qs}));
  // Equal cells keep their append order: the two empty cells are rows 2 and 6.
  QCOMPARE(m.cellText(0, 0), QStringLiteral("2"));
  QCOMPARE(m.cellText(1, 0), QStringLiteral("6"));

  m.sort(1, Qt::DescendingOrder);
  // Descending turns the groups round as well: the text comes first and the empty cells go last.
  QCOMPARE(columnTexts(m, 1), QStringList({u"缺考"_qs, "100", "90", "85.5", "10", "7", "", ""}));

  m.sort(1, Qt::AscendingOrder);
  QCOMPARE(m.cellText(7, 1), u"缺考"_qs);
  // Source rows count from 0 in append order, so the empty cell at the top is source row 1, whose
  // SN1 is 2. viewRowOfSource is the inverse mapping.
  QCOMPARE(m.sourceRow(0), 1);
  QCOMPARE(m.viewRowOfSource(1), 0);

  // Integers in a number column sort as numbers, not as texts ("10" after "9").
  m.sort(0, Qt::AscendingOrder);
  QCOMPARE(columnTexts(m, 0), QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
}

void TestGridModel::sortTextsByChineseCollation() {
  QCollator probe{QLocale(QLocale::Chinese, QLocale::China)};
  // By pinyin 阿 (a) comes before 张 (zhang), but by code point U+963F comes after U+5F20. A
  // positive result therefore means the collator does not know the Chinese order.
  if (probe.compare(u"阿", u"张") > 0)
    QSKIP("the platform collator has no Chinese collation (the grid falls back on code points)");
  GridModel m;
  m.setColumns({col("Xingming"), col("SettledBan")});
  m.appendRow({u"张三", u"10班"});
  m.appendRow({u"王五", u"2班"});
  m.appendRow({u"阿明", u"1班"});
  m.appendRow({u"李四", u"12班"});
  m.sort(0);
  QCOMPARE(columnTexts(m, 0), QStringList({u"阿明"_qs, u"李四"_qs, u"王五"_qs, u"张三"_qs}));
  m.sort(1);
  // Digits inside a text compare by value, so 2班 comes before 10班; plain character order would put
  // 10班 first.
  QCOMPARE(columnTexts(m, 1), QStringList({u"1班"_qs, u"2班"_qs, u"10班"_qs, u"12班"_qs}));
}

void TestGridModel::sortText() {
  GridModel m;
  m.setColumns({col("SN1"), col("Xingming")});
  for (int i = 0; i < 3; ++i)
    m.appendRow({3 - i, QString("n%1").arg(i)});
  QSignalSpy changed(&m, &GridModel::sortChanged);
  // Without a sort the text is empty, the same value that sortByText takes to remove the sort.
  QCOMPARE(m.sortText(), QString());

  m.sortByText("SN1 ASC");
  QCOMPARE(m.sortText(), QStringLiteral("SN1 ASC"));
  QCOMPARE(columnTexts(m, 0), QStringList({"1", "2", "3"}));
  m.sortByText("Xingming DESC");
  QCOMPARE(m.sortColumn(), 1);
  QCOMPARE(m.sortOrder(), Qt::DescendingOrder);
  QCOMPARE(m.sortText(), QStringLiteral("Xingming DESC"));
  // One signal for each of the two sorts; appending rows sent none, since the spy was attached
  // afterwards and only the sorts ran since.
  QCOMPARE(changed.count(), 2);

  // An empty text shows the rows in append order again.
  m.sortByText(QString());
  QCOMPARE(m.sortColumn(), -1);
  QCOMPARE(columnTexts(m, 1), QStringList({"n0", "n1", "n2"}));

  // An unknown field, an unknown direction and a missing direction are all refused with a KwError
  // that quotes the whole text.
  for (const QString &bad :
       {QStringLiteral("Nope ASC"), QStringLiteral("SN1 UP"), QStringLiteral("SN1")}) {
    try {
      m.sortByText(bad);
      QFAIL(qPrintable("accepted " + bad));
    } catch (const KwError &e) {
      QCOMPARE(e.message(), "GridModel.sortByText(" + bad + ")");
    }
  }
}

void TestGridModel::sortKeepsTheCurrentRecord() {
  GridModel m;
  m.setColumns({col("SN1"), col("Xingming")});
  for (int i = 0; i < 5; ++i)
    m.appendRow({i + 1, QString(QChar('e' - i))});
  // The model has to move persistent indexes itself when it sorts; views keep their current cell
  // in one. Here "d" goes from row 1 to row 3, while a plain QModelIndex would still say row 1.
  QPersistentModelIndex current = m.index(1, 1); // row SN1 = 2, "d"
  m.sort(1);
  QCOMPARE(m.cellText(current.row(), 0), QStringLiteral("2"));
  QCOMPARE(current.row(), 3); // a b c d e
}

void TestGridModel::bulkUpdateIsOneReset() {
  GridModel m;
  m.setColumns({col("SN1"), col("SettledBan")});
  QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
  QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
  QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
  {
    GridModel::BulkUpdate bulk(m);
    for (int i = 0; i < 500; ++i)
      m.appendRow({i + 1});
    // The inner scope ends first, at the same closing brace, and must not send a reset of its own;
    // that is left to the outer one.
    GridModel::BulkUpdate nested(m);
    // The rows were appended with one value for two columns, so this also fills cells that the
    // append left out.
    for (int r = 0; r < 500; ++r)
      m.setCell(r, "SettledBan", u"1班");
  }
  QCOMPARE(resets.count(), 1);
  QCOMPARE(inserted.count(), 0);
  QCOMPARE(changed.count(), 0);
  QCOMPARE(m.rowCount(), 500);

  // Outside a bulk update a single cell reports itself (and only a real change does).
  m.setCell(3, 1, u"2班");
  m.setCell(3, 1, u"2班");
  // The second call stores the same text again and sends nothing, so two calls give one signal.
  QCOMPARE(changed.count(), 1);
  QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), m.index(3, 1));
  try {
    m.setCell(0, "Nope", 1);
    QFAIL("unknown field accepted");
  } catch (const KwError &e) {
    QCOMPARE(e.message(), QStringLiteral("GridModel.setCell(Nope)"));
  }
}

void TestGridModel::bulkUpdateSortsNewRowsAgain() {
  GridModel m;
  m.setColumns({col("SN1")});
  m.appendRow({2});
  m.appendRow({1});
  m.sort(0, Qt::DescendingOrder);
  {
    // clearRows keeps the sort column and direction. The new rows come in as 5, 9, 7 and must
    // stand as 9, 7, 5 once the scope has ended.
    GridModel::BulkUpdate bulk(m);
    m.clearRows();
    for (int v : {5, 9, 7})
      m.appendRow({v});
  }
  QCOMPARE(m.sortText(), QStringLiteral("SN1 DESC"));
  QCOMPARE(columnTexts(m, 0), QStringList({"9", "7", "5"}));
}

void TestGridModel::insertAndRemoveColumns() {
  GridModel m;
  m.setColumns({col("Ban"), col("NOS")});
  m.appendRow({u"1班", 40});
  m.appendRow({u"2班", 41});
  m.sort(1, Qt::DescendingOrder);
  // Later compared only for being different, so the size of the step is not relied on.
  const int generation = m.columnsGeneration();

  // A segment parameter column goes in at the guide's index, before the sorted column.
  QCOMPARE(m.insertColumnAt(1, col(u"数学|Mexpara_A"_qs, u"数学|A"_qs)), 1);
  QCOMPARE(m.columnCount(), 3);
  // Existing rows get an empty cell in the new column and their later cells move right: NOS goes
  // from index 1 to 2, and the sort follows it.
  QVERIFY(m.cell(0, 1).isEmpty());
  QCOMPARE(m.cellText(0, 2), QStringLiteral("41"));
  QCOMPARE(m.sortText(), QStringLiteral("NOS DESC"));
  QVERIFY(m.columnsGeneration() != generation);
  QCOMPARE(m.addColumn(col("Last")), 3);
  // An index of -1 appends; the result is the index the column really got.
  QCOMPARE(m.insertColumnAt(-1, col("Appended")), 4);

  m.setCell(0, 1, 3);
  m.removeColumnAt(1);
  QCOMPARE(m.columnCount(), 4);
  QCOMPARE(m.column(1).field, QStringLiteral("NOS"));
  // Removing the column in front moves NOS from index 2 back to 1, and the sort column has to move
  // with it.
  QCOMPARE(m.sortColumn(), 1);

  // Removing the sorted column drops the sort marker and keeps the rows where they are.
  m.removeColumnAt(1);
  QCOMPARE(m.sortColumn(), -1);
  // 2班 was appended second and stands first only because of the earlier descending sort; dropping
  // the marker must not bring back the append order.
  QCOMPARE(m.cellText(0, 0), u"2班"_qs);
}

void TestGridModel::captionLookup() {
  GridView grid;
  // The name is needed for the error text checked at the end, which names the grid.
  grid.setObjectName("gd");
  GridModel &m = grid.model();
  m.setColumns({col("Xingming", u"姓名"_qs), col(u"Math|Maverage"_qs, u"Math"_qs),
                col(u"Kub|A"_qs, u"性别|A"_qs)});
  QCOMPARE(m.columnOfField(u"Math|Maverage"_qs), 1);
  QCOMPARE(m.columnOfField("Missing"), -1);
  // The title is "Math", so the exact search fails on case alone and the next one finds it.
  QCOMPARE(m.findColumnByCaption("MATH", CaptionMatch::Exact), -1);
  QCOMPARE(m.findColumnByCaption("MATH", CaptionMatch::IgnoringCase), 1);
  QCOMPARE(m.findColumnByCaption(u"性别|a"_qs, CaptionMatch::IgnoringCase), 2);
  QCOMPARE(m.findColumnByCaption(u"姓名"_qs, CaptionMatch::Exact), 0);
  // A column without a title is found by its field.
  m.addColumn(col("NOS"));
  QCOMPARE(m.findColumnByCaption("nos", CaptionMatch::IgnoringCase), 3);

  QCOMPARE(GridGetColumnByFullCaption(grid, u"性别|A"_qs), 2);
  try {
    GridGetColumnByFullCaption(grid, u"班级"_qs);
    QFAIL("missing caption found");
  } catch (const KwError &e) {
    QCOMPARE(e.message(), u"GridGetColumnByFullCaption(gd,班级)"_qs);
  }
}

void TestGridModel::marks() {
  GridModel m;
  m.setColumns({col("Xingming"), col(u"数学"_qs)});
  m.appendRow({u"张三", u"59"});
  m.appendRow({u"李四", u"abc"});
  // An invalid QVariant leaves the background to the view; the same is expected below for a cell
  // marked None.
  QCOMPARE(m.data(m.index(0, 1), Qt::BackgroundRole), QVariant());
  QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
  // The marker reads the model through a captured reference, so the model must live as long as the
  // marker is set.
  m.setCellMarker([&m](int row, int c) {
    if (c != 1)
      return GridMark::None;
    return m.cellText(row, c) == u"abc" ? GridMark::Error : GridMark::Warning;
  });
  QCOMPARE(changed.count(), 1); // one repaint of every mark
  QCOMPARE(m.data(m.index(0, 1), Qt::BackgroundRole).value<QColor>(),
           gridMarkColor(GridMark::Warning));
  QCOMPARE(m.data(m.index(1, 1), Qt::BackgroundRole).value<QColor>(),
           gridMarkColor(GridMark::Error));
  QCOMPARE(m.data(m.index(1, 0), Qt::BackgroundRole), QVariant());
  QCOMPARE(gridMarkColor(GridMark::Warning).name(), QStringLiteral("#ffe84a"));
}

void TestGridModel::typedChanges() {
  GridModel m;
  GridColumn sn = col(u"序号"_qs);
  sn.readOnly = true;
  GridColumn preset = col(u"预设班级"_qs);
  QList<int> sources;
  // The hook changes the text in place before it is stored, so the cell holds the tidied form and
  // not what was typed.
  preset.beforeStore = [&sources](int sourceRow, QString &text) {
    sources.append(sourceRow);
    text.remove(QLatin1Char(' '));
    text.replace(u"，"_qs, ",");
  };
  m.setColumns({sn, preset});
  m.appendRow({u"1"});
  m.appendRow({u"2"});
  m.sort(0, Qt::DescendingOrder);

  // Read-only grid: nothing is editable.
  QVERIFY(!(m.flags(m.index(0, 1)) & Qt::ItemIsEditable));
  // setData is tested besides the flags because code can call it without asking for them first.
  QVERIFY(!m.setData(m.index(0, 1), "x"));
  m.setEditable(true);
  // Making the grid editable does not lift the read-only setting of a single column.
  QVERIFY(!(m.flags(m.index(0, 0)) & Qt::ItemIsEditable));
  QVERIFY(!m.setData(m.index(0, 0), "9"));
  QSignalSpy edited(&m, &GridModel::cellEdited);
  // The hook first drops the blank, giving "1班，2班", then replaces the wide comma, giving "1班,2班".
  QVERIFY(m.setData(m.index(0, 1), u"1班 ，2班"_qs));
  QCOMPARE(m.cellText(0, 1), u"1班,2班"_qs);
  QCOMPARE(sources, QList<int>({1})); // view row 0 is the second row appended
  QCOMPARE(edited.count(), 1);
  QVERIFY(m.setData(m.index(0, 1), QString()));
  // Storing an empty text leaves a cell that counts as empty.
  QVERIFY(m.cell(0, 1).isEmpty());
}

void TestGridModel::twoThousandRowsBySixtyColumns() {
  GridView grid;
  GridModel &m = grid.model();
  QList<GridColumn> columns;
  for (int c = 0; c < 60; ++c)
    columns.append(col(QString("F%1").arg(c), QString("S%1|P%2").arg(c / 4).arg(c)));
  m.setColumns(columns);
  grid.resize(1000, 600);
  grid.show();
  // Waiting before the timer starts keeps the first showing of the window out of the fill time.
  QVERIFY(QTest::qWaitForWindowExposed(&grid));

  static const QString names[] = {u"张"_qs, u"王"_qs, u"李"_qs, u"赵"_qs, u"刘"_qs};
  QElapsedTimer timer;
  timer.start();
  {
    GridModel::BulkUpdate bulk(m);
    for (int r = 0; r < 2000; ++r) {
      GridModel::Row row(60);
      for (int c = 0; c < 60; ++c)
        row[c] = c % 3 == 0 ? GridValue(names[(r * 7 + c) % 5] + QString::number(r % 97))
                            : GridValue(double((r * 37 + c * 11) % 1000) / 10);
      m.appendRow(std::move(row));
    }
  }
  const qint64 fill = timer.restart();
  // Column 3 holds texts, as 3 is divisible by 3, and column 4 holds numbers, so the two sorts
  // time both kinds of comparison.
  m.sort(3);
  m.sort(4, Qt::DescendingOrder);
  const qint64 sort = timer.restart();
  QScrollBar *bar = grid.table()->verticalScrollBar();
  for (int step = 0; step < 20; ++step) {
    // Step 0 is the top and step 19 gives exactly the maximum, so the twenty positions span the
    // whole table.
    bar->setValue(bar->maximum() * step / 19);
    // repaint() paints at once; update() would only queue the painting, and the measured time
    // would miss it.
    grid.table()->viewport()->repaint();
  }
  const qint64 scroll = timer.elapsed();
  qInfo("2000 x 60: fill %lld ms, two sorts %lld ms, 20 scrolled repaints %lld ms", fill, sort,
        scroll);
  // Generous bounds for a sanitizer build on a shared machine.
  QVERIFY(fill < 3000);
  QVERIFY(sort < 3000);
  QVERIFY(scroll < 6000);
  QCOMPARE(m.rowCount(), 2000);
}

QTEST_MAIN(TestGridModel)
#include "test_gridmodel.moc"
