#pragma once
// Worker threads that score the positions of a batch while the calling thread fills it and
// takes the results in position order.
//
// The caller opens a batch, adds positions and publishes them as they come, in chunks of
// kChunk positions; a worker claims the next published chunk, scores it into the batch's
// results and marks it done. The caller takes the chunks in order: done chunks as they
// are (poll, while it goes on filling the batch), and once the batch is sealed every
// chunk (take): a chunk nobody has claimed it scores itself, a chunk a worker holds it
// waits for briefly and then scores itself too, into slots of its own (the worker may
// have been descheduled). The caller may close a batch at any chunk (the first gain) and
// go on at once: workers still inside a closed batch finish their chunk and leave it, so
// a batch, with what it scores against, must stay unchanged while busy().
//
// Idle workers spin briefly (with the processor's pause hint), then block on a counter;
// the caller wakes them only when some sleep.

#include "engine/evalcore.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// What one work item found: the swaps that applied (up to and with the first that gains),
// how many of them their gain ceiling passed over, and where the first that gains is.
struct TScoreResult {
  long long tries;
  long long ceilinged;
  bool found;
  int where[4];
};

class TScorePool {
public:
  static constexpr int kChunk = 1; // work items per claim

  // Derive from it to hold what the positions are and the division they are scored on.
  class Batch {
  public:
    virtual ~Batch() = default;
    virtual TScoreResult score(int position, TEvalScratch &scratch) const = 0;
    // The work of a position relative to the others (how long a worker should take).
    virtual double cost(int position) const { return (void)position, 1.0; }
    // A worker may still be inside: neither the batch nor what it scores may change.
    bool busy() const { return m_users.load(std::memory_order_seq_cst) != 0; }

  private:
    friend class TScorePool;
    std::vector<TScoreResult> m_results;
    std::unique_ptr<std::atomic<std::uint8_t>[]> m_done;
    std::unique_ptr<std::atomic<std::int64_t>[]> m_claimedAt; // steady clock, nanoseconds
    int m_capacity = 0; // positions the results and flags are made for
    // Written by the caller, read by the workers.
    alignas(64) std::atomic<int> m_available{0}; // published positions
    std::atomic<bool> m_sealed{false};           // no more positions
    std::atomic<bool> m_open{false};
    // Changed by the workers.
    alignas(64) std::atomic<int> m_next{0}; // next chunk to claim
    alignas(64) std::atomic<int> m_users{0};
    alignas(64) TScoreResult m_own[kChunk]; // a chunk the caller scored over a slow worker
  };

  // workers: threads besides the caller (at least 1).
  explicit TScorePool(int workers);
  ~TScorePool();
  TScorePool(const TScorePool &) = delete;
  TScorePool &operator=(const TScorePool &) = delete;

  int workers() const { return int(m_threads.size()); }
  // Opens a batch for at most capacity positions; it must not be busy().
  void open(Batch &batch, int capacity);
  // The first count positions may be scored (count grows; whole chunks, or the end).
  void publish(Batch &batch, int count);
  // No more positions than published.
  void seal(Batch &batch);
  // The results of chunk c (positions c * kChunk on) when a worker has them done, else
  // nullptr; chunks are polled and taken in order.
  const TScoreResult *poll(Batch &batch, int chunk);
  // The results of chunk c of a sealed batch, scored here when need be. Valid until the
  // next take.
  const TScoreResult *take(Batch &batch, int chunk);
  // No more chunks are handed out; returns at once.
  void close(Batch &batch);

  // Worker threads besides the caller for a run: the count set by setDefaultWorkers when
  // set, else KW_ENGINE_THREADS - 1 when set, else one less than the processors this
  // process may run on (its CPU affinity), at most kMaxDefaultWorkers.
  static int defaultWorkers();
  // -1: automatic again.
  static void setDefaultWorkers(int workers);
  static constexpr int kMaxDefaultWorkers = 7;
  // Processors the process may run on (sched_getaffinity; the hardware's count elsewhere).
  static int usableProcessors();

private:
  void loop(int index);
  // Scores the batch's chunks as long as there are published ones; false when the batch is
  // closed or every chunk of the sealed batch is claimed.
  bool work(Batch &batch, TEvalScratch &scratch);
  void scoreChunk(Batch &batch, int chunk, TEvalScratch &scratch, TScoreResult *into);
  // Claims the chunk, or any published one after it, for the caller and scores it; false
  // when none is left.
  bool helpFrom(Batch &batch, int chunk);
  void wake();

  std::vector<std::thread> m_threads;
  std::vector<TEvalScratch> m_scratches; // one per worker, then the caller's
  alignas(64) std::atomic<Batch *> m_current{nullptr};
  std::atomic<bool> m_stop{false};
  alignas(64) std::atomic<std::uint32_t> m_signal{0}; // something new for sleeping workers
  alignas(64) std::atomic<int> m_sleepers{0};
  double m_secondsPerCost = 5e-8; // how long the caller takes per unit of cost, smoothed
};
