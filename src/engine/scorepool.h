#pragma once
// A small pool of threads that run one function over the positions 0..n-1 of a batch,
// each worker with its own evaluation scratch. The calling thread works too and returns
// when every position is done. Used to score the following rotors of a pass against the
// current division while nothing changes it.

#include "engine/evalcore.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TScorePool {
public:
  // threads: the workers besides the caller (0: the caller alone).
  explicit TScorePool(int threads);
  ~TScorePool();
  TScorePool(const TScorePool &) = delete;
  TScorePool &operator=(const TScorePool &) = delete;

  int workers() const { return int(m_threads.size()); }
  // fn(position, scratch) for every position; returns when all are done.
  void run(int count, const std::function<void(int, TEvalScratch &)> &fn);
  // Worker threads for a run: KW_ENGINE_THREADS when set, else the hardware's count
  // (at most 16), minus the caller.
  static int defaultWorkers();

private:
  void work(TEvalScratch &scratch);
  void loop(int index);

  std::vector<std::thread> m_threads;
  std::vector<TEvalScratch> m_scratches; // one per worker, then the caller's
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  const std::function<void(int, TEvalScratch &)> *m_fn = nullptr;
  int m_count = 0;
  std::atomic<int> m_next{0};
  std::atomic<int> m_busy{0}; // changed under the lock; the caller may read it without
  unsigned m_generation = 0;
  std::atomic<unsigned> m_published{0}; // m_generation, readable without the lock
  bool m_stop = false;
};
