// The live draw grid without the screen: the kind bits, the item array, the size table,
// the row and column bands, fill / roll / place keeping every item exactly once, the
// seeded pairings under their caps, the bulletin's bar texts, the rolling names' colour,
// the texts' ink as the screen paints it (measured in a rendering of the screen), and the
// frame time of a rolling grid of 2000 names (printed, not asserted).

#include "foundation/kwerror.h"
#include "model/ban.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/student.h"
#include "support/fixturetask.h"
#include "ui/livedraw/bulletin.h"
#include "ui/livedraw/fmexecvfx.h"
#include "ui/livedraw/livedrawsetup.h"
#include "ui/livedraw/moviegrid.h"
#include "ui/livedraw/moviescreen.h"
#include "ui/widgets/looks.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <array>
#include <climits>
#include <map>

namespace {

// n persons without a task (ints stand for them).
struct PlainItems {
  std::vector<int> persons;
  TLiveItems items;
  explicit PlainItems(int n) : persons(std::size_t(n)) {
    for (int i = 0; i < n; ++i) {
      items.positionOf.insert(&persons[std::size_t(i)], i);
      items.items.append({TSbx::Create(T生师班::生, &persons[std::size_t(i)]), QString::number(i),
                          LiveStudentColour(i), Qt::blue, Qt::black});
    }
  }
};

// How often each item stands in the cells (every item must stand exactly once).
bool everyItemOnce(const TMovieCells &cells, int items) {
  std::vector<int> seen(std::size_t(items), 0);
  for (int i = 0; i < cells.cellCount(); ++i) {
    const int item = cells.cell(i).item;
    if (item >= 0)
      ++seen[std::size_t(item)];
    if ((item >= 0) == cells.cell(i).empty())
      return false;
  }
  return std::all_of(seen.begin(), seen.end(), [](int k) { return k == 1; });
}

FixtureTaskOptions undivided(int students = 120, int classes = 4) {
  FixtureTaskOptions o;
  o.students = students;
  o.classes = classes;
  o.divide = false;
  return o;
}

// The grid of a student run on a fixture task, laid out over rect and filled.
struct FilledGrid {
  TInst *inst;
  TLiveItems items;
  TState state = stfbing;
  TMovieScreen grid;
  std::mt19937_64 rng{1};
  FilledGrid(int students, int classes, const QRect &rect)
      : inst(MakeFixtureTask(undivided(students, classes))),
        items(BuildLiveItems(*inst, LiveDrawKindsOf(1))),
        grid(*LiveGridSize(items.count()), items, *inst, state, nullptr) {
    grid.layOut(rect);
    grid.cells().fill(rng);
  }
};

// A host for a screen opened on a present result.
class ResultHost : public TLiveDrawHost {
public:
  QWidget *Owner() override { return nullptr; }
  TInstudioTab *ActiveInstudioTab() override { return nullptr; }
  void CSPInst(TInst *) override {}
};

} // namespace

class TestLiveDrawGrid : public QObject {
  Q_OBJECT
private slots:
  void cleanup() { ModelShutdown(); }
  void kindBits();
  void itemArrayStudentsThenTeachers();
  void sizeTable();
  void everySizeHoldsItsItems();
  void bandsGiveExtraPixelsFirst();
  void fillAndRollKeepEveryItemOnce();
  void placeWritesEveryCellOnce();
  void pairingsStayUnderTheirCaps();
  void realResultInListOrder();
  void bulletinBarTexts();
  void rollingNamesBlackOnBlue();
  void paintFrameTimeOf2000Names();
  void paintedTextsStayInTheirCells_data();
  void paintedTextsStayInTheirCells();
};

void TestLiveDrawGrid::kindBits() {
  struct Row {
    quint8 bits;
    TLiveDrawKind kind;
    bool students;
    bool teachers;
  };
  const Row rows[] = {{1, TLiveDrawKind::Students, true, false},
                      {2, TLiveDrawKind::Teachers, false, true},
                      {3, TLiveDrawKind::Joint, true, true},
                      {0x81, TLiveDrawKind::Students, true, false}};
  for (const Row &r : rows) {
    const TLiveDrawKinds k = LiveDrawKindsOf(r.bits);
    QCOMPARE(k.kind, r.kind);
    QCOMPARE(k.students, r.students);
    QCOMPARE(k.teachers, r.teachers);
  }
  for (quint8 bits : {quint8(0), quint8(4), quint8(0xFC)}) {
    try {
      LiveDrawKindsOf(bits);
      QFAIL("no exception");
    } catch (const KwError &e) {
      QCOMPARE(e.message(), QStringLiteral("fmExecVFX_.dialog"));
    }
  }
}

void TestLiveDrawGrid::itemArrayStudentsThenTeachers() {
  TInst *inst = MakeFixtureTask(undivided());
  const TLiveItems joint = BuildLiveItems(*inst, LiveDrawKindsOf(3));
  QCOMPARE(joint.count(), 124);
  for (int i = 0; i < 120; ++i) {
    QVERIFY(joint.items[i].sbx.Obj == inst->Students().at(i));
    QCOMPARE(joint.items[i].fill, LiveStudentColour(i));
  }
  for (int i = 0; i < 4; ++i) {
    const TLiveItem &t = joint.items[120 + i];
    QVERIFY(t.teacher());
    QVERIFY(t.sbx.Obj == inst->Bzrs().Items().at(i));
    QCOMPARE(t.fill, QColor(255, 0, 0));
    QCOMPARE(t.text, QColor(255, 255, 0));
  }
  QCOMPARE(joint.indexOf(inst->Bzrs().Items().at(2)), 122);
  QCOMPARE(BuildLiveItems(*inst, LiveDrawKindsOf(1)).count(), 120);
  QCOMPARE(BuildLiveItems(*inst, LiveDrawKindsOf(2)).count(), 4);
  QCOMPARE(LiveStudentColour(0), QColor(232, 242, 255));
  QCOMPARE(LiveStudentColour(7), QColor(255, 255, 0));
}

void TestLiveDrawGrid::sizeTable() {
  QVERIFY(!LiveGridSize(0));
  QVERIFY(!LiveGridSize(1));
  QVERIFY(!LiveGridSize(10001));
  const std::pair<int, TRC> rows[] = {{2, {2, 2}},      {3, {2, 3}},        {4, {2, 3}},
                                      {50, {8, 8}},     {100, {12, 12}},    {101, {13, 16}},
                                      {200, {17, 21}},  {201, {17, 22}},    {1001, {35, 36}},
                                      {2000, {40, 55}}, {10000, {100, 100}}};
  for (const auto &[n, rc] : rows) {
    QVERIFY2(LiveGridSize(n).has_value(), qPrintable(QString::number(n)));
    QCOMPARE(*LiveGridSize(n), rc);
  }
}

void TestLiveDrawGrid::everySizeHoldsItsItems() {
  for (int n = 2; n <= 10000; ++n) {
    const std::optional<TRC> rc = LiveGridSize(n);
    QVERIFY2(rc && rc->R * rc->C >= n, qPrintable(QString::number(n)));
  }
}

void TestLiveDrawGrid::bandsGiveExtraPixelsFirst() {
  // 420 pixels in 4 rows: gap round(418 / 21) = 20, rest 420 - 100 - 2 = 318 = 4 x 79 + 2.
  const QList<TTopHeight> rows = LiveGridRowBands(420, 4);
  QCOMPARE(rows.size(), 4);
  const int tops[] = {21, 121, 221, 320};
  const int heights[] = {80, 80, 79, 79};
  for (int i = 0; i < 4; ++i) {
    QCOMPARE(rows[i].Top, tops[i]);
    QCOMPARE(rows[i].Height, heights[i]);
  }
  // Every extent and count: the bands fit in the panel, widths differ by at most one, the
  // wider ones first, gaps equal.
  for (int extent : {97, 420, 640, 1024, 1536}) {
    for (int count : {2, 3, 7, 12, 40, 100}) {
      const QList<TLeftWidth> cols = LiveGridColBands(extent, count);
      QCOMPARE(cols.size(), count);
      for (int i = 1; i < count; ++i) {
        QVERIFY(cols[i].Width <= cols[i - 1].Width);
        QVERIFY(cols[0].Width - cols[i].Width <= 1);
        QCOMPARE(cols[i].Left - (cols[i - 1].Left + cols[i - 1].Width), cols[0].Left - 1);
      }
      QVERIFY(cols.last().Left + cols.last().Width <= extent);
    }
  }
}

void TestLiveDrawGrid::fillAndRollKeepEveryItemOnce() {
  for (int n : {2, 7, 48, 101, 997}) {
    PlainItems p(n);
    TMovieCells cells(*LiveGridSize(n), p.items);
    std::mt19937_64 rng{quint64(n)};
    cells.fill(rng);
    QVERIFY(cells.filled());
    QVERIFY(everyItemOnce(cells, n));
    // A second fill empties first (a run started again after a failed one).
    cells.fill(rng);
    QVERIFY(everyItemOnce(cells, n));
    for (int tick = 0; tick < 3 * cells.rowCount(); ++tick) {
      std::vector<int> bottom;
      const int last = cells.rowCount() - 1;
      for (int c = 0; c < cells.colCount(); ++c)
        bottom.push_back(cells.cell(last, c).item);
      std::vector<int> aboveRow0;
      for (int c = 0; c < cells.colCount(); ++c)
        aboveRow0.push_back(cells.cell(0, c).item);
      cells.roll(rng);
      QVERIFY2(everyItemOnce(cells, n),
               qPrintable(QStringLiteral("n %1 tick %2").arg(n).arg(tick)));
      // Row 0 moved down one row; the bottom row's items are in row 0 now.
      if (cells.rowCount() > 1)
        for (int c = 0; c < cells.colCount(); ++c)
          QCOMPARE(cells.cell(1, c).item, aboveRow0[std::size_t(c)]);
      std::vector<int> top;
      for (int c = 0; c < cells.colCount(); ++c)
        if (cells.cell(0, c).item >= 0)
          top.push_back(cells.cell(0, c).item);
      bottom.erase(std::remove(bottom.begin(), bottom.end(), -1), bottom.end());
      std::sort(top.begin(), top.end());
      std::sort(bottom.begin(), bottom.end());
      QVERIFY(top == bottom);
    }
  }
}

void TestLiveDrawGrid::placeWritesEveryCellOnce() {
  TInst *inst = MakeFixtureTask();
  const TLiveDrawKinds kinds = LiveDrawKindsOf(3);
  const TLiveItems items = BuildLiveItems(*inst, kinds);
  TMovieCells cells(*LiveGridSize(items.count()), items);
  std::mt19937_64 rng(5);
  cells.fill(rng);
  const QList<TLiveTriple> result = LiveRealResult(*inst, kinds);
  cells.place(result, rng);
  QVERIFY(everyItemOnce(cells, items.count()));
  for (int i = 0; i < cells.cellCount(); ++i) {
    const TCellInfo &c = cells.cell(i);
    if (c.empty()) {
      QVERIFY(c.str12[0].isEmpty() && c.str12[1].isEmpty() && !c.Ban);
      continue;
    }
    const TLiveItem &item = items.items[c.item];
    QCOMPARE(c.str12[1], item.name);
    TBan *placed = item.teacher() ? static_cast<TBzr *>(c.sbx.Obj)->SettledBan
                                  : static_cast<TStudent *>(c.sbx.Obj)->SettledBan;
    QVERIFY(c.Ban == placed);
    QCOMPARE(c.str12[0], placed->Name());
  }
  QList<TLiveTriple> tooMany = result;
  while (tooMany.size() <= cells.cellCount())
    tooMany.append(result.first());
  QVERIFY_THROWS_EXCEPTION(KwError, cells.place(tooMany, rng));
}

void TestLiveDrawGrid::pairingsStayUnderTheirCaps() {
  // 121 students in 4 classes: caps of 31; the head teachers one per class.
  TInst *inst = MakeFixtureTask(undivided(121, 4));
  for (quint64 seed = 1; seed <= 20; ++seed) {
    std::mt19937_64 rng(seed);
    const QList<TLiveTriple> pairs = LiveRandomPairings(*inst, LiveDrawKindsOf(3), rng);
    QCOMPARE(pairs.size(), 125);
    std::map<TBan *, int> perClass;
    for (int i = 0; i < 121; ++i) {
      QCOMPARE(pairs[i].sbx.Kind, T生师班::生);
      QVERIFY(pairs[i].sbx.Obj == inst->Students().at(i));
      ++perClass[pairs[i].ban];
    }
    QCOMPARE(int(perClass.size()), 4);
    for (const auto &[ban, k] : perClass)
      QVERIFY2(k <= 31, qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(k)));
    QSet<void *> teachers;
    QSet<TBan *> bans;
    for (int i = 121; i < 125; ++i) {
      QCOMPARE(pairs[i].sbx.Kind, T生师班::师);
      teachers.insert(pairs[i].sbx.Obj);
      bans.insert(pairs[i].ban);
    }
    QCOMPARE(teachers.size(), 4);
    QCOMPARE(bans.size(), 4);
  }
  // Classes that divide evenly: every class exactly at its cap.
  ModelShutdown();
  inst = MakeFixtureTask(undivided(120, 4));
  std::mt19937_64 rng(9);
  std::map<TBan *, int> perClass;
  for (const TLiveTriple &t : LiveRandomPairings(*inst, LiveDrawKindsOf(1), rng))
    ++perClass[t.ban];
  for (const auto &[ban, k] : perClass)
    QCOMPARE(k, 30);
}

void TestLiveDrawGrid::realResultInListOrder() {
  TInst *inst = MakeFixtureTask();
  const QList<TLiveTriple> teachers = LiveRealResult(*inst, LiveDrawKindsOf(2));
  QCOMPARE(teachers.size(), 4);
  for (int i = 0; i < 4; ++i) {
    QVERIFY(teachers[i].sbx.Obj == inst->Bzrs().Items().at(i));
    QVERIFY(teachers[i].ban == inst->Bzrs().Items().at(i)->SettledBan);
  }
  const QList<TLiveTriple> joint = LiveRealResult(*inst, LiveDrawKindsOf(3));
  QCOMPARE(joint.size(), 124);
  QVERIFY(joint.first().sbx.Obj == inst->Students().first());
  QVERIFY(joint.first().ban == inst->Students().first()->SettledBan);
  QCOMPARE(joint.last().sbx.Kind, T生师班::师);
}

void TestLiveDrawGrid::bulletinBarTexts() {
  TInst *inst = MakeFixtureTask(undivided());
  TBan *first = inst->Bans()->Item(0);
  QCOMPARE(ResultBarText(*first, false), QStringLiteral("【1班(0人)】"));
  QCOMPARE(ResultBarText(*first, true), QStringLiteral("【1班(0人)】   班主任:"));
  ModelShutdown();
  inst = MakeFixtureTask();
  first = inst->Bans()->Item(0);
  const QString teacher = first->SettledBzr->Name();
  const QString count = QString::number(first->SettledStudents.size());
  QCOMPARE(ResultBarText(*first, true),
           QStringLiteral("【1班(") + count + QStringLiteral("人)】   班主任:") + teacher);
}

void TestLiveDrawGrid::rollingNamesBlackOnBlue() {
  FilledGrid f(30, 2, QRect(0, 0, 1024, 504));
  TMovieScreen &grid = f.grid;
  QImage frame(grid.size(), QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::white);
  grid.plbx()->render(&frame);
  // Inside an occupied cell: the solid blue and the name's dark pixels, nothing light.
  int cell = 0;
  while (grid.cells().cell(cell).empty())
    ++cell;
  const QRect inside = grid.cellRects()[std::size_t(cell)].adjusted(2, 2, -2, -2);
  int blue = 0, dark = 0, light = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor c = frame.pixelColor(x, y);
      blue += c == QColor(0, 0, 255);
      dark += std::max({c.red(), c.green(), c.blue()}) < 80;
      light += std::min({c.red(), c.green(), c.blue()}) > 180;
    }
  QVERIFY(blue > inside.width() * inside.height() / 2);
  QVERIFY(dark > 10);
  QCOMPARE(light, 0);
}

void TestLiveDrawGrid::paintFrameTimeOf2000Names() {
  // The grid of a 1920 x 1080 screen.
  FilledGrid f(2000, 30, QRect(192, 162, 1536, 756));
  TMovieScreen &grid = f.grid;
  TState &state = f.state;
  std::mt19937_64 &rng = f.rng;
  QImage frame(grid.size(), QImage::Format_ARGB32_Premultiplied);
  const auto timeFrames = [&](TState s, int frames) {
    state = s;
    std::vector<double> ms;
    for (int i = 0; i < frames; ++i) {
      if (s == stfbing)
        grid.cells().roll(rng);
      else
        grid.cells().place(LiveRandomPairings(*f.inst, LiveDrawKindsOf(1), rng), rng);
      frame.fill(Qt::transparent);
      QElapsedTimer t;
      t.start();
      grid.plbx()->render(&frame);
      ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
  };
  const double rolling = timeFrames(stfbing, 30);
  const double pairings = timeFrames(stwaitingok, 30);
  // Laying the grid out fits every text once (the screen does it when it is shown).
  std::vector<double> layouts;
  for (int i = 0; i < 3; ++i) {
    QElapsedTimer t;
    t.start();
    grid.layOut(QRect(192, 162, 1536, 756));
    layouts.push_back(t.nsecsElapsed() / 1e6);
  }
  std::sort(layouts.begin(), layouts.end());
  qInfo("live draw frame, 2000 names in 40 x 55 cells: rolling %.2f ms, pairings %.2f ms "
        "(median of 30; 16.7 ms is 60 frames a second); laying out %.0f ms (median of 3)",
        rolling, pairings, layouts[1]);
  QVERIFY(rolling > 0);
}

void TestLiveDrawGrid::paintedTextsStayInTheirCells_data() {
  QTest::addColumn<int>("students");
  QTest::addColumn<int>("classes");
  QTest::addColumn<QSize>("screen");
  QTest::newRow("40 on 1366 x 768") << 40 << 2 << QSize(1366, 768);
  QTest::newRow("300 on 1280 x 720") << 300 << 8 << QSize(1280, 720);
  QTest::newRow("300 on 1600 x 1000") << 300 << 8 << QSize(1600, 1000);
  QTest::newRow("2000 on 1920 x 1080") << 2000 << 40 << QSize(1920, 1080);
}

void TestLiveDrawGrid::paintedTextsStayInTheirCells() {
  // The screen opened on a joint result (names of two to six characters, the head teachers
  // with their icons), rendered with and without its texts: what differs is the texts' ink,
  // measured per cell. Every text's ink stays inside its cell and its own place, the class
  // name is at least as high as the first line of the person's name and at least 7 pixels
  // where the design size is 9 or more; on 40 names both stand at the design size (names of
  // up to three characters), a head teacher's with its rim too.
  QFETCH(int, students);
  QFETCH(int, classes);
  QFETCH(QSize, screen);
  FixtureTaskOptions o;
  o.students = students;
  o.classes = classes;
  o.longNames = true;
  TInst *inst = MakeFixtureTask(o);
  applyInterfaceFonts();
  const TLiveDrawKinds kinds = LiveDrawKindsOf(3);
  const TLiveItems items = BuildLiveItems(*inst, kinds);
  ResultHost host;
  LiveDrawTuning().bulletinDelayMs = 600000;
  TfmExecVFX s(host, kinds, items, nullptr);
  LiveDrawTuning() = TLiveDrawTuning();
  s.fitTo(QRect(QPoint(0, 0), screen));
  QCOMPARE(s.state(), stlotted);
  TMovieScreen &grid = *s.movieScreen();
  const int designPx = QFontInfo(LiveFont(roundEven(grid.baseFontSize() * 0.8), false)).pixelSize();

  const auto checkPainted = [&](TState state) {
    // The whole picture, the texts without their rims, and no texts.
    const auto render = [&](int layers) {
      QImage img(grid.size(), QImage::Format_RGB32);
      img.fill(QColor(1, 2, 3));
      grid.plbx()->setTextLayers(layers);
      grid.render(&img);
      return img;
    };
    const QImage all = render(TPlbx::AllTexts);
    const QImage with = render(TPlbx::TextInk);
    const QImage without = render(TPlbx::NoTexts);
    grid.plbx()->setTextLayers(TPlbx::AllTexts);
    // Which cell each pixel belongs to, -1 for none.
    std::vector<int> owner(std::size_t(with.width() * with.height()), -1);
    const std::vector<QRect> &rects = grid.cellRects();
    for (int i = 0; i < int(rects.size()); ++i) {
      const QRect &in = rects[std::size_t(i)];
      for (int y = in.top(); y <= in.bottom(); ++y)
        std::fill_n(owner.begin() + y * with.width() + in.left(), in.width(), i);
    }
    // Per cell and text: the ink's top and bottom rows, and those of the first line.
    struct Ink {
      int top = INT_MAX, bottom = -1, firstBottom = -1;
      int height() const { return bottom < 0 ? 0 : bottom - top + 1; }
    };
    std::vector<std::array<Ink, 2>> ink(rects.size());
    std::vector<TCellTexts> texts(rects.size());
    for (int i = 0; i < int(rects.size()); ++i)
      texts[std::size_t(i)] = grid.plbx()->cellTexts(i);
    int stray = 0;
    // The rims stay inside their cells.
    for (int y = 0; y < all.height(); ++y)
      for (int x = 0; x < all.width(); ++x)
        if (all.pixel(x, y) != with.pixel(x, y) && owner[std::size_t(y * with.width() + x)] < 0 &&
            ++stray <= 5)
          qWarning("a rim at (%d, %d) outside the cells", x, y);
    for (int y = 0; y < with.height(); ++y)
      for (int x = 0; x < with.width(); ++x) {
        if (with.pixel(x, y) == without.pixel(x, y))
          continue;
        const int i = owner[std::size_t(y * with.width() + x)];
        const TCellTexts *t = i >= 0 ? &texts[std::size_t(i)] : nullptr;
        const int k = !t ? -1 : t->rect[0].contains(x, y) ? 0 : t->rect[1].contains(x, y) ? 1 : -1;
        if (k < 0) {
          if (++stray <= 5)
            qWarning("text ink at (%d, %d) outside its cell's text places (cell %d)", x, y, i);
          continue;
        }
        Ink &in = ink[std::size_t(i)][std::size_t(k)];
        in.top = std::min(in.top, y);
        in.bottom = std::max(in.bottom, y);
        if (y < t->rect[k].top() + t->firstLine[k])
          in.firstBottom = std::max(in.firstBottom, y);
      }
    QCOMPARE(stray, 0);
    int cellsWithText = 0;
    for (int i = 0; i < int(rects.size()); ++i) {
      const TCellInfo &c = grid.cells().cell(i);
      if (c.item < 0)
        continue;
      ++cellsWithText;
      const TCellTexts &t = texts[std::size_t(i)];
      const Ink &name = ink[std::size_t(i)][1];
      const QString where = QStringLiteral("state %1, cell %2: %3 / %4")
                                .arg(int(state))
                                .arg(i)
                                .arg(c.str12[0], c.str12[1]);
      QVERIFY2(name.height() > 0, qPrintable(where));
      if (state == stfbing)
        continue;
      const Ink &ban = ink[std::size_t(i)][0];
      QVERIFY2(!t.rect[0].intersects(t.rect[1]), qPrintable(where));
      const int firstLine = name.firstBottom - name.top + 1;
      QVERIFY2(ban.height() >= firstLine,
               qPrintable(
                   where +
                   QStringLiteral(": class %1, name %2 px high").arg(ban.height()).arg(firstLine)));
      QVERIFY2(t.pixelSize[0] >= t.pixelSize[1], qPrintable(where));
      if (designPx >= 9)
        QVERIFY2(ban.height() >= 7, qPrintable(where + QString::number(ban.height())));
      if (students == 40) {
        QVERIFY2(t.pixelSize[0] == designPx, qPrintable(where));
        if (c.str12[1].size() <= 3)
          QVERIFY2(t.pixelSize[1] == designPx, qPrintable(where));
      }
    }
    QCOMPARE(cellsWithText, items.count());
  };
  checkPainted(stlotted);
  // Rolling: the name alone, in the whole cell.
  std::mt19937_64 rng(1);
  s.StateTurnTo(stfbing);
  grid.cells().fill(rng);
  checkPainted(stfbing);
}

QTEST_MAIN(TestLiveDrawGrid)
#include "test_livedraw_grid.moc"
