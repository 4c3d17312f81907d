/*
 * Computes the grid's dimensions and pixel bands, and keeps the cells that show who stands where
 * while names roll and when pairings or results appear. People come from the item array; the
 * pairing and result builders make triples of class and person, which the cells then scatter at
 * random. Each random choice without repetition draws from a shrinking pool of free positions, so
 * no position is used twice. The generator is passed in by the caller, so a fixed seed with the
 * same sequence of calls repeats the same picture.
 */
#include "ui/livedraw/moviegrid.h"

#include "foundation/kwerror.h"
#include "model/ban.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "model/student.h"

#include <cmath>
#include <numeric>

namespace {

// Upper item count and size, in increasing counts.
struct TSizeRow {
  int upTo;
  int R;
  int C;
};
// The look-up takes the first row whose upTo reaches the count, so the rows must stay in
// increasing order and R times C must never fall below upTo. The last row is exact: 100 by 100 for
// 10000.
constexpr TSizeRow kSizes[] = {
    {2, 2, 2},       {4, 2, 3},       {6, 3, 3},       {8, 3, 4},        {11, 4, 4},
    {15, 4, 5},      {20, 5, 5},      {23, 5, 6},      {27, 5, 7},       {34, 6, 7},
    {39, 7, 7},      {47, 7, 8},      {50, 8, 8},      {59, 8, 9},       {69, 9, 9},
    {79, 9, 10},     {85, 9, 11},     {91, 10, 11},    {95, 11, 12},     {100, 12, 12},
    {110, 13, 16},   {120, 14, 16},   {130, 14, 18},   {140, 14, 19},    {150, 14, 20},
    {170, 15, 20},   {180, 16, 20},   {190, 17, 20},   {200, 17, 21},    {250, 17, 22},
    {300, 17, 23},   {350, 18, 24},   {400, 20, 25},   {450, 22, 28},    {500, 25, 29},
    {550, 25, 30},   {600, 25, 32},   {650, 26, 32},   {700, 26, 33},    {750, 27, 33},
    {800, 27, 34},   {850, 28, 34},   {900, 28, 35},   {950, 29, 35},    {1000, 29, 36},
    {1100, 35, 36},  {1200, 36, 37},  {1300, 37, 38},  {1400, 38, 39},   {1500, 40, 40},
    {1600, 40, 42},  {1700, 40, 50},  {2000, 40, 55},  {2200, 40, 60},   {2500, 50, 60},
    {3000, 50, 70},  {3500, 50, 80},  {4000, 60, 80},  {5000, 60, 90},   {6000, 60, 100},
    {7000, 70, 100}, {8000, 80, 100}, {9000, 90, 100}, {10000, 100, 100}};

// Sizes and starts of count bands over extent pixels.
template <class Band> QList<Band> bands(int extent, int count) {
  QList<Band> out;
  if (count <= 0)
    return out;
  // For extent 100 and count 3 the gap is round(98 / 16) = 6, leaving 100 - 24 - 2 = 74 pixels:
  // sizes 25, 25 and 24, starting at 7, 38 and 69. The 2 taken off leaves one pixel at each edge.
  const int g = roundEven(double(extent - 2) / double(5 * count + 1));
  // Where the gaps alone exceed a tiny panel, the bands get size 0 rather than a negative one.
  const int rest = std::max(0, extent - g * (count + 1) - 2);
  const int size = rest / count;
  const int extra = rest % count;
  int start = g + 1;
  out.reserve(count);
  for (int i = 0; i < count; ++i) {
    const int s = size + (i < extra ? 1 : 0);
    out.append(Band{start, s});
    start += s + g;
  }
  return out;
}

// Draws and removes a random entry of pool (order of the rest does not matter).
int takeRandom(std::vector<int> &pool, std::mt19937_64 &rng) {
  // The pool must not be empty, since size() - 1 would wrap around; callers check this or bound
  // their number of draws.
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  const std::size_t k = pick(rng);
  const int v = pool[k];
  // The last entry fills the hole, so a removal takes constant time however large the pool is.
  pool[k] = pool.back();
  pool.pop_back();
  return v;
}

std::vector<int> allPositions(int n) {
  std::vector<int> v(std::size_t(std::max(0, n)));
  std::iota(v.begin(), v.end(), 0);
  return v;
}

} // namespace

int roundEven(double v) {
  // nearbyint follows the current floating-point rounding mode; halves go to even under the
  // default mode, so 2.5 gives 2 and 3.5 gives 4.
  return int(std::nearbyint(v));
}

std::optional<TRC> LiveGridSize(int n) {
  // A count of 12 falls through to the row for 15 and gets 4 by 5, that is 20 cells.
  if (n < 2)
    return std::nullopt;
  for (const TSizeRow &row : kSizes)
    if (n <= row.upTo)
      return TRC{row.R, row.C};
  return std::nullopt;
}

QList<TTopHeight> LiveGridRowBands(int panelHeight, int rows) {
  return bands<TTopHeight>(panelHeight, rows);
}

QList<TLeftWidth> LiveGridColBands(int panelWidth, int cols) {
  return bands<TLeftWidth>(panelWidth, cols);
}

// The items are held by reference, so they must outlive the grid and keep their order, as cells
// store positions in them.
TMovieCells::TMovieCells(TRC rc, const TLiveItems &items)
    : FRC(rc), FItems(items), FCells(std::size_t(rc.R) * std::size_t(rc.C)) {}

void TMovieCells::emptyCell(int i) {
  TCellInfo &c = FCells[std::size_t(i)];
  c.str.clear();
  c.str12[0].clear();
  c.str12[1].clear();
  c.Ban = nullptr;
  c.sbx = TSbx{};
  c.item = -1;
  c.ban = -1;
}

void TMovieCells::emptyAll() {
  for (int i = 0; i < cellCount(); ++i)
    emptyCell(i);
}

void TMovieCells::setCell(int i, TBan *ban, const TSbx &sbx) {
  TCellInfo &c = FCells[std::size_t(i)];
  c.Ban = ban;
  c.ban = ban ? ban->Index() : -1;
  c.str12[0] = ban ? ban->Name() : QString();
  c.sbx = sbx;
  // A person who is not in the item array gets -1 and a blank name, yet the cell does not count as
  // empty() because Obj is set.
  c.item = FItems.indexOf(sbx.Obj);
  c.str12[1] = c.item >= 0 ? FItems.items[c.item].name : QString();
}

void TMovieCells::fill(std::mt19937_64 &rng) {
  emptyAll();
  std::vector<int> free = allPositions(cellCount());
  // Items beyond the number of cells are left out, which also keeps takeRandom from meeting an
  // empty pool.
  for (const TLiveItem &item : FItems.items) {
    if (free.empty())
      break;
    setCell(takeRandom(free, rng), nullptr, item.sbx);
  }
  F矩阵Filled = true;
}

void TMovieCells::roll(std::mt19937_64 &rng) {
  const int R = FRC.R;
  const int C = FRC.C;
  if (R == 0 || C == 0)
    return;
  // The bottom row is saved first because the shift below overwrites it.
  std::vector<TSbx> bottom;
  for (int c = 0; c < C; ++c)
    if (const TCellInfo &cell = this->cell(R - 1, c); !cell.empty())
      bottom.push_back(cell.sbx);
  // Runs from the bottom up so that each row is copied before it is overwritten; going downwards
  // would repeat row 0 in every row. With a single row nothing shifts and its people only change
  // columns.
  for (int r = R - 1; r >= 1; --r)
    for (int c = 0; c < C; ++c)
      FCells[std::size_t(r * C + c)] = FCells[std::size_t((r - 1) * C + c)];
  for (int c = 0; c < C; ++c)
    emptyCell(c);
  // At most C people left the bottom row, so the columns cannot run out.
  std::vector<int> cols = allPositions(C);
  for (const TSbx &sbx : bottom)
    setCell(takeRandom(cols, rng), nullptr, sbx);
}

void TMovieCells::place(const QList<TLiveTriple> &triples, std::mt19937_64 &rng) {
  const int n = cellCount();
  const int e = int(triples.size());
  if (e > n)
    kwRaise(QStringLiteral("TMovieScreen.Place"));
  std::vector<int> free = allPositions(n);
  // Emptying and writing draw from the same pool, so together they cover each cell once: with 6
  // cells and 4 triples, 2 are emptied and the other 4 written. The filled flag is left as it was.
  for (int i = 0; i < n - e; ++i)
    emptyCell(takeRandom(free, rng));
  for (const TLiveTriple &t : triples)
    setCell(takeRandom(free, rng), t.ban, t.sbx);
}

QList<TLiveTriple> LiveRandomPairings(const TInst &inst, const TLiveDrawKinds &kinds,
                                      std::mt19937_64 &rng) {
  QList<TLiveTriple> out;
  const TBanGroup *bans = inst.Bans();
  const int classes = bans ? bans->Count() : 0;
  if (classes == 0)
    return out;
  if (kinds.students) {
    const TStudents &students = inst.Students();
    const int q = int(students.size()) / classes;
    const int r = int(students.size()) % classes;
    // With 50 students and 8 classes the cap is 7, giving 56 places, so a class is still open for
    // every student. With 48 the cap is 6 and each class ends with exactly 6.
    const int cap = r > 0 ? q + 1 : q;
    std::vector<int> open = allPositions(classes);
    std::vector<int> counts(std::size_t(classes), 0);
    out.reserve(students.size());
    for (TStudent *s : students) {
      std::uniform_int_distribution<std::size_t> pick(0, open.size() - 1);
      const std::size_t k = pick(rng);
      const int ban = open[k];
      out.append({bans->Item(ban), TSbx::Create(T生师班::生, s)});
      // A class leaves the open list once it reaches the cap, and k still points at it because the
      // list has not changed since the pick.
      if (++counts[std::size_t(ban)] >= cap) {
        open[k] = open.back();
        open.pop_back();
      }
    }
  }
  if (kinds.teachers) {
    std::vector<int> openBans = allPositions(classes);
    std::vector<int> openTeachers = allPositions(inst.Bzrs().Count());
    // Stops at the smaller of the two numbers: 8 classes and 5 head teachers give 5 pairs, and 3
    // classes stay without one.
    for (int i = 0; i < classes && !openTeachers.empty(); ++i) {
      const int ban = takeRandom(openBans, rng);
      const int teacher = takeRandom(openTeachers, rng);
      out.append({bans->Item(ban), TSbx::Create(T生师班::师, inst.Bzrs().Items().at(teacher))});
    }
  }
  return out;
}

// A person whose SettledBan is null still yields a triple; setCell then leaves the class name
// blank and the class position at -1.
QList<TLiveTriple> LiveRealResult(const TInst &inst, const TLiveDrawKinds &kinds) {
  QList<TLiveTriple> out;
  if (kinds.students)
    for (TStudent *s : inst.Students())
      out.append({s->SettledBan, TSbx::Create(T生师班::生, s)});
  if (kinds.teachers)
    for (TBzr *b : inst.Bzrs().Items())
      out.append({b->SettledBan, TSbx::Create(T生师班::师, b)});
  return out;
}
