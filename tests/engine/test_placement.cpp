#include "engine/placement.h"
#include "flatschool.h"
#include "foundation/kwerror.h"
#include "foundation/randomsource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Students with one mark each, one subject, the given classes (specified size or -1).
struct Tiny {
  std::unique_ptr<TEvalCore> core;
  std::unique_ptr<TDivisionState> state;
  Tiny(const QList<double> &marks, const QList<int> &sizes) {
    core = std::make_unique<TEvalCore>(int(sizes.size()), int(marks.size()));
    double total = 0;
    for (const double m : marks)
      total += m;
    const int item = core->addAverageItem(1.0, 5.0, int(marks.size()), total);
    for (int s = 0; s < marks.size(); ++s)
      core->addTouch(s, item, marks[s]);
    core->finishBuild();
    core->calcEvaluation();
    QList<TDivisionState::ClassInfo> infos;
    for (const int n : sizes)
      infos.append(TDivisionState::ClassInfo{n});
    state = std::make_unique<TDivisionState>(*core, infos);
  }
  int group(const QList<int> &classes, double ideal, int specified) {
    return state->addGroup(classes, ideal, specified);
  }
  void put(int s, int c) { state->putStudents(&s, 1, c, true); }
};

} // namespace

TEST(Placement, RandomIndexOfMaxPutsNaNLowest) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(RandomIndexOfMaxNaNLowest({nan, 1.0, 3.0, 2.0}), 2);
  EXPECT_EQ(RandomIndexOfMaxNaNLowest({nan, -5.0}), 1);
  RandomSource::setSeed(3);
  const int pick = RandomIndexOfMaxNaNLowest({nan, nan});
  EXPECT_TRUE(pick == 0 || pick == 1);
  EXPECT_THROW(RandomIndexOfMaxNaNLowest({}), KwError);
}

TEST(Placement, CandidateBansOfItemByClassKinds) {
  // Classes 0, 1 equal share; 2 (size 4) and 3 (size 2) specified.
  Tiny t({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {-1, -1, 4, 2});
  const int equal = t.group({1, 0}, 4.0, 0);
  const int spec = t.group({3, 2}, 0.0, 6);
  const int mixed = t.group({0, 1, 2, 3}, 4.0, 6);
  t.state->setStudentGroup(9, equal);
  t.state->setStudentGroup(8, spec);
  t.state->setStudentGroup(7, mixed);
  auto candidates = [&](int s) {
    return CandidateBansOfItem(*t.state, TInitem非定死::Create(*t.state, {s}));
  };
  t.put(0, 0);
  // Equal-share only: the fewest placed, in group order.
  EXPECT_EQ(candidates(9), (QList<int>{1}));
  t.put(1, 1);
  EXPECT_EQ(candidates(9), (QList<int>{1, 0}));
  // Specified only: lowest fill rate (2 of 4 = 1 of 2: both, in group order).
  t.put(2, 2);
  t.put(3, 2);
  t.put(4, 3);
  EXPECT_EQ(candidates(8), (QList<int>{3, 2}));
  // Mixed: equal share x = 2/4 = 0.5, specified y = 3/6 = 0.5: y = x gives specified.
  EXPECT_EQ(candidates(7), (QList<int>{2, 3}));
  // y > x: equal share.
  t.put(5, 3);
  EXPECT_EQ(candidates(7), (QList<int>{0, 1}));
  // y < x.
  t.put(6, 0);
  t.put(9, 1);
  EXPECT_EQ(candidates(7), (QList<int>{2}));
}

TEST(Placement, PlaceItemRules) {
  // Marks 50, 50, 90, 10: with 0 -> A and 1 -> B, student 2 (90) is best in the class
  // whose mean drops most... both hold 50: a tie broken at random.
  Tiny t({50, 50, 90, 10, 70}, {-1, -1, -1});
  const int all = t.group({0, 1, 2}, 5.0, 0);
  const int one = t.group({2}, 5.0 / 3, 0);
  for (int s = 0; s < 5; ++s)
    t.state->setStudentGroup(s, all);
  t.state->setStudentGroup(4, one);
  // A single-class group places directly.
  PlaceItem(*t.state, TInitem非定死::Create(*t.state, {4}), nullptr);
  EXPECT_EQ(t.state->classOf(4), 2);
  // Empty candidates: a random one among them.
  RandomSource::setSeed(9);
  PlaceItem(*t.state, TInitem非定死::Create(*t.state, {0}), nullptr);
  EXPECT_TRUE(t.state->classOf(0) == 0 || t.state->classOf(0) == 1);
  // The one remaining empty class is the only candidate.
  PlaceItem(*t.state, TInitem非定死::Create(*t.state, {1}), nullptr);
  EXPECT_NE(t.state->classOf(1), t.state->classOf(0));
  // Classes 0 and 1 hold 50 each, class 2 holds 70: every class has one student, so all
  // three are tried; 10 is best next to... the evaluation decides, and the item stays in
  // the last candidate when that is the best without a further move.
  const int removalsBefore = t.core->devCount();
  PlaceItem(*t.state, TInitem非定死::Create(*t.state, {3}), nullptr);
  const int moves = (t.core->devCount() - removalsBefore);
  // Best: with 70 (averages 50, 50, 40 -> deviation smallest), which is class 2, the last.
  EXPECT_EQ(t.state->classOf(3), 2);
  EXPECT_EQ(moves, 3); // put + two moves, no final move
  EXPECT_TRUE(t.core->evCompleted());
  EXPECT_LT(std::fabs(t.core->evaluation() - t.core->oracleEvaluation()), 1e-12);
}

TEST(Placement, PlaceItemMovesBackToAnEarlierBest) {
  Tiny t({50, 70, 30, 70}, {-1, -1});
  const int all = t.group({0, 1}, 2.0, 0);
  for (int s = 0; s < 4; ++s)
    t.state->setStudentGroup(s, all);
  t.put(0, 0); // 50
  t.put(1, 1); // 70
  t.put(2, 1); // 30: averages 50 and 50
  // 70 into class 0 (count 1, the only candidate with fewest students).
  PlaceItem(*t.state, TInitem非定死::Create(*t.state, {3}), nullptr);
  EXPECT_EQ(t.state->classOf(3), 0);
  // A two-candidate case whose first candidate wins: marks 80 in A, 20 in B, then 20.
  Tiny u({80, 20, 20}, {-1, -1});
  const int g = u.group({0, 1}, 1.5, 0);
  for (int s = 0; s < 3; ++s)
    u.state->setStudentGroup(s, g);
  u.put(0, 0);
  u.put(1, 1);
  const int before = u.core->devCount();
  PlaceItem(*u.state, TInitem非定死::Create(*u.state, {2}), nullptr);
  EXPECT_EQ(u.state->classOf(2), 0);         // averages 50 and 20 beat 80 and 20
  EXPECT_EQ(u.core->devCount() - before, 3); // put, move, move back
}

TEST(Placement, QuickSortOrdersByDifficultyDescending) {
  Tiny t({1, 2, 3, 4, 5, 6}, {-1, -1, -1, -1});
  const int g4 = t.group({0, 1, 2, 3}, 6, 0);
  const int g2 = t.group({0, 1}, 3, 0);
  t.state->setStudentGroup(0, g4);
  t.state->setStudentGroup(1, g2);
  t.state->setStudentGroup(2, g4);
  t.state->setStudentGroup(4, g2);
  TInitem非定死List items{
      TInitem非定死::Create(*t.state, {0}), TInitem非定死::Create(*t.state, {1}),
      TInitem非定死::Create(*t.state, {2, 3}), TInitem非定死::Create(*t.state, {4, 5})};
  QuickSortDESC难度(items, 0, 3);
  QList<double> d;
  for (const auto &it : items)
    d.append(it.难度);
  EXPECT_EQ(d, (QList<double>{1.0, 0.5, 0.5, 0.25}));
  EXPECT_EQ(items[0].Students, (QList<int>{4, 5}));
}

TEST(Placement, PlaceInitiallyPlacesEveryoneAndKeepsBundlesTogether) {
  FlatSchool f(120, 5, 17);
  PlaceInitially(*f.state, nullptr);
  for (int s = 0; s < 120; ++s)
    ASSERT_GE(f.state->classOf(s), 0) << s;
  for (int k = 0; k < f.state->bundleCount(); ++k)
    for (const int s : f.state->bundle(k))
      EXPECT_EQ(f.state->classOf(s), f.state->classOf(f.state->bundle(k).first()));
  for (int s = 0; s < 120; ++s) {
    const auto &g = f.state->group(f.state->groupOf(s));
    EXPECT_TRUE(g.contains(f.state->classOf(s)));
  }
  int smallest = 1000, largest = 0;
  for (int c = 0; c < 5; ++c) {
    smallest = std::min(smallest, f.state->settledCount(c));
    largest = std::max(largest, f.state->settledCount(c));
  }
  EXPECT_LE(largest - smallest, 3);
  EXPECT_TRUE(f.core->evCompleted());
  EXPECT_LT(std::fabs(f.core->evaluation() - f.core->oracleEvaluation()),
            1e-9 * std::max(1.0, std::fabs(f.core->oracleEvaluation())));
  EXPECT_EQ(CountPlacementSteps(*f.state), 120 - 3 * 1 - 1 * 2);
}
