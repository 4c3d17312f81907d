#pragma once
// Improvement moves. Every small change that keeps the presets, the bundles and the class
// sizes within their rules is a rotor: moving a single student (rkI10), swapping two
// single students (rkI11), moving a two-member bundle (rkII20), swapping a two-member
// bundle with a single student (rkII21), swapping two two-member bundles, and swapping a
// two-member bundle with two single students of one class. Passes try every rotor, from
// the last to the first, accept a change that raises the evaluation by more than 1e-8,
// and repeat until a pass accepts nothing.
//
// The rotors are walked lazily in exactly the order of the full list, which is never
// built (it grows with the square of the movable students), in blocks of that order. A
// swap is judged without being applied: passed over when its gain ceiling shows it cannot
// gain (TEvalCore::gainCeiling), else scored (TEvalCore::scoreMoves), and applied only
// when accepted. Blocks go to worker threads when gains are far apart; the caller takes
// their results in walk order, so the decisions are those of the one-by-one walk. The
// full list and the apply-evaluate-undo try are kept as the reference the tests compare
// against.

#include "engine/divisionstate.h"
#include "engine/scorepool.h"
#include "model/kun.h"

#include <QList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class ProgressSink;
class PassProgress;
class TRotorBatch;

enum class TRotorKind : std::uint8_t {
  rkI10,
  rkI11,
  rkII20,
  rkII21,
  rkII22捆二对捆二,
  rkII22捆二对个双
};

// TArray01Stui: two student positions (first, second); -1 = no student (model/kun.h).

struct TRotor {
  TRotorKind Kind = TRotorKind::rkI10;
  TArray01Stui Side0{-1, -1};
  TArray01Stui Side1{-1, -1};
  float Difference = 0; // kept for the record layout; the engine neither sets nor reads it
  void SetSide0(int stui0, int stui1) { Side0 = {qint16(stui0), qint16(stui1)}; }
  void SetSide1(int stui0, int stui1) { Side1 = {qint16(stui0), qint16(stui1)}; }
};

// The three inputs of the rotor list.
struct TRotorInputs {
  QList<int> stuis;  // single students with two or more candidate classes, in order
  QList<int> kunIIs; // two-member bundles with two or more candidate classes, in order
};
TRotorInputs BuildRotorInputs(const TDivisionState &state);
// The full rotor list in build order (reference and tests; never used by a run).
std::vector<TRotor> BuildRotorList(const TDivisionState &state, const TRotorInputs &inputs);

// How a swap is tried: scored without applying it, or applied, evaluated and undone.
enum class TRotorTry { Scored, ApplyUndo };

struct TImproveStats {
  int passes = 0;
  long long tries = 0;     // applicable rotors tried
  long long accepted = 0;  // rotors accepted
  long long ceilinged = 0; // swaps tried and rejected by their gain ceiling, unscored
  int workers = 0;         // scoring threads besides the caller
  long long batches = 0;   // batches of blocks handed to the workers
};

class TRotorRunner {
public:
  // Passes end at this many even when the last one accepted a rotor (a safety net).
  static constexpr int kPassCap = 10000;

  // workers: threads that judge blocks besides the caller (-1: TScorePool's default; 0:
  // the caller alone), at most one less than the processors the process may run on. The
  // lazy pass always judges by score; mode is the try of ApplyRotor and of the pass over a
  // built list.
  TRotorRunner(TDivisionState &state, TRotorTry mode = TRotorTry::Scored, int workers = 0);
  ~TRotorRunner();
  // One try of one rotor; true when accepted.
  bool ApplyRotor(const TRotor &rotor);
  // Lazy pass over every rotor from the last to the first; the number accepted.
  int RunRotorPass(ProgressSink *progress);
  // The same pass over a built list.
  int RunRotorPass(const std::vector<TRotor> &list, ProgressSink *progress);
  // Number of rotors of the (unbuilt) list.
  long long rotorCount() const { return m_rotorCount; }
  const TImproveStats &stats() const { return m_stats; }
  TImproveStats &stats() { return m_stats; }
  const TRotorInputs &inputs() const { return m_inputs; }
  int workers() const { return m_pool ? m_pool->workers() : 0; }

private:
  friend class TRotorBatch;
  // A position of the walk: family (in walk order) and its loop indexes.
  struct Cursor {
    int family, x, y, z;
  };
  // A block of the walk: outer index x of a family and inner indexes from yTop down to
  // yEnd (family 0: rows i of the bundle x's couples, the first row from j = zTop down);
  // last: the block ends the outer index.
  struct Block {
    int family, x, yTop, yEnd, zTop;
    bool last;
  };
  // The division a block is judged on: the live one or a batch's copy.
  struct Division {
    const std::int8_t *classes;
    const int *settled;
    const TEvalCore::Figures *figures; // nullptr: the core's live figures
    const std::vector<std::vector<int>> *byClass;
    double evaluation;
  };
  // The sides of a swap rotor when it applies on the division given by the students'
  // classes and the classes' sizes.
  bool swapSides(const TRotor &r, const std::int8_t *classes, const int *settled, int side0[2],
                 int &count0, int side1[2], int &count1) const;
  // Judges a swap on a division: when it applies it counts a try, then its ceiling and,
  // above the gain threshold, its score; true when it gains.
  bool scoreOn(const TRotor &r, const Division &d, TEvalScratch &scratch,
               TScoreResult &tally) const;
  // The swaps of a block in walk order up to the first that gains.
  TScoreResult evalBlock(const Block &b, const Division &d, TEvalScratch &scratch) const;
  // The block that starts at pos (the first rotor position still to walk); pos moves on.
  bool nextBlock(Cursor &pos, Block &b) const;
  TRotor rotorAt(const int where[4]) const;
  Division liveDivision();
  void fillByClass(const std::vector<std::int8_t> &classes,
                   std::vector<std::vector<int>> &byClass) const;
  // The batch being filled: a free one, on a copy of the division as it is.
  TRotorBatch &openBatch();
  // About how many rotors a block has.
  double blockCost(const Block &b) const;
  // Block sizes for the distance between gains.
  void adaptBlocks();
  // Counts a judged block and commits its gaining swap (false, m_restart set).
  bool tally(const Block &b, const TScoreResult &r, PassProgress &pp);
  // Takes the batch's judged blocks in order: every block when all, else the done ones and
  // any that keep the caller too far ahead.
  bool takeBlocks(bool all, PassProgress &pp);
  // The pass from a position; false when a swap was committed.
  bool walk(Cursor pos, PassProgress &pp);
  void buildBlockPositions();
  bool tryMoveToSmaller(const int *students, int count, int minDifference);
  bool trySwap(const int *side0, int count0, const int *side1, int count1);
  bool couple(int i, int j) const;
  // Groups of a bundle and of the two students of a couple: a rotor of the two.
  bool bundleWithCouple(int groupK, int ga, int gb) const;
  bool shareTwo(int g1, int g2) const { return m_shared[size_t(g1 * m_groups + g2)] >= 2; }

  TDivisionState &m_state;
  TRotorTry m_mode;
  TRotorInputs m_inputs;
  std::vector<int> m_stuiGroup; // group of every entry of stuis
  std::vector<int> m_kunGroup;  // group of every two-member bundle (its first member's)
  std::vector<long long> m_bundleCoupleCount; // rotors of each bundle with couples
  std::vector<int> m_shared;                  // classes shared by two groups
  int m_groups = 0;
  long long m_rotorCount = 0;
  TImproveStats m_stats;
  TEvalScratch m_scratch;
  // Batches outlive the pool's threads (declared first, destroyed last).
  std::vector<std::unique_ptr<TRotorBatch>> m_batches;
  std::unique_ptr<TScorePool> m_pool;
  TRotorBatch *m_open = nullptr; // the batch being filled
  int m_taken = 0;               // its chunks taken
  int m_passAccepted = 0;
  double m_gainGap = 1024;   // tries between gains, smoothed
  long long m_sinceGain = 0; // tries since the last gain
  double m_rowEstimate = 1;  // rotors in a row of bundle couples, about
  int m_span = 1024;         // inner positions of a block
  int m_rows = 1;            // rows of bundle couples in a block
  Cursor m_restart{0, 0, 0, 0};
  std::vector<long long> m_blockEnd[6];    // progress position after each block of the walk
  std::vector<std::vector<int>> m_byClass; // positions in stuis by class, live division
  std::uint64_t m_byClassVersion = ~std::uint64_t(0);
  // Per bundle and group pair of a couple's two students: a rotor (bundle-major).
  std::vector<std::uint8_t> m_withCouple;
  TEvalCheckpoint m_checkpoint;
};

// Runs passes until one accepts nothing (or the cap); the passes' figures.
TImproveStats ImproveByRotors(TDivisionState &state, ProgressSink *progress,
                              TRotorTry mode = TRotorTry::Scored, int workers = -1);
