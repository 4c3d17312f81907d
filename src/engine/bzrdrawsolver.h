#pragma once
// The head-teacher draw solver. It works on plain integers: players (the head teachers,
// 0..n-1) are drawn into baskets (the classes, 0..n-1); every player has a list of allowed
// baskets, every basket takes exactly one player, and re-exclusion check items reject an
// assignment that would leave some student without an admissible class.

#include "engine/bzrdrawcount.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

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
  QString reason; // why a batch choice gave up (budgetExhausted), for the log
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

// Sets of baskets TryGetBatch1Solution may hold (over all batch players) before it gives
// up, which keeps it within about a second and a few hundred MiB: 5 batch players in 30
// classes give 174 437 sets, in 35 classes 384 168; 6 in 27 classes 397 594, 4 in 50
// classes 251 176.
inline constexpr std::uint64_t kBatchChoiceBudget = 400'000;
// Counting work (coefficient operations of the counts) TryGetBatch1Solution may spend over
// all its sets before it gives up: about a second of an optimised build.
inline constexpr std::uint64_t kBatchCountWorkBudget = 400'000'000;

// The baskets of the batch players that leave the other players the largest number of
// complete assignments, counted exactly (ties broken at random: of the choices with the
// best count, in the order of a walk over the batch players' baskets in candidate order,
// each later one replaces the one kept at even odds). The count of a choice depends only
// on the set of baskets it takes, so each set is counted once. Raises
// "TryGetBatch1Solution" for inconsistent sizes or a batch that is empty or holds every
// player. False when no choice leaves a complete assignment, or when the choices are too
// many to weigh (more than choiceBudget sets, or counts needing more than countWorkBudget
// or more memory than a count may hold): stats->budgetExhausted and stats->reason then
// tell, and the caller draws the batch another way. stats->nodes is the number of choices
// (ordered, before the check items).
bool TryGetBatch1Solution(int n, int batchCount, const QList<int> &batchPlayers,
                          QList<int> &batchSolution, const QList<T再排除CheckItem> &checkItems,
                          const QList<QList<int>> &candidates, DrawSearchStats *stats = nullptr,
                          std::uint64_t choiceBudget = kBatchChoiceBudget,
                          std::uint64_t countWorkBudget = kBatchCountWorkBudget);

// TryGetBatch1Solution in its two steps.
// The weighing: every set of baskets the batch players can take (distinct, one each from
// its list), with the complete assignments it leaves the other players. It looks at no
// check item. weighed is false when the choices are too many to weigh (stats tell why);
// raises "TryGetBatch1Solution" for inconsistent sizes or a batch that is empty or holds
// every player.
struct TBatchLayers;
struct TBatchWeighing {
  bool weighed = false;
  DrawSearchStats stats; // nodes: the number of choices (ordered, before the check items)
  std::vector<unsigned __int128> sets;  // bit b: basket b
  std::vector<BigCount> counts;         // counts[i]: what sets[i] leaves
  std::shared_ptr<TBatchLayers> layers; // the sets layer by layer, for the pick
};
TBatchWeighing WeighBatchChoices(int n, const QList<int> &batchPlayers,
                                 const QList<QList<int>> &candidates,
                                 std::uint64_t choiceBudget = kBatchChoiceBudget,
                                 std::uint64_t countWorkBudget = kBatchCountWorkBudget);
// The pick from a weighing under the check items (every concerned ball a batch player,
// raises "TGX.GetIndexOf<T>" otherwise): false when the weighing gave up or no admissible
// choice leaves a complete assignment.
bool PickBatch1Solution(const TBatchWeighing &weighing, const QList<T再排除CheckItem> &checkItems,
                        QList<int> &batchSolution);
