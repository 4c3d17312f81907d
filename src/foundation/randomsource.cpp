/*
 * Draws uniform random values from a std::mt19937_64 held per thread. The range functions and unit
 * fetch it through generator, so no lock is needed and a thread's draws leave other threads'
 * sequences alone.
 */
#include "foundation/randomsource.h"

#include "foundation/kwerror.h"

namespace {
std::mt19937_64 makeSeeded() {
  std::random_device device;
  std::seed_seq seq{device(), device(), device(), device(), device(), device(), device(), device()};
  return std::mt19937_64(seq);
}
} // namespace

std::mt19937_64 &RandomSource::generator() {
  thread_local std::mt19937_64 gen = makeSeeded();
  return gen;
}

void RandomSource::setSeed(std::uint64_t seed) {
  generator().seed(seed);
}

std::uint64_t RandomSource::below(std::uint64_t n) {
  if (n == 0)
    kwRaise(QStringLiteral("RandomSource.below"));
  // Both bounds are inclusive, so n = 6 draws 0..5; the zero check keeps n - 1 from wrapping.
  return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(generator());
}

std::int64_t RandomSource::between(std::int64_t lo, std::int64_t hi) {
  if (hi < lo)
    kwRaise(QStringLiteral("RandomSource.between"));
  return std::uniform_int_distribution<std::int64_t>(lo, hi)(generator());
}

double RandomSource::unit() {
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator());
}
