#include "engine/evalcore.h"

#include "foundation/kwerror.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

double cube(double x) {
  return x * x * x;
}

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
  m_studentClass[size_t(student)] = std::int8_t(b2);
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
  m_items[size_t(item)].weight = weight;
  EvalState &st = m_state[size_t(item)];
  if (st.completed)
    st.contribution = weight * st.evaluation;
}

void TEvalCore::reSum() {
  m_evaluation = 0;
  for (const EvalState &st : m_state)
    if (st.completed)
      m_evaluation += st.contribution;
  m_devCount = 0;
}

void TEvalCore::resyncRunningSums() {
  for (int i = 0; i < itemCount(); ++i) {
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
  if (scratch.m_slotOf.size() != m_items.size()) {
    scratch.m_slotOf.assign(m_items.size(), -1);
    scratch.m_slots.resize(m_items.size());
    scratch.m_itemBits.assign((m_items.size() + 63) / 64, 0);
  }
  int used = 0;
  TEvalScratch::Slot *slotArray = scratch.m_slots.data();
  int *slotOf = scratch.m_slotOf.data();
  double evaluation = m_evaluation;
  int devCount = m_devCount;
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
    slot.cells[k] = cell(slot.item, c);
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
        const EvalState &st = m_state[size_t(t.item)];
        if (!st.completed)
          kwRaise(QStringLiteral("TEvalCore.ScoreMoves"));
        evaluation -= st.contribution;
        ++devCount;
        s = used++;
        TEvalScratch::Slot &slot = slotArray[s];
        slot.item = t.item;
        slot.scalars = m_scalars[size_t(t.item)];
        slot.cellCount = 0;
        slot.changed = false;
        slotOf[t.item] = s;
        if (pair) {
          slot.cellCount = 2;
          slot.classes[0] = mv.b1;
          slot.classes[1] = mv.b2;
          const Cell *row = &m_cells[size_t(t.item) * size_t(m_classCount)];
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
      const Cell &before = cell(slot.item, slot.classes[k]);
      if (!sameCell(before, slot.cells[k])) {
        settle(slot.item, slot.scalars, slot.classes[k], before, slot.cells[k]);
        slot.changed = true;
      }
    }
  }
  // The value of a slot: anew when its figures changed, else the stored one.
  auto slotValue = [&](const TEvalScratch::Slot &slot) {
    return slot.changed ? valueOf(slot.item, slot.scalars) : m_state[size_t(slot.item)].evaluation;
  };
  if (devCount >= kRebuildAfterRemovals) {
    evaluation = 0;
    for (int i = 0; i < itemCount(); ++i) {
      const int s = slotOf[i];
      if (s >= 0)
        evaluation += m_items[size_t(i)].weight * slotValue(slotArray[s]);
      else
        evaluation += m_state[size_t(i)].contribution;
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
  for (const auto &saved : cp.m_items) {
    m_scalars[size_t(saved.item)] = saved.scalars;
    m_state[size_t(saved.item)] = saved.state;
    for (int c = 0; c < saved.cellCount; ++c)
      cell(saved.item, saved.classes[c]) = saved.cells[c];
  }
  for (auto it = cp.m_studentClasses.rbegin(); it != cp.m_studentClasses.rend(); ++it)
    m_studentClass[size_t(it->first)] = std::int8_t(it->second);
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
