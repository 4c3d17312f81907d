#pragma once
// The two sides of a subject: above its average (meH), at it (me0, never used as a side)
// and below it (meL); TMekArray holds one value per kind, indexed by the kind.

#include <array>

enum class TMextremeKind { meH, me0, meL };

template <class T> struct TMekArray {
  std::array<T, 3> items{};
  T &operator[](TMextremeKind k) { return items[static_cast<int>(k)]; }
  const T &operator[](TMextremeKind k) const { return items[static_cast<int>(k)]; }
};
