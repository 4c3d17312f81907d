/*
 * Gives the students their first classes, changing the division state as it goes. PlaceInitially
 * settles the items that have a single class, then rates the rest by students per class, sorts
 * them once and hands them to PlaceItem. That asks for the candidate classes as they stand at that
 * moment, so an earlier placement influences the later ones. Ties between equally good classes are
 * drawn at random, so two runs may differ.
 */
#include "engine/placement.h"

#include "foundation/basics.h"
#include "foundation/kwerror.h"
#include "foundation/progresssink.h"

#include <cmath>

int RandomIndexOfMaxNaNLowest(const QList<double> &values) {
  if (values.isEmpty())
    kwRaise(QStringLiteral("RandomIndexOfMax"));
  // A flag, not a very low start value, marks the first number, so even minus infinity beats NaN.
  bool found = false;
  double best = 0;
  for (const double v : values)
    if (!std::isnan(v) && (!found || v > best)) {
      best = v;
      found = true;
    }
  QList<int> positions;
  for (int i = 0; i < values.size(); ++i)
    if (found ? values[i] == best : true)
      positions.append(i);
  if (positions.size() == 1)
    return positions.first();
  return positions[RandomBelow(int(positions.size()))];
}

TInitem非定死 TInitem非定死::Create(const TDivisionState &state, const QList<int> &students) {
  TInitem非定死 item;
  item.Students = students;
  item.KwingShortList = state.groupOf(students.first());
  // Two bundled students over 4 classes give 0.5, the same as one student over 2 classes. The
  // group must exist and have a class.
  item.难度 = double(students.size()) / state.group(item.KwingShortList).classes.size();
  return item;
}

void QuickSortDESC难度(TInitem非定死List &items, int L, int R) {
  const double pivot = items[L].难度;
  int i = L, j = R;
  while (i <= j) {
    while (items[i].难度 > pivot && i < R)
      ++i;
    while (items[j].难度 < pivot && L < j)
      --j;
    // Items equal to the pivot are swapped too, which keeps both indexes moving and the recursion
    // finite.
    if (i <= j) {
      items.swapItemsAt(i, j);
      ++i;
      --j;
    }
  }
  if (L < j)
    QuickSortDESC难度(items, L, j);
  if (i < R)
    QuickSortDESC难度(items, i, R);
}

QList<int> CandidateBansOfItem(const TDivisionState &state, const TInitem非定死 &item) {
  const int g = item.KwingShortList;
  const auto &group = state.group(g);
  if (group.specifiedClasses.isEmpty())
    return state.minEqualShareClasses(g);
  if (group.specifiedClasses.size() == group.classes.size())
    return state.minFillRateSpecifiedClasses(g);
  // In a mixed group the kind of class with the lower fill rate receives the item: 0.8 equal-share
  // against 0.6 specified picks the specified classes, and a tie does too.
  const double x = state.equalShareFillRate(g);
  const double y = state.specifiedFillRate(g);
  return y > x ? state.minEqualShareClasses(g) : state.minFillRateSpecifiedClasses(g);
}

void PlaceItem(TDivisionState &state, const TInitem非定死 &item, ProgressSink *progress) {
  const QList<int> C = CandidateBansOfItem(state, item);
  const int n = int(C.size());
  const int *students = item.Students.constData();
  const int count = int(item.Students.size());
  if (n == 0)
    kwRaise(QStringLiteral("PlaceItem"));
  if (n == 1) {
    state.putStudents(students, count, C[0], true);
  } else if (state.settledCount(C[0]) == 0) {
    // With nobody settled in the first candidate, the class is drawn without scoring.
    state.putStudents(students, count, C[RandomBelow(n)], true);
  } else {
    QList<double> E(n);
    // The item is put once and then moved from candidate to candidate, so after the loop it stands
    // in C[n - 1]. It moves again only if another one won.
    state.putStudents(students, count, C[0], true);
    E[0] = state.core().evaluation();
    for (int k = 1; k < n; ++k) {
      state.moveStudents(students, count, C[k], true);
      E[k] = state.core().evaluation();
    }
    const int b = RandomIndexOfMaxNaNLowest(E);
    if (b != n - 1)
      state.moveStudents(students, count, C[b], true);
  }
  if (progress)
    progress->increase(1);
}

void PlaceFixedItem(TDivisionState &state, const QList<int> &students, ProgressSink *progress) {
  const int g = state.groupOf(students.first());
  state.putStudents(students.constData(), int(students.size()), state.group(g).classes.first(),
                    true);
  if (progress)
    progress->increase(1);
}

int CountPlacementSteps(const TDivisionState &state) {
  int steps = state.studentCount();
  // A bundle is placed in one step: 30 students with bundles of 2 and 3 make 30 - 1 - 2 = 27
  // steps.
  for (int k = 0; k < state.bundleCount(); ++k)
    steps += 1 - int(state.bundle(k).size());
  return steps;
}

void PlaceInitially(TDivisionState &state, ProgressSink *progress) {
  if (progress)
    progress->reset(CountPlacementSteps(state), 0);
  // A student without a group counts 0 classes and so matches neither the fixed nor the unfixed
  // loops below.
  auto groupSize = [&](int student) {
    const int g = state.groupOf(student);
    return g < 0 ? 0 : int(state.group(g).classes.size());
  };
  // Fixed bundles, then fixed single students.
  for (int k = 0; k < state.bundleCount(); ++k)
    if (groupSize(state.bundle(k).first()) == 1)
      PlaceFixedItem(state, state.bundle(k), progress);
  for (int s = 0; s < state.studentCount(); ++s)
    if (state.bundleOf(s) < 0 && groupSize(s) == 1)
      PlaceFixedItem(state, {s}, progress);
  // The others, hardest first.
  TInitem非定死List items;
  for (int k = 0; k < state.bundleCount(); ++k)
    if (groupSize(state.bundle(k).first()) >= 2)
      items.append(TInitem非定死::Create(state, state.bundle(k)));
  for (int s = 0; s < state.studentCount(); ++s)
    if (state.bundleOf(s) < 0 && groupSize(s) >= 2)
      items.append(TInitem非定死::Create(state, {s}));
  if (items.size() > 1)
    QuickSortDESC难度(items, 0, int(items.size()) - 1);
  for (const auto &item : items)
    PlaceItem(state, item, progress);
}
