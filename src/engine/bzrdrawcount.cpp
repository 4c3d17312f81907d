#include "engine/bzrdrawcount.h"

#include "engine/bzrdrawsets.h"

#include "foundation/kwerror.h"

#include <QString>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>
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
  for (int i = 0; i < BigCount::kLimbs; ++i) {
    if (!a.m_limbs[i])
      continue;
    unsigned __int128 carry = 0;
    for (int j = 0; j < BigCount::kLimbs; ++j) {
      if (!b.m_limbs[j] && !carry)
        continue;
      if (i + j >= BigCount::kLimbs)
        kwRaise(QStringLiteral("BigCount overflow"));
      const unsigned __int128 p =
          (unsigned __int128)a.m_limbs[i] * b.m_limbs[j] + result.m_limbs[i + j] + carry;
      result.m_limbs[i + j] = std::uint64_t(p);
      carry = p >> 64;
    }
    if (carry)
      kwRaise(QStringLiteral("BigCount overflow"));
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
// Counting
//
// The ways to give each player a distinct basket from its list are the matchings of a 0/1
// matrix that cover every player (its permanent, for a square matrix). Players that may
// take every basket take, whatever the others do, the baskets the others leave, in any
// order; the other players fall into groups that share no basket (classes split into
// tracks give one group per track), and the count is the product of the groups' counts.
// A group is counted by the cheaper of two ways:
//
// The subset count takes the group's baskets one after the other, each by at most one
// player, and keeps for every set S of players the ways in which exactly S have a basket
// so far: 2^r numbers for r players, whatever their lists.
//
// The square scan writes each player's row by its shorter side: a player that may take
// most baskets by the few it may not take (must-not squares), one that may take few
// baskets by those (must squares); a player that may take every basket of the group has
// no squares at all. With q players of the second kind, F = r - q the others and R = the
// baskets left minus q, inclusion and exclusion over sets M of must-not squares, no two in
// one row or column, gives
//   count = sum over g, M of (-1)^|M| (R - |M|)! / (R - F)!
// where g gives every must player one of its baskets, M uses none of g's baskets, and the
// players outside g and M take the other baskets. The sum is worked out by a scan over the
// baskets that hold squares, in an order that keeps few players open at once: a scan state
// is the set of open players already given a basket, with a polynomial in |M|. Its work
// grows with 2^(players open at once), so it suits players with short lists of either
// kind. Baskets taken by a batch are left out of the scan; a depth-first walk over the
// sets of baskets left out shares the scan up to each set's last basket, and tables of the
// rest of the scan (filled backwards once) finish each set.
//
// Counts are exact: the arithmetic runs modulo 2^(64 k) for the fewest words k (1, 2, 3,
// 4, 6, 8 or 12; 127! < 2^768) that hold the largest count the group could reach. Work is
// charged in operations on 128-bit numbers, wider ones weighing more.

namespace {

using bzrdraw::SetTable;
using bzrdraw::u128;

// A number modulo 2^(64 N).
template <int N> struct Wide {
  static constexpr int kLimbs = N;
  std::array<std::uint64_t, kLimbs> v{};

  Wide() = default;
  explicit Wide(std::uint64_t x) { v[0] = x; }
  Wide &operator+=(const Wide &o) {
    u128 carry = 0;
    for (int i = 0; i < kLimbs; ++i) {
      const u128 s = u128(v[i]) + o.v[i] + carry;
      v[i] = std::uint64_t(s);
      carry = s >> 64;
    }
    return *this;
  }
  Wide &operator-=(const Wide &o) {
    std::uint64_t borrow = 0;
    for (int i = 0; i < kLimbs; ++i) {
      const std::uint64_t a = v[i], b = o.v[i];
      v[i] = a - b - borrow;
      borrow = (a < b || a - b < borrow) ? 1 : 0;
    }
    return *this;
  }
  friend Wide operator*(const Wide &a, const Wide &b) {
    Wide r;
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

// The work of one addition and of one multiplication, in those of 128-bit numbers.
template <class Num> struct NumberCost { static constexpr std::uint64_t add = 1, multiply = 1; };
template <int N> struct NumberCost<Wide<N>> {
  static constexpr std::uint64_t add = N, multiply = N * N / 2;
};

template <class Num> Num numFrom(std::uint64_t x) {
  return Num(x);
}

BigCount toBig(std::uint64_t x) {
  return BigCount(x);
}

BigCount toBig(u128 x) {
  BigCount r(std::uint64_t(x >> 64));
  r *= std::uint64_t(1) << 32;
  r *= std::uint64_t(1) << 32;
  r += BigCount(std::uint64_t(x));
  return r;
}

template <int N> BigCount toBig(const Wide<N> &x) {
  BigCount r;
  for (int i = N - 1; i >= 0; --i) {
    r *= std::uint64_t(1) << 32;
    r *= std::uint64_t(1) << 32;
    r += BigCount(x.v[i]);
  }
  return r;
}

// Thrown when a count would need more work or memory than it may use.
struct BeyondReach {
  CountLimit limit;
};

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
    const std::vector<int> order = scanOrder(baskets, squares, playersAt, walkDepth, m_cost);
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
            throw BeyondReach{CountLimit::Memory}; // more than 64 players open at once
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
  // The estimated work of the scan (coefficient vectors moved), for the walk it was
  // planned for.
  double cost() const { return m_cost * double(m_mustNotPlayers + 1); }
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
                                    const std::vector<std::vector<int>> &playersAt, int walkDepth,
                                    double &cost) {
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
    cost = current;
    return order;
  }

  bool m_none = false;
  double m_cost = 0;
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
          throw BeyondReach{CountLimit::Work};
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
        throw BeyondReach{CountLimit::Memory};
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
      : m_stride(plan.mustNotPlayers() + 1), m_players(plan.players()),
        m_mustPlayers(plan.mustPlayers()), m_work(work),
        m_graph(plan, stateCapOf<Num>(m_stride), work) {}

  // The number of baskets left to the players (at least as many as players) once the
  // taken ones are gone, which sets the weights of the sum:
  //   w[a] = (-1)^a (R - a)! / (R - F)!,
  // R the baskets and F the players left once the must players are placed; the F - a
  // players outside the must-not squares take R - a baskets in that many ways.
  void setAvailable(int available) {
    const int r = available - m_mustPlayers, f = m_players - m_mustPlayers;
    m_weight.clear();
    for (int a = 0; a < m_stride; ++a) {
      Num w = numFrom<Num>(1);
      for (int i = 0; i < f - a; ++i)
        w = w * numFrom<Num>(std::uint64_t(r - a - i));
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
      throw BeyondReach{CountLimit::Work};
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
    charge(units * NumberCost<Num>::add + in.list.size());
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
      charge(units * NumberCost<Num>::add);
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
    charge(units * NumberCost<Num>::multiply + a.list.size());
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

  int m_stride, m_players, m_mustPlayers;
  std::uint64_t *m_work;
  ScanGraph m_graph;
  std::vector<Num> m_weight;
  std::vector<std::pair<Layer, Layer>> m_pool;
  std::vector<std::vector<Num>> m_tail, m_tailTaken;
};

// Bits of the largest count of `players` players among `available` baskets (the falling
// factorial).
double countBits(int available, int players) {
  double bits = 0;
  for (int i = 0; i < players; ++i)
    bits += std::log2(double(std::max(available - i, 1)));
  return bits;
}

// Runs fn with the narrowest number type that holds counts of `bits` bits exactly (the
// arithmetic wraps around, the counts never do).
template <class Fn> auto withNumber(double bits, Fn fn) {
  if (bits < 62)
    return fn(std::uint64_t(0));
  if (bits < 126)
    return fn(u128(0));
  if (bits < 190)
    return fn(Wide<3>());
  if (bits < 254)
    return fn(Wide<4>());
  if (bits < 382)
    return fn(Wide<6>());
  if (bits < 510)
    return fn(Wide<8>());
  return fn(Wide<12>());
}

// The subset count: the baskets are taken one after the other, each by at most one
// player; f[S] is the number of ways in which exactly the players of S have a basket so
// far. 2^r numbers for r players, about 2^r times (baskets + squares) steps per count.
constexpr int kSubsetPlayers = 26;

template <class Num>
Num subsetCount(int players, const std::vector<std::uint32_t> &takers,
                const std::vector<char> &taken, std::vector<Num> &f) {
  const std::uint32_t full = std::uint32_t((std::uint64_t(1) << players) - 1);
  f.assign(std::size_t(full) + 1, numFrom<Num>(0));
  f[0] = numFrom<Num>(1);
  for (std::size_t b = 0; b < takers.size(); ++b) {
    if (taken[b] || !takers[b])
      continue;
    for (std::uint32_t set = full; set > 0; --set) {
      std::uint32_t t = set & takers[b];
      while (t) {
        const std::uint32_t bit = t & (~t + 1);
        t ^= bit;
        f[set] += f[set ^ bit];
      }
    }
  }
  return f[full];
}

// The basket-set table: with the players in a fixed order, t[U] is the number of ways in
// which the first |U| players take exactly the baskets of U; player k adds one of its
// baskets to a set of k. 2^m numbers for m baskets, however many sets are asked for, and
// about 2^m times half a list of steps. A set's count is the sum of t[U] over the sets U
// of r baskets (r players) outside it: t[U] itself when exactly r baskets are left, else
// read after t is summed over subsets (t[U] := the sum of t[S] over S in U with |S| = r).
constexpr int kTableBaskets = 27;

struct TableWork {
  double work = 0;
  bool subsetSums = false; // some set leaves more than r baskets
};

TableWork tableWorkOf(int m, const std::vector<std::vector<int>> &lists,
                      const std::vector<std::vector<int>> &sets, std::uint64_t addCost) {
  const int r = int(lists.size());
  TableWork w;
  double binomial = 1; // C(m, j)
  double steps = 0;
  for (int j = 1; j <= r && j <= m; ++j) {
    binomial = binomial * double(m - j + 1) / double(j);
    // A set of j baskets holds on average j/m of player j-1's baskets.
    steps += binomial * (1.0 + double(lists[std::size_t(j - 1)].size()) * double(j) / double(m));
  }
  for (const std::vector<int> &set : sets)
    w.subsetSums = w.subsetSums || m - int(set.size()) > r;
  w.work = std::ldexp(1.0, m) + steps * double(addCost) + double(sets.size());
  if (w.subsetSums)
    w.work += std::ldexp(double(m) / 2, m) * double(addCost);
  return w;
}

template <class Num>
void basketSetCounts(int m, const std::vector<std::vector<int>> &lists,
                     const std::vector<std::vector<int>> &sets, bool subsetSums,
                     std::vector<BigCount> &out) {
  const int r = int(lists.size());
  std::vector<std::uint32_t> allowed(std::size_t(r), 0);
  for (int p = 0; p < r; ++p)
    for (int b : lists[std::size_t(p)])
      allowed[std::size_t(p)] |= std::uint32_t(1) << b;
  const std::uint32_t full = std::uint32_t((std::uint64_t(1) << m) - 1);
  std::vector<Num> t(std::size_t(full) + 1, numFrom<Num>(0));
  t[0] = numFrom<Num>(1);
  for (std::uint32_t mask = 1; mask <= full && mask != 0; ++mask) {
    const int k = std::popcount(mask) - 1;
    if (k >= r)
      continue;
    Num sum = numFrom<Num>(0);
    for (std::uint32_t b = mask & allowed[std::size_t(k)]; b; b &= b - 1)
      sum += t[mask ^ (b & (~b + 1))];
    t[mask] = sum;
  }
  if (subsetSums) {
    for (std::uint32_t mask = 0; mask <= full; ++mask) {
      if (std::popcount(mask) != r)
        t[mask] = numFrom<Num>(0);
      if (mask == full)
        break;
    }
    for (int b = 0; b < m; ++b) {
      const std::uint32_t bit = std::uint32_t(1) << b;
      for (std::uint32_t mask = 0; mask <= full; ++mask) {
        if (mask & bit)
          t[mask] += t[mask ^ bit];
        if (mask == full)
          break;
      }
    }
  }
  for (std::size_t i = 0; i < sets.size(); ++i) {
    if (m - int(sets[i].size()) < r)
      continue;
    std::uint32_t left = full;
    for (int b : sets[i])
      left &= ~(std::uint32_t(1) << b);
    out[i] = toBig(t[left]);
  }
}

// The counts of one group (players sharing baskets, numbered apart: baskets 0..m-1) for
// every set of its baskets taken (each ascending), by the cheapest of the three ways.
void countGroup(int m, const std::vector<std::vector<int>> &lists,
                const std::vector<std::vector<int>> &sets, std::vector<BigCount> &out,
                std::uint64_t *work, CountWay way) {
  const int r = int(lists.size());
  out.assign(sets.size(), BigCount(0));
  std::size_t deepest = 0;
  for (const std::vector<int> &set : sets)
    deepest = std::max(deepest, set.size());

  // The subset count's work and whether its table fits.
  const double bits = countBits(m, r);
  const std::size_t numberSize = withNumber(bits, [](auto zero) { return sizeof(zero); });
  const std::uint64_t addCost =
      withNumber(bits, [](auto zero) { return NumberCost<decltype(zero)>::add; });
  const bool subsetFits = r <= kSubsetPlayers && (std::size_t(1) << r) * numberSize <= kScanMemory;
  std::vector<std::uint32_t> takers(std::size_t(m), 0);
  double squares = 0;
  if (subsetFits)
    for (int p = 0; p < r; ++p)
      for (int b : lists[std::size_t(p)]) {
        takers[std::size_t(b)] |= std::uint32_t(1) << p;
        ++squares;
      }
  const double subsetCost =
      std::ldexp(double(m) + squares, r) * double(sets.size()) * double(addCost);

  // The basket-set table, where its 2^m numbers fit; it needs no plan.
  const bool tableFits = m <= kTableBaskets && (std::size_t(1) << m) * numberSize <= kScanMemory;
  const TableWork table = tableFits ? tableWorkOf(m, lists, sets, addCost) : TableWork{};
  auto countByTable = [&] {
    if (work) {
      if (table.work > double(*work))
        throw BeyondReach{CountLimit::Work};
      *work -= std::uint64_t(table.work);
    }
    withNumber(bits, [&](auto zero) {
      basketSetCounts<decltype(zero)>(m, lists, sets, table.subsetSums, out);
      return 0;
    });
  };
  if (tableFits && way == CountWay::BasketSets) {
    countByTable();
    return;
  }

  std::optional<ScanPlan> plan;
  try {
    plan.emplace(m, lists, int(deepest));
  } catch (const BeyondReach &) {
    if (!subsetFits && !tableFits)
      throw;
  }
  if (plan && plan->none())
    return; // a player without basket
  if (tableFits && ((!plan && !subsetFits) ||
                    (way == CountWay::Cheaper && (!subsetFits || table.work <= subsetCost) &&
                     (!plan || table.work <= plan->cost())))) {
    countByTable();
    return;
  }
  bool scan = plan.has_value();
  if (scan && subsetFits)
    scan = way == CountWay::Scan || (way == CountWay::Cheaper && plan->cost() <= subsetCost);
  if (scan) {
    const std::uint64_t before = work ? *work : 0;
    try {
      withNumber(bits, [&](auto zero) {
        using Num = decltype(zero);
        SquareScan<Num> scan(*plan, work);
        // The weights depend on the number of baskets taken: one walk per number.
        for (std::size_t size = 0; size <= deepest; ++size) {
          std::vector<std::size_t> which;
          std::vector<std::vector<int>> positions;
          for (std::size_t i = 0; i < sets.size(); ++i) {
            if (sets[i].size() != size)
              continue;
            std::vector<int> at;
            for (int b : sets[i])
              if (plan->positionOf(b) >= 0)
                at.push_back(plan->positionOf(b));
            std::sort(at.begin(), at.end());
            which.push_back(i);
            positions.push_back(std::move(at));
          }
          if (which.empty() || m - int(size) < r)
            continue; // no sets of this size, or too few baskets left: 0
          scan.setAvailable(m - int(size));
          const std::vector<Num> values = positions.size() == 1
                                              ? std::vector<Num>{scan.value(positions[0])}
                                              : scan.values(positions);
          for (std::size_t k = 0; k < which.size(); ++k)
            out[which[k]] = toBig(values[k]);
        }
        return 0;
      });
      return;
    } catch (const BeyondReach &) {
      // The estimate was wrong: the table or the subset count gets the work the scan was
      // given.
      if (!subsetFits && !tableFits)
        throw;
      if (work)
        *work = before;
      if (!subsetFits) {
        countByTable();
        return;
      }
    }
  }

  // The subset count, set by set.
  if (work) {
    if (subsetCost > double(*work))
      throw BeyondReach{CountLimit::Work};
    *work -= std::uint64_t(subsetCost);
  }
  auto run = [&](auto zero) {
    using Num = decltype(zero);
    std::vector<Num> f;
    std::vector<char> taken(std::size_t(m), 0);
    for (std::size_t i = 0; i < sets.size(); ++i) {
      if (m - int(sets[i].size()) < r)
        continue;
      for (int b : sets[i])
        taken[std::size_t(b)] = 1;
      out[i] = toBig(subsetCount<Num>(r, takers, taken, f));
      for (int b : sets[i])
        taken[std::size_t(b)] = 0;
    }
  };
  withNumber(bits, run);
}

// a (a - 1) ... (a - k + 1).
BigCount falling(int a, int k) {
  BigCount result(1);
  for (int i = 0; i < k; ++i)
    result *= std::uint64_t(a - i);
  return result;
}

// Whether a group (baskets 0..m-1) is still one group, with every player keeping a basket,
// once the baskets of `set` (ascending) are taken out.
bool staysJoined(int m, const std::vector<std::vector<int>> &lists, const std::vector<int> &set) {
  std::vector<int> parent(static_cast<std::size_t>(m));
  std::iota(parent.begin(), parent.end(), 0);
  auto root = [&](int b) {
    while (parent[std::size_t(b)] != b)
      b = parent[std::size_t(b)] = parent[std::size_t(parent[std::size_t(b)])];
    return b;
  };
  std::vector<int> firstOf;
  for (const std::vector<int> &list : lists) {
    int own = 0, first = -1;
    for (int b : list) {
      if (std::binary_search(set.begin(), set.end(), b))
        continue;
      ++own;
      if (first < 0)
        first = b;
      else
        parent[std::size_t(root(b))] = root(first);
    }
    if (own == 0)
      return false;
    firstOf.push_back(first);
  }
  for (int first : firstOf)
    if (root(first) != root(firstOf[0]))
      return false;
  return true;
}

BigCount countOne(int baskets, const std::vector<std::vector<int>> &players,
                  const std::vector<int> &taken, const QString &raises) {
  std::vector<BigCount> counts;
  if (CountAssignmentsOutside(baskets, players, {taken}, counts) != CountLimit::None)
    kwRaise(raises);
  return counts[0];
}

} // namespace

CountLimit CountAssignmentsOutside(int baskets, const std::vector<std::vector<int>> &players,
                                   const std::vector<std::vector<int>> &takenSets,
                                   std::vector<BigCount> &counts, std::uint64_t *work,
                                   CountWay way) {
  std::vector<u128> masks;
  for (const std::vector<int> &set : takenSets) {
    u128 mask = 0;
    for (int b : set)
      if (b >= 0 && b < std::min(baskets, 128))
        mask |= u128(1) << b;
    masks.push_back(mask);
  }
  return CountAssignmentsOutsideMasks(baskets, players, masks, counts, work, way);
}

CountLimit CountAssignmentsOutsideMasks(int baskets, const std::vector<std::vector<int>> &players,
                                        const std::vector<unsigned __int128> &takenSets,
                                        std::vector<BigCount> &counts, std::uint64_t *work,
                                        CountWay way) {
  counts.clear();
  if (baskets > 127)
    return CountLimit::Memory;
  const std::size_t nb = std::size_t(std::max(baskets, 0));
  std::vector<BigCount> result(takenSets.size(), BigCount(0));

  // Every player's baskets, without repeats; a player that may take every basket is free:
  // whatever the others do, the free players take the baskets they leave in any order.
  std::vector<std::vector<int>> lists;
  int freePlayers = 0;
  for (const std::vector<int> &list : players) {
    std::vector<char> may(nb, 0);
    std::vector<int> own;
    for (int b : list)
      if (b >= 0 && b < baskets && !may[std::size_t(b)]) {
        may[std::size_t(b)] = 1;
        own.push_back(b);
      }
    if (own.empty()) {
      counts = std::move(result); // a player without basket: no way at all
      return CountLimit::None;
    }
    if (int(own.size()) == baskets)
      ++freePlayers;
    else
      lists.push_back(std::move(own));
  }
  const int restricted = int(lists.size());
  const int everyone = restricted + freePlayers;

  // The groups: the restricted players joined by the baskets they share.
  std::vector<int> parent(nb);
  std::iota(parent.begin(), parent.end(), 0);
  auto root = [&](int b) {
    while (parent[std::size_t(b)] != b)
      b = parent[std::size_t(b)] = parent[std::size_t(parent[std::size_t(b)])];
    return b;
  };
  for (const std::vector<int> &list : lists)
    for (int b : list)
      parent[std::size_t(root(b))] = root(list[0]);
  struct Group {
    u128 mask = 0;                       // its baskets
    std::vector<int> baskets;            // in basket order
    std::vector<std::vector<int>> lists; // in the group's numbering
    SetTable idOf;                       // the distinct taken parts, by number + 1
    std::vector<std::vector<int>> sets;
    std::vector<BigCount> counts;
  };
  std::vector<int> groupOf(nb, -1), localOf(nb, -1);
  std::vector<Group> groups;
  for (const std::vector<int> &list : lists) {
    const int g = root(list[0]);
    if (groupOf[std::size_t(g)] < 0) {
      groupOf[std::size_t(g)] = int(groups.size());
      groups.emplace_back();
    }
  }
  for (int b = 0; b < baskets; ++b) {
    const int g = groupOf[std::size_t(root(b))];
    if (g < 0)
      continue; // a basket in no list stays its own root, the root of no group
    groupOf[std::size_t(b)] = g;
    localOf[std::size_t(b)] = int(groups[std::size_t(g)].baskets.size());
    groups[std::size_t(g)].baskets.push_back(b);
    groups[std::size_t(g)].mask |= u128(1) << b;
  }
  for (const std::vector<int> &list : lists) {
    Group &group = groups[std::size_t(groupOf[std::size_t(root(list[0]))])];
    std::vector<int> local;
    for (int b : list)
      local.push_back(localOf[std::size_t(b)]);
    group.lists.push_back(std::move(local));
  }

  // Each set's part in each group (partOf[i * groups + g]).
  const std::size_t groupCount = groups.size();
  const u128 inRange = nb == 0 ? u128(0) : ~u128(0) >> (128 - nb);
  std::vector<int> partOf(takenSets.size() * groupCount, -1);
  for (Group &group : groups)
    group.idOf.reserve(takenSets.size());
  std::vector<int> available(takenSets.size(), 0);
  for (std::size_t i = 0; i < takenSets.size(); ++i) {
    const u128 set = takenSets[i] & inRange;
    available[i] =
        baskets - (std::popcount(std::uint64_t(set)) + std::popcount(std::uint64_t(set >> 64)));
    if (available[i] < everyone)
      continue; // too few baskets left: 0
    for (std::size_t g = 0; g < groupCount; ++g) {
      Group &group = groups[g];
      const u128 part = set & group.mask;
      std::uint64_t &id = group.idOf.at(part);
      if (!id) {
        std::vector<int> local;
        for (u128 rest = part; rest; rest &= rest - 1) {
          const std::uint64_t low = std::uint64_t(rest);
          const int b =
              low ? std::countr_zero(low) : 64 + std::countr_zero(std::uint64_t(rest >> 64));
          local.push_back(localOf[std::size_t(b)]);
        }
        group.sets.push_back(std::move(local));
        id = group.sets.size();
      }
      partOf[i * groupCount + g] = int(id - 1);
    }
  }

  for (Group &group : groups) {
    const int m = int(group.baskets.size());
    try {
      countGroup(m, group.lists, group.sets, group.counts, work, way);
      continue;
    } catch (const BeyondReach &e) {
      if (e.limit != CountLimit::Memory)
        return e.limit;
    }
    // Too tangled as a whole: each set alone, its baskets taken out first, may fall apart
    // into smaller groups (a taken basket may be all that joined them). Where some set
    // leaves the group joined, nothing is gained.
    for (const std::vector<int> &set : group.sets)
      if (staysJoined(m, group.lists, set))
        return CountLimit::Memory;
    group.counts.assign(group.sets.size(), BigCount(0));
    for (std::size_t k = 0; k < group.sets.size(); ++k) {
      const std::vector<int> &set = group.sets[k];
      std::vector<int> renumbered(std::size_t(m), -1);
      int left = 0;
      for (int b = 0; b < m; ++b)
        if (!std::binary_search(set.begin(), set.end(), b))
          renumbered[std::size_t(b)] = left++;
      std::vector<std::vector<int>> reduced;
      for (const std::vector<int> &list : group.lists) {
        std::vector<int> own;
        for (int b : list)
          if (renumbered[std::size_t(b)] >= 0)
            own.push_back(renumbered[std::size_t(b)]);
        reduced.push_back(std::move(own));
      }
      std::vector<BigCount> one;
      if (const CountLimit limit = CountAssignmentsOutside(left, reduced, {{}}, one, work, way);
          limit != CountLimit::None)
        return limit;
      group.counts[k] = one[0];
    }
  }

  // The ways of the free players, by the baskets left.
  std::vector<BigCount> freeWays(nb + 1);
  std::vector<char> known(nb + 1, 0);
  for (std::size_t i = 0; i < takenSets.size(); ++i) {
    const int left = available[i];
    if (left < everyone)
      continue;
    if (!known[std::size_t(left)]) {
      freeWays[std::size_t(left)] = falling(left - restricted, freePlayers);
      known[std::size_t(left)] = 1;
    }
    BigCount &c = result[i];
    c = freeWays[std::size_t(left)];
    for (std::size_t g = 0; g < groupCount && !c.isZero(); ++g) {
      const BigCount &part = groups[g].counts[std::size_t(partOf[i * groupCount + g])];
      c = part.isZero() ? BigCount(0) : c * part;
    }
  }
  counts = std::move(result);
  return CountLimit::None;
}

BigCount CountCompleteAssignments(int m, const QList<QList<int>> &candidates) {
  if (m <= 0)
    return BigCount(m == 0 ? 1 : 0);
  if (candidates.size() < m)
    kwRaise(QStringLiteral("CountCompleteAssignments"));
  std::vector<std::vector<int>> lists;
  for (int p = 0; p < m; ++p)
    lists.emplace_back(candidates[p].begin(), candidates[p].end());
  return countOne(m, lists, {}, QStringLiteral("CountCompleteAssignments"));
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
  return countOne(n, rest, takenBaskets, QStringLiteral("CountRemainingAssignments"));
}
