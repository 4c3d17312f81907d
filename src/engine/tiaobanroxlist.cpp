/*
 * Generates the possible swap-back sets, scores each as a list of moves and ranks the best. The
 * constructor settles the sizes and the pool from the classes as they stand; EnumerateCandidates
 * walks them, feeding both the scoring and, when bundles are present, the count. Sizes, pool and
 * cached count are not refreshed later, so a change to either class calls for a new list.
 */
#include "engine/tiaobanroxlist.h"

#include "engine/evo.h"
#include "foundation/kwerror.h"
#include "foundation/progresssink.h"
#include "model/ban.h"
#include "model/inst.h"
#include "model/kun.h"
#include "model/student.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

std::uint64_t addSaturating(std::uint64_t a, std::uint64_t b) {
  // Comparing with kSaturated - b avoids the overflow that a + b could cause; once saturated, a
  // sum stays so.
  return a > kSaturated - b ? kSaturated : a + b;
}

// d(A, B): 0 when either class has a specified size, else |B| - |A|.
int sizeDifference(const TBan *source, const TBan *target) {
  if (source->Is定额班() || target->Is定额班())
    return 0;
  return int(target->SettledStudents.size()) - int(source->SettledStudents.size());
}

// Advances c (a k-subset of 0..n-1, ascending) to the next one in co-lexicographic order;
// false after the last.
bool nextColex(QList<int> &c, int n) {
  // Raises the lowest element that has room below its neighbour and resets those under it. For n =
  // 4, k = 2 the order is 01, 02, 12, 03, 13, 23: at 12 the 1 is blocked, so 2 becomes 3 and the
  // first returns to 0.
  const int k = int(c.size());
  for (int j = 0; j < k; ++j) {
    const int limit = j + 1 < k ? c[j + 1] : n;
    if (c[j] + 1 < limit) {
      ++c[j];
      for (int i = 0; i < j; ++i)
        c[i] = i;
      return true;
    }
  }
  return false;
}

struct Scored {
  double ev;
  std::uint64_t seq;
  QList<TStudent *> side1;
};

// a ranks before b: larger ev first (NaN last), equal values in build order.
bool ranksBefore(const Scored &a, const Scored &b) {
  // NaN compares false with everything, which would break the strict order that nth_element and
  // sort need, so it is handled first.
  const bool an = std::isnan(a.ev), bn = std::isnan(b.ev);
  if (an != bn)
    return bn;
  if (!an && a.ev != b.ev)
    return a.ev > b.ev;
  return a.seq < b.seq;
}

} // namespace

std::uint64_t CombinationCount(int n, int k) {
  if (k < 0 || n < 0 || k > n)
    return 0;
  // C(n, k) equals C(n, n - k), and the smaller k needs fewer steps.
  k = std::min(k, n - k);
  // r = C(n - k + i, i) after step i; exact at every step, non-decreasing since k <= n / 2.
  unsigned __int128 r = 1;
  for (int i = 1; i <= k; ++i) {
    // Multiplying first keeps the division exact: C(5, 2) runs 4 / 1 = 4, then 4 * 5 / 2 = 10. As
    // r is at most 64 bits here, the product fits in 128.
    r = r * unsigned(n - k + i) / unsigned(i);
    if (r > kSaturated)
      return kSaturated;
  }
  return std::uint64_t(r);
}

bool IsExchangeSizeAllowed(const TBan *SourceBan, const TBan *TargetBan, int m, int a) {
  // With m = 3, a source of 42 and a target of 40, other is 1, so 1 to 3 students may come back.
  const int other = m + sizeDifference(SourceBan, TargetBan);
  return a >= std::min(m, other) && a <= std::max(m, other);
}

std::uint64_t ExchangeSetCount(const TBan *SourceBan, const TBan *TargetBan, int m) {
  const int other = m + sizeDifference(SourceBan, TargetBan);
  const int n = int(TargetBan->SettledStudents.size());
  std::uint64_t sum = 0;
  // Negative sizes add 0. The count uses the whole target class, not just the students who may go
  // to the source.
  for (int a = std::min(m, other); a <= std::max(m, other); ++a)
    sum = addSaturating(sum, CombinationCount(n, a));
  return sum;
}

bool ExchangeSetsWithinLimit(const TBan *SourceBan, const TBan *TargetBan, int m) {
  return ExchangeSetCount(SourceBan, TargetBan, m) < kExchangeSetLimit;
}

T调班RoxList::T调班RoxList(const QList<TStudent *> &Active, TBan *SourceBan, TBan *TargetBan,
                           int maxKept)
    : m_active(Active), m_source(SourceBan), m_target(TargetBan), m_maxKept(std::max(1, maxKept)) {
  const int m = int(Active.size());
  m_sizes.append(m);
  if (SourceBan->Is均额班() && TargetBan->Is均额班()) {
    const int n = int(TargetBan->SettledStudents.size()) - int(SourceBan->SettledStudents.size());
    // With m = 2 and n = -3 the sizes become 2, 1, 0, -1; the enumeration skips the last.
    for (int i = 1; i <= std::abs(n); ++i)
      m_sizes.append(n > 0 ? m + i : m - i);
  }
  for (TStudent *s : TargetBan->SettledStudents)
    if (s->KwingShortList && s->KwingShortList->Contains(SourceBan))
      m_pool.append(s);
  // Without bundles in the pool every subset is admissible, which saves the check per subset and
  // lets CandidateCount use the formula.
  for (const TStudent *s : m_pool)
    m_poolHasBundles = m_poolHasBundles || s->Kun;
}

void T调班RoxList::EnumerateCandidates(
    const std::function<bool(const QList<TStudent *> &)> &fn) const {
  const int p = int(m_pool.size());
  QList<TStudent *> side1;
  for (const int a : m_sizes) {
    if (a < 0 || a > p)
      continue;
    if (a == 0) {
      if (!fn({}))
        return;
      continue;
    }
    QList<int> c(a);
    for (int i = 0; i < a; ++i)
      c[i] = i;
    do {
      // One list is reused for all subsets, so a callback that wants to keep it must copy it.
      side1.resize(a);
      for (int i = 0; i < a; ++i)
        side1[i] = m_pool[c[i]];
      // In a do-while loop, continue goes to the condition, so nextColex still advances past a
      // rejected subset.
      if (m_poolHasBundles && !TKun::CheckStuArray_若有捆绑则是否完整包含(side1))
        continue;
      if (!fn(side1))
        return;
    } while (nextColex(c, p));
  }
}

std::uint64_t T调班RoxList::CandidateCount() const {
  if (m_counted)
    return m_candidateCount;
  std::uint64_t count = 0;
  // How many subsets split a bundle has no formula here, so they are walked once and the result is
  // cached.
  if (m_poolHasBundles) {
    EnumerateCandidates([&count](const QList<TStudent *> &) {
      count = addSaturating(count, 1);
      return true;
    });
  } else {
    for (const int a : m_sizes)
      count = addSaturating(count, CombinationCount(int(m_pool.size()), a));
  }
  m_candidateCount = count;
  m_counted = true;
  return count;
}

std::uint64_t T调班RoxList::progressStride() const {
  constexpr std::uint64_t kMaxParts = 10000;
  const std::uint64_t count = CandidateCount();
  // Rounds up without the overflow of adding first: 25000 candidates give 2 + 1 = 3. The minimum
  // of 1 protects the divisions by the stride when there are no candidates.
  return std::max<std::uint64_t>(1, count / kMaxParts + (count % kMaxParts ? 1 : 0));
}

int T调班RoxList::ProgressParts() const {
  const std::uint64_t count = CandidateCount();
  const std::uint64_t stride = progressStride();
  // 25000 candidates at stride 3 make 8333 full parts and one partial, 8334 in all; the stride
  // keeps the result within 10000.
  return int(count / stride + (count % stride ? 1 : 0));
}

void T调班RoxList::TestItemsAndSort(ProgressSink *progress) {
  TEVO *evo = m_source->Inst()->ObjEV();
  if (!evo)
    kwRaise(QStringLiteral("T调班RoxList.TestItemsAndSort"));
  // Scoring reads the current figures of every item.
  evo->CalcEvaluation();
  const int from = m_source->Index(), to = m_target->Index();
  std::vector<TEvalCore::Move> moves;
  for (const TStudent *s : m_active)
    moves.push_back({s->Index(), from, to});
  // The moves of the chosen students stay as a fixed front part; each candidate replaces only what
  // follows.
  const size_t fixedMoves = moves.size();
  TEvalScratch scratch;
  std::vector<Scored> kept;
  const size_t cap = size_t(m_maxKept);
  const std::uint64_t stride = progress ? progressStride() : 1;
  std::uint64_t seq = 0;
  const auto prune = [&kept](size_t n) {
    if (kept.size() <= n)
      return;
    // Puts the n best in front without sorting them, which is enough for cutting the rest.
    std::nth_element(kept.begin(), kept.begin() + std::ptrdiff_t(n), kept.end(), ranksBefore);
    kept.resize(n);
  };
  EnumerateCandidates([&](const QList<TStudent *> &side1) {
    moves.resize(fixedMoves);
    for (const TStudent *s : side1)
      moves.push_back({s->Index(), to, from});
    const double ev = evo->Core().scoreMoves(moves.data(), int(moves.size()), scratch);
    kept.push_back({ev, seq++, side1});
    // Pruning waits until twice the cap has gathered, so its cost spreads over many candidates. A
    // dropped one already has cap better ones ahead of it and could not return.
    if (kept.size() >= 2 * cap)
      prune(cap);
    if (progress && seq % stride == 0)
      progress->increase(1);
    return true;
  });
  // Reports the last incomplete stride, so the steps add up to ProgressParts.
  if (progress && seq % stride != 0)
    progress->increase(1);
  prune(cap);
  // The pruning leaves the survivors unordered; build order as tie-breaker makes the ranking
  // repeatable.
  std::sort(kept.begin(), kept.end(), ranksBefore);
  m_items.clear();
  m_items.reserve(qsizetype(kept.size()));
  for (Scored &s : kept)
    m_items.append({m_active, std::move(s.side1), s.ev});
}
