#include "bzrdrawcases.h"
#include "engine/bzrdrawcount.h"
#include "foundation/kwerror.h"

#include <gtest/gtest.h>

#include <random>

using namespace bzrdrawcases;

namespace {

BigCount factorial(int n) {
  BigCount f(1);
  for (int i = 2; i <= n; ++i)
    f *= std::uint64_t(i);
  return f;
}

BigCount power(const BigCount &x, int k) {
  BigCount r(1);
  for (int i = 0; i < k; ++i)
    r = r * x;
  return r;
}

std::uint64_t bruteForceAll(const QList<QList<int>> &lists, int baskets,
                            const std::vector<int> &taken = {}) {
  std::vector<char> used(std::size_t(baskets), 0);
  for (int b : taken)
    used[std::size_t(b)] = 1;
  std::vector<int> players(std::size_t(lists.size()));
  for (std::size_t p = 0; p < players.size(); ++p)
    players[p] = int(p);
  return bruteForceCount(lists, used, players);
}

std::vector<std::vector<int>> asVectors(const QList<QList<int>> &lists) {
  std::vector<std::vector<int>> out;
  for (const QList<int> &list : lists)
    out.emplace_back(list.begin(), list.end());
  return out;
}

} // namespace

// The shapes schools have, counted whole: small ones against trying every assignment, the
// full sizes against their closed forms (tracks: the product of the tracks' factorials) or
// the table over sets of baskets.
TEST(BzrDrawCount, SchoolShapesAreCountedExactly) {
  struct Case {
    const char *name;
    int classes;
    QList<QList<int>> lists;
    BigCount expected; // 0: by trying every assignment
  } cases[] = {
      {"8 classes in two tracks", 8, trackLists(8, 2, false), 0},
      {"9 classes in three interleaved tracks", 9, trackLists(9, 3, true), 0},
      {"8 teachers with half lists", 8, halfLists(8, 3), 0},
      {"9 teachers kept out of up to 3", 9, mustNotLists(9, 2, 3, 9), 0},
      {"30 classes in two tracks", 30, trackLists(30, 2, false), power(factorial(15), 2)},
      {"40 classes in two tracks", 40, trackLists(40, 2, false), power(factorial(20), 2)},
      {"45 classes in three interleaved tracks", 45, trackLists(45, 3, true),
       power(factorial(15), 3)},
      {"20 teachers with half lists", 20, halfLists(20, 20),
       BigCount(basketSetCount(20, halfLists(20, 20)))},
      {"60 classes in three tracks, one teacher narrowed", 60,
       [] {
         QList<QList<int>> lists = trackLists(60, 3, false);
         lists[0] = {0, 1};
         return lists;
       }(),
       BigCount(2) * factorial(19) * power(factorial(20), 2)},
  };
  for (const Case &c : cases) {
    const BigCount expected =
        c.expected.isZero() ? BigCount(bruteForceAll(c.lists, c.classes)) : c.expected;
    EXPECT_FALSE(expected.isZero()) << c.name;
    EXPECT_EQ(CountCompleteAssignments(c.classes, c.lists), expected) << c.name;
  }
}

// Groups that share no basket, with taken baskets and with more baskets than players, by
// every way of counting, against trying every assignment.
TEST(BzrDrawCount, TakenSetsByEitherWayMatchTryingEvery) {
  std::mt19937_64 gen(32);
  for (int round = 0; round < 120; ++round) {
    const int baskets = 2 + int(gen() % 8);
    const int tracks = 1 + int(gen() % 3);
    const int players = 1 + int(gen() % std::uint64_t(baskets));
    // Each player keeps to one track (basket % tracks), within it a random part or all.
    QList<QList<int>> lists;
    for (int p = 0; p < players; ++p) {
      const int track = int(gen() % std::uint64_t(tracks));
      const int kind = int(gen() % 3);
      QList<int> list;
      for (int b = 0; b < baskets; ++b)
        if (b % tracks == track && (kind == 0 || gen() % 3 != 0))
          list.append(b);
      if (gen() % 5 == 0) {
        list.clear(); // now and then one free everywhere
        for (int b = 0; b < baskets; ++b)
          list.append(b);
      }
      lists.append(list);
    }
    std::vector<std::vector<int>> sets;
    for (int s = 0; s < 6; ++s) {
      std::vector<int> set;
      for (int b = 0; b < baskets; ++b)
        if (gen() % 4 == 0)
          set.push_back(b);
      sets.push_back(set);
    }
    for (const CountWay way :
         {CountWay::Cheaper, CountWay::Subsets, CountWay::Scan, CountWay::BasketSets}) {
      std::vector<BigCount> counts;
      ASSERT_EQ(CountAssignmentsOutside(baskets, asVectors(lists), sets, counts, nullptr, way),
                CountLimit::None);
      ASSERT_EQ(counts.size(), sets.size());
      for (std::size_t s = 0; s < sets.size(); ++s)
        ASSERT_EQ(counts[s], BigCount(bruteForceAll(lists, baskets, sets[s])))
            << "round " << round << " set " << s << " way " << int(way);
    }
  }
}

// A count that needs more work than allowed, or more memory than a count may hold, says
// which; the whole counts raise.
TEST(BzrDrawCount, CountsBeyondReachSayWhy) {
  std::vector<BigCount> counts;
  std::uint64_t work = 10;
  EXPECT_EQ(CountAssignmentsOutside(14, asVectors(halfLists(14, 5)), {{}, {3}}, counts, &work),
            CountLimit::Work);
  EXPECT_TRUE(counts.empty());
  EXPECT_EQ(CountAssignmentsOutside(128, {}, {{}}, counts), CountLimit::Memory);
  // Sixty head teachers with random half lists, all tangled: neither way fits.
  const QList<QList<int>> tangled = halfLists(60, 60);
  EXPECT_EQ(CountAssignmentsOutside(60, asVectors(tangled), {{}}, counts), CountLimit::Memory);
  try {
    CountCompleteAssignments(60, tangled);
    FAIL();
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("CountCompleteAssignments"));
  }
}

// Two tracks of 20 classes joined by one more class that every head teacher may take: as
// a whole too tangled to count, but once that class is taken each track stands alone.
TEST(BzrDrawCount, TakingTheClassThatJoinsTwoTracksSeparatesThem) {
  std::vector<std::vector<int>> lists;
  for (int p = 0; p < 40; ++p) {
    std::vector<int> list{0};
    for (int b = 1; b <= 20; ++b)
      list.push_back(p < 20 ? b : b + 20);
    lists.push_back(list);
  }
  std::vector<BigCount> counts;
  EXPECT_EQ(CountAssignmentsOutside(41, lists, {{}}, counts), CountLimit::Memory);
  ASSERT_EQ(CountAssignmentsOutside(41, lists, {{0}, {0, 1}}, counts), CountLimit::None);
  EXPECT_EQ(counts[0], power(factorial(20), 2));
  EXPECT_EQ(counts[1], BigCount(0)); // the first track keeps 19 classes for 20 teachers
}
