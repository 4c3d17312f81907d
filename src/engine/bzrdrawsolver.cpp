#include "engine/bzrdrawsolver.h"

#include "foundation/kwerror.h"
#include "foundation/randomsource.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>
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
//
// The complete assignments of some players to the baskets left to them are the perfect
// matchings of a 0/1 matrix (its permanent). Each player's row is written by its shorter
// side: a player that may take most baskets by the few it may not take (must-not squares),
// one that may take few baskets by those (must squares); a player that may take every
// basket has no squares at all. With q players of the second kind and r players in all,
// inclusion and exclusion over sets M of must-not squares, no two in one row or column,
// gives
//   count = sum over g, M of (-1)^|M| (r - q - |M|)!
// where g gives every must player one of its baskets, M uses none of g's baskets, and the
// players outside g and M take the other baskets in any order. The sum is worked out by a
// scan over the baskets that hold squares, in an order that keeps few players open at once:
// a scan state is the set of open players already given a basket, with a polynomial in
// |M|. Baskets taken by a batch are left out of the scan; a depth-first walk over the sets
// of baskets left out shares the scan up to each set's last basket, and tables of the rest
// of the scan (filled backwards once) finish each set.
// Counts are exact: the arithmetic runs modulo 2^128 for at most 34 players (their count
// is at most 34! < 2^128) and modulo 2^768 beyond (127! < 2^768).

namespace {

using u128 = unsigned __int128;

// A number modulo 2^768.
struct Mod768 {
  static constexpr int kLimbs = 12;
  std::array<std::uint64_t, kLimbs> v{};

  Mod768() = default;
  explicit Mod768(std::uint64_t x) { v[0] = x; }
  Mod768 &operator+=(const Mod768 &o) {
    u128 carry = 0;
    for (int i = 0; i < kLimbs; ++i) {
      const u128 s = u128(v[i]) + o.v[i] + carry;
      v[i] = std::uint64_t(s);
      carry = s >> 64;
    }
    return *this;
  }
  Mod768 &operator-=(const Mod768 &o) {
    std::uint64_t borrow = 0;
    for (int i = 0; i < kLimbs; ++i) {
      const std::uint64_t a = v[i], b = o.v[i];
      v[i] = a - b - borrow;
      borrow = (a < b || a - b < borrow) ? 1 : 0;
    }
    return *this;
  }
  friend Mod768 operator*(const Mod768 &a, const Mod768 &b) {
    Mod768 r;
    for (int i = 0; i < kLimbs; ++i) {
      if (!a.v[i])
        continue;
      u128 carry = 0;
      for (int j = 0; i + j < kLimbs; ++j) {
        const u128 p = u128(a.v[i]) * b.v[j] + r.v[i + j] + carry;
        r.v[i + j] = std::uint64_t(p);
        carry = p >> 64;
      }
    }
    return r;
  }
};

template <class Num> Num numFrom(std::uint64_t x) {
  return Num(x);
}

BigCount toBig(u128 x) {
  BigCount r(std::uint64_t(x >> 64));
  r *= std::uint64_t(1) << 32;
  r *= std::uint64_t(1) << 32;
  r += BigCount(std::uint64_t(x));
  return r;
}

BigCount toBig(const Mod768 &x) {
  BigCount r;
  for (int i = Mod768::kLimbs - 1; i >= 0; --i) {
    r *= std::uint64_t(1) << 32;
    r *= std::uint64_t(1) << 32;
    r += BigCount(x.v[i]);
  }
  return r;
}

// Thrown when a count would need more work or memory than it may use.
struct BeyondReach {};

// Memory a count may hold in scan states and tables.
constexpr std::size_t kScanMemory = std::size_t(128) << 20;

// The scan of one counting problem: which baskets hold squares, in which order they are
// scanned, and per scan step the squares with the state bits of their players.
class ScanPlan {
public:
  struct Square {
    std::uint64_t bit;
    bool mustNot;
  };
  struct Step {
    std::vector<Square> squares;
    std::uint64_t endMustNot = 0; // players whose last square this is
    std::uint64_t endMust = 0;
  };

  // allowed[p]: the baskets player p may take (repeats and baskets out of range ignored).
  // walkDepth: the most baskets a walk over sets of taken baskets takes away (0 for single
  // counts); the scan order is chosen for that walk.
  ScanPlan(int baskets, const std::vector<std::vector<int>> &allowed, int walkDepth = 0) {
    m_players = int(allowed.size());
    std::vector<std::vector<int>> squares(allowed.size());
    std::vector<char> mustNot(allowed.size(), 0);
    std::vector<std::vector<int>> playersAt(std::size_t(std::max(baskets, 0)));
    for (std::size_t p = 0; p < allowed.size(); ++p) {
      std::vector<char> may(std::size_t(std::max(baskets, 0)), 0);
      int count = 0;
      for (int b : allowed[p])
        if (b >= 0 && b < baskets && !may[std::size_t(b)]) {
          may[std::size_t(b)] = 1;
          ++count;
        }
      if (count == 0) {
        m_none = true;
        return;
      }
      if (count == baskets)
        continue;
      mustNot[p] = baskets - count <= count;
      for (int b = 0; b < baskets; ++b)
        if (bool(may[std::size_t(b)]) != bool(mustNot[p])) {
          squares[p].push_back(b);
          playersAt[std::size_t(b)].push_back(int(p));
        }
      if (mustNot[p])
        ++m_mustNotPlayers;
      else
        ++m_mustPlayers;
    }
    const std::vector<int> order = scanOrder(baskets, squares, playersAt, walkDepth);
    m_positionOf.assign(std::size_t(std::max(baskets, 0)), -1);
    for (std::size_t i = 0; i < order.size(); ++i)
      m_positionOf[std::size_t(order[i])] = int(i);
    // Each player holds a state bit from its first square to its last.
    std::vector<int> first(allowed.size(), -1), last(allowed.size(), -1);
    for (std::size_t p = 0; p < allowed.size(); ++p)
      for (int b : squares[p]) {
        const int at = m_positionOf[std::size_t(b)];
        if (first[p] < 0 || at < first[p])
          first[p] = at;
        last[p] = std::max(last[p], at);
      }
    std::vector<std::uint64_t> bitOf(allowed.size(), 0);
    std::uint64_t free = ~std::uint64_t(0);
    for (std::size_t i = 0; i < order.size(); ++i) {
      Step step;
      for (int p : playersAt[std::size_t(order[i])]) {
        if (first[std::size_t(p)] == int(i)) {
          if (!free)
            throw BeyondReach(); // more than 64 players open at once
          bitOf[std::size_t(p)] = free & (~free + 1);
          free &= ~bitOf[std::size_t(p)];
        }
        step.squares.push_back({bitOf[std::size_t(p)], bool(mustNot[std::size_t(p)])});
      }
      for (int p : playersAt[std::size_t(order[i])])
        if (last[std::size_t(p)] == int(i)) {
          (mustNot[std::size_t(p)] ? step.endMustNot : step.endMust) |= bitOf[std::size_t(p)];
          free |= bitOf[std::size_t(p)];
        }
      m_steps.push_back(std::move(step));
    }
  }

  // Some player may take no basket: every count is 0.
  bool none() const { return m_none; }
  int players() const { return m_players; }
  int mustPlayers() const { return m_mustPlayers; }
  int mustNotPlayers() const { return m_mustNotPlayers; }
  const std::vector<Step> &steps() const { return m_steps; }
  // The scan position of a basket, -1 for a basket without squares.
  int positionOf(int basket) const {
    return basket >= 0 && basket < int(m_positionOf.size()) ? m_positionOf[std::size_t(basket)]
                                                            : -1;
  }

private:
  // The baskets with squares in scan order. The work of a scan step grows with the number
  // of scan states, at most 2^(players open across the cut); a walk over sets of at most
  // walkDepth taken baskets scans every prefix of a set from its cut to the end, so step c is
  // taken about sum over t <= walkDepth - 1 of C(c, t) times. The order starts from a greedy
  // one (each next basket the one that opens the fewest players net of those it closes,
  // then the one with the most squares of open players, then the lowest), turned round for
  // a walk, and is then improved by moving single baskets while the estimate falls.
  static std::vector<int> scanOrder(int baskets, const std::vector<std::vector<int>> &squares,
                                    const std::vector<std::vector<int>> &playersAt, int walkDepth) {
    std::vector<int> remaining(squares.size());
    for (std::size_t p = 0; p < squares.size(); ++p)
      remaining[p] = int(squares[p].size());
    std::vector<char> open(squares.size(), 0), done(std::size_t(std::max(baskets, 0)), 0);
    std::vector<int> order;
    for (;;) {
      int best = -1;
      std::pair<int, int> bestKey{0, 0};
      for (int b = 0; b < baskets; ++b) {
        if (done[std::size_t(b)] || playersAt[std::size_t(b)].empty())
          continue;
        int net = 0, touch = 0;
        for (int p : playersAt[std::size_t(b)]) {
          net += open[std::size_t(p)] ? 0 : 1;
          net -= remaining[std::size_t(p)] == 1 ? 1 : 0;
          touch += open[std::size_t(p)] ? 1 : 0;
        }
        const std::pair<int, int> key{net, -touch};
        if (best < 0 || key < bestKey) {
          best = b;
          bestKey = key;
        }
      }
      if (best < 0)
        break;
      done[std::size_t(best)] = 1;
      order.push_back(best);
      for (int p : playersAt[std::size_t(best)]) {
        open[std::size_t(p)] = 1;
        --remaining[std::size_t(p)];
      }
    }
    if (walkDepth > 0)
      std::reverse(order.begin(), order.end());

    // How often each step is taken, and the estimate of an order.
    const std::size_t steps = order.size();
    std::vector<double> weight(steps, 1.0);
    for (std::size_t c = 0; c < steps; ++c) {
      double binomial = 1, sum = 1; // C(c, 0)
      for (int t = 1; t < walkDepth; ++t) {
        binomial = binomial * double(int(c) - t + 1) / t;
        sum += std::max(binomial, 0.0);
      }
      weight[c] = sum;
    }
    std::vector<int> first(squares.size()), last(squares.size());
    std::vector<int> opened(steps + 1);
    auto estimate = [&](const std::vector<int> &o) {
      std::fill(first.begin(), first.end(), -1);
      for (std::size_t c = 0; c < o.size(); ++c)
        for (int p : playersAt[std::size_t(o[c])]) {
          if (first[std::size_t(p)] < 0)
            first[std::size_t(p)] = int(c);
          last[std::size_t(p)] = int(c);
        }
      std::fill(opened.begin(), opened.end(), 0);
      for (std::size_t p = 0; p < squares.size(); ++p)
        if (first[p] >= 0) {
          ++opened[std::size_t(first[p]) + 1];
          --opened[std::size_t(last[p]) + 1];
        }
      double total = 0;
      int across = 0; // players open across cut c
      for (std::size_t c = 0; c < o.size(); ++c) {
        across += opened[c];
        const double moves = double(1 + playersAt[std::size_t(o[c])].size());
        total += weight[c] * std::ldexp(moves, std::min(across, 60));
      }
      return total;
    };
    double current = estimate(order);
    for (int sweep = 0; sweep < 8; ++sweep) {
      bool improved = false;
      for (std::size_t i = 0; i < steps; ++i)
        for (std::size_t j = 0; j < steps; ++j) {
          if (i == j)
            continue;
          std::vector<int> moved = order;
          const int b = moved[i];
          moved.erase(moved.begin() + std::ptrdiff_t(i));
          moved.insert(moved.begin() + std::ptrdiff_t(j), b);
          const double e = estimate(moved);
          if (e < current) {
            current = e;
            order = std::move(moved);
            improved = true;
          }
        }
      if (!improved)
        break;
    }
    return order;
  }

  bool m_none = false;
  int m_players = 0, m_mustPlayers = 0, m_mustNotPlayers = 0;
  std::vector<int> m_positionOf;
  std::vector<Step> m_steps;
};

// Index of scan states by their bits (open addressing).
class StateIndex {
public:
  void reset(std::size_t expected) {
    std::size_t size = 16;
    while (size < 2 * expected)
      size *= 2;
    m_slots.assign(size, -1);
    m_count = 0;
  }
  // The index of key in keys, appending it when it is new.
  int find(std::uint64_t key, std::vector<std::uint64_t> &keys) {
    if (2 * (m_count + 1) > m_slots.size())
      grow(keys);
    std::size_t i = slotOf(key);
    while (m_slots[i] >= 0) {
      if (keys[std::size_t(m_slots[i])] == key)
        return m_slots[i];
      i = (i + 1) & (m_slots.size() - 1);
    }
    m_slots[i] = int(keys.size());
    keys.push_back(key);
    ++m_count;
    return m_slots[i];
  }

private:
  std::size_t slotOf(std::uint64_t key) const {
    return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 17) & (m_slots.size() - 1);
  }
  void grow(const std::vector<std::uint64_t> &keys) {
    m_slots.assign(m_slots.size() * 2, -1);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      std::size_t i = slotOf(keys[k]);
      while (m_slots[i] >= 0)
        i = (i + 1) & (m_slots.size() - 1);
      m_slots[i] = int(k);
    }
  }
  std::vector<int> m_slots;
  std::size_t m_count = 0;
};

// The states a scan reaches at each cut (before each scan position, and after the last),
// with the moves of every state at every step. Taking baskets away only removes moves, so
// the states reached with baskets taken away are among these.
class ScanGraph {
public:
  struct Move {
    int target; // state index at the next cut, -1 when a must player left without basket
    int shift;  // 1 when the basket goes to a must-not square
  };

  ScanGraph(const ScanPlan &plan, std::size_t stateCap, std::uint64_t *work) {
    const std::vector<ScanPlan::Step> &steps = plan.steps();
    std::vector<std::uint64_t> keys{0}, nextKeys;
    m_states.push_back(1);
    m_low.push_back({0});
    m_high.push_back({0});
    std::size_t total = 1;
    StateIndex index;
    for (const ScanPlan::Step &step : steps) {
      const std::size_t options = 1 + step.squares.size();
      if (work) {
        const std::uint64_t units = keys.size() * options;
        if (units > *work)
          throw BeyondReach();
        *work -= units;
      }
      nextKeys.clear();
      index.reset(keys.size() * options);
      std::vector<int> offsets{0};
      std::vector<Move> moves;
      const std::uint64_t endAll = step.endMust | step.endMustNot;
      auto move = [&](std::uint64_t t, int shift) {
        if ((t & step.endMust) != step.endMust) {
          moves.push_back({-1, shift});
          return;
        }
        moves.push_back({index.find(t & ~endAll, nextKeys), shift});
      };
      for (const std::uint64_t s : keys) {
        move(s, 0);
        for (const ScanPlan::Square &sq : step.squares)
          if (!(s & sq.bit))
            move(s | sq.bit, sq.mustNot ? 1 : 0);
        offsets.push_back(int(moves.size()));
      }
      total += nextKeys.size();
      if (total > stateCap)
        throw BeyondReach();
      // The must-not squares a path to each state may have used.
      const std::vector<std::uint8_t> &low = m_low.back(), &high = m_high.back();
      std::vector<std::uint8_t> nextLow(nextKeys.size(), 255), nextHigh(nextKeys.size(), 0);
      for (std::size_t i = 0; i < keys.size(); ++i)
        for (int k = offsets[i]; k < offsets[i + 1]; ++k) {
          const Move &m = moves[std::size_t(k)];
          if (m.target < 0)
            continue;
          const std::size_t t = std::size_t(m.target);
          nextLow[t] = std::min<std::uint8_t>(nextLow[t], std::uint8_t(low[i] + m.shift));
          nextHigh[t] = std::max<std::uint8_t>(nextHigh[t], std::uint8_t(high[i] + m.shift));
        }
      m_low.push_back(std::move(nextLow));
      m_high.push_back(std::move(nextHigh));
      m_offsets.push_back(std::move(offsets));
      m_moves.push_back(std::move(moves));
      m_states.push_back(nextKeys.size());
      std::swap(keys, nextKeys);
    }
  }

  int steps() const { return int(m_moves.size()); }
  std::size_t states(int cut) const { return m_states[std::size_t(cut)]; }
  // The fewest and the most must-not squares used before state i at a cut.
  int low(int cut, std::size_t i) const { return m_low[std::size_t(cut)][i]; }
  int high(int cut, std::size_t i) const { return m_high[std::size_t(cut)][i]; }
  // The moves of state i at step p; the first one gives the basket to nobody.
  const Move *begin(int p, std::size_t i) const {
    return m_moves[std::size_t(p)].data() + m_offsets[std::size_t(p)][i];
  }
  const Move *end(int p, std::size_t i) const {
    return m_moves[std::size_t(p)].data() + m_offsets[std::size_t(p)][i + 1];
  }

private:
  std::vector<std::size_t> m_states;
  std::vector<std::vector<std::uint8_t>> m_low, m_high;
  std::vector<std::vector<int>> m_offsets;
  std::vector<std::vector<Move>> m_moves;
};

// The sets of taken positions (each ascending) as a trie of their prefixes.
struct TakenTrie {
  struct Node {
    std::vector<int> results;                  // the sets that end here
    std::vector<std::pair<int, int>> children; // scan position, node
  };
  std::vector<Node> nodes;
  std::size_t depth = 0;

  explicit TakenTrie(const std::vector<std::vector<int>> &sets) : nodes(1) {
    for (std::size_t s = 0; s < sets.size(); ++s) {
      int at = 0;
      for (int position : sets[s]) {
        int child = -1;
        for (const auto &[p, c] : nodes[std::size_t(at)].children)
          if (p == position)
            child = c;
        if (child < 0) {
          child = int(nodes.size());
          nodes[std::size_t(at)].children.push_back({position, child});
          nodes.emplace_back();
        }
        at = child;
      }
      nodes[std::size_t(at)].results.push_back(int(s));
      depth = std::max(depth, sets[s].size());
    }
    for (Node &n : nodes)
      std::sort(n.children.begin(), n.children.end());
  }
};

// The scan states a count may hold over all cuts, for the given stride (coefficients of
// three kinds at most per state).
template <class Num> std::size_t stateCapOf(int stride) {
  return kScanMemory / (std::size_t(stride) * sizeof(Num) * 3 + 64);
}

template <class Num> class SquareScan {
public:
  // work (when given) is the work still allowed, in coefficient operations.
  SquareScan(const ScanPlan &plan, std::uint64_t *work)
      : m_stride(plan.mustNotPlayers() + 1), m_work(work),
        m_graph(plan, stateCapOf<Num>(m_stride), work) {
    // w[a] = (-1)^a (r - q - a)!
    const int freeCount = plan.players() - plan.mustPlayers();
    std::vector<Num> factorial(std::size_t(freeCount) + 1, numFrom<Num>(1));
    for (int i = 2; i <= freeCount; ++i)
      factorial[std::size_t(i)] = factorial[std::size_t(i - 1)] * numFrom<Num>(std::uint64_t(i));
    for (int a = 0; a < m_stride; ++a) {
      Num w = factorial[std::size_t(freeCount - a)];
      if (a % 2) {
        Num negative = numFrom<Num>(0);
        negative -= w;
        w = negative;
      }
      m_weight.push_back(w);
    }
  }

  // The count with the baskets at the given scan positions (ascending) taken away.
  Num value(const std::vector<int> &takenPositions) {
    m_pool.resize(1);
    Layer &a = m_pool[0].first, &b = m_pool[0].second;
    start(a);
    std::size_t next = 0;
    for (int p = 0; p < m_graph.steps(); ++p) {
      const bool taken = next < takenPositions.size() && takenPositions[next] == p;
      next += taken ? 1 : 0;
      advance(a, b, p, taken);
      std::swap(a, b);
    }
    Num total = numFrom<Num>(0);
    if (a.list.empty())
      return total; // some must player found no basket
    const int cut = m_graph.steps();
    for (int d = m_graph.low(cut, 0); d <= m_graph.high(cut, 0); ++d)
      total += a.coef[std::size_t(d)] * m_weight[std::size_t(d)];
    return total;
  }

  // The counts of many sets of taken positions (each ascending), in their order.
  std::vector<Num> values(const std::vector<std::vector<int>> &sets) {
    buildTails();
    const TakenTrie trie(sets);
    std::vector<Num> out(sets.size(), numFrom<Num>(0));
    m_pool.resize(trie.depth + 1);
    start(m_pool[0].first);
    walk(trie.nodes, 0, 0, 0, out);
    return out;
  }

private:
  // The coefficients of the reached states at one cut (m_stride per state, by state index;
  // only those between the state's fewest and most must-not squares are used).
  struct Layer {
    std::vector<Num> coef;
    std::vector<char> reached;
    std::vector<std::size_t> list; // the reached states
  };
  using Node = TakenTrie::Node;

  void start(Layer &a) const {
    a.coef.assign(std::size_t(m_stride), numFrom<Num>(0));
    a.coef[0] = numFrom<Num>(1);
    a.reached.assign(1, 1);
    a.list.assign(1, 0);
  }

  void charge(std::uint64_t units) {
    if (!m_work)
      return;
    if (units > *m_work)
      throw BeyondReach();
    *m_work -= units;
  }

  // One scan step: the basket at position p taken by nobody or, unless taken away, by one
  // of its squares' players that has no basket yet.
  void advance(const Layer &in, Layer &out, int p, bool takenAway) {
    const std::size_t states = m_graph.states(p + 1);
    if (out.coef.size() < states * std::size_t(m_stride))
      out.coef.resize(states * std::size_t(m_stride));
    out.reached.assign(states, 0);
    out.list.clear();
    std::uint64_t units = 0;
    for (const std::size_t i : in.list) {
      const Num *from = &in.coef[i * std::size_t(m_stride)];
      const int low = m_graph.low(p, i), high = m_graph.high(p, i);
      const ScanGraph::Move *end = takenAway ? m_graph.begin(p, i) + 1 : m_graph.end(p, i);
      for (const ScanGraph::Move *m = m_graph.begin(p, i); m != end; ++m) {
        if (m->target < 0)
          continue;
        const std::size_t t = std::size_t(m->target);
        Num *to = &out.coef[t * std::size_t(m_stride)];
        if (!out.reached[t]) {
          out.reached[t] = 1;
          out.list.push_back(t);
          std::fill(to + m_graph.low(p + 1, t), to + m_graph.high(p + 1, t) + 1, numFrom<Num>(0));
        }
        for (int d = low; d <= high; ++d)
          to[d + m->shift] += from[d];
        units += std::uint64_t(high - low + 1);
      }
    }
    charge(units + in.list.size());
  }

  // m_tail[c][state, d]: the weighted count of the scan from cut c to the end with nothing
  // taken away, for a state at c and d must-not squares before it.
  void buildTails() {
    const int steps = m_graph.steps();
    m_tail.assign(std::size_t(steps) + 1, {});
    m_tail[std::size_t(steps)] = m_weight; // the one state at the end
    for (int p = steps - 1; p >= 0; --p) {
      const std::size_t states = m_graph.states(p);
      const std::vector<Num> &next = m_tail[std::size_t(p) + 1];
      std::vector<Num> tail(states * std::size_t(m_stride), numFrom<Num>(0));
      std::uint64_t units = 0;
      for (std::size_t i = 0; i < states; ++i) {
        Num *to = &tail[i * std::size_t(m_stride)];
        const int low = m_graph.low(p, i), high = m_graph.high(p, i);
        for (const ScanGraph::Move *m = m_graph.begin(p, i); m != m_graph.end(p, i); ++m) {
          if (m->target < 0)
            continue;
          const Num *from = &next[std::size_t(m->target) * std::size_t(m_stride)];
          for (int d = low; d <= high; ++d)
            to[d] += from[d + m->shift];
          units += std::uint64_t(high - low + 1);
        }
      }
      charge(units);
      m_tail[std::size_t(p)] = std::move(tail);
    }
    // The same from cut p with the basket at p taken away: the first move of each state.
    m_tailTaken.assign(std::size_t(steps), {});
    for (int p = 0; p < steps; ++p) {
      const std::size_t states = m_graph.states(p);
      std::vector<Num> tail(states * std::size_t(m_stride), numFrom<Num>(0));
      for (std::size_t i = 0; i < states; ++i) {
        const int target = m_graph.begin(p, i)->target;
        if (target >= 0)
          std::copy_n(&m_tail[std::size_t(p) + 1][std::size_t(target) * std::size_t(m_stride)],
                      m_stride, &tail[i * std::size_t(m_stride)]);
      }
      m_tailTaken[std::size_t(p)] = std::move(tail);
    }
  }

  // The count of a layer at cut c, the rest of the scan taking nothing away (or, with
  // takenAtCut, only the basket at c).
  Num finish(const Layer &a, int cut, bool takenAtCut = false) {
    const std::vector<Num> &tail = (takenAtCut ? m_tailTaken : m_tail)[std::size_t(cut)];
    Num total = numFrom<Num>(0);
    std::uint64_t units = 0;
    for (const std::size_t i : a.list) {
      const Num *t = &tail[i * std::size_t(m_stride)];
      const Num *c = &a.coef[i * std::size_t(m_stride)];
      const int low = m_graph.low(cut, i), high = m_graph.high(cut, i);
      for (int d = low; d <= high; ++d)
        total += c[d] * t[d];
      units += std::uint64_t(high - low + 1);
    }
    charge(units + a.list.size());
    return total;
  }

  // The layer of a node (a prefix of taken positions) is m_pool[depth].first, at cut.
  void walk(const std::vector<Node> &nodes, int node, int cut, std::size_t depth,
            std::vector<Num> &out) {
    const Node &n = nodes[std::size_t(node)];
    Layer &a = m_pool[depth].first;
    Layer &scratch = m_pool[depth].second;
    if (!n.results.empty()) {
      const Num v = finish(a, cut);
      for (int r : n.results)
        out[std::size_t(r)] = v;
    }
    int at = cut;
    for (const auto &[position, child] : n.children) {
      for (; at < position; ++at) {
        advance(a, scratch, at, false);
        std::swap(a, scratch);
      }
      const Node &c = nodes[std::size_t(child)];
      if (c.children.empty()) {
        // A set that ends here: no need to take the step.
        const Num v = finish(a, position, true);
        for (int r : c.results)
          out[std::size_t(r)] = v;
        continue;
      }
      advance(a, m_pool[depth + 1].first, position, true);
      walk(nodes, child, position + 1, depth + 1, out);
    }
  }

  int m_stride;
  std::uint64_t *m_work;
  ScanGraph m_graph;
  std::vector<Num> m_weight;
  std::vector<std::pair<Layer, Layer>> m_pool;
  std::vector<std::vector<Num>> m_tail, m_tailTaken;
};

// Runs fn with the scan's number type for a count of `players` players (127 at most).
template <class Fn> auto withNumber(int players, Fn fn) {
  if (players > 127)
    throw BeyondReach();
  if (players <= 34)
    return fn(u128());
  return fn(Mod768());
}

std::vector<std::vector<int>> listsOf(const QList<QList<int>> &candidates, int from, int to) {
  std::vector<std::vector<int>> lists;
  for (int p = from; p < to; ++p)
    lists.emplace_back(candidates[p].begin(), candidates[p].end());
  return lists;
}

// The count of the players' complete assignments to the baskets other than `taken` (as
// many as the players); BeyondReach beyond the work allowed.
BigCount countOnce(int baskets, const std::vector<std::vector<int>> &players,
                   const std::vector<int> &taken, std::uint64_t *work) {
  const ScanPlan plan(baskets, players);
  if (plan.none())
    return BigCount(0);
  std::vector<int> positions;
  for (int b : taken)
    if (plan.positionOf(b) >= 0)
      positions.push_back(plan.positionOf(b));
  std::sort(positions.begin(), positions.end());
  return withNumber(plan.players(), [&](auto zero) {
    SquareScan<decltype(zero)> scan(plan, work);
    return toBig(scan.value(positions));
  });
}

} // namespace

BigCount CountCompleteAssignments(int m, const QList<QList<int>> &candidates) {
  if (m <= 0)
    return BigCount(m == 0 ? 1 : 0);
  if (candidates.size() < m)
    kwRaise(QStringLiteral("CountCompleteAssignments"));
  try {
    return countOnce(m, listsOf(candidates, 0, m), {}, nullptr);
  } catch (const BeyondReach &) {
    kwRaise(QStringLiteral("CountCompleteAssignments"));
  }
}

BigCount CountRemainingAssignments(int n, int batchCount, const QList<int> &batchPlayers,
                                   const QList<QList<int>> &candidates,
                                   const QList<int> &batchSolution) {
  std::vector<char> inBatch(std::size_t(std::max(n, 0)), 0), taken(inBatch);
  std::vector<int> takenBaskets;
  for (int p : batchPlayers)
    if (p >= 0 && p < n)
      inBatch[std::size_t(p)] = 1;
  for (int b : batchSolution)
    if (b >= 0 && b < n && !taken[std::size_t(b)]) {
      taken[std::size_t(b)] = 1;
      takenBaskets.push_back(b);
    }
  if (candidates.size() != n || int(takenBaskets.size()) != batchCount ||
      std::count(inBatch.begin(), inBatch.end(), 1) != batchCount)
    kwRaise(QStringLiteral("CountRemainingAssignments"));
  std::vector<std::vector<int>> rest;
  for (int p = 0; p < n; ++p)
    if (!inBatch[std::size_t(p)])
      rest.emplace_back(candidates[p].begin(), candidates[p].end());
  try {
    return countOnce(n, rest, takenBaskets, nullptr);
  } catch (const BeyondReach &) {
    kwRaise(QStringLiteral("CountRemainingAssignments"));
  }
}

bool TryGetBatch1Solution(int n, int batchCount, const QList<int> &batchPlayers,
                          QList<int> &batchSolution, const QList<T再排除CheckItem> &checkItems,
                          const QList<QList<int>> &candidates, DrawSearchStats *stats,
                          std::uint64_t choiceBudget, std::uint64_t countWorkBudget) {
  if (candidates.size() != n || batchPlayers.size() != batchCount || batchCount >= n ||
      batchCount <= 0)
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

  std::uint64_t choices = 0;
  bool exhausted = false;
  auto report = [&] {
    if (stats) {
      stats->nodes = choices;
      stats->budgetExhausted = exhausted;
    }
  };
  // The sets of scan positions the choices take away (a basket without squares counts the
  // same taken or not).
  std::optional<ScanPlan> plan;
  try {
    if (n > 127)
      throw BeyondReach();
    plan.emplace(n, rest, batchCount);
  } catch (const BeyondReach &) {
    exhausted = true;
    report();
    return false;
  }
  struct KeyHash {
    std::size_t operator()(u128 k) const {
      return std::size_t((std::uint64_t(k) ^ std::uint64_t(k >> 64) * 0x9E3779B97F4A7C15ull) *
                         0xC2B2AE3D27D4EB4Full);
    }
  };
  std::unordered_map<u128, int, KeyHash> idOf;

  // Every batch choice in candidate order; the admissible ones are kept in that order, each
  // with the set it takes away.
  std::vector<int> choiceSet;
  std::vector<std::uint8_t> choiceBaskets;
  std::vector<int> current(std::size_t(batchCount), -1);
  std::vector<char> used(std::size_t(n), 0);
  QList<int> asList(batchCount, -1);
  auto visit = [&](auto &&self, int d) -> void {
    if (exhausted)
      return;
    if (d == batchCount) {
      if (++choices > choiceBudget) {
        exhausted = true;
        return;
      }
      if (!checkItems.isEmpty()) {
        for (int i = 0; i < batchCount; ++i)
          asList[i] = current[std::size_t(i)];
        for (const T再排除CheckItem &item : checkItems)
          if (item.Check(batchPlayers, asList))
            return;
      }
      u128 key = 0;
      for (int b : current)
        if (const int at = plan->positionOf(b); at >= 0)
          key |= u128(1) << at;
      choiceSet.push_back(idOf.emplace(key, int(idOf.size())).first->second);
      for (int b : current)
        choiceBaskets.push_back(std::uint8_t(b));
      return;
    }
    for (int b : candidates[batchPlayers[d]]) {
      if (b < 0 || b >= n || used[std::size_t(b)])
        continue;
      used[std::size_t(b)] = 1;
      current[std::size_t(d)] = b;
      self(self, d + 1);
      used[std::size_t(b)] = 0;
    }
  };
  visit(visit, 0);
  if (exhausted || choiceSet.empty()) {
    report();
    return false;
  }

  // The count of every set, as its rank among the distinct counts (0: none).
  std::vector<int> rank(idOf.size(), 0);
  if (!plan->none()) {
    std::vector<std::vector<int>> sets(idOf.size());
    for (const auto &[key, id] : idOf)
      for (int at = 0; at < 128; ++at)
        if ((key >> at) & 1)
          sets[std::size_t(id)].push_back(at);
    std::vector<BigCount> count(idOf.size());
    std::uint64_t work = countWorkBudget;
    try {
      withNumber(plan->players(), [&](auto zero) {
        SquareScan<decltype(zero)> scan(*plan, &work);
        const auto values = scan.values(sets);
        for (std::size_t i = 0; i < values.size(); ++i)
          count[i] = toBig(values[i]);
        return 0;
      });
    } catch (const BeyondReach &) {
      exhausted = true;
      report();
      return false;
    }
    std::vector<int> order(idOf.size());
    for (std::size_t i = 0; i < order.size(); ++i)
      order[i] = int(i);
    std::sort(order.begin(), order.end(),
              [&](int x, int y) { return count[std::size_t(x)] < count[std::size_t(y)]; });
    int r = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const BigCount &c = count[std::size_t(order[i])];
      if (c.isZero())
        continue;
      if (i == 0 || count[std::size_t(order[i - 1])] < c)
        ++r;
      rank[std::size_t(order[i])] = r;
    }
  }

  // In the order of the choices, the first one with the largest count is kept and each later
  // one with that count takes its place at even odds.
  auto &gen = RandomSource::generator();
  int bestRank = -1;
  std::size_t bestChoice = 0;
  for (std::size_t k = 0; k < choiceSet.size(); ++k) {
    const int r = rank[std::size_t(choiceSet[k])];
    if (r > bestRank) {
      bestRank = r;
      bestChoice = k;
    } else if (r == bestRank && std::uniform_int_distribution<int>(0, 1)(gen) == 0) {
      bestChoice = k;
    }
  }
  report();
  if (bestRank <= 0)
    return false;
  batchSolution.clear();
  for (int i = 0; i < batchCount; ++i)
    batchSolution.append(int(choiceBaskets[bestChoice * std::size_t(batchCount) + std::size_t(i)]));
  return true;
}
