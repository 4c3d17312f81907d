#pragma once
// School shapes for the head-teacher draw solver, shared by its tests and by
// bench/bzrdraw-bench: classes split into tracks, head teachers with random half lists,
// batches of linked head teachers among head teachers kept out of a few classes, and
// single-teacher check items. Random shapes come from a fixed seed, so every run sees the
// same lists.

#include "engine/bzrdrawsolver.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <vector>

namespace bzrdrawcases {

inline QList<int> allClasses(int classes) {
  QList<int> all;
  for (int b = 0; b < classes; ++b)
    all.append(b);
  return all;
}

// Classes split into `tracks` tracks of equal size, every head teacher preset to the
// classes of one track: in blocks (track k = classes k*size..) or interleaved (class c and
// teacher t in track c % tracks and t % tracks).
inline QList<QList<int>> trackLists(int classes, int tracks, bool interleaved) {
  const int size = classes / tracks;
  auto trackOf = [&](int x) { return interleaved ? x % tracks : x / size; };
  QList<QList<int>> lists;
  for (int t = 0; t < classes; ++t) {
    QList<int> list;
    for (int c = 0; c < classes; ++c)
      if (trackOf(c) == trackOf(t))
        list.append(c);
    lists.append(list);
  }
  return lists;
}

// Every head teacher may take each class with odds one half, drawn from gen.
inline QList<QList<int>> halfLists(int classes, std::mt19937_64 &gen) {
  QList<QList<int>> lists;
  for (int t = 0; t < classes; ++t) {
    QList<int> list;
    for (int c = 0; c < classes; ++c)
      if (gen() % 2)
        list.append(c);
    lists.append(list);
  }
  return lists;
}
inline QList<QList<int>> halfLists(int classes, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  return halfLists(classes, gen);
}

// The first `linked` head teachers may take every class; every other one is kept out of
// up to `upTo` random classes (exactly `upTo` with exact), drawn from gen.
inline QList<QList<int>> mustNotLists(int classes, int linked, int upTo, std::mt19937_64 &gen,
                                      bool exact = false) {
  QList<QList<int>> lists;
  for (int t = 0; t < classes; ++t) {
    QList<int> list = allClasses(classes);
    if (t >= linked) {
      const int count = exact ? upTo : int(gen() % std::uint64_t(upTo + 1));
      for (int j = 0; j < count;) {
        const int c = int(gen() % std::uint64_t(classes));
        if (list.removeAll(c))
          ++j;
      }
    }
    lists.append(list);
  }
  return lists;
}
inline QList<QList<int>> mustNotLists(int classes, int linked, int upTo, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  return mustNotLists(classes, linked, upTo, gen);
}

// Head teachers `from`.. kept out of classes `outFrom`.. by one check item per teacher and
// class ("must not sit in class c"), every list full.
inline QList<T再排除CheckItem> keptOutItems(int classes, int from, int outFrom) {
  QList<T再排除CheckItem> items;
  for (int t = from; t < classes; ++t)
    for (int c = outFrom; c < classes; ++c)
      items.append(T再排除CheckItem::Create({t}, {c}, -1));
  return items;
}

// Reference counts for the tests.

// The ways to give players[at..] distinct baskets from their lists, none of them used, by
// trying every one.
inline std::uint64_t bruteForceCount(const QList<QList<int>> &lists, std::vector<char> &used,
                                     const std::vector<int> &players, std::size_t at = 0) {
  if (at == players.size())
    return 1;
  std::uint64_t total = 0;
  for (int b : lists[players[at]])
    if (b >= 0 && b < int(used.size()) && !used[std::size_t(b)]) {
      used[std::size_t(b)] = 1;
      total += bruteForceCount(lists, used, players, at + 1);
      used[std::size_t(b)] = 0;
    }
  return total;
}

// The complete assignments of m players (m < 32) by a table over sets of baskets: the
// first k players of an assignment take the baskets of a set of k baskets.
inline std::uint64_t basketSetCount(int m, const QList<QList<int>> &lists) {
  std::vector<std::uint32_t> allowed(std::size_t(m), 0);
  for (int p = 0; p < m; ++p)
    for (int b : lists[p])
      allowed[std::size_t(p)] |= std::uint32_t(1) << b;
  std::vector<std::uint64_t> count(std::size_t(1) << m, 0);
  count[0] = 1;
  for (std::uint32_t mask = 1; mask < (std::uint32_t(1) << m); ++mask) {
    const int k = std::popcount(mask) - 1;
    for (std::uint32_t t = mask & allowed[std::size_t(k)]; t; t &= t - 1)
      count[mask] += count[mask ^ (t & (~t + 1))];
  }
  return count.back();
}

// The most complete assignments a batch choice can leave the other players, by trying
// every choice (the batch players take distinct baskets from their lists in every way) and
// counting the others by basketSetCount on the baskets left, each set of baskets once.
// Fewer than 32 other players.
inline std::uint64_t referenceBestLeft(int classes, const QList<QList<int>> &lists,
                                       const QList<int> &batch) {
  std::vector<int> rest;
  for (int p = 0; p < classes; ++p)
    if (!batch.contains(p))
      rest.push_back(p);
  std::map<std::uint64_t, std::uint64_t> known;
  std::uint64_t best = 0;
  std::function<void(qsizetype, std::uint64_t)> walk = [&](qsizetype d, std::uint64_t taken) {
    if (d == batch.size()) {
      auto [at, fresh] = known.try_emplace(taken, 0);
      if (fresh) {
        std::vector<int> number(std::size_t(classes), -1);
        int left = 0;
        for (int b = 0; b < classes; ++b)
          if (!(taken >> b & 1))
            number[std::size_t(b)] = left++;
        QList<QList<int>> restLists;
        for (int p : rest) {
          QList<int> list;
          for (int b : lists[p])
            if (number[std::size_t(b)] >= 0)
              list.append(number[std::size_t(b)]);
          restLists.append(list);
        }
        at->second = basketSetCount(int(rest.size()), restLists);
      }
      best = std::max(best, at->second);
      return;
    }
    for (int b : lists[batch[d]])
      if (!(taken >> b & 1))
        walk(d + 1, taken | std::uint64_t(1) << b);
  };
  walk(0, 0);
  return best;
}

enum class Kind { Count, Batch, Draw };

struct Case {
  QString name;
  Kind kind;
  int classes;
  QList<QList<int>> lists;
  QList<int> batch;              // Batch: the linked head teachers
  QList<T再排除CheckItem> items; // Draw
  bool referenced = false;       // Batch: small enough to weigh every choice by basketSetCount
};

// The shapes a school has, at their full sizes.
inline std::vector<Case> schoolTable() {
  auto firstOf = [](int k) {
    QList<int> players;
    for (int p = 0; p < k; ++p)
      players.append(p);
    return players;
  };
  std::vector<Case> table;
  table.push_back(
      {QStringLiteral("tracks28-batch1"), Kind::Batch, 28, trackLists(28, 2, false), {0}, {}});
  table.push_back(
      {QStringLiteral("tracks30-count"), Kind::Count, 30, trackLists(30, 2, false), {}, {}});
  table.push_back(
      {QStringLiteral("tracks40-count"), Kind::Count, 40, trackLists(40, 2, false), {}, {}});
  table.push_back(
      {QStringLiteral("tracks45x3-count"), Kind::Count, 45, trackLists(45, 3, true), {}, {}});
  table.push_back({QStringLiteral("half20-count"), Kind::Count, 20, halfLists(20, 20), {}, {}});
  table.push_back(
      {QStringLiteral("batch5of23"), Kind::Batch, 23, mustNotLists(23, 5, 3, 23), firstOf(5), {}});
  table.push_back(
      {QStringLiteral("batch5of30"), Kind::Batch, 30, mustNotLists(30, 5, 3, 30), firstOf(5), {}});
  // Restrictive lists: every head teacher, the linked ones too, may take a random half of
  // the classes.
  for (const auto &[linked, seed] : {std::pair{3, 4}, {3, 5}, {5, 4}, {5, 5}})
    table.push_back({QStringLiteral("half20-batch%1-s%2").arg(linked).arg(seed),
                     Kind::Batch,
                     20,
                     halfLists(20, std::uint64_t(seed)),
                     firstOf(linked),
                     {},
                     true});
  table.push_back({QStringLiteral("keptout200-draw"),
                   Kind::Draw,
                   30,
                   QList<QList<int>>(30, allClasses(30)),
                   {},
                   keptOutItems(30, 20, 10)});
  return table;
}

} // namespace bzrdrawcases
