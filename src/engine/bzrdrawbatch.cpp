// The batch choice of the head-teacher draw: the baskets of some players (the batch) that
// leave the others the largest number of complete assignments. It is made in two steps, the
// weighing of every set of baskets the batch can take and the pick among the best, so that
// a choice weighed before a draw is not weighed again by the draw.
//
// The count a choice leaves depends only on the set of baskets it takes, so the choices
// are weighed by their sets: the sets the batch can take are found layer by layer (batch
// player d adds one of its baskets to each set of the layer before), each set is counted
// once (bzrdrawcount.h), and only the sets with the best count are walked again, choice by
// choice, for the check items and the tie-break.

#include "engine/bzrdrawsets.h"
#include "engine/bzrdrawsolver.h"

#include "foundation/kwerror.h"
#include "foundation/randomsource.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using bzrdraw::SetTable;
using bzrdraw::u128;

u128 bitOf(int basket) {
  return u128(1) << basket;
}

std::uint64_t addSaturated(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

QString limitText(CountLimit limit) {
  return limit == CountLimit::Work ? QStringLiteral("计数工作量超出预算")
                                   : QStringLiteral("计数所需内存超出上限");
}

class BatchChoice {
public:
  BatchChoice(int n, const QList<int> &batchPlayers, const QList<QList<int>> &candidates)
      : m_baskets(n), m_batchPlayers(batchPlayers), m_lists(std::size_t(batchPlayers.size())),
        m_current(batchPlayers.size(), -1) {
    // Each batch player's baskets in candidate order, without repeats.
    for (int d = 0; d < batchPlayers.size(); ++d) {
      u128 seen = 0;
      for (int b : candidates[batchPlayers[d]])
        if (b >= 0 && b < n && !(seen & bitOf(b))) {
          seen |= bitOf(b);
          m_lists[std::size_t(d)].push_back(b);
        }
    }
  }

  // The layers of sets; false when they would hold more than budget sets.
  bool buildLayers(std::uint64_t budget) {
    const std::size_t depth = m_lists.size();
    m_layers.assign(depth + 1, {});
    m_layers[0].at(0) = 1;
    std::uint64_t total = 1;
    for (std::size_t d = 0; d < depth; ++d) {
      SetTable &next = m_layers[d + 1];
      // At most C(baskets, d + 1) sets.
      double binomial = 1;
      for (std::size_t i = 0; i <= d; ++i)
        binomial = binomial * double(m_baskets - int(i)) / double(i + 1);
      next.reserve(std::size_t(
          std::min({double(budget), binomial, double(m_layers[d].size() * m_lists[d].size())})));
      for (std::size_t k = 0; k < m_layers[d].size(); ++k) {
        const u128 set = m_layers[d].set(k);
        const std::uint64_t ways = m_layers[d].value(k);
        for (int b : m_lists[d]) {
          if (set & bitOf(b))
            continue;
          const std::size_t before = next.size();
          std::uint64_t &reached = next.at(set | bitOf(b));
          reached = addSaturated(reached, ways);
          if (next.size() > before && ++total > budget)
            return false;
        }
      }
    }
    return true;
  }

  const QList<int> &batchPlayers() const { return m_batchPlayers; }

  // The sets the whole batch can take, each with its number of choices.
  const SetTable &lastLayer() const { return m_layers.back(); }

  // Among the choices whose sets are in `best` and that pass the check items, in the order
  // of a walk over every batch player's baskets in candidate order, the first is kept and
  // every later one takes its place at even odds. Walked from the last choice backwards:
  // the last wins with odds 1/2, the one before with 1/4, and so on, the first takes what
  // is left. False when no choice passes.
  bool pickTied(const SetTable &best, const QList<T再排除CheckItem> &items, QList<int> &choice) {
    m_items = &items;
    const std::size_t depth = m_lists.size();
    // m_good[d]: the sets of layer d that lead to a set in best.
    m_good.assign(depth + 1, {});
    m_good[depth] = best;
    for (std::size_t d = depth; d-- > 0;)
      for (std::size_t k = 0; k < m_layers[d].size(); ++k) {
        const u128 set = m_layers[d].set(k);
        for (int b : m_lists[d])
          if (!(set & bitOf(b)) && m_good[d + 1].contains(set | bitOf(b))) {
            m_good[d].at(set);
            break;
          }
      }
    m_kept.clear();
    m_decided = false;
    walkBack(0, 0);
    if (m_kept.isEmpty())
      return false;
    choice = m_kept;
    return true;
  }

private:
  bool fires() const {
    for (const T再排除CheckItem &item : *m_items)
      if (item.Check(m_batchPlayers, m_current))
        return true;
    return false;
  }

  void walkBack(std::size_t d, u128 set) {
    if (d == m_lists.size()) {
      if (fires())
        return;
      m_kept = m_current;
      if (std::uniform_int_distribution<int>(0, 1)(RandomSource::generator()) == 0)
        m_decided = true;
      return;
    }
    const std::vector<int> &list = m_lists[d];
    for (auto it = list.rbegin(); it != list.rend() && !m_decided; ++it) {
      const u128 next = set | bitOf(*it);
      if ((set & bitOf(*it)) || !m_good[d + 1].contains(next))
        continue;
      m_current[qsizetype(d)] = *it;
      walkBack(d + 1, next);
    }
  }

  int m_baskets;
  QList<int> m_batchPlayers;
  const QList<T再排除CheckItem> *m_items = nullptr; // those of the pick under way
  std::vector<std::vector<int>> m_lists;
  std::vector<SetTable> m_layers;
  std::vector<SetTable> m_good;
  QList<int> m_current, m_kept;
  bool m_decided = false;
};

} // namespace

// The layers of sets a weighing built, kept for its pick.
struct TBatchLayers {
  BatchChoice choice;
};

TBatchWeighing WeighBatchChoices(int n, const QList<int> &batchPlayers,
                                 const QList<QList<int>> &candidates, std::uint64_t choiceBudget,
                                 std::uint64_t countWorkBudget) {
  const qsizetype batchCount = batchPlayers.size();
  if (candidates.size() != n || batchCount >= n || batchCount <= 0)
    kwRaise(QStringLiteral("TryGetBatch1Solution"));
  std::vector<char> inBatch(std::size_t(n), 0);
  for (int p : batchPlayers) {
    if (p < 0 || p >= n)
      kwRaise(QStringLiteral("TryGetBatch1Solution"));
    inBatch[std::size_t(p)] = 1;
  }
  std::vector<std::vector<int>> rest;
  for (int p = 0; p < n; ++p)
    if (!inBatch[std::size_t(p)])
      rest.emplace_back(candidates[p].begin(), candidates[p].end());

  TBatchWeighing result;
  auto giveUp = [&](const QString &reason) {
    result.stats.budgetExhausted = true;
    result.stats.reason = reason;
    result.sets.clear();
    return result;
  };
  if (n > 127)
    return giveUp(QStringLiteral("班级数超过 127"));

  auto layers =
      std::make_shared<TBatchLayers>(TBatchLayers{BatchChoice(n, batchPlayers, candidates)});
  if (!layers->choice.buildLayers(choiceBudget))
    return giveUp(QStringLiteral("可选的班级组合超过 %1 种").arg(choiceBudget));
  const SetTable &last = layers->choice.lastLayer();
  for (std::size_t k = 0; k < last.size(); ++k) {
    result.stats.nodes = addSaturated(result.stats.nodes, last.value(k));
    result.sets.push_back(last.set(k));
  }
  std::uint64_t work = countWorkBudget;
  if (const CountLimit limit =
          CountAssignmentsOutsideMasks(n, rest, result.sets, result.counts, &work);
      limit != CountLimit::None)
    return giveUp(limitText(limit));
  result.weighed = true;
  result.layers = std::move(layers);
  return result;
}

bool PickBatch1Solution(const TBatchWeighing &weighing, const QList<T再排除CheckItem> &checkItems,
                        QList<int> &batchSolution) {
  const std::vector<u128> &sets = weighing.sets;
  const std::vector<BigCount> &counts = weighing.counts;
  if (!weighing.weighed || sets.empty())
    return false; // beyond the budgets, or the batch cannot take distinct baskets at all
  BatchChoice &batch = weighing.layers->choice;
  // Every concerned ball must be a batch player (the check raises otherwise).
  for (const T再排除CheckItem &item : checkItems)
    for (int ball : item.concernedballs)
      if (!batch.batchPlayers().contains(ball))
        kwRaise(QStringLiteral("TGX.GetIndexOf<T>"));

  // The sets by count, best first; the first count with an admissible choice decides. The
  // best count alone is looked for first (without check items it always decides).
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < sets.size(); ++i)
    if (!counts[i].isZero())
      order.push_back(i);
  if (order.empty())
    return false;
  const std::size_t top =
      *std::max_element(order.begin(), order.end(),
                        [&](std::size_t x, std::size_t y) { return counts[x] < counts[y]; });
  std::stable_partition(order.begin(), order.end(),
                        [&](std::size_t i) { return counts[i] == counts[top]; });
  bool sorted = false;
  for (std::size_t from = 0; from < order.size();) {
    std::size_t to = from;
    SetTable best;
    // A set none of whose choices passes the check items gives pickTied no choice to keep.
    for (; to < order.size() && counts[order[to]] == counts[order[from]]; ++to)
      best.at(sets[order[to]]);
    QList<int> choice;
    if (batch.pickTied(best, checkItems, choice)) {
      batchSolution = choice;
      return true;
    }
    if (!sorted) {
      std::sort(order.begin() + std::ptrdiff_t(to), order.end(),
                [&](std::size_t x, std::size_t y) { return counts[y] < counts[x]; });
      sorted = true;
    }
    from = to;
  }
  return false;
}

bool TryGetBatch1Solution(int n, int batchCount, const QList<int> &batchPlayers,
                          QList<int> &batchSolution, const QList<T再排除CheckItem> &checkItems,
                          const QList<QList<int>> &candidates, DrawSearchStats *stats,
                          std::uint64_t choiceBudget, std::uint64_t countWorkBudget) {
  if (batchPlayers.size() != batchCount)
    kwRaise(QStringLiteral("TryGetBatch1Solution"));
  const TBatchWeighing weighing =
      WeighBatchChoices(n, batchPlayers, candidates, choiceBudget, countWorkBudget);
  if (stats)
    *stats = weighing.stats;
  return PickBatch1Solution(weighing, checkItems, batchSolution);
}
