#include "engine/scorepool.h"

#include <QByteArray>

#include <algorithm>

namespace {
constexpr int kChunk = 16;
}

TScorePool::TScorePool(int threads) : m_scratches(size_t(std::max(threads, 0)) + 1) {
  for (int i = 0; i < threads; ++i)
    m_threads.emplace_back([this, i] { loop(i); });
}

TScorePool::~TScorePool() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  for (auto &t : m_threads)
    t.join();
}

int TScorePool::defaultWorkers() {
  bool ok = false;
  const int wanted = qEnvironmentVariableIntValue("KW_ENGINE_THREADS", &ok);
  if (ok && wanted >= 1)
    return std::min(wanted, 64) - 1;
  const int hw = int(std::thread::hardware_concurrency());
  return std::clamp(hw, 1, 16) - 1;
}

void TScorePool::work(TEvalScratch &scratch) {
  for (;;) {
    const int start = m_next.fetch_add(kChunk);
    if (start >= m_count)
      return;
    const int end = std::min(start + kChunk, m_count);
    for (int i = start; i < end; ++i)
      (*m_fn)(i, scratch);
  }
}

void TScorePool::loop(int index) {
  unsigned seen = 0;
  for (;;) {
    // Batches follow each other closely during a pass: a short spin catches the next one
    // without a sleep and a wake-up.
    for (int spin = 0; spin < 2000 && m_published.load(std::memory_order_acquire) == seen; ++spin)
      std::this_thread::yield();
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
      if (m_stop)
        return;
      seen = m_generation;
    }
    work(m_scratches[size_t(index)]);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_busy.fetch_sub(1, std::memory_order_acq_rel) == 1)
        m_done.notify_one();
    }
  }
}

void TScorePool::run(int count, const std::function<void(int, TEvalScratch &)> &fn) {
  if (count <= 0)
    return;
  if (m_threads.empty() || count <= kChunk) {
    for (int i = 0; i < count; ++i)
      fn(i, m_scratches.back());
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fn = &fn;
    m_count = count;
    m_next.store(0);
    m_busy.store(int(m_threads.size()), std::memory_order_relaxed);
    ++m_generation;
    m_published.store(m_generation, std::memory_order_release);
  }
  m_wake.notify_all();
  work(m_scratches.back());
  // The workers finish within moments of the caller: a short spin saves a sleep and a
  // wake-up per batch.
  for (int spin = 0; spin < 2000 && m_busy.load(std::memory_order_acquire) != 0; ++spin)
    std::this_thread::yield();
  std::unique_lock<std::mutex> lock(m_mutex);
  m_done.wait(lock, [&] { return m_busy.load(std::memory_order_relaxed) == 0; });
  m_fn = nullptr;
}
