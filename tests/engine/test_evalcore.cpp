#include "engine/evalcore.h"
#include "foundation/randomsource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// 6 students with marks 90..40, classes A and B; one subject, one counting segment
// (marks >= 75: students 0 and 1), gender (0, 2, 4 male; 1, 3, 5 female), one scatter
// group {0, 1, 2}.
struct SixStudents {
  TEvalCore core{2, 6};
  int avg, seg, male, female, san;
  SixStudents() {
    const double marks[] = {90, 80, 70, 60, 50, 40};
    avg = core.addAverageItem(1.0, 10.0, 6, 390.0);
    seg = core.addShareItem(1.0, 2.0, 2, 2.0, {3.0, 3.0}, 6);
    male = core.addShareItem(1.0, 1.0, 3, 3.0, {3.0, 3.0}, 6);
    female = core.addShareItem(1.0, 1.0, 3, 3.0, {3.0, 3.0}, 6);
    san = core.addScatterItem(0.5);
    for (int s = 0; s < 6; ++s) {
      core.addTouch(s, avg, marks[s]);
      if (s < 2)
        core.addTouch(s, seg, 1.0);
      core.addTouch(s, s % 2 == 0 ? male : female, 1.0);
      if (s < 3)
        core.addTouch(s, san, 0);
    }
    core.finishBuild();
  }
  void place(const int (&classes)[6]) {
    for (int s = 0; s < 6; ++s)
      core.onStudentMoved(s, core.studentClass(s), classes[s]);
    core.calcEvaluation();
  }
};

double relDiff(double a, double b) {
  return std::fabs(a - b) / std::max(1.0, std::fabs(b));
}

} // namespace

TEST(EvalCore, EmptyDivisionScoresOneOneZero) {
  SixStudents f;
  f.core.calcEvaluation();
  EXPECT_TRUE(f.core.evCompleted());
  EXPECT_DOUBLE_EQ(f.core.itemEvaluation(f.avg), 1.0);
  EXPECT_DOUBLE_EQ(f.core.itemEvaluation(f.seg), 1.0);
  EXPECT_DOUBLE_EQ(f.core.itemEvaluation(f.male), 1.0);
  EXPECT_DOUBLE_EQ(f.core.itemEvaluation(f.san), 0.0);
  EXPECT_DOUBLE_EQ(f.core.evaluation(), 4.0);
  EXPECT_EQ(f.core.classAverages(f.avg), (QList<double>{-1.0, -1.0}));
}

TEST(EvalCore, HandComputedSixStudentsTwoClasses) {
  SixStudents f;
  f.place({0, 0, 1, 1, 0, 1});
  // Averages 220/3 and 170/3: deviation 25/3, over 10 cubed = 125/216.
  EXPECT_NEAR(f.core.itemEvaluation(f.avg), 91.0 / 216.0, 1e-15);
  EXPECT_NEAR(f.core.classAverage(f.avg, 0), 220.0 / 3, 1e-12);
  // Segment totals 2 and 0 against targets 1 and 1: spread 1, normaliser 2.
  EXPECT_NEAR(f.core.itemEvaluation(f.seg), 0.875, 1e-15);
  // Gender totals 2/1 and 1/2 against 1.5: spread 0.5, normaliser 1.
  EXPECT_NEAR(f.core.itemEvaluation(f.male), 0.875, 1e-15);
  EXPECT_NEAR(f.core.itemEvaluation(f.female), 0.875, 1e-15);
  // Students 0 and 1 share class A: one pair.
  EXPECT_EQ(f.core.itemEvaluation(f.san), -1.0);
  EXPECT_NEAR(f.core.evaluation(), 91.0 / 216.0 + 3 * 0.875 - 0.5, 1e-14);
  EXPECT_NEAR(f.core.oracleEvaluation(), f.core.evaluation(), 1e-14);
  EXPECT_EQ(f.core.classTargets(f.seg), (QList<double>{1.0, 1.0}));
}

TEST(EvalCore, PartialPlacementScalesTargetsAndEmptyClassesCountAsMinusOne) {
  SixStudents f;
  f.place({0, -1, -1, 1, -1, -1}); // 90 in A, 60 in B
  const QList<double> oracle = f.core.oracleItemEvaluations();
  for (int i = 0; i < f.core.itemCount(); ++i)
    EXPECT_NEAR(f.core.itemEvaluation(i), oracle[i], 1e-12) << i;
  // Only 90 placed: class B counts with -1.0.
  f.place({0, -1, -1, -1, -1, -1});
  EXPECT_NEAR(f.core.spread(f.avg), 45.5, 1e-12);
  EXPECT_NEAR(f.core.itemEvaluation(f.avg), 1 - std::pow(4.55, 3), 1e-9);
  // Segment: 1 of 2 placed, targets scaled by 1/2: totals (1, 0) against (0.5, 0.5).
  EXPECT_NEAR(f.core.spread(f.seg), 0.5, 1e-12);
}

TEST(EvalCore, MoveAndReverseRestoreCountsAndTotalsExactly) {
  SixStudents f;
  f.place({0, 0, 1, 1, 0, 1});
  const double before = f.core.evaluation();
  const int counts0 = f.core.classContributors(f.avg, 0);
  const double total0 = f.core.classTotal(f.avg, 0);
  f.core.onStudentMoved(4, 0, 1);
  f.core.calcEvaluation();
  EXPECT_NE(f.core.evaluation(), before);
  f.core.onStudentMoved(4, 1, 0);
  f.core.calcEvaluation();
  EXPECT_EQ(f.core.classContributors(f.avg, 0), counts0);
  EXPECT_EQ(f.core.classTotal(f.avg, 0), total0);
  EXPECT_EQ(f.core.classContributors(f.male, 1), 1);
  EXPECT_NEAR(f.core.evaluation(), before, 1e-12);
}

TEST(EvalCore, ScatterGroupCountsSameClassPairs) {
  TEvalCore core(2, 5);
  const int san = core.addScatterItem(1.0);
  for (int s = 0; s < 5; ++s)
    core.addTouch(s, san, 0);
  core.finishBuild();
  for (int s = 0; s < 4; ++s)
    core.onStudentMoved(s, -1, 0);
  core.onStudentMoved(4, -1, 1);
  core.calcEvaluation();
  EXPECT_EQ(core.itemEvaluation(san), -6.0);
  core.onStudentMoved(0, 0, 1);
  core.calcEvaluation();
  EXPECT_EQ(core.itemEvaluation(san), -4.0);
  EXPECT_EQ(core.evaluation(), -4.0);
}

TEST(EvalCore, ZeroMarkChangesCountsNotTotals) {
  TEvalCore core(2, 2);
  const int avg = core.addAverageItem(1.0, 5.0, 2, 80.0);
  core.addTouch(0, avg, 0.0);
  core.addTouch(1, avg, 80.0);
  core.finishBuild();
  core.onStudentMoved(0, -1, 0);
  core.onStudentMoved(1, -1, 1);
  core.calcEvaluation();
  EXPECT_EQ(core.classContributors(avg, 0), 1);
  EXPECT_EQ(core.classTotal(avg, 0), 0.0);
  EXPECT_EQ(core.classAverages(avg), (QList<double>{0.0, 80.0}));
  EXPECT_NEAR(core.evaluation(), core.oracleEvaluation(), 1e-12);
}

namespace {

// A random school of items for the running-sum checks.
struct RandomCore {
  int classes, students;
  std::unique_ptr<TEvalCore> core;
  RandomCore(int c, int n, std::uint64_t seed) : classes(c), students(n) {
    RandomSource::setSeed(seed);
    core = std::make_unique<TEvalCore>(c, n);
    QList<double> sizes(c, double(n) / c);
    std::vector<std::vector<std::pair<int, double>>> touches{size_t(n)};
    for (int subject = 0; subject < 3; ++subject) {
      double total = 0;
      std::vector<double> marks(size_t(n), 0.0);
      for (int s = 0; s < n; ++s) {
        marks[size_t(s)] = 40 + RandomSource::below(121) * 0.5;
        total += marks[size_t(s)];
      }
      const int item = core->addAverageItem(1.0 + subject, 3.0, n, total);
      for (int s = 0; s < n; ++s)
        touches[size_t(s)].push_back({item, marks[size_t(s)]});
    }
    for (int v = 0; v < 3; ++v) {
      std::vector<double> values;
      std::vector<int> who;
      double total = 0;
      for (int s = 0; s < n; ++s)
        if (RandomSource::below(3) == 0) {
          who.push_back(s);
          values.push_back(v == 2 ? 0.37 + RandomSource::unit() : 1.0);
          total += values.back();
        }
      const int item = core->addShareItem(0.7, 0.6, int(who.size()), total, sizes, n);
      for (size_t k = 0; k < who.size(); ++k)
        touches[size_t(who[k])].push_back({item, values[k]});
    }
    const int san = core->addScatterItem(0.3);
    for (int s = 0; s < n; s += 7)
      touches[size_t(s)].push_back({san, 0});
    for (int s = 0; s < n; ++s)
      for (auto [item, value] : touches[size_t(s)])
        core->addTouch(s, item, value);
    core->finishBuild();
  }
};

} // namespace

TEST(EvalCore, IncrementalAgreesWithOracleAndScoringWithApplying) {
  RandomCore r(7, 120, 11);
  TEvalCore &core = *r.core;
  TEvalScratch scratch;
  // Place everyone, checking the scaled phase on the way.
  for (int s = 0; s < r.students; ++s) {
    core.onStudentMoved(s, -1, int(RandomSource::below(std::uint64_t(r.classes))));
    core.calcEvaluation();
    if (s % 17 == 0) {
      ASSERT_LT(std::fabs(core.evaluation() - core.oracleEvaluation()), 1e-9) << s;
    }
  }
  for (int step = 0; step < 3000; ++step) {
    const int a = int(RandomSource::below(std::uint64_t(r.students)));
    const int b = int(RandomSource::below(std::uint64_t(r.students)));
    const int ca = core.studentClass(a), cb = core.studentClass(b);
    TEvalCore::Move moves[2] = {{a, ca, cb}, {b, cb, ca}};
    const int n = (step % 3 == 0) ? 1 : 2;
    if (n == 1)
      moves[0].b2 = int(RandomSource::below(std::uint64_t(r.classes)));
    if (a == b || moves[0].b1 == moves[0].b2)
      continue;
    const double scored = core.scoreMoves(moves, n, scratch);
    for (int k = 0; k < n; ++k)
      core.onStudentMoved(moves[k].student, moves[k].b1, moves[k].b2);
    core.calcEvaluation();
    ASSERT_EQ(scored, core.evaluation()) << step; // bit for bit
  }
  EXPECT_LT(relDiff(core.evaluation(), core.oracleEvaluation()), 1e-9);
  const QList<double> oracle = core.oracleItemEvaluations();
  for (int i = 0; i < core.itemCount(); ++i)
    EXPECT_NEAR(core.itemEvaluation(i), oracle[i], 1e-9) << i;
}

TEST(EvalCore, RebuildsTheSumAfterManyRemovalsAndWeightChangesReSum) {
  RandomCore r(3, 12, 5);
  TEvalCore &core = *r.core;
  for (int s = 0; s < r.students; ++s)
    core.onStudentMoved(s, -1, s % 3);
  core.calcEvaluation();
  TEvalScratch scratch;
  bool rebuilt = false;
  for (int k = 0; k < 30000 && !rebuilt; ++k) {
    const int from = core.studentClass(0), to = (from + 1) % 3;
    const TEvalCore::Move mv{0, from, to};
    const double scored = core.scoreMoves(&mv, 1, scratch);
    const int before = core.devCount();
    core.onStudentMoved(0, from, to);
    core.calcEvaluation();
    ASSERT_EQ(scored, core.evaluation());
    rebuilt = core.devCount() < before;
  }
  EXPECT_TRUE(rebuilt);
  EXPECT_EQ(core.devCount(), 0);
  EXPECT_LT(relDiff(core.evaluation(), core.oracleEvaluation()), 1e-9);
  // A changed weight takes effect in the sum at once.
  core.setWeight(0, 10.0);
  core.reSum();
  EXPECT_LT(relDiff(core.evaluation(), core.oracleEvaluation()), 1e-9);
  core.resyncRunningSums();
  EXPECT_LT(relDiff(core.evaluation(), core.oracleEvaluation()), 1e-9);
}

namespace {

// A RandomCore with every student placed, classes dealt round-robin.
void placeRoundRobin(RandomCore &r) {
  for (int s = 0; s < r.students; ++s)
    r.core->onStudentMoved(s, -1, s % r.classes);
  r.core->calcEvaluation();
}

// Swap moves of the two sides: side 0 from its class to side 1's, side 1 back.
int swapMoves(const TEvalCore &core, const std::vector<int> &side0, const std::vector<int> &side1,
              TEvalCore::Move *moves) {
  const int a = core.studentClass(side0[0]), b = core.studentClass(side1[0]);
  int n = 0;
  for (const int s : side0)
    moves[n++] = {s, a, b};
  for (const int s : side1)
    moves[n++] = {s, b, a};
  return n;
}

} // namespace

// The ceiling of a swap is never below what scoring the swap gains, whatever the sides
// (one or two students each, the side from A kept across calls as the rotor walk keeps
// it), on the live figures and on a copy; and many swaps of a placed division are bounded
// below zero.
TEST(EvalCore, GainCeilingIsNeverBelowTheScoredGain) {
  RandomCore r(6, 150, 31);
  TEvalCore &core = *r.core;
  placeRoundRobin(r);
  TEvalScratch kept, fresh, scoring;
  int finite = 0, negative = 0, checked = 0;
  for (int step = 0; step < 4000; ++step) {
    // Every 40 steps a swap is made, so the figures move on.
    core.refreshCeiling();
    TEvalCore::Figures copy;
    core.copyFigures(copy);
    const int a = step / 40 % r.students; // the side from A stays for 40 calls
    const int pairs = step % 3 == 0 ? 2 : 1;
    std::vector<int> side0{a}, side1;
    if (pairs == 2)
      side0.push_back((a + r.classes) % r.students); // same class as a
    const int b = int(RandomSource::below(std::uint64_t(r.students)));
    side1.push_back(b);
    if (pairs == 2)
      side1.push_back((b + r.classes) % r.students);
    const int ca = core.studentClass(a), cb = core.studentClass(b);
    if (ca == cb || std::count(side0.begin(), side0.end(), b) ||
        std::count(side0.begin(), side0.end(), side1.back()))
      continue;
    TEvalCore::Move moves[4];
    const int n = swapMoves(core, side0, side1, moves);
    const double scored = core.scoreMoves(moves, n, scoring);
    const double gain = scored - core.evaluation();
    const double ceiling = core.gainCeiling(moves, n, kept);
    ASSERT_GE(ceiling, gain) << step;
    EXPECT_EQ(ceiling, core.gainCeiling(moves, n, fresh)) << step;
    fresh = TEvalScratch();
    EXPECT_EQ(ceiling, core.gainCeiling(copy, moves, n, kept)) << step;
    ++checked;
    finite += std::isfinite(ceiling) ? 1 : 0;
    negative += ceiling < 0 ? 1 : 0;
    if (step % 40 == 39) {
      for (int k = 0; k < n; ++k)
        core.onStudentMoved(moves[k].student, moves[k].b1, moves[k].b2);
      core.calcEvaluation();
      // The copy still scores the division it was made of.
      EXPECT_EQ(core.scoreMoves(copy, moves, n, scoring), scored);
    }
  }
  EXPECT_GT(checked, 2000);
  EXPECT_EQ(finite, checked);
  EXPECT_GT(negative, checked / 3);
}

// What the ceiling does not cover is never passed over: moves that change a class
// average's contributor count, a negative weight, targets scaled while students are
// unplaced, a ceiling asked before the figures were refreshed.
TEST(EvalCore, GainCeilingOnlyCoversWhatItCanBound) {
  const double inf = std::numeric_limits<double>::infinity();
  // Students 0-3 have a mark, 4 and 5 none; weights of the share item by case.
  for (const double shareWeight : {1.0, -1.0}) {
    TEvalCore core(2, 6);
    const int avg = core.addAverageItem(1.0, 5.0, 4, 4 * 60.0);
    const int share = core.addShareItem(shareWeight, 1.0, 3, 3.0, {3.0, 3.0}, 6);
    for (int s = 0; s < 4; ++s)
      core.addTouch(s, avg, 50.0 + 5 * s);
    for (const int s : {0, 2, 5})
      core.addTouch(s, share, 1.0);
    core.finishBuild();
    TEvalScratch scratch;
    for (int s = 0; s < 5; ++s)
      core.onStudentMoved(s, -1, s % 2);
    core.calcEvaluation();
    const TEvalCore::Move swap01[2] = {{0, 0, 1}, {1, 1, 0}};
    // Student 5 unplaced: the share item's targets are scaled.
    core.refreshCeiling();
    EXPECT_FALSE(core.gainCeiling(swap01, 2, scratch) <= 0.0);
    core.onStudentMoved(5, -1, 1);
    core.calcEvaluation();
    EXPECT_EQ(core.gainCeiling(swap01, 2, scratch), inf) << "not refreshed";
    core.refreshCeiling();
    const double ceiling = core.gainCeiling(swap01, 2, scratch);
    if (shareWeight > 0)
      EXPECT_TRUE(std::isfinite(ceiling));
    else
      EXPECT_TRUE(std::isnan(ceiling)) << "a negative weight is not bounded";
    // Student 4 has no mark, student 1 has one: the averages' counts would change.
    const TEvalCore::Move swap41[2] = {{4, 0, 1}, {1, 1, 0}};
    EXPECT_EQ(core.gainCeiling(swap41, 2, scratch), inf);
    // One against two, and a move alone.
    const TEvalCore::Move uneven[3] = {{0, 0, 1}, {1, 1, 0}, {3, 1, 0}};
    EXPECT_EQ(core.gainCeiling(uneven, 3, scratch), inf);
    EXPECT_EQ(core.gainCeiling(swap01, 1, scratch), inf);
  }
}

// Many scatter groups are taken together in the ceiling: their part of a swap's ceiling is
// the exact change of their weighted pairs, on the live figures and on a copy, through
// moves made and undone by a checkpoint; a weight that differs from the others ends it, and
// the ceiling still bounds every swap.
TEST(EvalCore, ManyScatterGroupsAreBoundedTogetherExactly) {
  RandomSource::setSeed(41);
  const int classes = 5, students = 60;
  TEvalCore core(classes, students);
  std::vector<std::vector<int>> touches(students);
  for (int g = 0; g < 900; ++g) {
    const int item = core.addScatterItem(0.7);
    std::vector<int> members;
    while (int(members.size()) < 2 + g % 3) {
      const int s = int(RandomSource::below(students));
      if (std::find(members.begin(), members.end(), s) == members.end())
        members.push_back(s);
    }
    for (const int s : members)
      touches[size_t(s)].push_back(item);
  }
  for (int s = 0; s < students; ++s)
    for (const int item : touches[size_t(s)])
      core.addTouch(s, item, 0);
  core.finishBuild();
  ASSERT_TRUE(core.scatterTogether());
  for (int s = 0; s < students; ++s)
    core.onStudentMoved(s, -1, s % classes);
  core.calcEvaluation();
  TEvalScratch kept, scoring;
  TEvalCheckpoint checkpoint;
  const auto randomSwap = [&](TEvalCore::Move *moves) {
    const int a = int(RandomSource::below(students));
    int b = int(RandomSource::below(students));
    while (core.studentClass(b) == core.studentClass(a))
      b = int(RandomSource::below(students));
    std::vector<int> side0{a}, side1{b};
    if (RandomSource::below(2) == 0) {
      for (int s = 0; s < students && side0.size() < 2; ++s)
        if (s != a && core.studentClass(s) == core.studentClass(a))
          side0.push_back(s);
      for (int s = students - 1; s >= 0 && side1.size() < 2; --s)
        if (s != b && core.studentClass(s) == core.studentClass(b))
          side1.push_back(s);
    }
    return swapMoves(core, side0, side1, moves);
  };
  for (int step = 0; step < 3000; ++step) {
    core.refreshCeiling();
    TEvalCore::Move moves[4];
    const int n = randomSwap(moves);
    const double gain = core.scoreMoves(moves, n, scoring) - core.evaluation();
    const double ceiling = core.gainCeiling(moves, n, kept, 0.0);
    ASSERT_GE(ceiling, gain) << step;
    // Each pair weighs 0.7: anything but the exact count would be off by that much; the
    // rest is the rounding allowance.
    ASSERT_LT(ceiling - gain, 1e-3) << step << " the scatter part is exact";
    TEvalCore::Figures copy;
    core.copyFigures(copy);
    ASSERT_EQ(core.gainCeiling(copy, moves, n, kept, 0.0), ceiling) << step;
    if (step % 50 == 49) {
      // Made and taken back, then made.
      core.saveCheckpoint(moves, n, checkpoint);
      for (int k = 0; k < n; ++k)
        core.onStudentMoved(moves[k].student, moves[k].b1, moves[k].b2);
      core.calcEvaluation();
      core.restoreCheckpoint(checkpoint);
      core.refreshCeiling();
      ASSERT_EQ(core.gainCeiling(moves, n, kept, 0.0), ceiling) << step;
      for (int k = 0; k < n; ++k)
        core.onStudentMoved(moves[k].student, moves[k].b1, moves[k].b2);
      core.calcEvaluation();
    }
  }
  EXPECT_LT(std::fabs(core.evaluation() - core.oracleEvaluation()), 1e-9);
  // Another weight for one group: item by item again.
  core.setWeight(0, 1.5);
  core.reSum();
  EXPECT_FALSE(core.scatterTogether());
  for (int step = 0; step < 500; ++step) {
    core.refreshCeiling();
    TEvalCore::Move moves[4];
    const int n = randomSwap(moves);
    const double gain = core.scoreMoves(moves, n, scoring) - core.evaluation();
    ASSERT_GE(core.gainCeiling(moves, n, kept), gain) << step;
  }
}
