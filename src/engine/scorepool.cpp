/*
 * Scores batches in parallel through atomic counters and flags, without a mutex or queue. open,
 * publish and seal store a batch's state and then wake sleepers; the threads in loop find the
 * batch through m_current and claim chunks in work by advancing m_next. Results land in slots
 * fixed by chunk number, and a done flag per chunk hands them back through poll or take, so the
 * order of claims does not affect the order of reading. A batch goes through open, publish, seal
 * and take, and close may cut this short.
 */
#include "engine/scorepool.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// How long an idle worker spins before it blocks.
constexpr auto kIdleSpin = std::chrono::microseconds(50);

// Shared by the whole process; -1 means no count was set, while 0 is a real setting: the caller
// works alone.
std::atomic<int> s_defaultWorkers{-1};

std::int64_t nowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

inline void pauseHint() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

} // namespace

// The scratches get their final size before a thread starts, so the reference each loop keeps
// stays valid; the extra last one is the caller's.
TScorePool::TScorePool(int workers) : m_scratches(size_t(std::max(workers, 0)) + 1) {
  for (int i = 0; i < workers; ++i)
    m_threads.emplace_back([this, i] { loop(i); });
}

TScorePool::~TScorePool() {
  m_stop.store(true, std::memory_order_seq_cst);
  // The counter changes after m_stop is set, so a worker about to wait on the old value returns at
  // once and sees the stop; otherwise join could hang.
  m_signal.fetch_add(1, std::memory_order_seq_cst);
  m_signal.notify_all();
  for (auto &t : m_threads)
    t.join();
}

int TScorePool::usableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1, int(std::thread::hardware_concurrency()));
}

void TScorePool::setDefaultWorkers(int workers) {
  s_defaultWorkers.store(workers < 0 ? -1 : workers);
}

int TScorePool::defaultWorkers() {
  const int set = s_defaultWorkers.load();
  if (set >= 0)
    return set;
  bool ok = false;
  const int wanted = qEnvironmentVariableIntValue("KW_ENGINE_THREADS", &ok);
  // The variable counts the caller too: 4 gives 3 workers and 1 gives none. Zero, negative or
  // unreadable values fall through to the automatic count, and the cap here is 63 workers, not
  // kMaxDefaultWorkers.
  if (ok && wanted >= 1)
    return std::min(wanted, 64) - 1;
  return std::clamp(usableProcessors() - 1, 0, kMaxDefaultWorkers);
}

void TScorePool::wake() {
  // The caller stores its news before reading m_sleepers, and a worker raises m_sleepers before
  // rechecking for news. With sequentially consistent order at least one sees the other, so
  // skipping the signal here loses no wakeup.
  if (m_sleepers.load(std::memory_order_seq_cst) == 0)
    return;
  m_signal.fetch_add(1, std::memory_order_seq_cst);
  m_signal.notify_all();
}

void TScorePool::scoreChunk(Batch &batch, int chunk, TEvalScratch &scratch, TScoreResult *into) {
  const int first = chunk * kChunk;
  const int last = std::min(first + kChunk, batch.m_available.load(std::memory_order_acquire));
  for (int i = first; i < last; ++i)
    into[i - first] = batch.score(i, scratch);
}

bool TScorePool::work(Batch &batch, TEvalScratch &scratch) {
  for (;;) {
    if (!batch.m_open.load(std::memory_order_acquire))
      return false;
    // Sealed first: a sealed batch's count is final, and its last chunk may be short.
    const bool sealed = batch.m_sealed.load(std::memory_order_acquire);
    const int available = batch.m_available.load(std::memory_order_acquire);
    // Until the batch is sealed only full chunks count, since a partial one may still grow; once
    // sealed, rounding up lets the short last chunk be claimed.
    const int ready = sealed ? (available + kChunk - 1) / kChunk : available / kChunk;
    int next = batch.m_next.load(std::memory_order_relaxed);
    if (next >= ready)
      return !sealed;
    // A failed exchange, lost to another thread or spurious, starts over and so also notices a
    // batch closed meanwhile.
    if (!batch.m_next.compare_exchange_weak(next, next + 1, std::memory_order_seq_cst))
      continue;
    batch.m_claimedAt[size_t(next)].store(nowNanoseconds(), std::memory_order_relaxed);
    scoreChunk(batch, next, scratch, batch.m_results.data() + size_t(next) * kChunk);
    // The release pairs with the acquire in poll and take: whoever sees the flag also sees the
    // finished results.
    batch.m_done[size_t(next)].store(1, std::memory_order_release);
  }
}

void TScorePool::loop(int index) {
  TEvalScratch &scratch = m_scratches[size_t(index)];
  for (;;) {
    // Read before any other state, so that a signal sent after this point makes the wait below
    // return immediately.
    const std::uint32_t signal = m_signal.load(std::memory_order_seq_cst);
    if (m_stop.load(std::memory_order_seq_cst))
      return;
    // Inside the current batch while its chunks last; seen: what there was to do then.
    Batch *seen = m_current.load(std::memory_order_seq_cst);
    // No published count equals -1, so a batch reopened at the same address before the recheck
    // below still counts as news.
    int seenAvailable = -1;
    bool seenSealed = false;
    if (seen) {
      // Registering comes before the recheck of m_current: a caller that closes the batch and then
      // finds busy() false knows that a late worker will fail the recheck and leave the contents
      // alone.
      seen->m_users.fetch_add(1, std::memory_order_seq_cst);
      // The batch may have been closed and opened anew meanwhile: only the current one.
      if (m_current.load(std::memory_order_seq_cst) == seen) {
        // Both values are taken before work runs, so whatever is published during it differs from
        // them and brings the worker back.
        seenSealed = seen->m_sealed.load(std::memory_order_seq_cst);
        seenAvailable = seen->m_available.load(std::memory_order_seq_cst);
        work(*seen, scratch);
      }
      seen->m_users.fetch_sub(1, std::memory_order_seq_cst);
    }
    // Something new: another batch, more of this one, or the end.
    auto news = [&] {
      if (m_stop.load(std::memory_order_seq_cst))
        return true;
      Batch *now = m_current.load(std::memory_order_seq_cst);
      if (now != seen)
        return true;
      return now && (now->m_available.load(std::memory_order_seq_cst) != seenAvailable ||
                     now->m_sealed.load(std::memory_order_seq_cst) != seenSealed);
    };
    const auto start = Clock::now();
    bool found = false;
    for (int spin = 0; !found; ++spin) {
      found = news();
      if (!found) {
        pauseHint();
        // The clock is read only on every 64th spin, to keep the polling cheap.
        if ((spin & 63) == 63 && Clock::now() - start > kIdleSpin)
          break;
      }
    }
    if (found)
      continue;
    // Block until the caller signals (it does so only when someone sleeps).
    m_sleepers.fetch_add(1, std::memory_order_seq_cst);
    if (!news())
      m_signal.wait(signal, std::memory_order_seq_cst);
    m_sleepers.fetch_sub(1, std::memory_order_seq_cst);
  }
}

void TScorePool::open(Batch &batch, int capacity) {
  const int chunks = (capacity + kChunk - 1) / kChunk;
  // Storage only grows and is reused otherwise. Replacing the arrays would pull them from under a
  // worker still inside, hence the rule that the batch is not busy.
  if (capacity > batch.m_capacity) {
    batch.m_results.resize(size_t(chunks) * kChunk);
    batch.m_done = std::make_unique<std::atomic<std::uint8_t>[]>(size_t(chunks));
    batch.m_claimedAt = std::make_unique<std::atomic<std::int64_t>[]>(size_t(chunks));
    batch.m_capacity = chunks * kChunk;
  }
  // Clears flags over the whole capacity, not just the chunks asked for, so none left from an
  // earlier use reads as done.
  for (int c = 0; c < batch.m_capacity / kChunk; ++c) {
    batch.m_done[size_t(c)].store(0, std::memory_order_relaxed);
    batch.m_claimedAt[size_t(c)].store(0, std::memory_order_relaxed);
  }
  batch.m_available.store(0, std::memory_order_relaxed);
  batch.m_sealed.store(false, std::memory_order_relaxed);
  batch.m_next.store(0, std::memory_order_relaxed);
  batch.m_open.store(true, std::memory_order_relaxed);
  // Storing the pointer last publishes the relaxed resets above to the workers that load it.
  m_current.store(&batch, std::memory_order_seq_cst);
  wake();
}

void TScorePool::publish(Batch &batch, int count) {
  batch.m_available.store(count, std::memory_order_seq_cst);
  wake();
}

void TScorePool::seal(Batch &batch) {
  batch.m_sealed.store(true, std::memory_order_seq_cst);
  wake();
}

const TScoreResult *TScorePool::poll(Batch &batch, int chunk) {
  return batch.m_done[size_t(chunk)].load(std::memory_order_acquire)
             ? batch.m_results.data() + size_t(chunk) * kChunk
             : nullptr;
}

bool TScorePool::helpFrom(Batch &batch, int chunk) {
  const bool sealed = batch.m_sealed.load(std::memory_order_seq_cst);
  const int available = batch.m_available.load(std::memory_order_seq_cst);
  const int ready = sealed ? (available + kChunk - 1) / kChunk : available / kChunk;
  int next = batch.m_next.load(std::memory_order_seq_cst);
  for (;;) {
    // Chunks are taken in order, so those before the requested one are already finished with.
    const int c = std::max(next, chunk);
    if (c >= ready)
      return false;
    if (batch.m_next.compare_exchange_weak(next, c + 1, std::memory_order_seq_cst)) {
      const auto start = Clock::now();
      scoreChunk(batch, c, m_scratches.back(), batch.m_results.data() + size_t(c) * kChunk);
      double cost = 0;
      for (int p = c * kChunk; p < std::min((c + 1) * kChunk, available); ++p)
        cost += batch.cost(p);
      if (cost > 0) {
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // A new sample weighs one eighth: from 5e-8, a sample of 13e-8 gives 6e-8. Only the
        // calling thread touches this value, so it need not be atomic.
        m_secondsPerCost = 0.875 * m_secondsPerCost + 0.125 * seconds / cost;
      }
      batch.m_done[size_t(c)].store(1, std::memory_order_release);
      return true;
    }
  }
}

const TScoreResult *TScorePool::take(Batch &batch, int chunk) {
  TScoreResult *shared = batch.m_results.data() + size_t(chunk) * kChunk;
  for (;;) {
    if (batch.m_done[size_t(chunk)].load(std::memory_order_acquire))
      return shared;
    // Nobody has it: the caller scores it; a worker has it: the caller scores later chunks
    // meanwhile, as long as there are unclaimed ones.
    if (!helpFrom(batch, chunk))
      break;
  }
  // The worker should be done within a few times what the chunk should take; past that it
  // is likely descheduled, and the caller scores the chunk itself.
  const int available = batch.m_available.load(std::memory_order_seq_cst);
  double cost = 0;
  for (int p = chunk * kChunk; p < std::min((chunk + 1) * kChunk, available); ++p)
    cost += batch.cost(p);
  // In nanoseconds: four times the expected duration plus 20 microseconds. A cost of 1000 at 5e-8
  // seconds per unit gives 200000 + 20000.
  const std::int64_t patience = std::int64_t(4e9 * cost * m_secondsPerCost) + 20000;
  const std::int64_t waiting = nowNanoseconds();
  for (int spin = 0;; ++spin) {
    if (batch.m_done[size_t(chunk)].load(std::memory_order_acquire))
      return shared;
    pauseHint();
    if ((spin & 15) == 15) {
      // The claim time is stored just after the claim: until then, the wait's start.
      const std::int64_t claimed = std::max(
          batch.m_claimedAt[size_t(chunk)].load(std::memory_order_relaxed), waiting - patience / 2);
      // However long ago the chunk was claimed, the worker gets at least half the patience from
      // the start of this wait.
      if (nowNanoseconds() - claimed > patience)
        break;
    }
  }
  // The worker may still be writing the shared slots, so the caller's results go to m_own to avoid
  // a data race.
  scoreChunk(batch, chunk, m_scratches.back(), batch.m_own);
  return batch.m_own;
}

void TScorePool::close(Batch &batch) {
  batch.m_open.store(false, std::memory_order_seq_cst);
  Batch *expected = &batch;
  // Clears m_current only if it still points to this batch, so closing an older one leaves a newer
  // one in place.
  m_current.compare_exchange_strong(expected, nullptr, std::memory_order_seq_cst);
}
