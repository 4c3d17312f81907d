#pragma once
// Suggestions for a manual class move. Chosen students (the active ones) go from their
// class (the source) to a target class; to keep the class sizes in line, students of the
// target may be sent back in exchange. The rules say which numbers of swap-back students
// are allowed; the list tries every admissible exchange on the balance evaluation and
// ranks them by the evaluation they would give.
//
// The candidates are generated one at a time and only the best kept, so memory stays
// bounded however many exchanges there are; each is scored without touching the division
// (the figure is bit for bit the evaluation that really making the exchange would give).

#include <QList>

#include <cstdint>
#include <functional>

class TBan;
class TStudent;
class ProgressSink;

// The binomial coefficient n over k (0 unless 0 <= k <= n); saturates at UINT64_MAX.
std::uint64_t CombinationCount(int n, int k);

// With m chosen students and a swap-back students: a lies between m and m + d, both ends
// included, where d is 0 when either class has a specified size, else the students of the
// target minus those of the source.
bool IsExchangeSizeAllowed(const TBan *SourceBan, const TBan *TargetBan, int m, int a);
// Sum over every allowed a of CombinationCount(students of the target, a); saturates.
std::uint64_t ExchangeSetCount(const TBan *SourceBan, const TBan *TargetBan, int m);
inline constexpr std::uint64_t kExchangeSetLimit = 5000000;
// ExchangeSetCount < 5000000 (above it the operator is asked before a list is built).
bool ExchangeSetsWithinLimit(const TBan *SourceBan, const TBan *TargetBan, int m);

// One exchange: Side0 (the chosen students) go to the target, Side1 (possibly none) come
// back to the source; ev is the evaluation after the exchange.
struct T调班Rox {
  QList<TStudent *> Side0;
  QList<TStudent *> Side1;
  double ev = 0;
};
using P调班Rox = const T调班Rox *;

class T调班RoxList {
public:
  // At most this many exchanges are kept by TestItemsAndSort (the best ones).
  static constexpr int kDefaultKept = 100000;

  // Stores the choice and works out the swap-back sizes in build order: m first; when
  // both classes are equal-share classes and n := students of the target - students of
  // the source is not 0, then m + 1 .. m + n (n > 0) or m - 1 down to m + n (n < 0).
  T调班RoxList(const QList<TStudent *> &Active, TBan *SourceBan, TBan *TargetBan,
               int maxKept = kDefaultKept);

  const QList<TStudent *> &FActive() const { return m_active; }
  TBan *FSourceBan() const { return m_source; }
  TBan *FTargetBan() const { return m_target; }
  // The swap-back sizes in build order (negative sizes add nothing).
  const QList<int> &SwapBackSizes() const { return m_sizes; }
  // The target's students that may go to the source (their candidate group holds it), in
  // the target's list order.
  const QList<TStudent *> &SwapBackPool() const { return m_pool; }

  // Every candidate exchange in build order: per swap-back size a, a = 0 one plain move,
  // otherwise every a-subset of the pool in co-lexicographic order that splits no bundle
  // (every bundle it touches lies wholly inside it). The callback gets Side1 and returns
  // false to stop.
  void EnumerateCandidates(const std::function<bool(const QList<TStudent *> &)> &fn) const;
  // The number of candidate exchanges (saturates at UINT64_MAX).
  std::uint64_t CandidateCount() const;
  // Progress steps TestItemsAndSort makes (one per this many candidates, at least one).
  int ProgressParts() const;

  // Scores every candidate, keeps the best and ranks them by ev, largest first; equal
  // values keep build order. The division is unchanged; the evaluation is brought up to
  // date. Raises "T调班RoxList.TestItemsAndSort" when the task has no evaluation.
  void TestItemsAndSort(ProgressSink *progress = nullptr);

  int Count() const { return int(m_items.size()); }
  P调班Rox Item(int i) const { return &m_items.at(i); }
  const QList<T调班Rox> &Items() const { return m_items; }

private:
  std::uint64_t progressStride() const;

  QList<TStudent *> m_active;
  TBan *m_source;
  TBan *m_target;
  int m_maxKept;
  QList<int> m_sizes;
  QList<TStudent *> m_pool;
  bool m_poolHasBundles = false;
  mutable std::uint64_t m_candidateCount = 0;
  mutable bool m_counted = false;
  QList<T调班Rox> m_items;
};
