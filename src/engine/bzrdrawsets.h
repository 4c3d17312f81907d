#pragma once
// Sets of baskets (classes) as bit masks, for the counts and the batch choice of the
// head-teacher draw (127 baskets at most).

#include <cstdint>
#include <vector>

namespace bzrdraw {

using u128 = unsigned __int128;

// Sets of baskets, each with a number, by open addressing (each slot keeps its set, so a
// look-up touches one place of memory).
class SetTable {
public:
  SetTable() { m_slots.assign(16, Slot{}); }
  // Room for `sets` sets without growing.
  void reserve(std::size_t sets) {
    std::size_t size = m_slots.size();
    while (size < 2 * (sets + 1))
      size *= 2;
    if (size > m_slots.size()) {
      m_slots.resize(size / 2); // grow() doubles it and places the sets again
      grow();
    }
    m_sets.reserve(sets);
    m_values.reserve(sets);
  }
  // The number of a set, 0 for a new one.
  std::uint64_t &at(u128 set) {
    if (2 * (m_sets.size() + 1) > m_slots.size())
      grow();
    std::size_t i = slotOf(set);
    while (m_slots[i].index >= 0) {
      if (m_slots[i].set == set)
        return m_values[std::size_t(m_slots[i].index)];
      i = (i + 1) & (m_slots.size() - 1);
    }
    m_slots[i] = {set, std::int64_t(m_sets.size())};
    m_sets.push_back(set);
    m_values.push_back(0);
    return m_values.back();
  }
  bool contains(u128 set) const {
    std::size_t i = slotOf(set);
    while (m_slots[i].index >= 0) {
      if (m_slots[i].set == set)
        return true;
      i = (i + 1) & (m_slots.size() - 1);
    }
    return false;
  }
  std::size_t size() const { return m_sets.size(); }
  bool empty() const { return m_sets.empty(); }
  // The sets in the order they came, with their numbers.
  u128 set(std::size_t k) const { return m_sets[k]; }
  std::uint64_t value(std::size_t k) const { return m_values[k]; }

private:
  struct Slot {
    u128 set = 0;
    std::int64_t index = -1;
  };
  std::size_t slotOf(u128 set) const {
    std::uint64_t h = std::uint64_t(set) * 0x9E3779B97F4A7C15ull ^
                      std::uint64_t(set >> 64) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xD6E8FEB86659FD93ull;
    return std::size_t(h >> 20) & (m_slots.size() - 1);
  }
  void grow() {
    m_slots.assign(m_slots.size() * 2, Slot{});
    for (std::size_t k = 0; k < m_sets.size(); ++k) {
      std::size_t i = slotOf(m_sets[k]);
      while (m_slots[i].index >= 0)
        i = (i + 1) & (m_slots.size() - 1);
      m_slots[i] = {m_sets[k], std::int64_t(k)};
    }
  }
  std::vector<Slot> m_slots;
  std::vector<u128> m_sets;
  std::vector<std::uint64_t> m_values;
};

} // namespace bzrdraw
