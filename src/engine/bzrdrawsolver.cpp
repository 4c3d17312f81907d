#include "engine/bzrdrawsolver.h"

#include "foundation/kwerror.h"
#include "foundation/randomsource.h"

#include <QString>
#include <algorithm>
#include <bit>
#include <numeric>
#include <vector>

// ---------------------------------------------------------------------------------------
// BigCount

BigCount &BigCount::operator+=(const BigCount &o) {
  unsigned __int128 carry = 0;
  for (int i = 0; i < kLimbs; ++i) {
    unsigned __int128 s = (unsigned __int128)m_limbs[i] + o.m_limbs[i] + carry;
    m_limbs[i] = std::uint64_t(s);
    carry = s >> 64;
  }
  if (carry)
    kwRaise(QStringLiteral("BigCount overflow"));
  return *this;
}

BigCount &BigCount::operator*=(std::uint64_t k) {
  unsigned __int128 carry = 0;
  for (int i = 0; i < kLimbs; ++i) {
    unsigned __int128 p = (unsigned __int128)m_limbs[i] * k + carry;
    m_limbs[i] = std::uint64_t(p);
    carry = p >> 64;
  }
  if (carry)
    kwRaise(QStringLiteral("BigCount overflow"));
  return *this;
}

BigCount operator*(BigCount a, const BigCount &b) {
  BigCount result;
  for (int j = BigCount::kLimbs - 1; j >= 0; --j) {
    // result = result * 2^64 + a * b.limb[j]
    for (int i = BigCount::kLimbs - 1; i > 0; --i)
      result.m_limbs[i] = result.m_limbs[i - 1];
    result.m_limbs[0] = 0;
    BigCount part = a;
    part *= b.m_limbs[j];
    result += part;
  }
  return result;
}

std::strong_ordering operator<=>(const BigCount &a, const BigCount &b) {
  for (int i = BigCount::kLimbs - 1; i >= 0; --i)
    if (a.m_limbs[i] != b.m_limbs[i])
      return a.m_limbs[i] <=> b.m_limbs[i];
  return std::strong_ordering::equal;
}

bool BigCount::isZero() const {
  return std::all_of(m_limbs.begin(), m_limbs.end(), [](std::uint64_t v) { return v == 0; });
}

std::uint64_t BigCount::saturated() const {
  for (int i = 1; i < kLimbs; ++i)
    if (m_limbs[i])
      return UINT64_MAX;
  return m_limbs[0];
}

QString BigCount::toString() const {
  if (isZero())
    return QStringLiteral("0");
  std::array<std::uint64_t, kLimbs> v = m_limbs;
  QString digits;
  auto nonZero = [&] { return std::any_of(v.begin(), v.end(), [](auto x) { return x != 0; }); };
  while (nonZero()) {
    unsigned __int128 rem = 0;
    for (int i = kLimbs - 1; i >= 0; --i) {
      unsigned __int128 cur = (rem << 64) | v[i];
      v[i] = std::uint64_t(cur / 10);
      rem = cur % 10;
    }
    digits.prepend(QChar('0' + int(rem)));
  }
  return digits;
}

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

bool DrawBallsIntoBaskets(int n, const QList<QList<int>> &candidates,
                          const QList<T再排除CheckItem> &checkItems, QList<int> &solution,
                          DrawSearchStats *stats, std::uint64_t nodeBudget) {
  if (n < 0 || candidates.size() != n)
    kwRaise(QStringLiteral("DrawBallsIntoBaskets"));
  DrawSearch search(n, candidates, checkItems, nodeBudget);
  bool found = search.run();
  if (stats) {
    stats->nodes = search.nodes();
    stats->budgetExhausted = search.exhausted();
  }
  if (found)
    solution = QList<int>(search.solution().begin(), search.solution().end());
  return found;
}

// ---------------------------------------------------------------------------------------
// Counting

namespace {

// The player-subset states a component's count may use (2^20 exact counts).
constexpr int kMaxDpPlayers = 20;

// Injective assignments of the players of one component into its baskets: the baskets
// are taken one after the other, each by at most one player; f[S] counts the ways in which
// exactly the players of S are placed so far.
// workLeft (when given) is the counting work still allowed, in units of player-subset
// states times baskets times players; a count that would need more raises before it
// allocates anything.
BigCount countInjections(const std::vector<std::vector<int>> &lists,
                         const std::vector<int> &basketsUsed, std::uint64_t *workLeft) {
  const int r = int(lists.size());
  if (r > kMaxDpPlayers)
    kwRaise(QStringLiteral("CountCompleteAssignments"));
  if (workLeft) {
    const std::uint64_t work = (std::uint64_t(1) << r) * basketsUsed.size() * std::uint64_t(r);
    if (work > *workLeft)
      kwRaise(QStringLiteral("CountCompleteAssignments"));
    *workLeft -= work;
  }
  std::vector<BigCount> f(size_t(1) << r);
  f[0] = 1;
  for (int b : basketsUsed) {
    std::uint32_t takers = 0;
    for (int p = 0; p < r; ++p)
      if (std::find(lists[p].begin(), lists[p].end(), b) != lists[p].end())
        takers |= 1u << p;
    for (std::uint32_t s = (1u << r) - 1; s > 0; --s) {
      std::uint32_t t = s & takers;
      while (t) {
        int p = std::countr_zero(t);
        t &= t - 1;
        f[s] += f[s ^ (1u << p)];
      }
    }
  }
  return f[(size_t(1) << r) - 1];
}

BigCount countComplete(int m, const QList<QList<int>> &candidates, std::uint64_t *workLeft) {
  if (m <= 0)
    return BigCount(m == 0 ? 1 : 0);
  if (candidates.size() < m)
    kwRaise(QStringLiteral("CountCompleteAssignments"));
  // Distinct baskets in range per player.
  std::vector<std::vector<int>> lists(m);
  for (int p = 0; p < m; ++p) {
    std::vector<char> seen(m, 0);
    for (int b : candidates[p])
      if (b >= 0 && b < m && !seen[b]) {
        seen[b] = 1;
        lists[p].push_back(b);
      }
    if (lists[p].empty())
      return BigCount(0);
  }
  // Players who may take every basket take, in every complete assignment, exactly the
  // baskets the others leave: they contribute k! whatever the others do.
  std::vector<int> restricted;
  for (int p = 0; p < m; ++p)
    if (int(lists[p].size()) < m)
      restricted.push_back(p);
  const int k = m - int(restricted.size());
  BigCount total(1);
  for (int i = 2; i <= k; ++i)
    total *= std::uint64_t(i);
  if (restricted.empty())
    return total;
  // The restricted players fall apart into components that share no basket; each counts
  // on its own.
  std::vector<int> parent(m);
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](int x) {
    while (parent[x] != x)
      x = parent[x] = parent[parent[x]];
    return x;
  };
  std::vector<int> basketFirstPlayer(m, -1);
  for (int p : restricted)
    for (int b : lists[p]) {
      if (basketFirstPlayer[b] < 0)
        basketFirstPlayer[b] = p;
      else
        parent[find(p)] = find(basketFirstPlayer[b]);
    }
  std::vector<std::vector<int>> componentPlayers(m);
  for (int p : restricted)
    componentPlayers[find(p)].push_back(p);
  for (int root = 0; root < m; ++root) {
    const std::vector<int> &players = componentPlayers[root];
    if (players.empty())
      continue;
    std::vector<int> baskets;
    std::vector<std::vector<int>> componentLists;
    for (int p : players) {
      componentLists.push_back(lists[p]);
      for (int b : lists[p])
        if (std::find(baskets.begin(), baskets.end(), b) == baskets.end())
          baskets.push_back(b);
    }
    if (baskets.size() < players.size())
      return BigCount(0);
    BigCount c = countInjections(componentLists, baskets, workLeft);
    if (c.isZero())
      return c;
    total = total * c;
  }
  return total;
}

BigCount countRemaining(int n, int batchCount, const QList<int> &batchPlayers,
                        const QList<QList<int>> &candidates, const QList<int> &batchSolution,
                        std::uint64_t *workLeft) {
  std::vector<char> taken(n, 0);
  for (int b : batchSolution)
    if (b >= 0 && b < n)
      taken[b] = 1;
  std::vector<int> renumber(n, -1);
  int freeCount = 0;
  for (int b = 0; b < n; ++b)
    if (!taken[b])
      renumber[b] = freeCount++;
  QList<QList<int>> lists;
  for (int p = 0; p < n; ++p) {
    if (batchPlayers.contains(p))
      continue;
    QList<int> list;
    for (int b : candidates[p])
      if (b >= 0 && b < n && renumber[b] >= 0)
        list.append(renumber[b]);
    lists.append(list);
  }
  return countComplete(n - batchCount, lists, workLeft);
}

} // namespace

BigCount CountCompleteAssignments(int m, const QList<QList<int>> &candidates) {
  return countComplete(m, candidates, nullptr);
}

BigCount CountRemainingAssignments(int n, int batchCount, const QList<int> &batchPlayers,
                                   const QList<QList<int>> &candidates,
                                   const QList<int> &batchSolution) {
  return countRemaining(n, batchCount, batchPlayers, candidates, batchSolution, nullptr);
}

bool TryGetBatch1Solution(int n, int batchCount, const QList<int> &batchPlayers,
                          QList<int> &batchSolution, const QList<T再排除CheckItem> &checkItems,
                          const QList<QList<int>> &candidates, DrawSearchStats *stats,
                          std::uint64_t choiceBudget, std::uint64_t countWorkBudget) {
  if (candidates.size() != n || batchPlayers.size() != batchCount || batchCount >= n ||
      batchCount <= 0)
    kwRaise(QStringLiteral("TryGetBatch1Solution"));
  for (int p : batchPlayers)
    if (p < 0 || p >= n)
      kwRaise(QStringLiteral("TryGetBatch1Solution"));

  bool anyAdmissible = false; // best = -1 while false
  BigCount best;
  QList<int> bestChoice;
  QList<int> current(batchCount, -1);
  std::vector<char> used(n, 0);
  auto &gen = RandomSource::generator();
  std::uint64_t choices = 0;
  std::uint64_t workLeft = countWorkBudget;
  bool exhausted = false;

  auto visit = [&](auto &&self, int d) -> void {
    if (exhausted)
      return;
    if (d == batchCount) {
      if (++choices > choiceBudget) {
        exhausted = true;
        return;
      }
      for (const T再排除CheckItem &item : checkItems)
        if (item.Check(batchPlayers, current))
          return;
      BigCount c;
      try {
        c = countRemaining(n, batchCount, batchPlayers, candidates, current, &workLeft);
      } catch (const KwError &) {
        // Too many restricted players to count exactly, or the counts of all the choices
        // together would take too long.
        exhausted = true;
        return;
      }
      if (!anyAdmissible || c > best) {
        anyAdmissible = true;
        best = c;
        bestChoice = current;
      } else if (c == best) {
        if (std::uniform_int_distribution<int>(0, 1)(gen) == 0)
          bestChoice = current;
      }
      return;
    }
    for (int b : candidates[batchPlayers[d]]) {
      if (b < 0 || b >= n || used[b])
        continue;
      used[b] = 1;
      current[d] = b;
      self(self, d + 1);
      used[b] = 0;
    }
  };
  visit(visit, 0);

  if (stats) {
    stats->nodes = choices;
    stats->budgetExhausted = exhausted;
  }
  if (exhausted || !anyAdmissible || best.isZero())
    return false;
  batchSolution = bestChoice;
  return true;
}
