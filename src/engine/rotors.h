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
// built (it grows with the square of the movable students). A swap is scored without
// being applied (TEvalCore::scoreMoves) and applied only when accepted. The full list and
// the apply-evaluate-undo try are kept as the reference the tests compare against.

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
  long long tries = 0;    // applicable rotors tried
  long long accepted = 0; // rotors accepted
  long long ceilinged = 0; // swaps tried and rejected by their gain ceiling, unscored
  int workers = 0;         // scoring threads besides the caller
};

class TRotorRunner {
public:
  // Passes end at this many even when the last one accepted a rotor (a safety net).
  static constexpr int kPassCap = 10000;

  // workers: threads that score swaps besides the caller (-1: TScorePool's default; 0: the
  // caller scores alone). Scored tries only.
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
  // A position of the walk: family (in walk order) and its loop indexes.
  struct Cursor {
    int family, x, y, z;
  };
  struct Pending {
    TRotor rotor;
    Cursor at;
    bool applies;   // set with the score
    bool ceilinged; // rejected by its gain ceiling, not scored
    double score;
  };
  // The sides of a swap rotor when it applies now.
  bool swapSides(const TRotor &r, int side0[2], int &count0, int side1[2], int &count1) const;
  // A rotor of the lazy pass: moves are tried at once, swaps gathered and scored in
  // batches. False when a swap was committed: the walk starts again after it (m_restart).
  bool visit(const TRotor &r, const Cursor &at);
  void queue(const TRotor &r, const Cursor &at);
  // Judges a gathered swap on the division as it is and scores it when it applies.
  void score(Pending &p, TEvalScratch &scratch) const;
  // Scores the gathered swaps against the division as it is and commits the first that
  // gains (false, m_restart set).
  bool flush();
  // The pass from a position (skipFirst: not the rotor at it); false when interrupted.
  bool walk(const Cursor &from, bool skipFirst, PassProgress &pp);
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
  std::unique_ptr<TScorePool> m_pool;
  std::vector<Pending> m_batch;
  int m_passAccepted = 0;
  int m_batchLimit = 64;
  long long m_sinceGain = 0; // swaps scored since the last gain
  double m_gainGap = 256;    // running estimate of the swaps between gains
  Cursor m_restart{0, 0, 0, 0};
  std::vector<long long> m_blockEnd[6];    // progress position after each block of the walk
  std::vector<std::vector<int>> m_byClass; // positions in stuis by class, during a walk
  std::vector<std::uint8_t> m_withCouple;  // group pairs of a couple, for the walk's bundle
  int m_withCoupleBundle = -1;
  TEvalCheckpoint m_checkpoint;
};

// Runs passes until one accepts nothing (or the cap); the passes' figures.
TImproveStats ImproveByRotors(TDivisionState &state, ProgressSink *progress,
                              TRotorTry mode = TRotorTry::Scored, int workers = -1);
