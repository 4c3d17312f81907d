#include "bzrdrawcases.h"
#include "engine/bzrdrawsolver.h"
#include "foundation/kwerror.h"
#include "foundation/randomsource.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>
#include <iostream>
#include <map>
#include <numeric>
#include <random>
#include <set>

namespace {
QList<QList<int>> fullLists(int n) {
  QList<int> all;
  for (int b = 0; b < n; ++b)
    all.append(b);
  return QList<QList<int>>(n, all);
}

BigCount factorial(int n) {
  BigCount f(1);
  for (int i = 2; i <= n; ++i)
    f *= std::uint64_t(i);
  return f;
}

bool isPermutationWithin(const QList<int> &sol, const QList<QList<int>> &cand) {
  std::set<int> seen;
  for (int p = 0; p < sol.size(); ++p) {
    if (!cand[p].contains(sol[p]) || !seen.insert(sol[p]).second)
      return false;
  }
  return true;
}
} // namespace

TEST(BzrDrawSolver, CheckItemFiringTable) {
  struct Case {
    int dr;
    QList<int> balls, baskets, solution;
    bool fires;
  } cases[] = {
      // dr -1: every concerned ball sits in a concerned basket.
      {-1, {0, 1}, {2, 3}, {2, 3, 0, 1}, true},
      {-1, {0, 1}, {2, 3}, {3, 2, 1, 0}, true},
      {-1, {0, 1}, {2, 3}, {2, 0, 3, 1}, false},
      // dr 1: every concerned basket holds a concerned ball.
      {1, {0, 1}, {2}, {2, 0, 1, 3}, true},
      {1, {0, 1}, {2}, {0, 2, 1, 3}, true},
      {1, {0, 1}, {2}, {0, 1, 2, 3}, false},
      {1, {0, 1}, {2, 3}, {2, 0, 1, 3}, false},
  };
  for (const Case &c : cases) {
    T再排除CheckItem item = T再排除CheckItem::Create(c.balls, c.baskets, c.dr);
    EXPECT_EQ(item.Check(c.solution), c.fires) << c.dr << " " << c.solution[0];
  }
  // The batch form reads each ball at its place among the batch players.
  T再排除CheckItem item = T再排除CheckItem::Create({3}, {1}, -1);
  EXPECT_TRUE(item.Check(QList<int>{5, 3}, QList<int>{0, 1}));
  EXPECT_FALSE(item.Check(QList<int>{5, 3}, QList<int>{1, 0}));
  try {
    item.Check(QList<int>{5}, QList<int>{0});
    FAIL();
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("TGX.GetIndexOf<T>"));
  }
}

TEST(BzrDrawSolver, CountsAssignments) {
  EXPECT_EQ(CountCompleteAssignments(5, fullLists(5)), BigCount(120));
  // A hand matrix: 0 -> {0,1}, 1 -> {0,1}, 2 -> {1,2}: two ways (0,1 swap; 2 takes 2).
  EXPECT_EQ(CountCompleteAssignments(3, {{0, 1}, {0, 1}, {1, 2}}), BigCount(2));
  // 0 -> {0,1}, 1 -> {1,2}, 2 -> {0,2}: two cycles.
  EXPECT_EQ(CountCompleteAssignments(3, {{0, 1}, {1, 2}, {0, 2}}), BigCount(2));
  EXPECT_EQ(CountCompleteAssignments(3, {{0, 1}, {}, {0, 1, 2}}), BigCount(0));
  EXPECT_EQ(CountCompleteAssignments(2, {{0}, {0}}), BigCount(0));
  // 21 and more classes do not wrap: 25! and 127! exactly.
  EXPECT_EQ(CountCompleteAssignments(25, fullLists(25)).toString(),
            QStringLiteral("15511210043330985984000000"));
  EXPECT_EQ(CountCompleteAssignments(127, fullLists(127)), factorial(127));
  // Restricted players among many free ones: 30 classes, two teachers limited to {0,1}.
  QList<QList<int>> lists = fullLists(30);
  lists[4] = {0, 1};
  lists[9] = {0, 1};
  EXPECT_EQ(CountCompleteAssignments(30, lists), factorial(28) * BigCount(2));
}

TEST(BzrDrawSolver, DrawRespectsCandidatesAndItems) {
  QList<int> sol;
  EXPECT_FALSE(DrawBallsIntoBaskets(2, {{0}, {0}}, {}, sol));
  EXPECT_FALSE(DrawBallsIntoBaskets(2, {{0, 1}, {}}, {}, sol));
  EXPECT_TRUE(sol.isEmpty());

  // Player 0 and 1 must not both be in {2,3}; player 0 must not be in 0.
  QList<QList<int>> cand = {{1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}};
  QList<T再排除CheckItem> items = {T再排除CheckItem::Create({0, 1}, {2, 3}, -1)};
  for (int seed = 0; seed < 50; ++seed) {
    RandomSource::setSeed(seed);
    ASSERT_TRUE(DrawBallsIntoBaskets(4, cand, items, sol));
    EXPECT_TRUE(isPermutationWithin(sol, cand));
    EXPECT_FALSE(items[0].Check(sol));
  }
}

TEST(BzrDrawSolver, UnconstrainedDrawReachesEveryAssignment) {
  std::set<QList<int>> seen;
  QList<int> sol;
  for (int seed = 0; seed < 200; ++seed) {
    RandomSource::setSeed(seed);
    ASSERT_TRUE(DrawBallsIntoBaskets(3, fullLists(3), {}, sol));
    seen.insert(sol);
  }
  EXPECT_EQ(seen.size(), 6u);
}

TEST(BzrDrawSolver, InfeasibleTwelveTeachersAnswerQuickly) {
  // Twelve teachers, every class allowed, but items that together forbid every class for
  // teacher 0 (one item per class: "teacher 0 must not sit in class b").
  QList<T再排除CheckItem> items;
  for (int b = 0; b < 12; ++b)
    items.append(T再排除CheckItem::Create({0}, {b}, -1));
  QElapsedTimer timer;
  timer.start();
  QList<int> sol;
  DrawSearchStats stats;
  EXPECT_FALSE(DrawBallsIntoBaskets(12, fullLists(12), items, sol, &stats));
  EXPECT_LT(timer.elapsed(), 1000);
  EXPECT_FALSE(stats.budgetExhausted);

  // Pigeonholes hidden in an item: teachers 0..5 may only take classes 0..5, and an item
  // rejects every assignment in which those classes all hold teachers 0..5.
  QList<QList<int>> cand;
  for (int p = 0; p < 12; ++p)
    cand.append(p < 6 ? QList<int>{0, 1, 2, 3, 4, 5} : QList<int>{6, 7, 8, 9, 10, 11});
  QList<T再排除CheckItem> pigeon = {
      T再排除CheckItem::Create({0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, 1)};
  timer.restart();
  EXPECT_FALSE(DrawBallsIntoBaskets(12, cand, pigeon, sol, &stats));
  EXPECT_LT(timer.elapsed(), 1000);

  // A search that needs more nodes than it may visit gives up and says so.
  EXPECT_FALSE(DrawBallsIntoBaskets(12, fullLists(12), {}, sol, &stats, 5));
  EXPECT_TRUE(stats.budgetExhausted);
  EXPECT_TRUE(sol.isEmpty());
}

TEST(BzrDrawSolver, BatchChoiceMaximisesRemainingCount) {
  // Player 0 (the batch) may take 0 or 1. Players 1 and 2 may take {0, 2} and {0, 1, 2}.
  // Taking 0 leaves 1 -> 2, 2 -> 1: one way; taking 1 leaves {0,2} x {0,2}: two ways.
  QList<QList<int>> cand = {{0, 1}, {0, 2}, {0, 1, 2}};
  QList<int> batch;
  for (int seed = 0; seed < 20; ++seed) {
    RandomSource::setSeed(seed);
    ASSERT_TRUE(TryGetBatch1Solution(3, 1, {0}, batch, {}, cand));
    EXPECT_EQ(batch, QList<int>{1});
  }
  // An item that rejects the better choice leaves the other.
  QList<T再排除CheckItem> items = {T再排除CheckItem::Create({0}, {1}, -1)};
  ASSERT_TRUE(TryGetBatch1Solution(3, 1, {0}, batch, items, cand));
  EXPECT_EQ(batch, QList<int>{0});
  // Every choice leaves nothing: false.
  EXPECT_FALSE(TryGetBatch1Solution(3, 1, {0}, batch, {}, {{0, 1}, {2}, {2}}));

  for (auto bad : {0, 3}) {
    QList<int> players = bad == 0 ? QList<int>{} : QList<int>{0, 1, 2};
    try {
      TryGetBatch1Solution(3, bad, players, batch, {}, cand);
      FAIL();
    } catch (const KwError &e) {
      EXPECT_EQ(e.message(), QStringLiteral("TryGetBatch1Solution"));
    }
  }
}

TEST(BzrDrawSolver, BatchGivesUpBeyondItsChoiceBudget) {
  // Four batch players over twelve classes: 12*11*10*9 choices, more than a budget of 100.
  QList<QList<int>> cand = fullLists(12);
  QList<int> batch;
  DrawSearchStats stats;
  EXPECT_FALSE(TryGetBatch1Solution(12, 4, {0, 1, 2, 3}, batch, {}, cand, &stats, 100));
  EXPECT_TRUE(stats.budgetExhausted);
  EXPECT_TRUE(batch.isEmpty());
  // Within the budget the same call answers.
  EXPECT_TRUE(TryGetBatch1Solution(12, 4, {0, 1, 2, 3}, batch, {}, cand, &stats));
  EXPECT_FALSE(stats.budgetExhausted);
  EXPECT_EQ(batch.size(), 4);
}

TEST(BzrDrawSolver, BatchGivesUpBeyondItsCountingWork) {
  // Fourteen classes; player 0 (the batch) may take any, every other player about half of
  // them, tangled: every count takes real work.
  std::mt19937_64 gen(5);
  QList<QList<int>> cand = fullLists(14);
  for (int p = 1; p < 14; ++p) {
    cand[p].clear();
    for (int b = 0; b < 14; ++b)
      if (gen() % 2)
        cand[p].append(b);
  }
  QList<int> batch;
  DrawSearchStats stats;
  EXPECT_FALSE(TryGetBatch1Solution(14, 1, {0}, batch, {}, cand, &stats, kBatchChoiceBudget, 10));
  EXPECT_TRUE(stats.budgetExhausted);
  EXPECT_EQ(stats.reason, QStringLiteral("计数工作量超出预算"));
  EXPECT_TRUE(batch.isEmpty());
  // With the usual budget the count is exact: no class leaves more than the one chosen.
  ASSERT_TRUE(TryGetBatch1Solution(14, 1, {0}, batch, {}, cand, &stats));
  EXPECT_FALSE(stats.budgetExhausted);
  const BigCount chosen = CountRemainingAssignments(14, 1, {0}, cand, batch);
  EXPECT_FALSE(chosen.isZero());
  for (int b = 0; b < 14; ++b)
    EXPECT_LE(CountRemainingAssignments(14, 1, {0}, cand, {b}), chosen);
}

namespace {

// Random candidate lists of every kind: all baskets, all but a few, a few, any subset.
QList<QList<int>> randomLists(int n, std::mt19937_64 &gen) {
  QList<QList<int>> lists;
  for (int p = 0; p < n; ++p) {
    const int kind = int(gen() % 4);
    QList<int> list;
    for (int b = 0; b < n; ++b) {
      const std::uint64_t r = gen() % 100;
      const bool take = kind == 0 ? true : kind == 1 ? r >= 20 : kind == 2 ? r < 25 : r < 50;
      if (take)
        list.append(b);
    }
    std::shuffle(list.begin(), list.end(), gen);
    lists.append(list);
  }
  return lists;
}

} // namespace

// Counts and batch choices on random small cases against trying everything.
TEST(BzrDrawSolver, CountsAndBatchChoicesMatchExhaustiveSearch) {
  std::mt19937_64 gen(20240611);
  for (int round = 0; round < 250; ++round) {
    const int n = 1 + int(gen() % 7);
    const QList<QList<int>> lists = randomLists(n, gen);
    std::vector<int> everyone(static_cast<size_t>(n));
    std::iota(everyone.begin(), everyone.end(), 0);
    std::vector<char> used(size_t(n), 0);
    ASSERT_EQ(CountCompleteAssignments(n, lists),
              BigCount(bzrdrawcases::bruteForceCount(lists, used, everyone)))
        << round;
    if (n < 2)
      continue;
    // A batch of the first k players (k < n), with an item on the first batch player.
    const int k = 1 + int(gen() % std::uint64_t(n - 1));
    QList<int> batchPlayers;
    std::vector<int> rest;
    for (int p = 0; p < n; ++p) {
      if (p < k)
        batchPlayers.append(p);
      else
        rest.push_back(p);
    }
    QList<T再排除CheckItem> items;
    if (gen() % 2)
      items.append(T再排除CheckItem::Create({0}, {int(gen() % std::uint64_t(n))}, -1));
    // Every admissible batch choice with its count.
    std::uint64_t best = 0;
    bool any = false;
    std::map<QList<int>, std::uint64_t> countOf;
    QList<int> choice(k, -1);
    auto visit = [&](auto &&self, int d) -> void {
      if (d == k) {
        for (const auto &item : items)
          if (item.Check(batchPlayers, choice))
            return;
        const std::uint64_t c = bzrdrawcases::bruteForceCount(lists, used, rest);
        ASSERT_EQ(CountRemainingAssignments(n, k, batchPlayers, lists, choice), BigCount(c));
        countOf[choice] = c;
        best = any ? std::max(best, c) : c;
        any = true;
        return;
      }
      for (int b : lists[d])
        if (!used[size_t(b)]) {
          used[size_t(b)] = 1;
          choice[d] = b;
          self(self, d + 1);
          used[size_t(b)] = 0;
        }
    };
    visit(visit, 0);
    QList<int> batch;
    DrawSearchStats stats;
    const bool found = TryGetBatch1Solution(n, k, batchPlayers, batch, items, lists, &stats);
    EXPECT_FALSE(stats.budgetExhausted);
    ASSERT_EQ(found, any && best > 0) << round;
    EXPECT_TRUE(!found || countOf.at(batch) == best) << round;
  }
}

namespace {

// Thirty classes; players 0..3 unrestricted (the batch), every other player kept out of up
// to three random classes, some of them sharing classes.
QList<QList<int>> schoolOfThirty(std::mt19937_64 &gen, int mustNot) {
  QList<QList<int>> lists = fullLists(30);
  for (int p = 4; p < 30; ++p) {
    QList<int> out;
    const int count = mustNot >= 0 ? mustNot : int(gen() % 4);
    while (out.size() < count) {
      const int b = int(gen() % 30);
      if (!out.contains(b))
        out.append(b);
    }
    for (int b : out)
      lists[p].removeAll(b);
  }
  return lists;
}

} // namespace

// Many players with must-not classes in one tangle are counted exactly: the count by
// player 0's choice summed equals the whole count (both ways of counting agree), for 30
// and, past the 128-bit arithmetic, 40 classes.
TEST(BzrDrawSolver, CountsTangledMustNotPresetsExactly) {
  std::mt19937_64 gen(7);
  for (const int n : {30, 40}) {
    QList<QList<int>> lists = fullLists(n);
    for (int p = 1; p < n; ++p)
      for (int j = 0; j < 3; ++j)
        lists[p].removeAll((p * 7 + j * 11) % n);
    lists[0] = {0, 5, 9};
    QElapsedTimer timer;
    timer.start();
    const BigCount whole = CountCompleteAssignments(n, lists);
    BigCount sum;
    for (int b : lists[0])
      sum += CountRemainingAssignments(n, 1, {0}, lists, {b});
    EXPECT_EQ(whole, sum) << n;
    EXPECT_FALSE(whole.isZero());
    std::cout << n << " classes, every player kept out of 3: " << timer.elapsed() << " ms"
              << std::endl;
  }
  // Every player may take only two classes, in one long cycle: exactly 2 ways.
  QList<QList<int>> cycle;
  for (int p = 0; p < 60; ++p)
    cycle.append({p, (p + 1) % 60});
  EXPECT_EQ(CountCompleteAssignments(60, cycle), BigCount(2));
}

// 30 classes, 4 linked head teachers in the batch, every other head teacher kept out of up
// to 3 classes: the batch choice is weighed exactly over all 657 720 choices, well inside
// the budgets, and no sampled choice leaves more complete assignments than the one chosen.
TEST(BzrDrawSolver, ThirtyClassesWithFourLinkedTeachersAreWeighedExactly) {
  std::mt19937_64 gen(2024);
  for (const int mustNot : {-1, 3}) {
    const QList<QList<int>> lists = schoolOfThirty(gen, mustNot);
    QList<int> batch;
    DrawSearchStats stats;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(TryGetBatch1Solution(30, 4, {0, 1, 2, 3}, batch, {}, lists, &stats));
    const qint64 ms = timer.elapsed();
    std::cout << "30 classes, 4 linked, others kept out of "
              << (mustNot < 0 ? "up to 3" : "exactly 3") << ": " << ms << " ms, " << stats.nodes
              << " choices" << std::endl;
    EXPECT_FALSE(stats.budgetExhausted);
    EXPECT_EQ(stats.nodes, 657720u);
    const BigCount chosen = CountRemainingAssignments(30, 4, {0, 1, 2, 3}, lists, batch);
    for (int i = 0; i < 40; ++i) {
      QList<int> other;
      while (other.size() < 4) {
        const int b = int(gen() % 30);
        if (!other.contains(b))
          other.append(b);
      }
      EXPECT_LE(CountRemainingAssignments(30, 4, {0, 1, 2, 3}, lists, other), chosen);
    }
  }
}

namespace {

BigCount fallingCount(int n, int k) {
  BigCount r(1);
  for (int i = 0; i < k; ++i)
    r *= std::uint64_t(n - i);
  return r;
}

} // namespace

// The school shapes at their full sizes: counts exact (closed forms, or the table over sets
// of baskets), batch choices weighed exactly over every choice (none gives up, the one
// chosen leaves at least as many assignments as any other tried, on restrictive lists of
// three linked head teachers the most any choice leaves), and draws whose limits come as
// single-teacher check items solved at once.
TEST(BzrDrawSolver, SchoolShapesAreExactWithoutFallback) {
  using namespace bzrdrawcases;
  std::mt19937_64 gen(11);
  for (const Case &c : schoolTable()) {
    SCOPED_TRACE(c.name.toStdString());
    if (c.kind == Kind::Count) {
      BigCount expected;
      if (c.name == QLatin1String("half20-count"))
        expected = BigCount(basketSetCount(20, c.lists));
      else {
        const int tracks = c.name == QLatin1String("tracks45x3-count") ? 3 : 2;
        expected = BigCount(1);
        for (int t = 0; t < tracks; ++t)
          expected = expected * factorial(c.classes / tracks);
      }
      EXPECT_EQ(CountCompleteAssignments(c.classes, c.lists), expected);
    } else if (c.kind == Kind::Batch) {
      const int k = int(c.batch.size());
      QList<int> batch;
      DrawSearchStats stats;
      ASSERT_TRUE(TryGetBatch1Solution(c.classes, k, c.batch, batch, {}, c.lists, &stats));
      EXPECT_FALSE(stats.budgetExhausted);
      const BigCount chosen = CountRemainingAssignments(c.classes, k, c.batch, c.lists, batch);
      if (c.name == QLatin1String("tracks28-batch1")) {
        // Head teacher 0 keeps to the first track: every class of it leaves 13! 14!.
        EXPECT_EQ(stats.nodes, 14u);
        EXPECT_EQ(chosen, factorial(13) * factorial(14));
        continue;
      }
      if (c.referenced && k <= 3) {
        // Restrictive lists: the best over every choice (each set of classes once, by the
        // table over sets of baskets; the bench checks the larger batches so).
        EXPECT_EQ(chosen, BigCount(referenceBestLeft(c.classes, c.lists, c.batch)));
        continue;
      }
      if (c.referenced) {
        // No choice within the lists tried leaves more.
        for (int i = 0; i < 30; ++i) {
          QList<int> other;
          for (int d = 0; d < k; ++d) {
            const QList<int> &list = c.lists[c.batch[d]];
            const int b = list[qsizetype(gen() % std::uint64_t(list.size()))];
            if (other.contains(b))
              break;
            other.append(b);
          }
          if (other.size() == k) {
            EXPECT_LE(CountRemainingAssignments(c.classes, k, c.batch, c.lists, other), chosen);
          }
        }
        continue;
      }
      EXPECT_EQ(BigCount(stats.nodes), fallingCount(c.classes, k));
      for (int i = 0; i < 30; ++i) {
        QList<int> other;
        while (other.size() < k) {
          const int b = int(gen() % std::uint64_t(c.classes));
          if (!other.contains(b))
            other.append(b);
        }
        EXPECT_LE(CountRemainingAssignments(c.classes, k, c.batch, c.lists, other), chosen);
      }
    } else {
      // Head teachers 20..29 are kept out of classes 10..29 by 200 items; the draw puts them
      // into classes 0..9 at once, whatever the seed.
      for (int seed = 1; seed <= 5; ++seed) {
        RandomSource::setSeed(seed);
        QList<int> solution;
        DrawSearchStats stats;
        ASSERT_TRUE(DrawBallsIntoBaskets(c.classes, c.lists, c.items, solution, &stats));
        EXPECT_FALSE(stats.budgetExhausted);
        EXPECT_LT(stats.nodes, 1000u);
        EXPECT_TRUE(isPermutationWithin(solution, c.lists));
        for (int t = 20; t < 30; ++t)
          EXPECT_LT(solution[t], 10) << "teacher " << t;
      }
    }
  }
}

// Single-teacher items fold into the teacher's list: the draw never breaks them; items of
// several teachers stay items; an item that fires on every assignment still refuses all.
TEST(BzrDrawSolver, SingleTeacherItemsBecomeListLimits) {
  const QList<QList<int>> lists = fullLists(4);
  struct Case {
    QList<T再排除CheckItem> items;
    bool drawable;
  } cases[] = {
      // Teacher 0 not in 0, 1 or 2 (one item), and by the other form not in 3 either.
      {{T再排除CheckItem::Create({0}, {0, 1, 2}, -1), T再排除CheckItem::Create({0}, {3}, 1)},
       false},
      {{T再排除CheckItem::Create({0, 0}, {0, 1}, -1), T再排除CheckItem::Create({0}, {2}, 1)}, true},
      // One teacher, two baskets, dr 1: can never fire.
      {{T再排除CheckItem::Create({1}, {0, 1}, 1)}, true},
      // No basket, dr 1: fires on every assignment.
      {{T再排除CheckItem::Create({1}, {}, 1)}, false},
      // Two teachers: kept as an item.
      {{T再排除CheckItem::Create({0, 1}, {0, 1}, -1), T再排除CheckItem::Create({2}, {2, 3}, -1)},
       true},
  };
  for (const Case &c : cases) {
    for (int seed = 0; seed < 20; ++seed) {
      RandomSource::setSeed(seed);
      QList<int> solution;
      ASSERT_EQ(DrawBallsIntoBaskets(4, lists, c.items, solution), c.drawable);
      if (!c.drawable)
        break;
      for (const T再排除CheckItem &item : c.items)
        EXPECT_FALSE(item.Check(solution));
    }
  }
  // An item out of range still raises.
  QList<int> solution;
  try {
    DrawBallsIntoBaskets(4, lists, {T再排除CheckItem::Create({4}, {0}, -1)}, solution);
    FAIL();
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("DrawBallsIntoBaskets"));
  }
}

// Ties keep the order of the choices: of four choices with the same count, the last wins
// half of the time, the one before a quarter, the first two an eighth each; an item that
// rejects the best choices leaves the best of the rest.
TEST(BzrDrawSolver, BatchTiesFollowChoiceOrder) {
  QList<QList<int>> lists = fullLists(5);
  lists[0] = {1, 2, 3, 4};
  std::map<int, int> wins;
  for (int seed = 0; seed < 4000; ++seed) {
    RandomSource::setSeed(seed);
    QList<int> batch;
    ASSERT_TRUE(TryGetBatch1Solution(5, 1, {0}, batch, {}, lists));
    ++wins[batch[0]];
  }
  EXPECT_NEAR(wins[4], 2000, 150);
  EXPECT_NEAR(wins[3], 1000, 120);
  EXPECT_NEAR(wins[2], 500, 90);
  EXPECT_NEAR(wins[1], 500, 90);

  // Player 0 (the batch) takes 0, 1 or 2; player 1 only 0 or 1, players 2..3 anywhere but 3
  // for player 3: taking 2 leaves the most. An item against player 0 in 2 leaves 0 or 1.
  const QList<QList<int>> cand = {{0, 1, 2}, {0, 1}, {0, 1, 2, 3}, {0, 1, 2}};
  const QList<T再排除CheckItem> items = {T再排除CheckItem::Create({0}, {2}, -1)};
  QList<int> batch;
  ASSERT_TRUE(TryGetBatch1Solution(4, 1, {0}, batch, {}, cand));
  EXPECT_EQ(batch, QList<int>{2});
  ASSERT_TRUE(TryGetBatch1Solution(4, 1, {0}, batch, items, cand));
  EXPECT_TRUE(batch == QList<int>{0} || batch == QList<int>{1});
}

// The batch shapes at sizes small enough to try every choice: the count the chosen classes
// leave is the best count over all choices.
TEST(BzrDrawSolver, SmallSchoolBatchesMatchTryingEvery) {
  using namespace bzrdrawcases;
  struct Case {
    const char *name;
    int classes;
    QList<QList<int>> lists;
    int linked;
  } cases[] = {
      {"8 classes in two tracks, 1 linked", 8, trackLists(8, 2, false), 1},
      {"9 classes in three interleaved tracks, 2 linked", 9, trackLists(9, 3, true), 2},
      {"10 classes, 5 linked, the others kept out of up to 3", 10, mustNotLists(10, 5, 3, 10), 5},
      {"9 classes, 5 linked, the others kept out of up to 3", 9, mustNotLists(9, 5, 3, 4), 5},
      {"10 classes with half lists, 3 linked", 10, halfLists(10, 2), 3},
      {"11 classes with half lists, 5 linked", 11, halfLists(11, 5), 5},
      {"12 classes with half lists, 4 linked", 12, halfLists(12, 3), 4},
  };
  for (const Case &c : cases) {
    QList<int> batchPlayers;
    std::vector<int> rest;
    for (int p = 0; p < c.classes; ++p) {
      if (p < c.linked)
        batchPlayers.append(p);
      else
        rest.push_back(p);
    }
    std::vector<char> used(std::size_t(c.classes), 0);
    std::uint64_t best = 0;
    auto visit = [&](auto &&self, int d) -> void {
      if (d == c.linked) {
        best = std::max(best, bzrdrawcases::bruteForceCount(c.lists, used, rest));
        return;
      }
      for (int b : c.lists[d])
        if (!used[std::size_t(b)]) {
          used[std::size_t(b)] = 1;
          self(self, d + 1);
          used[std::size_t(b)] = 0;
        }
    };
    visit(visit, 0);
    QList<int> batch;
    DrawSearchStats stats;
    ASSERT_TRUE(TryGetBatch1Solution(c.classes, c.linked, batchPlayers, batch, {}, c.lists, &stats))
        << c.name;
    EXPECT_FALSE(stats.budgetExhausted) << c.name;
    EXPECT_EQ(CountRemainingAssignments(c.classes, c.linked, batchPlayers, c.lists, batch),
              BigCount(best))
        << c.name;
  }
}
