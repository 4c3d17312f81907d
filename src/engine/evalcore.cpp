#include "engine/evalcore.h"

#include "foundation/kwerror.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>

namespace {

double cube(double x) {
  return x * x * x;
}

// The most member pairs (sum of the squared group sizes) for which the scatter groups are
// taken together (buildScatterTogether).
constexpr size_t kMaxScatterPairs = size_t(1) << 24;

double pairsOf(int n) {
  return double(n) * double(n - 1) / 2.0;
}

} // namespace

TEvalCore::TEvalCore(int classCount, int studentCount)
    : m_classCount(classCount), m_studentCount(studentCount),
      m_buildTouches(size_t(std::max(studentCount, 0))),
      m_studentClass(size_t(std::max(studentCount, 0)), std::int8_t(-1)) {
  if (classCount < 0 || classCount > 127 || studentCount < 0)
    kwRaise(QStringLiteral("TEvalCore.Create"));
}

TEvalCore::~TEvalCore() = default;

int TEvalCore::addItem(const Item &item) {
  if (m_built)
    kwRaise(QStringLiteral("TEvalCore.AddItem"));
  m_items.push_back(item);
  Scalars sc{};
  sc.empty = m_classCount;
  m_scalars.push_back(sc);
  m_state.push_back(EvalState{0.0, 0.0, false, false});
  m_cells.resize(m_cells.size() + size_t(m_classCount), Cell{0, 0.0, 0.0});
  return int(m_items.size()) - 1;
}

int TEvalCore::addAverageItem(double weight, double normaliser, int contributors, double total) {
  Item it{ItemKind::ClassAverage, weight, normaliser, contributors, total, 0.0, 0.0, -1};
  it.reference = contributors > 0 ? total / contributors : 0.0;
  return addItem(it);
}

int TEvalCore::addShareItem(double weight, double normaliser, int contributors, double total,
                            const QList<double> &targetSizes, int taskStudents) {
  if (targetSizes.size() != m_classCount)
    kwRaise(QStringLiteral("TEvalCore.AddShareItem"));
  Item it{ItemKind::ClassShare, weight, normaliser, contributors, total, 0.0, 0.0,
          int(m_targets.size())};
  // Every class shares the total in proportion to its target size.
  const double rate = total / taskStudents;
  double squares = 0;
  for (int c = 0; c < m_classCount; ++c) {
    const double t = targetSizes[c] * rate;
    m_targets.push_back(t);
    squares += t * t;
  }
  it.targetSquares = squares;
  const int item = addItem(it);
  // Nothing placed: every class total is 0, so d = -t.
  Scalars &sc = m_scalars[size_t(item)];
  for (int c = 0; c < m_classCount; ++c) {
    const double d = -target(item, c);
    sc.d2 += d * d;
    sc.dt += d * target(item, c);
  }
  return item;
}

int TEvalCore::addScatterItem(double weight) {
  return addItem(Item{ItemKind::Scatter, weight, 0.0, 0, 0.0, 0.0, 0.0, -1});
}

void TEvalCore::addTouch(int student, int item, double value) {
  if (m_built || student < 0 || student >= m_studentCount || item < 0 || item >= itemCount())
    kwRaise(QStringLiteral("TEvalCore.AddTouch"));
  m_buildTouches[size_t(student)].push_back(Touch{item, value});
}

void TEvalCore::finishBuild() {
  m_touchStart.assign(size_t(m_studentCount) + 1, 0);
  size_t total = 0;
  for (const auto &list : m_buildTouches)
    total += list.size();
  m_touches.reserve(total);
  for (int s = 0; s < m_studentCount; ++s) {
    m_touchStart[size_t(s)] = int(m_touches.size());
    // A scatter group counts members only: its touches carry no value.
    for (const Touch &t : m_buildTouches[size_t(s)])
      m_touches.push_back(m_items[size_t(t.item)].kind == ItemKind::Scatter ? Touch{t.item, 0.0}
                                                                            : t);
  }
  m_touchStart[size_t(m_studentCount)] = int(m_touches.size());
  // The ceiling's touches: one per item (values of a repeated item added up), in item
  // order, a scatter member counting 1; students told apart by the class averages they enter.
  std::map<std::vector<int>, int> signatures;
  m_averageSignature.assign(size_t(m_studentCount), 0);
  m_ceilStart.assign(size_t(m_studentCount) + 1, 0);
  m_ceilTouches.clear();
  for (int s = 0; s < m_studentCount; ++s) {
    m_ceilStart[size_t(s)] = int(m_ceilTouches.size());
    std::vector<CeilTouch> own;
    for (int k = m_touchStart[size_t(s)]; k < m_touchStart[size_t(s) + 1]; ++k) {
      const Touch &t = m_touches[size_t(k)];
      own.push_back(
          CeilTouch{t.item, m_items[size_t(t.item)].kind == ItemKind::Scatter ? 1.0 : t.value});
    }
    std::stable_sort(own.begin(), own.end(),
                     [](const CeilTouch &x, const CeilTouch &y) { return x.item < y.item; });
    std::vector<int> averages;
    for (const CeilTouch &t : own) {
      if (!m_ceilTouches.empty() && int(m_ceilTouches.size()) > m_ceilStart[size_t(s)] &&
          m_ceilTouches.back().item == t.item) {
        m_ceilTouches.back().value += t.value;
        continue;
      }
      m_ceilTouches.push_back(t);
      if (m_items[size_t(t.item)].kind == ItemKind::ClassAverage)
        averages.push_back(t.item);
    }
    m_averageSignature[size_t(s)] =
        signatures.emplace(std::move(averages), int(signatures.size())).first->second;
  }
  m_ceilStart[size_t(m_studentCount)] = int(m_ceilTouches.size());
  m_ceilNorm1.assign(size_t(m_studentCount), 0.0);
  m_ceilNorm2.assign(size_t(m_studentCount), 0.0);
  for (int s = 0; s < m_studentCount; ++s)
    for (int k = m_ceilStart[size_t(s)]; k < m_ceilStart[size_t(s) + 1]; ++k) {
      const double v = m_ceilTouches[size_t(k)].value;
      m_ceilNorm1[size_t(s)] += std::fabs(v);
      m_ceilNorm2[size_t(s)] += v * v;
    }
  m_ceilSlope.assign(m_items.size(), 0.0);
  m_ceilSlopeQuad.assign(m_items.size(), 0.0);
  m_ceilSlopeP.assign(m_cells.size(), 0.0);
  m_ceilR.assign(m_cells.size(), 0.0);
  m_ceilStale.assign(m_items.size(), 0);
  m_ceilStaleList.clear();
  buildScatterTogether();
  for (int i = 0; i < itemCount(); ++i)
    markCeilingStale(i);
  m_buildTouches.clear();
  m_buildTouches.shrink_to_fit();
  m_dirty.assign(m_cells.size(), 0);
  m_oldCells.assign(m_cells.size(), Cell{0, 0.0, 0.0});
  m_dirtyClasses.assign(m_items.size(), {});
  m_settledTouched.assign(m_items.size(), 0);
  // Nothing is computed yet: every item is stale.
  m_stale.clear();
  for (int i = 0; i < itemCount(); ++i)
    m_stale.push_back(i);
  m_built = true;
}

inline void TEvalCore::touch(Scalars &sc, Cell *c1, Cell *c2, double value) const {
  if (c1)
    --c1->count;
  else
    ++sc.settledN;
  if (c2)
    ++c2->count;
  else
    --sc.settledN;
  if (value != 0) { // never for a scatter group (finishBuild)
    if (c1)
      c1->sum -= value;
    else
      sc.settledSum += value;
    if (c2)
      c2->sum += value;
    else
      sc.settledSum -= value;
  }
}

inline void TEvalCore::enterAverage(const Item &it, Scalars &sc, Cell &cell) {
  if (cell.count > 0) {
    cell.average = cell.sum / cell.count;
    const double y = cell.average - it.reference;
    sc.s1 += y;
    sc.s2 += y * y;
  } else {
    ++sc.empty;
  }
}

inline void TEvalCore::settle(int item, Scalars &sc, int c, const Cell &before, Cell &now) const {
  const Item &it = m_items[size_t(item)];
  switch (it.kind) {
  case ItemKind::Scatter:
    sc.pairs += pairsOf(before.count);
    sc.pairs -= pairsOf(now.count);
    return;
  case ItemKind::ClassAverage:
    if (before.count > 0) {
      const double y = before.average - it.reference;
      sc.s1 -= y;
      sc.s2 -= y * y;
    } else {
      --sc.empty;
    }
    enterAverage(it, sc, now);
    return;
  case ItemKind::ClassShare: {
    const double t = target(item, c);
    const double d0 = before.sum - t;
    sc.d2 -= d0 * d0;
    sc.dt -= d0 * t;
    const double d1 = now.sum - t;
    sc.d2 += d1 * d1;
    sc.dt += d1 * t;
    return;
  }
  }
}

void TEvalCore::markDirty(int item, int c) {
  if (c < 0)
    return;
  const size_t k = size_t(item) * size_t(m_classCount) + size_t(c);
  if (m_dirty[k])
    return;
  m_dirty[k] = 1;
  m_oldCells[k] = m_cells[k];
  m_dirtyClasses[size_t(item)].push_back(c);
}

inline bool TEvalCore::sameCell(const Cell &a, const Cell &b) {
  return a.count == b.count && a.sum == b.sum;
}

bool TEvalCore::settleDirty(int item) {
  auto &classes = m_dirtyClasses[size_t(item)];
  Scalars &sc = m_scalars[size_t(item)];
  bool changed = false;
  for (const int c : classes) {
    const size_t k = size_t(item) * size_t(m_classCount) + size_t(c);
    if (!sameCell(m_oldCells[k], m_cells[k])) {
      settle(item, sc, c, m_oldCells[k], m_cells[k]);
      changed = true;
    }
    m_dirty[k] = 0;
  }
  classes.clear();
  return changed;
}

inline double TEvalCore::spreadOf(int item, const Scalars &sc) const {
  const Item &it = m_items[size_t(item)];
  const double classes = m_classCount;
  if (m_classCount == 0)
    return 0.0;
  if (it.kind == ItemKind::ClassAverage) {
    // Population deviation of the class averages: the classes with contributors (mean m,
    // variance v around the reference) mixed with the empty ones at -1.0.
    const int filled = m_classCount - sc.empty;
    if (filled == 0)
      return 0.0;
    const double m = sc.s1 / filled;
    const double v = std::max(0.0, sc.s2 / filled - m * m);
    if (sc.empty == 0)
      return std::sqrt(v);
    const double p = sc.empty / classes;
    const double e = -1.0 - it.reference - m;
    return std::sqrt(std::max(0.0, (1.0 - p) * v + p * (1.0 - p) * e * e));
  }
  if (it.kind == ItemKind::ClassShare) {
    // Root mean square of total - scale * target; the targets are used unscaled once every
    // contributor is placed.
    double squares = sc.d2;
    if (sc.settledN != it.contributors) {
      const double scale = it.total != 0 ? sc.settledSum / it.total : 1.0;
      const double u = 1.0 - scale;
      squares = sc.d2 + 2.0 * u * sc.dt + u * u * it.targetSquares;
    }
    return std::sqrt(std::max(0.0, squares / classes));
  }
  return 0.0;
}

inline double TEvalCore::valueOf(int item, const Scalars &sc) const {
  const Item &it = m_items[size_t(item)];
  if (it.kind == ItemKind::Scatter)
    return sc.pairs;
  return 1.0 - cube(spreadOf(item, sc) / it.normaliser);
}

void TEvalCore::onStudentMoved(int student, int b1, int b2) {
  ++m_version;
  m_studentClass[size_t(student)] = std::int8_t(b2);
  if (m_scatterTogether)
    scatterMoved(student, b1, b2);
  const int end = m_touchStart[size_t(student) + 1];
  for (int k = m_touchStart[size_t(student)]; k < end; ++k) {
    const Touch &t = m_touches[size_t(k)];
    EvalState &st = m_state[size_t(t.item)];
    if (st.completed) {
      m_evaluation -= st.contribution;
      --m_completedCount;
      ++m_devCount;
      st.completed = false;
      m_stale.push_back(t.item);
    }
    markDirty(t.item, b1);
    markDirty(t.item, b2);
    if (b1 < 0 || b2 < 0)
      m_settledTouched[size_t(t.item)] = 1;
    touch(m_scalars[size_t(t.item)], b1 >= 0 ? &cell(t.item, b1) : nullptr,
          b2 >= 0 ? &cell(t.item, b2) : nullptr, t.value);
  }
}

void TEvalCore::computeItem(int item) {
  const bool changed = settleDirty(item) || m_settledTouched[size_t(item)];
  m_settledTouched[size_t(item)] = 0;
  EvalState &st = m_state[size_t(item)];
  // Moves that cancel out (a swap of two students with the same value) leave the figures
  // as they were, and the item keeps its value.
  if (changed || !st.valued)
    st.evaluation = valueOf(item, m_scalars[size_t(item)]);
  st.valued = true;
  st.contribution = m_items[size_t(item)].weight * st.evaluation;
  st.completed = true;
  ++m_completedCount;
  m_evaluation += st.contribution;
  markCeilingStale(item);
}

void TEvalCore::rebuildSum() {
  m_evaluation = 0;
  for (int i = 0; i < itemCount(); ++i) {
    if (m_state[size_t(i)].completed)
      m_evaluation += m_state[size_t(i)].contribution;
    else
      computeItem(i);
  }
  m_devCount = 0;
  m_stale.clear();
}

void TEvalCore::calcEvaluation() {
  if (m_devCount >= kRebuildAfterRemovals) {
    rebuildSum();
    return;
  }
  std::sort(m_stale.begin(), m_stale.end());
  for (const int item : m_stale)
    computeItem(item);
  m_stale.clear();
}

void TEvalCore::setWeight(int item, double weight) {
  ++m_version;
  m_items[size_t(item)].weight = weight;
  EvalState &st = m_state[size_t(item)];
  if (st.completed)
    st.contribution = weight * st.evaluation;
  if (m_scatterTogether && m_items[size_t(item)].kind == ItemKind::Scatter &&
      weight != m_scatterWeight)
    endScatterTogether();
  markCeilingStale(item);
}

void TEvalCore::reSum() {
  ++m_version;
  m_evaluation = 0;
  for (const EvalState &st : m_state)
    if (st.completed)
      m_evaluation += st.contribution;
  m_devCount = 0;
}

void TEvalCore::resyncRunningSums() {
  ++m_version;
  for (int i = 0; i < itemCount(); ++i) {
    markCeilingStale(i);
    const Item &it = m_items[size_t(i)];
    Scalars &sc = m_scalars[size_t(i)];
    switch (it.kind) {
    case ItemKind::ClassAverage:
      sc.s1 = sc.s2 = 0;
      sc.empty = 0;
      for (int c = 0; c < m_classCount; ++c)
        enterAverage(it, sc, cell(i, c));
      break;
    case ItemKind::ClassShare:
      sc.d2 = sc.dt = 0;
      for (int c = 0; c < m_classCount; ++c) {
        const double t = target(i, c);
        const double d = cell(i, c).sum - t;
        sc.d2 += d * d;
        sc.dt += d * t;
      }
      break;
    case ItemKind::Scatter:
      sc.pairs = 0;
      for (int c = 0; c < m_classCount; ++c)
        sc.pairs -= pairsOf(cell(i, c).count);
      break;
    }
  }
}

double TEvalCore::classAverage(int item, int c) const {
  const Cell &cl = cell(item, c);
  return cl.count > 0 ? cl.sum / cl.count : -1.0;
}

QList<double> TEvalCore::classAverages(int item) const {
  QList<double> r;
  r.reserve(m_classCount);
  for (int c = 0; c < m_classCount; ++c)
    r.append(classAverage(item, c));
  return r;
}

QList<double> TEvalCore::classTargets(int item) const {
  QList<double> r;
  if (m_items[size_t(item)].kind != ItemKind::ClassShare)
    return r;
  for (int c = 0; c < m_classCount; ++c)
    r.append(target(item, c));
  return r;
}

double TEvalCore::spread(int item) const {
  return spreadOf(item, m_scalars[size_t(item)]);
}

// --- What-if scoring ---

double TEvalCore::scoreMoves(const Move *moves, int count, TEvalScratch &scratch) const {
  return scoreMovesIn(liveView(), moves, count, scratch);
}

double TEvalCore::scoreMoves(const Figures &figures, const Move *moves, int count,
                             TEvalScratch &scratch) const {
  return scoreMovesIn(figures.view(), moves, count, scratch);
}

double TEvalCore::scoreMovesIn(const View &v, const Move *moves, int count,
                               TEvalScratch &scratch) const {
  if (scratch.m_slotOf.size() != m_items.size()) {
    scratch.m_slotOf.assign(m_items.size(), -1);
    scratch.m_slots.resize(m_items.size());
    scratch.m_itemBits.assign((m_items.size() + 63) / 64, 0);
  }
  int used = 0;
  TEvalScratch::Slot *slotArray = scratch.m_slots.data();
  int *slotOf = scratch.m_slotOf.data();
  double evaluation = v.evaluation;
  int devCount = v.devCount;
  // The scratch copy of a class's cell, made at the first touch.
  auto cellIn = [&](TEvalScratch::Slot &slot, int c) -> Cell * {
    if (c < 0)
      return nullptr;
    for (int k = 0; k < slot.cellCount; ++k)
      if (slot.classes[k] == c)
        return &slot.cells[k];
    if (slot.cellCount == 4)
      kwRaise(QStringLiteral("TEvalCore.ScoreMoves"));
    const int k = slot.cellCount++;
    slot.classes[k] = c;
    slot.cells[k] = v.cells[size_t(slot.item) * size_t(m_classCount) + size_t(c)];
    return &slot.cells[k];
  };
  // Every move between the same two classes (a swap): every slot holds the cells of both,
  // in the order the first move that touches the item names them, as cellIn would.
  bool pair = count > 0 && moves[0].b1 >= 0 && moves[0].b2 >= 0 && moves[0].b1 != moves[0].b2;
  for (int m = 1; pair && m < count; ++m)
    pair = (moves[m].b1 == moves[0].b1 && moves[m].b2 == moves[0].b2) ||
           (moves[m].b1 == moves[0].b2 && moves[m].b2 == moves[0].b1);
  for (int m = 0; m < count; ++m) {
    const Move &mv = moves[m];
    const int end = m_touchStart[size_t(mv.student) + 1];
    for (int k = m_touchStart[size_t(mv.student)]; k < end; ++k) {
      const Touch &t = m_touches[size_t(k)];
      int s = slotOf[t.item];
      if (s < 0) {
        const EvalState &st = v.state[t.item];
        if (!st.completed)
          kwRaise(QStringLiteral("TEvalCore.ScoreMoves"));
        evaluation -= st.contribution;
        ++devCount;
        s = used++;
        TEvalScratch::Slot &slot = slotArray[s];
        slot.item = t.item;
        slot.scalars = v.scalars[t.item];
        slot.cellCount = 0;
        slot.changed = false;
        slotOf[t.item] = s;
        if (pair) {
          slot.cellCount = 2;
          slot.classes[0] = mv.b1;
          slot.classes[1] = mv.b2;
          const Cell *row = &v.cells[size_t(t.item) * size_t(m_classCount)];
          slot.cells[0] = row[mv.b1];
          slot.cells[1] = row[mv.b2];
        }
      }
      TEvalScratch::Slot &slot = slotArray[s];
      if (pair) {
        const int first = slot.classes[0] == mv.b1 ? 0 : 1;
        touch(slot.scalars, &slot.cells[first], &slot.cells[1 - first], t.value);
        continue;
      }
      Cell *c1 = cellIn(slot, mv.b1);
      Cell *c2 = cellIn(slot, mv.b2);
      if (mv.b1 < 0 || mv.b2 < 0)
        slot.changed = true;
      touch(slot.scalars, c1, c2, t.value);
    }
  }
  // The running sums take every changed class once, as the evaluation of the applied
  // moves does.
  for (int s = 0; s < used; ++s) {
    TEvalScratch::Slot &slot = slotArray[s];
    for (int k = 0; k < slot.cellCount; ++k) {
      const Cell &before =
          v.cells[size_t(slot.item) * size_t(m_classCount) + size_t(slot.classes[k])];
      if (!sameCell(before, slot.cells[k])) {
        settle(slot.item, slot.scalars, slot.classes[k], before, slot.cells[k]);
        slot.changed = true;
      }
    }
  }
  // The value of a slot: anew when its figures changed, else the stored one.
  auto slotValue = [&](const TEvalScratch::Slot &slot) {
    return slot.changed ? valueOf(slot.item, slot.scalars) : v.state[slot.item].evaluation;
  };
  if (devCount >= kRebuildAfterRemovals) {
    evaluation = 0;
    for (int i = 0; i < itemCount(); ++i) {
      const int s = slotOf[i];
      if (s >= 0)
        evaluation += m_items[size_t(i)].weight * slotValue(slotArray[s]);
      else
        evaluation += v.state[i].contribution;
    }
  } else {
    // Item order: the touched items as bits, walked from the lowest.
    std::uint64_t *bits = scratch.m_itemBits.data();
    for (int s = 0; s < used; ++s) {
      const int item = slotArray[s].item;
      bits[item >> 6] |= std::uint64_t(1) << (item & 63);
    }
    const int words = int(scratch.m_itemBits.size());
    for (int w = 0; w < words; ++w) {
      std::uint64_t word = bits[w];
      bits[w] = 0;
      while (word) {
        const int item = (w << 6) + std::countr_zero(word);
        word &= word - 1;
        evaluation += m_items[size_t(item)].weight * slotValue(slotArray[slotOf[item]]);
      }
    }
  }
  for (int s = 0; s < used; ++s)
    slotOf[slotArray[s].item] = -1;
  return evaluation;
}

// --- Gain ceiling ---
//
// Why the ceiling holds. Take one item of weight w >= 0 and normaliser N > 0 whose value is
// v = 1 - (spread / N)^3, and write s for the variance, spread^2. As a function of s,
// w * v = w - w * s^1.5 / N^3 is concave, so it lies below its tangent:
//   w * v(s + D) - w * v(s) <= slope * D,   slope = -1.5 * w * sqrt(s) / N^3 <= 0
// (also where the spread's max(0, .) cuts in). D, the change of the variance under a swap,
// is exact and cheap. Let the swap take values X0 from class A to B and X1 from B to A,
// d = X1 - X0 the item's net value entering A:
//  - class averages, with the contributor counts n_A, n_B unchanged (the two sides enter
//    the same class averages): the averages of A and B move by d / n_A and -d / n_B, and
//    for the population variance over all C classes (an empty class stays at -1.0)
//      D = d * (p_A - p_B) + d^2 * ((r_A^2 + r_B^2) / C - (r_A - r_B)^2 / C^2)
//    with r_c = 1 / n_c and p_c = 2 / C * (average_c - mean of the averages) * r_c;
//  - totals against targets, every contributor placed (unscaled targets): with
//    dev_c = total_c - target_c, D = (2 / C) * (d * (dev_A - dev_B) + d^2), i.e. p_c =
//    2 / C * dev_c and r_c = 1;
//  - scatter groups: the value (minus the same-class pairs) changes exactly by
//    -(d * (n_A - n_B) + d^2) with n_c the members in class c and d the net members
//    entering A, a slope of -w on "D" with p_c = n_c and r_c = 1.
// Summed over the items the swap touches, this bounds the exact change of the aggregate.
// What scoreMoves computes differs from that exact change by rounding only: relative
// errors of about 1e-15 of the magnitudes involved (the aggregate, each item's weighted
// value, the variance terms), and at a rebuild of the sum the drift of the aggregate over
// at most 100000 removals, still below 1e-10 of those magnitudes. The ceiling adds 1e-8
// of them, which covers both with a wide margin. Items outside these forms (a negative
// weight, a normaliser not finite and > 0, totals not all placed) have a NaN slope, and a
// swap that touches one is never passed over.

void TEvalCore::markCeilingStale(int item) {
  if (m_ceilStale.empty() || m_ceilStale[size_t(item)] ||
      (m_scatterTogether && m_items[size_t(item)].kind == ItemKind::Scatter))
    return;
  m_ceilStale[size_t(item)] = 1;
  m_ceilStaleList.push_back(item);
}

void TEvalCore::refreshCeilingItem(int item) {
  const Item &it = m_items[size_t(item)];
  const Scalars &sc = m_scalars[size_t(item)];
  const double classes = m_classCount;
  const size_t items = m_items.size();
  const Cell *cells = &m_cells[size_t(item) * size_t(m_classCount)];
  double *slopeP = &m_ceilSlopeP[size_t(item)];
  double *r = &m_ceilR[size_t(item)];
  double slope = std::numeric_limits<double>::quiet_NaN();
  if (it.kind == ItemKind::Scatter) {
    slope = -it.weight;
    m_ceilSlopeQuad[size_t(item)] = slope * 0.5;
    for (int c = 0; c < m_classCount; ++c) {
      slopeP[size_t(c) * items] = slope * cells[c].count;
      r[size_t(c) * items] = 1.0;
    }
    m_ceilSlope[size_t(item)] = slope;
    return;
  }
  const double spread = spreadOf(item, sc);
  if (it.weight >= 0 && it.normaliser > 0 && std::isfinite(it.normaliser) &&
      std::isfinite(spread) &&
      (it.kind == ItemKind::ClassAverage || sc.settledN == it.contributors))
    slope = -1.5 * it.weight * spread / (it.normaliser * it.normaliser * it.normaliser);
  m_ceilSlope[size_t(item)] = slope;
  m_ceilSlopeQuad[size_t(item)] = slope / classes;
  if (it.kind == ItemKind::ClassAverage) {
    double mean = 0;
    for (int c = 0; c < m_classCount; ++c)
      mean += cells[c].count > 0 ? cells[c].average : -1.0;
    mean /= classes;
    for (int c = 0; c < m_classCount; ++c) {
      const double inverse = cells[c].count > 0 ? 1.0 / cells[c].count : 0.0;
      const double average = cells[c].count > 0 ? cells[c].average : -1.0;
      slopeP[size_t(c) * items] = slope * (2.0 / classes * (average - mean) * inverse);
      r[size_t(c) * items] = inverse;
    }
  } else {
    for (int c = 0; c < m_classCount; ++c) {
      slopeP[size_t(c) * items] = slope * (2.0 / classes * (cells[c].sum - target(item, c)));
      r[size_t(c) * items] = 1.0;
    }
  }
}

void TEvalCore::refreshCeiling() {
  m_ceilReady = m_built && m_stale.empty() && m_classCount > 0;
  if (!m_ceilReady || (m_ceilStaleList.empty() && m_ceilEvaluation == m_evaluation))
    return;
  ++m_ceilGeneration;
  m_ceilEvaluation = m_evaluation;
  for (const int item : m_ceilStaleList) {
    refreshCeilingItem(item);
    m_ceilStale[size_t(item)] = 0;
  }
  m_ceilStaleList.clear();
  double magnitude = 1.0 + std::fabs(m_evaluation);
  for (int i = 0; i < itemCount(); ++i)
    magnitude += std::fabs(m_items[size_t(i)].weight) + std::fabs(m_state[size_t(i)].contribution);
  m_ceilSlack =
      std::isfinite(magnitude) ? 1e-8 * magnitude : std::numeric_limits<double>::infinity();
}

// --- Scatter groups taken together ---
//
// A scatter group's term in the aggregate is weight x (minus its same-class pairs). When d of
// its members enter class A from class B (net), its pairs change by d * (cA - cB) + d^2,
// with cA, cB its members in A and B before. Summed over the groups, with the same weight
// for every group, the linear part is, per mover, the members of its groups in A less those
// in B (scatterIn, counted once per group), and the square part the movers' own groups plus
// twice the groups each two movers share (+ for two on one side, - across the sides). All
// of it is counted in whole numbers, so the scatter groups' part of a ceiling is exact.

void TEvalCore::buildScatterTogether() {
  m_scatterTogether = false;
  size_t scatterTouches = 0, otherTouches = 0;
  bool first = true;
  double weight = 0;
  for (const Item &it : m_items)
    if (it.kind == ItemKind::Scatter) {
      if (!first && it.weight != weight)
        return;
      weight = it.weight;
      first = false;
    }
  std::vector<std::vector<int>> members(m_items.size());
  for (int s = 0; s < m_studentCount; ++s)
    for (int k = m_ceilStart[size_t(s)]; k < m_ceilStart[size_t(s) + 1]; ++k) {
      const int item = m_ceilTouches[size_t(k)].item;
      if (m_items[size_t(item)].kind == ItemKind::Scatter) {
        members[size_t(item)].push_back(s);
        ++scatterTouches;
      } else {
        ++otherTouches;
      }
    }
  // Worth it only when the groups are most of what the students touch; the partner lists
  // hold at most the members' pairs.
  if (scatterTouches <= otherTouches)
    return;
  size_t pairs = 0;
  for (const std::vector<int> &group : members)
    pairs += group.size() * group.size();
  if (pairs > kMaxScatterPairs)
    return;
  m_partnerStart.assign(size_t(m_studentCount) + 1, 0);
  m_partners.clear();
  std::vector<int> shared(size_t(m_studentCount), 0);
  std::vector<int> partners;
  for (int s = 0; s < m_studentCount; ++s) {
    m_partnerStart[size_t(s)] = int(m_partners.size());
    int groups = 0;
    partners.clear();
    for (int k = m_ceilStart[size_t(s)]; k < m_ceilStart[size_t(s) + 1]; ++k) {
      const int item = m_ceilTouches[size_t(k)].item;
      if (m_items[size_t(item)].kind != ItemKind::Scatter)
        continue;
      ++groups;
      for (const int other : members[size_t(item)])
        if (other != s && shared[size_t(other)]++ == 0)
          partners.push_back(other);
    }
    m_partners.push_back(Partner{s, groups});
    for (const int other : partners) {
      m_partners.push_back(Partner{other, shared[size_t(other)]});
      shared[size_t(other)] = 0;
    }
  }
  m_partnerStart[size_t(m_studentCount)] = int(m_partners.size());
  m_scatterIn.assign(size_t(m_studentCount) * size_t(m_classCount), 0);
  for (int s = 0; s < m_studentCount; ++s)
    if (m_studentClass[size_t(s)] >= 0)
      scatterMoved(s, -1, m_studentClass[size_t(s)]);
  m_ceilItemsOther.clear();
  for (int i = 0; i < itemCount(); ++i)
    if (m_items[size_t(i)].kind != ItemKind::Scatter)
      m_ceilItemsOther.push_back(i);
  m_ceilStartOther.assign(size_t(m_studentCount) + 1, 0);
  m_ceilTouchesOther.clear();
  m_ceilNorm1Other.assign(size_t(m_studentCount), 0.0);
  m_ceilNorm2Other.assign(size_t(m_studentCount), 0.0);
  for (int s = 0; s < m_studentCount; ++s) {
    m_ceilStartOther[size_t(s)] = int(m_ceilTouchesOther.size());
    for (int k = m_ceilStart[size_t(s)]; k < m_ceilStart[size_t(s) + 1]; ++k) {
      const CeilTouch &t = m_ceilTouches[size_t(k)];
      if (m_items[size_t(t.item)].kind == ItemKind::Scatter)
        continue;
      m_ceilTouchesOther.push_back(t);
      m_ceilNorm1Other[size_t(s)] += std::fabs(t.value);
      m_ceilNorm2Other[size_t(s)] += t.value * t.value;
    }
  }
  m_ceilStartOther[size_t(m_studentCount)] = int(m_ceilTouchesOther.size());
  m_scatterWeight = weight;
  m_scatterTogether = true;
}

void TEvalCore::scatterMoved(int student, int b1, int b2) {
  const size_t classes = size_t(m_classCount);
  for (int k = m_partnerStart[size_t(student)]; k < m_partnerStart[size_t(student) + 1]; ++k) {
    const Partner &p = m_partners[size_t(k)];
    int *in = &m_scatterIn[size_t(p.student) * classes];
    if (b1 >= 0)
      in[b1] -= p.shared;
    if (b2 >= 0)
      in[b2] += p.shared;
  }
}

void TEvalCore::endScatterTogether() {
  m_scatterTogether = false;
  m_scatterIn.clear();
  for (int i = 0; i < itemCount(); ++i)
    if (m_items[size_t(i)].kind == ItemKind::Scatter)
      markCeilingStale(i);
}

void TEvalCore::scatterCeiling(const View &view, const Move *moves, int count, int n0,
                               TEvalScratch &x, double &gain, double &magnitude) const {
  const int A = moves[0].b1, B = moves[0].b2;
  const size_t classes = size_t(m_classCount);
  const int *in = view.scatterIn;
  long long change = 0, size = 0; // the change of same-class pairs, and its parts' sizes
  for (int m = 0; m < count; ++m) {
    const int s = moves[m].student;
    const long long inA = in[size_t(s) * classes + size_t(A)];
    const long long inB = in[size_t(s) * classes + size_t(B)];
    change += m < n0 ? inB - inA : inA - inB;
    const long long groups = m_partners[size_t(m_partnerStart[size_t(s)])].shared;
    change += groups;
    size += inA + inB + groups;
  }
  const auto add = [&](long long shared) {
    change += shared;
    size += shared < 0 ? -shared : shared;
  };
  if (n0 == 2)
    add(2LL * x.m_sharedA[0][size_t(moves[1].student)]);
  for (int m = n0; m < count; ++m) {
    const size_t b = size_t(moves[m].student);
    add(-2LL * (x.m_sharedA[0][b] + (n0 == 2 ? x.m_sharedA[1][b] : 0)));
  }
  if (count - n0 == 2) {
    const int first = moves[n0].student;
    if (x.m_sharedFirst != first) {
      for (const int other : x.m_sharedBTouched)
        x.m_sharedB[size_t(other)] = 0;
      x.m_sharedBTouched.clear();
      for (int k = m_partnerStart[size_t(first)] + 1; k < m_partnerStart[size_t(first) + 1]; ++k) {
        const Partner &p = m_partners[size_t(k)];
        x.m_sharedB[size_t(p.student)] = p.shared;
        x.m_sharedBTouched.push_back(p.student);
      }
      x.m_sharedFirst = first;
    }
    add(2LL * x.m_sharedB[size_t(moves[n0 + 1].student)]);
  }
  gain += -m_scatterWeight * double(change);
  magnitude += std::fabs(m_scatterWeight) * double(size);
}

// How a ceiling is computed. With X0 the side's values leaving A and X1 those entering it,
// the item's term is T(X1 - X0) with T(d) = slope * (d * H + Q * d^2), H = p_A - p_B and
// Q = quadScale * (r_A^2 + r_B^2 - (r_A - r_B)^2 / C). Split as
//   T(X1 - X0) = T(-X0) + X1 * (u + v * X1),  v = slope * Q,  u = slope * H - 2 * v * X0,
// the first part belongs to the side from A and class B, the second to each value from B
// (two students from B add the cross term 2 * v * x1 * x2). The rounding allowance takes
// the absolute size of every part, for the last student from B through its norms and the
// largest coefficients.
double TEvalCore::gainCeiling(const Move *moves, int count, TEvalScratch &scratch,
                              double threshold) const {
  return gainCeilingIn(liveView(), moves, count, scratch, threshold);
}

double TEvalCore::gainCeiling(const Figures &figures, const Move *moves, int count,
                              TEvalScratch &scratch, double threshold) const {
  return gainCeilingIn(figures.view(), moves, count, scratch, threshold);
}

double TEvalCore::gainCeilingIn(const View &view, const Move *moves, int count,
                                TEvalScratch &scratch, double threshold) const {
  constexpr double kNone = std::numeric_limits<double>::infinity();
  if (!view.ceilReady || count < 2 || count > 4)
    return kNone;
  const int A = moves[0].b1, B = moves[0].b2;
  if (A < 0 || B < 0 || A == B)
    return kNone;
  int n0 = 0;
  while (n0 < count && moves[n0].b1 == A && moves[n0].b2 == B)
    ++n0;
  const int n1 = count - n0;
  if (n0 != n1 || n0 > 2)
    return kNone;
  for (int m = n0; m < count; ++m)
    if (moves[m].b1 != B || moves[m].b2 != A)
      return kNone;
  // Both sides must enter the same class averages.
  const int *sig = m_averageSignature.data();
  if (n0 == 1 ? sig[moves[0].student] != sig[moves[1].student]
              : !((sig[moves[0].student] == sig[moves[2].student] &&
                   sig[moves[1].student] == sig[moves[3].student]) ||
                  (sig[moves[0].student] == sig[moves[3].student] &&
                   sig[moves[1].student] == sig[moves[2].student])))
    return kNone;

  const size_t items = m_items.size();
  // With the scatter groups taken together the touches leave them out.
  const bool together = m_scatterTogether;
  const int *ceilStart = together ? m_ceilStartOther.data() : m_ceilStart.data();
  const CeilTouch *ceilTouches = together ? m_ceilTouchesOther.data() : m_ceilTouches.data();
  const double *norm1s = together ? m_ceilNorm1Other.data() : m_ceilNorm1.data();
  const double *norm2s = together ? m_ceilNorm2Other.data() : m_ceilNorm2.data();
  TEvalScratch &x = scratch;
  if (together && x.m_sharedB.size() != size_t(m_studentCount)) {
    for (std::vector<int> &shared : x.m_sharedA)
      shared.assign(size_t(m_studentCount), 0);
    x.m_sharedB.assign(size_t(m_studentCount), 0);
    x.m_sharedTouched[0].clear();
    x.m_sharedTouched[1].clear();
    x.m_sharedBTouched.clear();
    x.m_sharedFirst = -1;
    x.m_seenGeneration = 0;
  }
  if (x.m_x0.size() != items || x.m_coefStamp.size() != size_t(m_classCount)) {
    x.m_x0.assign(items, 0.0);
    x.m_x1.assign(items, 0.0);
    x.m_x0Items.clear();
    x.m_x1Items.clear();
    x.m_coef.assign(items * size_t(m_classCount), TEvalScratch::CeilCoef{});
    x.m_coefStamp.assign(size_t(m_classCount), 0);
    x.m_classParts.assign(size_t(m_classCount), TEvalScratch::ClassPart{});
    x.m_seenGeneration = 0;
  }
  // The side from A.
  const int s00 = moves[0].student, s01 = n0 == 2 ? moves[1].student : -1;
  if (x.m_seenGeneration != view.ceilGeneration || x.m_classA != A || x.m_side0Count != n0 ||
      x.m_side0[0] != s00 || x.m_side0[1] != s01) {
    x.m_seenGeneration = view.ceilGeneration;
    x.m_classA = A;
    x.m_side0Count = n0;
    x.m_side0[0] = s00;
    x.m_side0[1] = s01;
    for (const int item : x.m_x0Items)
      x.m_x0[size_t(item)] = 0.0;
    x.m_x0Items.clear();
    for (int m = 0; m < n0; ++m)
      for (int k = ceilStart[size_t(moves[m].student)]; k < ceilStart[size_t(moves[m].student) + 1];
           ++k) {
        const CeilTouch &t = ceilTouches[size_t(k)];
        if (m == 0 ||
            std::find(x.m_x0Items.begin(), x.m_x0Items.end(), t.item) == x.m_x0Items.end())
          x.m_x0Items.push_back(t.item);
        x.m_x0[size_t(t.item)] += t.value;
      }
    x.m_x0Max = 0;
    for (const int item : x.m_x0Items)
      x.m_x0Max = std::max(x.m_x0Max, std::fabs(x.m_x0[size_t(item)]));
    if (++x.m_epoch == 0) {
      std::fill(x.m_coefStamp.begin(), x.m_coefStamp.end(), 0);
      x.m_epoch = 1;
    }
    if (together)
      for (int m = 0; m < 2; ++m) {
        for (const int other : x.m_sharedTouched[m])
          x.m_sharedA[m][size_t(other)] = 0;
        x.m_sharedTouched[m].clear();
        if (m >= n0)
          continue;
        const int s = moves[m].student;
        for (int k = m_partnerStart[size_t(s)] + 1; k < m_partnerStart[size_t(s) + 1]; ++k) {
          const Partner &p = m_partners[size_t(k)];
          x.m_sharedA[m][size_t(p.student)] = p.shared;
          x.m_sharedTouched[m].push_back(p.student);
        }
      }
  }
  // Its coefficients for class B.
  TEvalScratch::CeilCoef *coef = &x.m_coef[size_t(B) * items];
  TEvalScratch::ClassPart &part = x.m_classParts[size_t(B)];
  if (x.m_coefStamp[size_t(B)] != x.m_epoch) {
    x.m_coefStamp[size_t(B)] = x.m_epoch;
    const double *spA = &view.ceilSlopeP[size_t(A) * items];
    const double *spB = &view.ceilSlopeP[size_t(B) * items];
    const double *rA = &view.ceilR[size_t(A) * items];
    const double *rB = &view.ceilR[size_t(B) * items];
    const double *sq = view.ceilSlopeQuad;
    const double *x0 = x.m_x0.data();
    const double keep = 1.0 - 1.0 / m_classCount, cross = 2.0 / m_classCount;
    double shMax = 0, vMax = 0;
    const auto coefficient = [&](size_t j) {
      const double v = sq[j] * (keep * (rA[j] * rA[j] + rB[j] * rB[j]) + cross * rA[j] * rB[j]);
      const double sh = spA[j] - spB[j];
      coef[j] = TEvalScratch::CeilCoef{sh - 2.0 * v * x0[j], v};
      shMax = std::max(shMax, std::fabs(sh));
      vMax = std::max(vMax, std::fabs(v));
    };
    if (together)
      for (const int j : m_ceilItemsOther)
        coefficient(size_t(j));
    else
      for (size_t j = 0; j < items; ++j)
        coefficient(j);
    double base = 0, magnitude = 0;
    for (const int item : x.m_x0Items) {
      const double x0i = x0[item];
      const TEvalScratch::CeilCoef &c = coef[item];
      // T(-x0) = -x0 * slope * H + v * x0^2, where slope * H = u + 2 * v * x0.
      const double sh = c.u + 2.0 * c.v * x0i;
      base += -x0i * sh + c.v * x0i * x0i;
      magnitude += std::fabs(x0i * sh) + std::fabs(c.v) * x0i * x0i;
    }
    part = TEvalScratch::ClassPart{base, magnitude, shMax + 2.0 * vMax * x.m_x0Max, vMax};
  }
  double gain = part.base, magnitude = part.baseMagnitude;
  if (together)
    scatterCeiling(view, moves, count, n0, x, gain, magnitude);
  // The first of two students from B, kept while it stays.
  const int last = moves[count - 1].student;
  double otherMax = 0;
  double g0 = 0, g1 = 0;
  const CeilTouch *t = &ceilTouches[size_t(ceilStart[size_t(last)])];
  const CeilTouch *end = &ceilTouches[size_t(ceilStart[size_t(last) + 1])];
  if (n1 == 2) {
    const int first = moves[n0].student;
    if (x.m_first != first || x.m_firstEpoch != x.m_epoch) {
      for (const int item : x.m_x1Items)
        x.m_x1[size_t(item)] = 0.0;
      x.m_x1Items.clear();
      x.m_first = first;
      x.m_firstEpoch = x.m_epoch;
      double own = 0, ownMagnitude = 0, x1Max = 0;
      for (int k = ceilStart[size_t(first)]; k < ceilStart[size_t(first) + 1]; ++k) {
        const CeilTouch &f = ceilTouches[size_t(k)];
        const TEvalScratch::CeilCoef &c = coef[f.item];
        const double w = std::fabs(c.u + 2.0 * c.v * x.m_x0[size_t(f.item)]) +
                         2.0 * std::fabs(c.v * x.m_x0[size_t(f.item)]);
        own += f.value * (c.u + c.v * f.value);
        ownMagnitude += std::fabs(f.value) * (w + std::fabs(c.v) * std::fabs(f.value));
        x.m_x1[size_t(f.item)] = f.value;
        x.m_x1Items.push_back(f.item);
        x1Max = std::max(x1Max, std::fabs(f.value));
      }
      x.m_firstPart = own;
      x.m_firstMagnitude = ownMagnitude;
      x.m_x1Max = x1Max;
    }
    gain += x.m_firstPart;
    magnitude += x.m_firstMagnitude;
    otherMax = x.m_x1Max;
    const double *x1 = x.m_x1.data();
    for (; t != end; ++t) {
      const TEvalScratch::CeilCoef &c = coef[t->item];
      g0 += t->value * (c.u + c.v * (t->value + 2.0 * x1[t->item]));
    }
  } else {
    // The last student from B: two sums, so that the additions do not wait on each other.
    for (; t + 1 < end; t += 2) {
      const TEvalScratch::CeilCoef &c0 = coef[t[0].item];
      const TEvalScratch::CeilCoef &c1 = coef[t[1].item];
      g0 += t[0].value * (c0.u + c0.v * t[0].value);
      g1 += t[1].value * (c1.u + c1.v * t[1].value);
    }
    if (t != end) {
      const TEvalScratch::CeilCoef &c = coef[t->item];
      g0 += t->value * (c.u + c.v * t->value);
    }
  }
  gain += g0 + g1;
  const double norm1 = norm1s[size_t(last)];
  const double rough =
      part.wMax * norm1 + part.vMax * (norm2s[size_t(last)] + 2.0 * otherMax * norm1);
  const double ceiling = gain + 1e-8 * (magnitude + rough) + view.ceilSlack;
  if (!(ceiling > threshold))
    return ceiling;
  // The last student's allowance term by term.
  const double *x0 = x.m_x0.data();
  const double *x1 = n1 == 2 ? x.m_x1.data() : nullptr;
  for (t = &ceilTouches[size_t(ceilStart[size_t(last)])]; t != end; ++t) {
    const TEvalScratch::CeilCoef &c = coef[t->item];
    const double w = std::fabs(c.u + 2.0 * c.v * x0[t->item]) + 2.0 * std::fabs(c.v * x0[t->item]);
    const double other = x1 ? std::fabs(x1[t->item]) : 0.0;
    magnitude += std::fabs(t->value) * (w + std::fabs(c.v) * (std::fabs(t->value) + 2.0 * other));
  }
  return gain + 1e-8 * magnitude + view.ceilSlack;
}

// --- Figures ---

TEvalCore::View TEvalCore::liveView() const {
  return View{m_scalars.data(),    m_state.data(),   m_cells.data(),
              m_ceilSlopeP.data(), m_ceilR.data(),   m_ceilSlopeQuad.data(),
              m_scatterIn.data(),  m_evaluation,     m_devCount,
              m_ceilSlack,         m_ceilGeneration, m_ceilReady && m_ceilStaleList.empty()};
}

TEvalCore::View TEvalCore::Figures::view() const {
  return View{scalars.data(),       state.data(),     cells.data(), ceilSlopeP.data(), ceilR.data(),
              ceilSlopeQuad.data(), scatterIn.data(), evaluation,   devCount,          ceilSlack,
              ceilGeneration,       ceilReady};
}

void TEvalCore::copyFigures(Figures &into) const {
  into.scalars = m_scalars;
  into.state = m_state;
  into.cells = m_cells;
  into.ceilSlopeP = m_ceilSlopeP;
  into.ceilR = m_ceilR;
  into.ceilSlopeQuad = m_ceilSlopeQuad;
  into.scatterIn = m_scatterIn;
  into.evaluation = m_evaluation;
  into.devCount = m_devCount;
  into.ceilSlack = m_ceilSlack;
  into.ceilGeneration = m_ceilGeneration;
  into.ceilReady = m_ceilReady && m_ceilStaleList.empty();
}

// --- Checkpoints ---

void TEvalCore::saveCheckpoint(const Move *moves, int count, TEvalCheckpoint &cp) const {
  if (!m_stale.empty())
    kwRaise(QStringLiteral("TEvalCore.SaveCheckpoint"));
  cp.m_items.clear();
  cp.m_studentClasses.clear();
  cp.m_evaluation = m_evaluation;
  cp.m_devCount = m_devCount;
  cp.m_completedCount = m_completedCount;
  int classes[8];
  int classCount = 0;
  auto addClass = [&](int c) {
    if (c < 0)
      return;
    for (int k = 0; k < classCount; ++k)
      if (classes[k] == c)
        return;
    if (classCount == 4)
      kwRaise(QStringLiteral("TEvalCore.SaveCheckpoint"));
    classes[classCount++] = c;
  };
  for (int m = 0; m < count; ++m) {
    addClass(moves[m].b1);
    addClass(moves[m].b2);
    cp.m_studentClasses.push_back({moves[m].student, m_studentClass[size_t(moves[m].student)]});
  }
  for (int m = 0; m < count; ++m) {
    const int end = m_touchStart[size_t(moves[m].student) + 1];
    for (int k = m_touchStart[size_t(moves[m].student)]; k < end; ++k) {
      const int item = m_touches[size_t(k)].item;
      bool seen = false;
      for (const auto &saved : cp.m_items)
        seen = seen || saved.item == item;
      if (seen)
        continue;
      TEvalCheckpoint::Saved saved{
          item, m_scalars[size_t(item)], m_state[size_t(item)], {}, {}, classCount};
      for (int c = 0; c < classCount; ++c) {
        saved.classes[c] = classes[c];
        saved.cells[c] = cell(item, classes[c]);
      }
      cp.m_items.push_back(saved);
    }
  }
}

void TEvalCore::restoreCheckpoint(const TEvalCheckpoint &cp) {
  ++m_version;
  for (const auto &saved : cp.m_items) {
    markCeilingStale(saved.item);
    m_scalars[size_t(saved.item)] = saved.scalars;
    m_state[size_t(saved.item)] = saved.state;
    for (int c = 0; c < saved.cellCount; ++c)
      cell(saved.item, saved.classes[c]) = saved.cells[c];
  }
  for (auto it = cp.m_studentClasses.rbegin(); it != cp.m_studentClasses.rend(); ++it) {
    const int now = m_studentClass[size_t(it->first)];
    if (m_scatterTogether && now != it->second)
      scatterMoved(it->first, now, it->second);
    m_studentClass[size_t(it->first)] = std::int8_t(it->second);
  }
  m_evaluation = cp.m_evaluation;
  m_devCount = cp.m_devCount;
  m_completedCount = cp.m_completedCount;
  m_stale.clear();
}

// --- Oracle ---

QList<double> TEvalCore::oracleItemEvaluations() const {
  const size_t classes = size_t(m_classCount);
  std::vector<int> counts(m_items.size() * classes, 0);
  std::vector<double> sums(m_items.size() * classes, 0.0);
  std::vector<int> placedN(m_items.size(), 0);
  std::vector<double> placedSum(m_items.size(), 0.0);
  for (int s = 0; s < m_studentCount; ++s) {
    const int c = m_studentClass[size_t(s)];
    if (c < 0)
      continue;
    for (int k = m_touchStart[size_t(s)]; k < m_touchStart[size_t(s) + 1]; ++k) {
      const Touch &t = m_touches[size_t(k)];
      ++counts[size_t(t.item) * classes + size_t(c)];
      sums[size_t(t.item) * classes + size_t(c)] += t.value;
      ++placedN[size_t(t.item)];
      placedSum[size_t(t.item)] += t.value;
    }
  }
  QList<double> result;
  for (int i = 0; i < itemCount(); ++i) {
    const Item &it = m_items[size_t(i)];
    const int *cnt = &counts[size_t(i) * classes];
    const double *sum = &sums[size_t(i) * classes];
    double value = 0;
    if (it.kind == ItemKind::Scatter) {
      for (size_t c = 0; c < classes; ++c)
        value -= pairsOf(cnt[c]);
    } else if (classes == 0) {
      value = 1.0;
    } else if (it.kind == ItemKind::ClassAverage) {
      std::vector<double> avg(classes);
      double mean = 0;
      for (size_t c = 0; c < classes; ++c) {
        avg[c] = cnt[c] > 0 ? sum[c] / cnt[c] : -1.0;
        mean += avg[c];
      }
      mean /= double(classes);
      double sq = 0;
      for (size_t c = 0; c < classes; ++c)
        sq += (avg[c] - mean) * (avg[c] - mean);
      value = 1.0 - cube(std::sqrt(sq / double(classes)) / it.normaliser);
    } else {
      double scale = 1.0;
      if (placedN[size_t(i)] != it.contributors)
        scale = it.total != 0 ? placedSum[size_t(i)] / it.total : 1.0;
      double sq = 0;
      for (size_t c = 0; c < classes; ++c) {
        const double d = sum[c] - scale * target(i, int(c));
        sq += d * d;
      }
      value = 1.0 - cube(std::sqrt(sq / double(classes)) / it.normaliser);
    }
    result.append(value);
  }
  return result;
}

double TEvalCore::oracleEvaluation() const {
  const QList<double> values = oracleItemEvaluations();
  double sum = 0;
  for (int i = 0; i < values.size(); ++i)
    sum += m_items[size_t(i)].weight * values[i];
  return sum;
}
