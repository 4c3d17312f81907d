#include "engine/scorepool.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <chrono>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

// Position p scores p tries; on a worker thread, position `stall` waits for the gate as a
// descheduled worker would.
class GatedBatch : public TScorePool::Batch {
public:
  explicit GatedBatch(int stall) : m_stall(stall) {}
  TScoreResult score(int position, TEvalScratch &) const override {
    ++calls;
    if (position == m_stall && std::this_thread::get_id() != caller) {
      inside = true;
      while (!gate)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return TScoreResult{position, 0, false, {0, 0, 0, 0}};
  }
  std::thread::id caller = std::this_thread::get_id();
  mutable std::atomic<int> calls{0};
  mutable std::atomic<bool> inside{false};
  std::atomic<bool> gate{false};

private:
  int m_stall;
};

} // namespace

// A worker stuck inside a position holds nobody up: the caller scores the later positions
// and then the stuck one itself, closes the batch and goes on; the batch stays busy until
// the worker leaves it.
TEST(ScorePool, AStuckWorkerHoldsTheCallerNotUp) {
  TScorePool pool(1);
  GatedBatch batch(0);
  pool.open(batch, 64);
  pool.publish(batch, 40);
  pool.seal(batch);
  const auto start = std::chrono::steady_clock::now();
  while (!batch.inside)
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  for (int p = 0; p < 40; ++p) {
    const TScoreResult *r = pool.take(batch, p);
    ASSERT_EQ(r->tries, p);
  }
  pool.close(batch);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(batch.busy());
  batch.gate = true;
  while (batch.busy())
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  EXPECT_GE(batch.calls.load(), 41); // position 0 twice
}

// With several workers and positions published as they come, every result is taken in
// order, and a batch opened anew after a close starts clean.
TEST(ScorePool, ResultsInOrderWhilePublishing) {
  TScorePool pool(3);
  GatedBatch batch(-1);
  batch.gate = true;
  for (int round = 0; round < 3; ++round) {
    pool.open(batch, 512);
    int taken = 0;
    for (int published = 0; published < 500; published += 25) {
      pool.publish(batch, published + 25);
      while (taken < published)
        if (const TScoreResult *r = pool.poll(batch, taken)) {
          ASSERT_EQ(r->tries, taken);
          ++taken;
        } else {
          break;
        }
    }
    pool.seal(batch);
    const int stop = round == 1 ? 250 : 500; // round 1 closes half-way
    for (; taken < stop; ++taken)
      ASSERT_EQ(pool.take(batch, taken)->tries, taken);
    pool.close(batch);
    while (batch.busy())
      std::this_thread::yield();
  }
}

#if defined(__linux__)
// Without a setting, the workers follow the processors the process may run on, not the
// machine's count.
TEST(ScorePool, DefaultWorkersFollowTheAffinity) {
  const QByteArray env = qgetenv("KW_ENGINE_THREADS");
  qunsetenv("KW_ENGINE_THREADS");
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t two;
  CPU_ZERO(&two);
  int set = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && set < 2; ++cpu)
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &two);
      ++set;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  EXPECT_EQ(TScorePool::usableProcessors(), set);
  EXPECT_EQ(TScorePool::defaultWorkers(), set - 1);
  TScorePool::setDefaultWorkers(5);
  EXPECT_EQ(TScorePool::defaultWorkers(), 5);
  TScorePool::setDefaultWorkers(-1);
  EXPECT_EQ(TScorePool::defaultWorkers(), set - 1);
  sched_setaffinity(0, sizeof before, &before);
  EXPECT_LE(TScorePool::defaultWorkers(), TScorePool::kMaxDefaultWorkers);
  if (!env.isNull())
    qputenv("KW_ENGINE_THREADS", env);
}
#endif
