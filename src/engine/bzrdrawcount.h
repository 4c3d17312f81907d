#pragma once
// Exact counts for the head-teacher draw: in how many ways can every player (head teacher)
// take a distinct basket (class) from its list of allowed baskets. The batch choice of the
// draw weighs its choices by these counts; they are kept apart from the draw so that they
// can be read and tested alone.

#include <QList>
#include <QString>
#include <array>
#include <compare>
#include <cstdint>
#include <vector>

// An exact non-negative count large enough for 127! (the number of assignments of 127
// head teachers without restrictions).
class BigCount {
public:
  BigCount() = default;
  BigCount(std::uint64_t v) { m_limbs[0] = v; } // NOLINT: implicit on purpose
  BigCount &operator+=(const BigCount &o);
  BigCount &operator*=(std::uint64_t k);
  friend BigCount operator*(BigCount a, const BigCount &b);
  friend bool operator==(const BigCount &a, const BigCount &b) { return a.m_limbs == b.m_limbs; }
  friend std::strong_ordering operator<=>(const BigCount &a, const BigCount &b);
  bool isZero() const;
  // The value when it fits in 64 bits; UINT64_MAX otherwise.
  std::uint64_t saturated() const;
  // Decimal text.
  QString toString() const;

private:
  static constexpr int kLimbs = 12; // 768 bits
  std::array<std::uint64_t, kLimbs> m_limbs{};
};

// The number of ways to give each of m players a distinct basket 0..m-1 from its list,
// exact. Raises "CountCompleteAssignments" for a count beyond reach (more than 127
// players, or a group of players sharing baskets so tangled that neither way of counting
// fits in memory; far beyond the draws of a school).
BigCount CountCompleteAssignments(int m, const QList<QList<int>> &candidates);

// The count of complete assignments of the players outside the batch once the batch has
// taken its baskets (distinct, one per batch player; otherwise raises
// "CountRemainingAssignments", as it does beyond reach).
BigCount CountRemainingAssignments(int n, int batchCount, const QList<int> &batchPlayers,
                                   const QList<QList<int>> &candidates,
                                   const QList<int> &batchSolution);

// Why a count was not made.
enum class CountLimit {
  None,
  Work,   // it needed more work than was allowed
  Memory, // it needed more memory than a count may hold (or more than 127 baskets)
};

// Which way a group is counted: the cheapest one, or (for tests) one of the three where it
// fits (the subset count over sets of players, the square scan, the table over sets of
// baskets).
enum class CountWay { Cheaper, Subsets, Scan, BasketSets };

// For every set of taken baskets (each set without repeats), the number of ways to give
// every player a distinct basket from its list, none of them taken: counts[i] for
// takenSets[i]. Lists hold baskets 0..baskets-1 (repeats and baskets out of range are
// ignored). The players fall into groups that share no basket; each group is counted
// alone, by the subset count, the square scan or the table over sets of baskets,
// whichever is cheapest, and the counts are multiplied; a group too tangled as a whole is counted
// set by set with the set's baskets taken out first (they may be all that joined it). work (when
// given) is the work still allowed and is spent; when the counts need more (or more memory), the
// result is that limit and counts is left empty.
CountLimit CountAssignmentsOutside(int baskets, const std::vector<std::vector<int>> &players,
                                   const std::vector<std::vector<int>> &takenSets,
                                   std::vector<BigCount> &counts, std::uint64_t *work = nullptr,
                                   CountWay way = CountWay::Cheaper);
// The same with each set as a mask (bit b: basket b taken).
CountLimit CountAssignmentsOutsideMasks(int baskets, const std::vector<std::vector<int>> &players,
                                        const std::vector<unsigned __int128> &takenSets,
                                        std::vector<BigCount> &counts,
                                        std::uint64_t *work = nullptr,
                                        CountWay way = CountWay::Cheaper);
