#pragma once
// Initial placement: the students fixed to one class first, then every other bundle or
// single student greedily, the hardest items first, each into the candidate class that
// gives the best evaluation.

#include "engine/divisionstate.h"

#include <QList>

class ProgressSink;

// The position of the largest value; among exactly equal largest values one at random
// (a draw only when there is a tie). NaN orders below every number; when every value is
// NaN all positions tie. An empty array raises "RandomIndexOfMax".
int RandomIndexOfMaxNaNLowest(const QList<double> &values);

// One unfixed placement item: a bundle's members in member order, or one student.
struct TInitem非定死 {
  QList<int> Students;
  int KwingShortList; // the group of the first student
  double 难度;        // students / classes of the group
  static TInitem非定死 Create(const TDivisionState &state, const QList<int> &students);
};
using TInitem非定死List = QList<TInitem非定死>;

// Largest 难度 first; the pivot is the item at L and equal items end in no kept order.
void QuickSortDESC难度(TInitem非定死List &items, int L, int R);

// The classes the item may go to now.
QList<int> CandidateBansOfItem(const TDivisionState &state, const TInitem非定死 &item);
// Places one unfixed item; one progress step when progress is given.
void PlaceItem(TDivisionState &state, const TInitem非定死 &item, ProgressSink *progress);
void PlaceFixedItem(TDivisionState &state, const QList<int> &students, ProgressSink *progress);
// Students plus, per bundle, 1 - its members.
int CountPlacementSteps(const TDivisionState &state);
// Places every student and bundle that has a candidate class. Every group must hold at
// least one class (the division run refuses otherwise).
void PlaceInitially(TDivisionState &state, ProgressSink *progress);
