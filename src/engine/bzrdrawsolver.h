#pragma once
// The head-teacher draw solver. It works on plain integers: players (the head teachers,
// 0..n-1) are drawn into baskets (the classes, 0..n-1); every player has a list of allowed
// baskets, every basket takes exactly one player, and re-exclusion check items reject an
// assignment that would leave some student without an admissible class.

#include <QList>
#include <QString>
#include <array>
#include <compare>
#include <cstdint>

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

// One re-exclusion check item. dr = -1: fires when every concerned ball sits in one of the
// concerned baskets; dr = 1: fires when every concerned basket holds one of the concerned
// balls. A firing item rejects the assignment.
struct T再排除CheckItem {
  QList<int> concernedballs;
  QList<int> concernedbaskets;
  int dr = 1;

  static T再排除CheckItem Create(const QList<int> &_concernedballs,
                                 const QList<int> &_concernedbaskets, int _dr);
  // The item fires on a complete solution (solution[p] = basket of player p).
  bool Check(const QList<int> &wholesolution) const;
  // The item fires on a batch solution; every concerned ball must be a batch player
  // (raises "TGX.GetIndexOf<T>" otherwise).
  bool Check(const QList<int> &batchPlayers, const QList<int> &batchSolution) const;
};

// How a search ended, for callers that tell the operator why nothing was found.
struct DrawSearchStats {
  std::uint64_t nodes = 0;
  bool budgetExhausted = false;
};

// Search nodes a draw may visit before it gives up (contradictory presets are answered
// within a second, never by a frozen window).
inline constexpr std::uint64_t kDrawNodeBudget = 2'000'000;

// A random complete assignment that no check item rejects. False when there is none, or
// when the node budget ran out first (stats->budgetExhausted tells); solution is then
// untouched.
bool DrawBallsIntoBaskets(int n, const QList<QList<int>> &candidates,
                          const QList<T再排除CheckItem> &checkItems, QList<int> &solution,
                          DrawSearchStats *stats = nullptr,
                          std::uint64_t nodeBudget = kDrawNodeBudget);

// The number of ways to give each of m players a distinct basket 0..m-1 from its list,
// exact. Raises "CountCompleteAssignments" for a count whose scan would need more memory
// than it may hold (far beyond the draws of a school: many players with long lists of
// both kinds, tangled so that more than a few dozen are open at once).
BigCount CountCompleteAssignments(int m, const QList<QList<int>> &candidates);

// The count of complete assignments of the players outside the batch once the batch has
// taken its baskets (distinct, one per batch player; otherwise raises
// "CountRemainingAssignments", as it does beyond reach).
BigCount CountRemainingAssignments(int n, int batchCount, const QList<int> &batchPlayers,
                                   const QList<QList<int>> &candidates,
                                   const QList<int> &batchSolution);

// Batch choices TryGetBatch1Solution may weigh before it gives up (30 classes and 4 batch
// players give 657 720, 40 and 4 give 2 193 360).
inline constexpr std::uint64_t kBatchChoiceBudget = 4'000'000;
// Counting work (coefficient operations of the scans) TryGetBatch1Solution may spend over
// all its choices before it gives up: about a second of an optimised build.
inline constexpr std::uint64_t kBatchCountWorkBudget = 400'000'000;

// The baskets of the batch players that leave the other players the largest number of
// complete assignments, counted exactly (ties broken at random: each later choice with the
// best count replaces the one kept at even odds). Raises "TryGetBatch1Solution" for
// inconsistent sizes or a batch that is empty or holds every player. False when no choice
// leaves a complete assignment, or when the choices are too many to weigh (more than
// choiceBudget, or counts needing more than countWorkBudget together): stats->budgetExhausted
// then tells, and the caller draws the batch another way.
bool TryGetBatch1Solution(int n, int batchCount, const QList<int> &batchPlayers,
                          QList<int> &batchSolution, const QList<T再排除CheckItem> &checkItems,
                          const QList<QList<int>> &candidates, DrawSearchStats *stats = nullptr,
                          std::uint64_t choiceBudget = kBatchChoiceBudget,
                          std::uint64_t countWorkBudget = kBatchCountWorkBudget);
