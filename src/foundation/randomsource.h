#pragma once
// The one source of random numbers. Each thread has its own std::mt19937_64, seeded
// once from std::random_device when the thread first draws; nothing re-seeds from the
// clock, so draws made within one clock tick are independent. Tests fix the seed of
// their thread with setSeed() to make a run repeatable.

#include <cstdint>
#include <random>

class RandomSource {
public:
  // The calling thread's generator.
  static std::mt19937_64 &generator();
  // Re-seeds the calling thread's generator (tests).
  static void setSeed(std::uint64_t seed);
  // A uniform draw from 0..n-1; n must be > 0.
  static std::uint64_t below(std::uint64_t n);
  // A uniform draw from lo..hi inclusive.
  static std::int64_t between(std::int64_t lo, std::int64_t hi);
  // A uniform draw from [0, 1).
  static double unit();
};
