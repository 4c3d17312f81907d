#include "engine/bzrdrawsolver.h"

#include "foundation/kwerror.h"
#include "foundation/randomsource.h"

#include <QString>
#include <algorithm>
#include <vector>

// ---------------------------------------------------------------------------------------
// Check items

T再排除CheckItem T再排除CheckItem::Create(const QList<int> &_concernedballs,
                                          const QList<int> &_concernedbaskets, int _dr) {
  T再排除CheckItem item;
  item.concernedballs = _concernedballs;
  item.concernedbaskets = _concernedbaskets;
  item.dr = _dr;
  return item;
}

namespace {
// Fires by dr, given the basket of each concerned ball.
bool firesOn(const T再排除CheckItem &item, const QList<int> &ballBaskets) {
  if (item.dr == -1) {
    for (int basket : ballBaskets)
      if (!item.concernedbaskets.contains(basket))
        return false;
    return true;
  }
  for (int basket : item.concernedbaskets)
    if (!ballBaskets.contains(basket))
      return false;
  return true;
}
} // namespace

bool T再排除CheckItem::Check(const QList<int> &wholesolution) const {
  QList<int> baskets;
  for (int ball : concernedballs) {
    if (ball < 0 || ball >= wholesolution.size())
      kwRaise(QStringLiteral("T再排除CheckItem.Check"));
    baskets.append(wholesolution[ball]);
  }
  return firesOn(*this, baskets);
}

bool T再排除CheckItem::Check(const QList<int> &batchPlayers,
                             const QList<int> &batchSolution) const {
  QList<int> baskets;
  for (int ball : concernedballs) {
    qsizetype at = batchPlayers.indexOf(ball);
    if (at < 0 || at >= batchSolution.size())
      kwRaise(QStringLiteral("TGX.GetIndexOf<T>"));
    baskets.append(batchSolution[at]);
  }
  return firesOn(*this, baskets);
}

// ---------------------------------------------------------------------------------------
// Randomised backtracking

namespace {

void ShuffleCandidates(std::vector<int> &list) {
  auto &gen = RandomSource::generator();
  for (int i = int(list.size()) - 1; i >= 1; --i) {
    int j = int(std::uniform_int_distribution<int>(0, i)(gen));
    std::swap(list[i], list[j]);
  }
}

// Depth-first search over players 0..n-1 in order. Besides the check items at the leaves
// (which decide, as in a plain search), two prunings cut only subtrees that hold no
// admissible assignment, so the assignment found is the one the plain search would find
// with the same shuffles:
// - a perfect matching of the unassigned players to the free baskets is kept up to date;
//   when none exists any more the subtree is dead;
// - a check item that fires on every completion of the partial assignment cuts it.
class DrawSearch {
public:
  DrawSearch(int n, const QList<QList<int>> &candidates, const QList<T再排除CheckItem> &items,
             std::uint64_t budget)
      : m_n(n), m_items(items), m_budget(budget), m_cand(n), m_allowed(n * n, 0), m_used(n, 0),
        m_owner(n, -1), m_sol(n, -1), m_mp(n, -1), m_mb(n, -1) {
    for (int p = 0; p < n; ++p) {
      for (int b : candidates[p]) {
        if (b < 0 || b >= n)
          kwRaise(QStringLiteral("DrawBallsIntoBaskets"));
        if (!m_allowed[p * n + b]) {
          m_allowed[p * n + b] = 1;
          m_cand[p].push_back(b);
        }
      }
    }
    for (const T再排除CheckItem &item : items) {
      std::vector<char> balls(n, 0), baskets(n, 0);
      for (int x : item.concernedballs) {
        if (x < 0 || x >= n)
          kwRaise(QStringLiteral("DrawBallsIntoBaskets"));
        balls[x] = 1;
      }
      for (int x : item.concernedbaskets) {
        if (x < 0 || x >= n)
          kwRaise(QStringLiteral("DrawBallsIntoBaskets"));
        baskets[x] = 1;
      }
      m_ballSets.push_back(std::move(balls));
      m_basketSets.push_back(std::move(baskets));
    }
  }

  bool run() {
    for (int p = 0; p < m_n; ++p) {
      std::vector<char> seen(m_n, 0);
      if (!augment(p, seen))
        return false;
    }
    return step(0);
  }

  const std::vector<int> &solution() const { return m_sol; }
  std::uint64_t nodes() const { return m_nodes; }
  bool exhausted() const { return m_exhausted; }

private:
  bool augment(int p, std::vector<char> &seen) {
    for (int b : m_cand[p]) {
      if (m_used[b] || seen[b])
        continue;
      seen[b] = 1;
      if (m_mb[b] < 0 || augment(m_mb[b], seen)) {
        m_mp[p] = b;
        m_mb[b] = p;
        return true;
      }
    }
    return false;
  }

  // Takes basket b for player d and repairs the matching of the players after d.
  bool take(int d, int b) {
    m_used[b] = 1;
    m_owner[b] = d;
    m_sol[d] = b;
    if (m_mp[d] == b)
      return true;
    int q = m_mb[b];
    int freed = m_mp[d];
    m_mb[freed] = -1;
    m_mp[d] = b;
    m_mb[b] = d;
    if (q < 0)
      return true;
    m_mp[q] = -1;
    std::vector<char> seen(m_n, 0);
    return augment(q, seen);
  }

  bool certainlyFires(size_t k, int assignedUpTo) const {
    const T再排除CheckItem &item = m_items[qsizetype(k)];
    const std::vector<char> &baskets = m_basketSets[k];
    const std::vector<char> &balls = m_ballSets[k];
    if (item.dr == -1) {
      for (int ball : item.concernedballs) {
        if (ball <= assignedUpTo) {
          if (!baskets[m_sol[ball]])
            return false;
        } else {
          for (int b : m_cand[ball])
            if (!m_used[b] && !baskets[b])
              return false;
        }
      }
      return true;
    }
    for (int basket : item.concernedbaskets) {
      if (m_used[basket]) {
        if (!balls[m_owner[basket]])
          return false;
      } else {
        for (int p = assignedUpTo + 1; p < m_n; ++p)
          if (m_allowed[p * m_n + basket] && !balls[p])
            return false;
      }
    }
    return true;
  }

  bool step(int d) {
    if (d == m_n) {
      QList<int> whole(m_sol.begin(), m_sol.end());
      for (const T再排除CheckItem &item : m_items)
        if (item.Check(whole))
          return false;
      return true;
    }
    std::vector<int> order = m_cand[d];
    ShuffleCandidates(order);
    for (int b : order) {
      if (m_used[b])
        continue;
      if (++m_nodes > m_budget) {
        m_exhausted = true;
        return false;
      }
      std::vector<int> savedMp = m_mp, savedMb = m_mb;
      bool alive = take(d, b);
      for (size_t k = 0; alive && k < m_basketSets.size(); ++k)
        if (certainlyFires(k, d))
          alive = false;
      if (alive && step(d + 1))
        return true;
      m_used[b] = 0;
      m_owner[b] = -1;
      m_sol[d] = -1;
      m_mp = std::move(savedMp);
      m_mb = std::move(savedMb);
      if (m_exhausted)
        return false;
    }
    return false;
  }

  int m_n;
  const QList<T再排除CheckItem> &m_items;
  std::uint64_t m_budget;
  std::uint64_t m_nodes = 0;
  bool m_exhausted = false;
  std::vector<std::vector<int>> m_cand;
  std::vector<char> m_allowed;
  std::vector<std::vector<char>> m_ballSets, m_basketSets;
  std::vector<char> m_used;
  std::vector<int> m_owner, m_sol, m_mp, m_mb;
};

} // namespace

namespace {

// An item that can only ever reject one player in some baskets (one concerned ball; dr -1,
// or dr 1 with one basket) says no more than that the player may not take those baskets:
// they leave its list, where the matching of the search sees them at once, instead of
// waiting as items that only a complete assignment checks. The other items are kept.
void foldSinglePlayerItems(int n, QList<QList<int>> &candidates, QList<T再排除CheckItem> &items) {
  QList<T再排除CheckItem> kept;
  for (const T再排除CheckItem &item : items) {
    for (int x : item.concernedballs + item.concernedbaskets)
      if (x < 0 || x >= n)
        kwRaise(QStringLiteral("DrawBallsIntoBaskets"));
    QList<int> balls = item.concernedballs, baskets = item.concernedbaskets;
    std::sort(balls.begin(), balls.end());
    balls.erase(std::unique(balls.begin(), balls.end()), balls.end());
    std::sort(baskets.begin(), baskets.end());
    baskets.erase(std::unique(baskets.begin(), baskets.end()), baskets.end());
    if (balls.size() != 1 || (item.dr != -1 && baskets.size() != 1)) {
      kept.append(item);
      continue;
    }
    QList<int> &list = candidates[balls[0]];
    list.removeIf([&](int b) { return baskets.contains(b); });
  }
  items = kept;
}

} // namespace

bool DrawBallsIntoBaskets(int n, const QList<QList<int>> &candidates,
                          const QList<T再排除CheckItem> &checkItems, QList<int> &solution,
                          DrawSearchStats *stats, std::uint64_t nodeBudget) {
  if (n < 0 || candidates.size() != n)
    kwRaise(QStringLiteral("DrawBallsIntoBaskets"));
  QList<QList<int>> lists = candidates;
  QList<T再排除CheckItem> items = checkItems;
  foldSinglePlayerItems(n, lists, items);
  DrawSearch search(n, lists, items, nodeBudget);
  bool found = search.run();
  if (stats) {
    stats->nodes = search.nodes();
    stats->budgetExhausted = search.exhausted();
  }
  if (found)
    solution = QList<int>(search.solution().begin(), search.solution().end());
  return found;
}
