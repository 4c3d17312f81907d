/*
 * Keeps two tables in step, each student's class and each class's head count, and reports
 * placements to the evaluation core. Groups and bundles are registered first; the selection
 * functions then read the head counts to find the emptiest classes of a group. Putting, moving and
 * swapping all go through relocate and notify the core per student, with evaluation left until the
 * whole batch has moved. Undoing changes only the tables here, because the core gets its own
 * figures back from a checkpoint.
 */
#include "engine/divisionstate.h"

#include "foundation/kwerror.h"

#include <bit>

TDivisionState::TDivisionState(TEvalCore &core, const QList<ClassInfo> &classes)
    : m_core(core), m_classes(classes.begin(), classes.end()),
      m_class(size_t(core.studentCount()), std::int8_t(-1)), m_settled(m_classes.size(), 0),
      m_group(size_t(core.studentCount()), -1), m_bundle(size_t(core.studentCount()), -1) {
  if (classes.size() != core.classCount())
    kwRaise(QStringLiteral("TDivisionState.Create"));
}

int TDivisionState::addGroup(const QList<int> &classes, double equalShareIdeal,
                             int specifiedTotal) {
  Group g;
  g.classes = classes;
  for (const int c : classes) {
    if (c < 0 || c >= classCount())
      kwRaise(QStringLiteral("TDivisionState.AddGroup"));
    // Class 70 sets bit 6 of word 1 (70 >> 6 = 1, 70 & 63 = 6); the two words cover classes 0 to
    // 127.
    g.mask[size_t(c >> 6)] |= std::uint64_t(1) << (c & 63);
    if (!m_classes[size_t(c)].isEqualShare())
      g.specifiedClasses.append(c);
  }
  g.equalShareIdeal = equalShareIdeal;
  g.specifiedTotal = specifiedTotal;
  m_groups.push_back(g);
  return int(m_groups.size()) - 1;
}

void TDivisionState::setStudentGroup(int student, int group) {
  m_group[size_t(student)] = group;
}

int TDivisionState::addBundle(const QList<int> &members) {
  const int k = int(m_bundles.size());
  m_bundles.push_back(members);
  for (const int s : members)
    m_bundle[size_t(s)] = k;
  return k;
}

int TDivisionState::sharedClasses(int g1, int g2) const {
  const Group &a = m_groups[size_t(g1)];
  const Group &b = m_groups[size_t(g2)];
  return std::popcount(a.mask[0] & b.mask[0]) + std::popcount(a.mask[1] & b.mask[1]);
}

QList<int> TDivisionState::minEqualShareClasses(int g) const {
  QList<int> result;
  int fewest = 0;
  for (const int c : m_groups[size_t(g)].classes) {
    if (!m_classes[size_t(c)].isEqualShare())
      continue;
    const int n = m_settled[size_t(c)];
    // A lower count restarts the list and an equal one extends it: counts 5, 3, 3, 4 give the
    // second and third class. A group without equal-share classes gives an empty list.
    if (result.isEmpty() || n < fewest) {
      result.clear();
      fewest = n;
    }
    if (n == fewest)
      result.append(c);
  }
  return result;
}

QList<int> TDivisionState::minFillRateSpecifiedClasses(int g) const {
  QList<int> result;
  double lowest = 0;
  for (const int c : m_groups[size_t(g)].specifiedClasses) {
    const double rate = double(m_settled[size_t(c)]) / m_classes[size_t(c)].specifiedSize;
    if (result.isEmpty() || rate < lowest) {
      result.clear();
      lowest = rate;
    }
    if (rate == lowest)
      result.append(c);
  }
  return result;
}

double TDivisionState::equalShareFillRate(int g) const {
  int placed = 0;
  for (const int c : m_groups[size_t(g)].classes)
    if (m_classes[size_t(c)].isEqualShare())
      placed += m_settled[size_t(c)];
  return placed / m_groups[size_t(g)].equalShareIdeal;
}

double TDivisionState::specifiedFillRate(int g) const {
  int placed = 0;
  for (const int c : m_groups[size_t(g)].specifiedClasses)
    placed += m_settled[size_t(c)];
  // Both operands are ints; without the cast, 45 of 60 would give 0 instead of 0.75.
  return double(placed) / m_groups[size_t(g)].specifiedTotal;
}

bool TDivisionState::hasEqualShareClass(int g) const {
  return m_groups[size_t(g)].specifiedClasses.size() < m_groups[size_t(g)].classes.size();
}

// -1 on either side means no class, so that side's head count stays as it is.
void TDivisionState::relocate(int student, int to) {
  const int from = m_class[size_t(student)];
  if (from >= 0)
    --m_settled[size_t(from)];
  if (to >= 0)
    ++m_settled[size_t(to)];
  m_class[size_t(student)] = std::int8_t(to);
}

// The core is told the source is -1, so the students must be unplaced; otherwise its cells and the
// head counts here would disagree.
void TDivisionState::putStudents(const int *students, int count, int target, bool evaluate) {
  for (int k = 0; k < count; ++k) {
    relocate(students[k], target);
    m_core.onStudentMoved(students[k], -1, target);
  }
  if (evaluate)
    m_core.calcEvaluation();
}

void TDivisionState::moveStudents(const int *students, int count, int target, bool evaluate) {
  if (count == 0)
    return;
  // Read before the loop, since relocate overwrites the first student's class.
  const int source = m_class[size_t(students[0])];
  for (int k = 0; k < count; ++k) {
    m_core.onStudentMoved(students[k], source, target);
    relocate(students[k], target);
  }
  if (evaluate)
    m_core.calcEvaluation();
}

int TDivisionState::swapMoves(const int *side0, int count0, const int *side1, int count1,
                              TEvalCore::Move *moves) const {
  const int a = m_class[size_t(side0[0])];
  const int b = m_class[size_t(side1[0])];
  int n = 0;
  for (int k = 0; k < count0; ++k)
    moves[n++] = TEvalCore::Move{side0[k], a, b};
  for (int k = 0; k < count1; ++k)
    moves[n++] = TEvalCore::Move{side1[k], b, a};
  return n;
}

void TDivisionState::swapStudentGroups(const int *side0, int count0, const int *side1, int count1) {
  // Both classes are read up front: once side 0 has moved, its first student already reports b.
  const int a = m_class[size_t(side0[0])];
  const int b = m_class[size_t(side1[0])];
  moveStudents(side0, count0, b, false);
  for (int k = 0; k < count1; ++k) {
    m_core.onStudentMoved(side1[k], b, a);
    relocate(side1[k], a);
  }
  m_core.calcEvaluation();
}

// Backwards, so a student moved 2 to 5 and then 5 to 7 ends in 2 again.
void TDivisionState::undoMoves(const TEvalCore::Move *moves, int count) {
  for (int k = count - 1; k >= 0; --k)
    relocate(moves[k].student, moves[k].b1);
}
