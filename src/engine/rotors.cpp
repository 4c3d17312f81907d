/*
 * Improves a finished division by trying small changes, called rotors: moving one student or a
 * bundle of two to a smaller class, or swapping such sides between two classes. A change stays
 * only if it raises the evaluation by more than kGain. ImproveByRotors repeats passes until one
 * accepts nothing or the cap is reached. A pass either runs through a ready list from its back, or
 * generates the same order block by block, outermost index descending, without storing it. Blocks
 * may be judged by workers on a copy of the division, but their results are taken in walk order,
 * and the first gain is committed and restarts the walk behind it.
 */
#include "engine/rotors.h"

#include "engine/placement.h"
#include "foundation/progresssink.h"
#include "foundation/textrules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

// The smallest rise that counts. A change from 0.5 to 0.500000005 gains 5e-9 and is refused, so
// rounding noise cannot keep the passes going.
constexpr double kGain = 1e-8;

// Adds the progress parts crossed when the pass position moves on by count rotors: one
// part after every `every` rotors (every rotor when every is 0).
class PassProgress {
public:
  PassProgress(ProgressSink *sink, long long total) : m_sink(sink) {
    // With 1000 rotors a part is due every 10; with 40 the quotient 0.4 rounds to 0, which selects
    // one part per rotor.
    m_every = (long long)roundHalfEven(double(total) / 100.0, 0);
    if (m_sink)
      m_sink->reset(100, 0);
  }
  void advance(long long count) { advanceTo(m_position + count); }
  // The walk has passed every rotor before position; a walk that starts again after a
  // committed swap never moves the figure back.
  void advanceTo(long long position) {
    if (!m_sink || position <= m_position)
      return;
    const long long before = m_position;
    m_position = position;
    // Counts the multiples of m_every crossed, whatever the step: going from 8 to 25 with 10 gives
    // 2 - 0 = 2 parts.
    const long long parts =
        m_every == 0 ? position - before : position / m_every - before / m_every;
    if (parts > 0)
      m_sink->increase(int(parts));
  }

private:
  ProgressSink *m_sink;
  long long m_every = 0;
  long long m_position = 0;
};

// Collects what can take part in a rotor. Students or bundles with fewer than two classes have
// nowhere else to go, and bundles of three or more get no rotor. A bundle's first member stands
// for its group.
TRotorInputs BuildRotorInputs(const TDivisionState &state) {
  TRotorInputs in;
  for (int s = 0; s < state.studentCount(); ++s) {
    const int g = state.groupOf(s);
    if (state.bundleOf(s) < 0 && g >= 0 && state.group(g).classes.size() >= 2)
      in.stuis.append(s);
  }
  for (int k = 0; k < state.bundleCount(); ++k) {
    const QList<int> &members = state.bundle(k);
    const int g = state.groupOf(members.first());
    if (members.size() == 2 && g >= 0 && state.group(g).classes.size() >= 2)
      in.kunIIs.append(k);
  }
  return in;
}

// The workers go first: one may still be finishing a block of a closed batch, and it reads
// the runner's own tables (the walk's groups, the couple table), which would otherwise be
// freed before the pool's destructor joins it.
TRotorRunner::~TRotorRunner() { m_pool.reset(); }

TRotorRunner::TRotorRunner(TDivisionState &state, TRotorTry mode, int workers)
    : m_state(state), m_mode(mode), m_inputs(BuildRotorInputs(state)) {
  if (mode == TRotorTry::Scored) {
    // Workers beyond the processors the process may run on would only wait for them.
    const int n = std::min(workers < 0 ? TScorePool::defaultWorkers() : workers,
                           TScorePool::usableProcessors() - 1);
    // The calling thread judges blocks too, so one processor is kept for it: 8 workers asked for
    // on 4 processors become 3. With a single processor no pool is made and the caller does all
    // the work.
    if (n > 0)
      m_pool = std::make_unique<TScorePool>(n);
  }
  m_groups = state.groupCount();
  m_shared.resize(size_t(m_groups * m_groups));
  for (int a = 0; a < m_groups; ++a)
    for (int b = 0; b < m_groups; ++b)
      m_shared[size_t(a * m_groups + b)] = state.sharedClasses(a, b);
  for (const int s : m_inputs.stuis)
    m_stuiGroup.push_back(state.groupOf(s));
  for (const int k : m_inputs.kunIIs)
    m_kunGroup.push_back(state.groupOf(state.bundle(k).first()));

  // Rotor count, kind by kind; couples counted by the groups of their two students.
  const long long m = m_inputs.stuis.size();
  const long long kn = m_inputs.kunIIs.size();
  // Couples are tallied per pair of groups so that the bundle loop below need not visit them one
  // by one. A thousand single students can form 499500 couples, but 10 groups have just 100 pairs
  // to check per bundle.
  std::vector<long long> couplesByGroups(size_t(m_groups * m_groups), 0);
  long long couples = 0;
  for (int i = 0; i < m; ++i)
    for (int j = i + 1; j < m; ++j)
      if (couple(i, j)) {
        ++couples;
        ++couplesByGroups[size_t(m_stuiGroup[size_t(i)] * m_groups + m_stuiGroup[size_t(j)])];
      }
  long long count = m + couples + kn;
  for (int k = 0; k < kn; ++k)
    for (int i = 0; i < m; ++i)
      count += shareTwo(m_kunGroup[size_t(k)], m_stuiGroup[size_t(i)]) ? 1 : 0;
  for (int k = 0; k < kn; ++k)
    for (int l = k + 1; l < kn; ++l)
      count += shareTwo(m_kunGroup[size_t(k)], m_kunGroup[size_t(l)]) ? 1 : 0;
  for (int k = 0; k < kn; ++k) {
    long long n = 0;
    for (int ga = 0; ga < m_groups; ++ga)
      for (int gb = 0; gb < m_groups; ++gb) {
        const long long c = couplesByGroups[size_t(ga * m_groups + gb)];
        if (c == 0)
          continue;
        // A bundle and a couple trade places between two classes, so both classes must be open to
        // all three groups. With K = {0, 1, 2}, A = {1, 2, 3} and B = {2, 3}, K and A share two
        // classes but only class 2 is also in B, so these couples are not counted. The test must
        // agree with bundleWithCouple, or the progress total would differ from the rotors the walk
        // passes.
        const auto &K = state.group(m_kunGroup[size_t(k)]).mask;
        const auto &A = state.group(ga).mask;
        const auto &B = state.group(gb).mask;
        const std::uint64_t x0 = K[0] & A[0], x1 = K[1] & A[1];
        if (std::popcount(x0) + std::popcount(x1) >= 2 &&
            std::popcount(x0 & B[0]) + std::popcount(x1 & B[1]) >= 2)
          n += c;
      }
    m_bundleCoupleCount.push_back(n);
    count += n;
  }
  m_rotorCount = count;
  buildBlockPositions();
  // A row of bundle couples: the single students of a class after one of them.
  m_rowEstimate = std::max(1.0, double(m) / (2.0 * std::max(1, state.classCount())));
  // Must come after the pool and m_rowEstimate are set, as the block sizes are computed from both.
  adaptBlocks();
  // Per bundle, which groups of a couple's two students make a rotor with it.
  m_withCouple.assign(size_t(kn) * size_t(m_groups) * size_t(m_groups), 0);
  // The flags lie in one flat array, a square of groups per bundle. With 3 groups, bundle 1 and
  // groups 2 and 0 land at (1 * 3 + 2) * 3 + 0 = 15; evalBlock reaches the same place from the
  // bundle's start at 9 plus 2 * 3 + 0.
  for (int k = 0; k < kn; ++k)
    for (int ga = 0; ga < m_groups; ++ga)
      for (int gb = 0; gb < m_groups; ++gb)
        m_withCouple[(size_t(k) * size_t(m_groups) + size_t(ga)) * size_t(m_groups) + size_t(gb)] =
            shareTwo(ga, gb) && bundleWithCouple(m_kunGroup[size_t(k)], ga, gb);
}

bool TRotorRunner::couple(int i, int j) const {
  return shareTwo(m_stuiGroup[size_t(i)], m_stuiGroup[size_t(j)]);
}

bool TRotorRunner::bundleWithCouple(int groupK, int ga, int gb) const {
  const auto &K = m_state.group(groupK).mask;
  const auto &A = m_state.group(ga).mask;
  const auto &B = m_state.group(gb).mask;
  const std::uint64_t x0 = K[0] & A[0], x1 = K[1] & A[1];
  return std::popcount(x0) + std::popcount(x1) >= 2 &&
         std::popcount(x0 & B[0]) + std::popcount(x1 & B[1]) >= 2;
}

// Writes out every rotor in the reverse of the order they are tried in, since RunRotorPass takes
// the list from its end. The lazy walk's families 0 to 5 are these six sections counted from the
// back, with the loops inside them reversed as well. Changing the order here without changing
// nextBlock would make the two kinds of pass differ.
std::vector<TRotor> BuildRotorList(const TDivisionState &state, const TRotorInputs &in) {
  std::vector<TRotor> list;
  const auto &S = in.stuis;
  auto groupOf = [&](int s) { return state.groupOf(s); };
  auto kunGroup = [&](int k) { return state.groupOf(state.bundle(k).first()); };
  auto shares = [&](int g1, int g2) { return state.sharedClasses(g1, g2) >= 2; };
  // Students are stored as qint16, so their numbers must not exceed 32767.
  QList<TArray01Stui> couples;
  for (int i = 0; i < S.size(); ++i)
    for (int j = i + 1; j < S.size(); ++j)
      if (shares(groupOf(S[i]), groupOf(S[j])))
        couples.append({qint16(S[i]), qint16(S[j])});
  for (const int s : S) {
    TRotor r;
    r.Kind = TRotorKind::rkI10;
    r.SetSide0(s, -1);
    list.push_back(r);
  }
  for (const auto &cp : couples) {
    TRotor r;
    r.Kind = TRotorKind::rkI11;
    r.SetSide0(cp.first, -1);
    r.SetSide1(cp.second, -1);
    list.push_back(r);
  }
  for (const int k : in.kunIIs) {
    TRotor r;
    r.Kind = TRotorKind::rkII20;
    r.SetSide0(state.bundle(k)[0], state.bundle(k)[1]);
    list.push_back(r);
  }
  for (const int k : in.kunIIs)
    for (const int s : S)
      if (shares(kunGroup(k), groupOf(s))) {
        TRotor r;
        r.Kind = TRotorKind::rkII21;
        r.SetSide0(state.bundle(k)[0], state.bundle(k)[1]);
        r.SetSide1(s, -1);
        list.push_back(r);
      }
  for (int i = 0; i < in.kunIIs.size(); ++i)
    for (int j = i + 1; j < in.kunIIs.size(); ++j)
      if (shares(kunGroup(in.kunIIs[i]), kunGroup(in.kunIIs[j]))) {
        TRotor r;
        r.Kind = TRotorKind::rkII22捆二对捆二;
        r.SetSide0(state.bundle(in.kunIIs[i])[0], state.bundle(in.kunIIs[i])[1]);
        r.SetSide1(state.bundle(in.kunIIs[j])[0], state.bundle(in.kunIIs[j])[1]);
        list.push_back(r);
      }
  for (const int k : in.kunIIs)
    for (const auto &cp : couples) {
      const auto &K = state.group(kunGroup(k));
      const auto &A = state.group(groupOf(cp.first));
      const auto &B = state.group(groupOf(cp.second));
      // x counts the classes shared by the bundle and the first student, xb those of them that the
      // second student may also enter.
      int x = 0, xb = 0;
      for (const int c : K.classes)
        if (A.contains(c)) {
          ++x;
          xb += B.contains(c) ? 1 : 0;
        }
      if (x >= 2 && xb >= 2) {
        TRotor r;
        r.Kind = TRotorKind::rkII22捆二对个双;
        r.SetSide0(state.bundle(k)[0], state.bundle(k)[1]);
        r.SetSide1(cp.first, cp.second);
        list.push_back(r);
      }
    }
  return list;
}

// Tries the item in the smallest equal-share classes of its group and keeps the best if it gains.
// minDifference equals the number of students moved, so the move cannot widen the gap between the
// two classes: a pair going from 30 to 28 leaves 28 and 30, while from 30 to 29 it would leave 28
// and 31 and is refused.
bool TRotorRunner::tryMoveToSmaller(const int *students, int count, int minDifference) {
  const int from = m_state.classOf(students[0]);
  if (from < 0 || !m_state.classInfo(from).isEqualShare())
    return false;
  const QList<int> C = m_state.minEqualShareClasses(m_state.groupOf(students[0]));
  if (C.isEmpty() || m_state.settledCount(from) - m_state.settledCount(C[0]) < minDifference)
    return false;
  ++m_stats.tries;
  TEvalCore &core = m_state.core();
  const double old = core.evaluation();
  const int n = int(C.size());
  QList<double> E(n);
  for (int k = 0; k < n; ++k) {
    m_state.moveStudents(students, count, C[k], true);
    E[k] = core.evaluation();
  }
  const int b = RandomIndexOfMaxNaNLowest(E);
  // Written as a negation so that a NaN result also counts as no gain and sends the students back.
  if (!(E[b] - old > kGain)) {
    m_state.moveStudents(students, count, from, true);
    return false;
  }
  // After the loop the students stand in the last candidate. With evaluations 5, 7, 7 they stay
  // there whichever 7 was drawn, because an equal value is not worth another move.
  if (E[b] > E[n - 1])
    m_state.moveStudents(students, count, C[b], true);
  return true;
}

// Tries one swap and leaves the division changed only when it returns true. In Scored mode the
// gain is computed without touching the division; otherwise the swap is really made, evaluated and
// taken back on failure.
bool TRotorRunner::trySwap(const int *side0, int count0, const int *side1, int count1) {
  ++m_stats.tries;
  TEvalCore &core = m_state.core();
  // A side has at most two students, so four moves are enough.
  TEvalCore::Move moves[4];
  const int n = m_state.swapMoves(side0, count0, side1, count1, moves);
  const double old = core.evaluation();
  if (m_mode == TRotorTry::Scored) {
    core.refreshCeiling();
    // The ceiling is an upper bound on the gain. If even that is not above kGain, the costlier
    // score can be skipped without losing a swap.
    if (core.gainCeiling(moves, n, m_scratch, kGain) <= kGain) {
      ++m_stats.ceilinged;
      return false;
    }
    const double score = core.scoreMoves(moves, n, m_scratch);
    if (!(score - old > kGain))
      return false;
    m_state.swapStudentGroups(side0, count0, side1, count1);
    return true;
  }
  // The checkpoint has to be taken before the swap, as it holds what the failure path below
  // restores.
  core.saveCheckpoint(moves, n, m_checkpoint);
  m_state.swapStudentGroups(side0, count0, side1, count1);
  if (core.evaluation() - old > kGain)
    return true;
  core.restoreCheckpoint(m_checkpoint);
  m_state.undoMoves(moves, n);
  return false;
}

// Decides whether a swap can be made now and fills in its two sides. The classes and counts come
// in as arguments, not from m_state, so a worker can ask the question of a copied division. The
// counts are set only for the swap kinds; the two move kinds return false at once.
bool TRotorRunner::swapSides(const TRotor &r, const std::int8_t *classes, const int *settled,
                             int side0[2], int &count0, int side1[2], int &count1) const {
  const TDivisionState &st = m_state;
  auto cls = [&](int s) { return int(classes[s]); };
  // An unplaced student has class -1, which is in no group, so such a swap is refused here.
  auto inGroupOf = [&](int c, int s) { return c >= 0 && st.group(st.groupOf(s)).contains(c); };
  auto specified = [&](int c) { return !st.classInfo(c).isEqualShare(); };
  side0[0] = r.Side0.first;
  side0[1] = r.Side0.second;
  side1[0] = r.Side1.first;
  side1[1] = r.Side1.second;
  switch (r.Kind) {
  case TRotorKind::rkI10:
  case TRotorKind::rkII20:
    return false;
  case TRotorKind::rkI11: {
    const int a = side0[0], b = side1[0];
    count0 = count1 = 1;
    return cls(a) != cls(b) && inGroupOf(cls(b), a) && inGroupOf(cls(a), b);
  }
  case TRotorKind::rkII21: {
    // Two students against one changes the class sizes, so the bundle must leave the larger class:
    // 31 and 30 become 30 and 31. Both must be equal-share classes. The other kinds swap equal
    // numbers and need no such test.
    const int m0 = side0[0], s = side1[0];
    const int cm = cls(m0), cs = cls(s);
    count0 = 2;
    count1 = 1;
    return cm != cs && !specified(cm) && !specified(cs) && settled[cm] > settled[cs] &&
           inGroupOf(cs, m0) && inGroupOf(cm, s);
  }
  case TRotorKind::rkII22捆二对捆二: {
    const int k0 = side0[0], l0 = side1[0];
    count0 = count1 = 2;
    return cls(k0) != cls(l0) && inGroupOf(cls(l0), k0) && inGroupOf(cls(k0), l0);
  }
  case TRotorKind::rkII22捆二对个双: {
    // The two single students must sit in the same class, because the bundle takes their places
    // there together.
    const int k0 = side0[0], a = side1[0], b = side1[1];
    count0 = count1 = 2;
    return cls(a) == cls(b) && cls(k0) != cls(a) && inGroupOf(cls(a), k0) &&
           inGroupOf(cls(k0), a) && inGroupOf(cls(k0), b);
  }
  }
  return false;
}

bool TRotorRunner::ApplyRotor(const TRotor &r) {
  const int s0[2] = {r.Side0.first, r.Side0.second};
  if (r.Kind == TRotorKind::rkI10)
    return tryMoveToSmaller(s0, 1, 1);
  if (r.Kind == TRotorKind::rkII20)
    return tryMoveToSmaller(s0, 2, 2);
  int side0[2], side1[2], count0 = 0, count1 = 0;
  if (!swapSides(r, m_state.classes().data(), m_state.settledCounts().data(), side0, count0, side1,
                 count1))
    return false;
  return trySwap(side0, count0, side1, count1);
}

int TRotorRunner::RunRotorPass(const std::vector<TRotor> &list, ProgressSink *progress) {
  m_state.core().resyncRunningSums();
  PassProgress pp(progress, (long long)list.size());
  int accepted = 0;
  // An accepted rotor changes the division at once, so the rotors still to come are judged on the
  // new one.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (ApplyRotor(*it))
      ++accepted;
    pp.advance(1);
  }
  m_stats.accepted += accepted;
  return accepted;
}

// A batch of blocks of the lazy pass, judged on a copy of the division made when it was
// opened.
class TRotorBatch final : public TScorePool::Batch {
public:
  explicit TRotorBatch(const TRotorRunner &runner) : m_runner(runner) {}
  double cost(int position) const override { return m_runner.blockCost(blocks[size_t(position)]); }
  TScoreResult score(int position, TEvalScratch &scratch) const override {
    const TRotorRunner::Division d{classes.data(), settled.data(), &figures, &byClass, evaluation};
    return m_runner.evalBlock(blocks[size_t(position)], d, scratch);
  }
  std::vector<TRotorRunner::Block> blocks;
  TEvalCore::Figures figures;
  std::vector<std::int8_t> classes;
  std::vector<int> settled;
  std::vector<std::vector<int>> byClass;
  double evaluation = 0;
  std::uint64_t version = ~std::uint64_t(0); // of the core when copied

private:
  const TRotorRunner &m_runner;
};

namespace {
// Blocks a batch holds at most (its memory stays put while workers read it); inner
// positions of a block at most and at least.
constexpr int kBatchBlocks = 1024;
constexpr int kLargestSpan = 1024;
constexpr int kSmallestSpan = 64;
// Tries between gains from which blocks go to the workers.
constexpr double kParallelGap = 2048;
} // namespace

// Judges one swap against the given division without changing it. It writes only to the scratch
// and tally it is handed, so threads that bring their own can call it together. Swaps that do not
// apply return before the tally and do not count as tries.
bool TRotorRunner::scoreOn(const TRotor &r, const Division &d, TEvalScratch &scratch,
                           TScoreResult &tally) const {
  int side0[2], side1[2], count0 = 0, count1 = 0;
  if (!swapSides(r, d.classes, d.settled, side0, count0, side1, count1))
    return false;
  ++tally.tries;
  // The moves swapStudentGroups would make.
  TEvalCore::Move moves[4];
  // Side 0 goes from a to b and side 1 from b to a; one class per side is enough because the
  // members of a side sit together.
  int n = 0;
  const int a = d.classes[side0[0]], b = d.classes[side1[0]];
  for (int k = 0; k < count0; ++k)
    moves[n++] = TEvalCore::Move{side0[k], a, b};
  for (int k = 0; k < count1; ++k)
    moves[n++] = TEvalCore::Move{side1[k], b, a};
  const TEvalCore &core = m_state.core();
  // A swap that cannot gain needs no score.
  const double ceiling = d.figures ? core.gainCeiling(*d.figures, moves, n, scratch, kGain)
                                   : core.gainCeiling(moves, n, scratch, kGain);
  if (ceiling <= kGain) {
    ++tally.ceilinged;
    return false;
  }
  const double score = d.figures ? core.scoreMoves(*d.figures, moves, n, scratch)
                                 : core.scoreMoves(moves, n, scratch);
  return score - d.evaluation > kGain;
}

// Walks one block from its highest position down and stops at the first gain, recording the family
// and the positions in where. Tries made up to that point are in the tally. The caller commits the
// swap, since this method may be running on a copy that is already outdated.
TScoreResult TRotorRunner::evalBlock(const Block &b, const Division &d,
                                     TEvalScratch &scratch) const {
  const auto &S = m_inputs.stuis;
  const auto &KS = m_inputs.kunIIs;
  const int m = int(S.size());
  const std::int8_t *cls = d.classes;
  const int *groupOf = m_stuiGroup.data();
  TScoreResult tally{0, 0, false, {0, 0, 0, 0}};
  auto gains = [&](const TRotor &r, int family, int x, int y, int z) {
    if (!scoreOn(r, d, scratch, tally))
      return false;
    tally.found = true;
    tally.where[0] = family;
    tally.where[1] = x;
    tally.where[2] = y;
    tally.where[3] = z;
    return true;
  };
  TRotor r;
  switch (b.family) {
  case 0: {
    // Bundles with couples: only couples within one class can apply, so only those are
    // walked, from per-class lists of the single students' positions.
    r.Kind = TRotorKind::rkII22捆二对个双;
    const QList<int> &K = m_state.bundle(KS[b.x]);
    r.SetSide0(K[0], K[1]);
    const std::uint8_t *withCouple =
        &m_withCouple[size_t(b.x) * size_t(m_groups) * size_t(m_groups)];
    for (int i = b.yTop; i >= b.yEnd; --i) {
      const int a = S[i];
      if (cls[a] < 0)
        continue;
      // Only the first row of a block may begin part-way, when the walk resumes after a swap. If
      // the swap was at i = 5, j = 9, row 5 goes on from j = 8 and the rows after it start at the
      // top again.
      const int top = i == b.yTop ? b.zTop : m - 1;
      const std::vector<int> &same = (*d.byClass)[size_t(cls[a])];
      // Positions j of the class, from the highest not above top, down to i + 1.
      auto it = std::upper_bound(same.begin(), same.end(), top);
      // With positions 2, 5, 9, 14 in the class, top 9 and i = 4, this visits 9 and 5 and stops at
      // 2. The lists must be in ascending order for that.
      while (it != same.begin()) {
        const int j = *--it;
        if (j <= i)
          break;
        if (!withCouple[size_t(groupOf[i] * m_groups + groupOf[j])])
          continue;
        r.SetSide1(a, S[j]);
        if (gains(r, 0, b.x, i, j))
          return tally;
      }
    }
    break;
  }
  case 1: {
    r.Kind = TRotorKind::rkII22捆二对捆二;
    const QList<int> &K = m_state.bundle(KS[b.x]);
    r.SetSide0(K[0], K[1]);
    for (int j = b.yTop; j >= b.yEnd; --j) {
      if (!shareTwo(m_kunGroup[size_t(b.x)], m_kunGroup[size_t(j)]))
        continue;
      const QList<int> &L = m_state.bundle(KS[j]);
      r.SetSide1(L[0], L[1]);
      if (gains(r, 1, b.x, j, 0))
        return tally;
    }
    break;
  }
  case 2: {
    r.Kind = TRotorKind::rkII21;
    const QList<int> &K = m_state.bundle(KS[b.x]);
    r.SetSide0(K[0], K[1]);
    for (int i = b.yTop; i >= b.yEnd; --i) {
      if (!shareTwo(m_kunGroup[size_t(b.x)], groupOf[i]))
        continue;
      r.SetSide1(S[i], -1);
      if (gains(r, 2, b.x, i, 0))
        return tally;
    }
    break;
  }
  case 4: {
    r.Kind = TRotorKind::rkI11;
    const int i = b.x;
    r.SetSide0(S[i], -1);
    for (int j = b.yTop; j >= b.yEnd; --j) {
      // Two students of one class never swap: passed over without a try.
      if (cls[S[i]] == cls[S[j]] || !couple(i, j))
        continue;
      r.SetSide1(S[j], -1);
      if (gains(r, 4, i, j, 0))
        return tally;
    }
    break;
  }
  default:
    break;
  }
  return tally;
}

// Cuts the next block off the walk and moves the cursor past it; false means the walk is over. It
// looks only at positions, never at the division, so blocks can be cut ahead of their results.
bool TRotorRunner::nextBlock(Cursor &pos, Block &b) const {
  const int m = int(m_inputs.stuis.size());
  const int kn = int(m_inputs.kunIIs.size());
  // At most span inner positions of the run from pos.y down to lowest; then the rest of the
  // run (rows of bundle couples start again from the top), or the next outer index.
  auto run = [&](int span, int lowest) {
    // A run from 250 down to 0 with span 100 becomes 250 to 151, 150 to 51 and 50 to 0, the last
    // one marked last. A walk resumed after a swap at the lowest position yields an empty block,
    // still marked last, so that the progress passes this outer index.
    const int end = std::max(pos.y - span + 1, lowest);
    b = Block{pos.family, pos.x, pos.y, end, pos.z, end == lowest || pos.y < lowest};
    const int top = pos.family == 0 ? m - 1 : 0;
    pos = b.last ? Cursor{pos.family, pos.x - 1, m - 1, top}
                 : Cursor{pos.family, pos.x, end - 1, top};
  };
  for (;;) {
    if (pos.family > 5)
      return false;
    // A family without outer elements starts at -1 and is passed over by the next turn of the
    // loop.
    if (pos.x < 0) {
      // The next family from its top: bundles outer in families 1-3, students in 4 and 5.
      const int next = pos.family + 1;
      const int inner = next == 1 ? kn - 1 : next == 2 || next == 4 ? m - 1 : 0;
      pos = Cursor{next, next <= 3 ? kn - 1 : m - 1, inner, 0};
      continue;
    }
    switch (pos.family) {
    case 0:
      run(m_rows, 0);
      return true;
    case 1:
      // One bundle's partners form a single block whatever the span. Ending at x + 1 visits each
      // pair of bundles once.
      b = Block{1, pos.x, pos.y, pos.x + 1, 0, true};
      pos = Cursor{1, pos.x - 1, kn - 1, 0};
      return true;
    case 2:
      run(m_span, 0);
      return true;
    case 4:
      run(m_span, pos.x + 1);
      return true;
    default: // moves, one at a time
      b = Block{pos.family, pos.x, 0, 0, 0, true};
      --pos.x;
      return true;
    }
  }
}

// Turns a place in the walk back into a rotor. The entries after the family are positions in stuis
// and kunIIs, not student numbers, and the sides must be filled as in evalBlock, or another swap
// than the one judged would be committed.
TRotor TRotorRunner::rotorAt(const int where[4]) const {
  const auto &S = m_inputs.stuis;
  const auto &KS = m_inputs.kunIIs;
  TRotor r;
  switch (where[0]) {
  case 0:
    r.Kind = TRotorKind::rkII22捆二对个双;
    r.SetSide0(m_state.bundle(KS[where[1]])[0], m_state.bundle(KS[where[1]])[1]);
    r.SetSide1(S[where[2]], S[where[3]]);
    break;
  case 1:
    r.Kind = TRotorKind::rkII22捆二对捆二;
    r.SetSide0(m_state.bundle(KS[where[1]])[0], m_state.bundle(KS[where[1]])[1]);
    r.SetSide1(m_state.bundle(KS[where[2]])[0], m_state.bundle(KS[where[2]])[1]);
    break;
  case 2:
    r.Kind = TRotorKind::rkII21;
    r.SetSide0(m_state.bundle(KS[where[1]])[0], m_state.bundle(KS[where[1]])[1]);
    r.SetSide1(S[where[2]], -1);
    break;
  case 3:
    r.Kind = TRotorKind::rkII20;
    r.SetSide0(m_state.bundle(KS[where[1]])[0], m_state.bundle(KS[where[1]])[1]);
    break;
  case 4:
    r.Kind = TRotorKind::rkI11;
    r.SetSide0(S[where[1]], -1);
    r.SetSide1(S[where[2]], -1);
    break;
  default:
    r.Kind = TRotorKind::rkI10;
    r.SetSide0(S[where[1]], -1);
    break;
  }
  return r;
}

// Describes the current division by pointers into it, with no copying, so the result is good only
// until the next change. The null figures make scoreOn use the core directly.
TRotorRunner::Division TRotorRunner::liveDivision() {
  TEvalCore &core = m_state.core();
  core.refreshCeiling();
  // The class lists are rebuilt only if the core has changed since they were last filled; block
  // after block without a gain reuses them.
  if (m_byClassVersion != core.version()) {
    fillByClass(m_state.classes(), m_byClass);
    m_byClassVersion = core.version();
  }
  return Division{m_state.classes().data(), m_state.settledCounts().data(), nullptr, &m_byClass,
                  core.evaluation()};
}

void TRotorRunner::fillByClass(const std::vector<std::int8_t> &classes,
                               std::vector<std::vector<int>> &byClass) const {
  byClass.resize(size_t(m_state.classCount()));
  for (auto &list : byClass)
    list.clear();
  // Walking the positions upwards leaves each list ascending, which the binary search in evalBlock
  // needs. Unplaced students are in no list.
  const auto &S = m_inputs.stuis;
  for (int i = 0; i < int(S.size()); ++i)
    if (classes[size_t(S[i])] >= 0)
      byClass[size_t(classes[size_t(S[i])])].push_back(i);
}

// Prepares a batch that workers can read while the real division goes on changing. It must not be
// called with a batch still open, since m_open and m_taken are overwritten.
TRotorBatch &TRotorRunner::openBatch() {
  TEvalCore &core = m_state.core();
  core.refreshCeiling();
  TRotorBatch *b = nullptr;
  // A closed batch may still have a worker reading it, so a busy one is left alone and another is
  // used or created.
  for (auto &candidate : m_batches)
    if (!candidate->busy()) {
      b = candidate.get();
      break;
    }
  if (!b) {
    m_batches.push_back(std::make_unique<TRotorBatch>(*this));
    b = m_batches.back().get();
    b->blocks.reserve(size_t(kBatchBlocks));
  }
  // Copying is the expensive part. When a full batch ends without a gain the version is unchanged,
  // and the next use of that batch keeps its copy.
  if (b->version != core.version()) {
    core.copyFigures(b->figures);
    b->classes = m_state.classes();
    b->settled = m_state.settledCounts();
    fillByClass(b->classes, b->byClass);
    b->evaluation = core.evaluation();
    b->version = core.version();
  }
  b->blocks.clear();
  m_pool->open(*b, kBatchBlocks);
  ++m_stats.batches;
  m_open = b;
  m_taken = 0;
  return *b;
}

double TRotorRunner::blockCost(const Block &b) const {
  // In family 0 the positions are rows of several couples, hence the estimate per row; 3 rows at
  // 12.5 cost 37.5. An empty block costs 0.
  const double inner = std::max(0, b.yTop - b.yEnd + 1);
  return b.family == 0 ? inner * m_rowEstimate : inner;
}

void TRotorRunner::adaptBlocks() {
  // Blocks of about a share of the distance between gains for every thread, so that the
  // threads meet the next gain together and little is judged past it.
  const int threads = m_pool ? m_pool->workers() + 1 : 1;
  // With 3 workers and a gap of 6000 tries the span is 6000 / (2 * 4) = 750; a gap of 100000 would
  // give 12500 and is cut to 1024. At 12.5 couples a row, 750 then makes 60 rows.
  m_span = m_pool ? std::clamp(int(m_gainGap / (2.0 * threads)), kSmallestSpan, kLargestSpan)
                  : kLargestSpan;
  m_rows = std::max(1, int(m_span / m_rowEstimate));
}

// Books the result of one block and must be called in walk order. It returns true if the walk may
// go on and false after committing a swap, with m_restart set to the swap's place.
bool TRotorRunner::tally(const Block &b, const TScoreResult &r, PassProgress &pp) {
  m_stats.tries += r.tries;
  m_stats.ceilinged += r.ceilinged;
  m_sinceGain += r.tries;
  if (!r.found) {
    // A long stretch without a gain raises the estimate before the next gain arrives: with a gap
    // of 1000, 2400 fruitless tries set it to 1200.
    if (m_sinceGain > 2 * m_gainGap) {
      m_gainGap = 0.5 * double(m_sinceGain);
      adaptBlocks();
    }
    // An outer index may be split over several blocks, and its end position is reached only with
    // the last of them.
    if (b.last)
      pp.advanceTo(m_blockEnd[b.family][size_t(b.x)]);
    return true;
  }
  // The first swap that gains is made; the walk starts again right after it, as every
  // rotor after it must be judged on the changed division.
  if (m_open) {
    // The open batch was copied before this swap, so its remaining results no longer hold and are
    // dropped.
    m_pool->close(*m_open);
    m_open = nullptr;
  }
  const TRotor rotor = rotorAt(r.where);
  int side0[2], side1[2], count0 = 0, count1 = 0;
  // Called for the sides and counts; the result needs no check, as the swap was found applicable
  // on an equal division.
  swapSides(rotor, m_state.classes().data(), m_state.settledCounts().data(), side0, count0, side1,
            count1);
  m_state.swapStudentGroups(side0, count0, side1, count1);
  ++m_passAccepted;
  m_restart = Cursor{r.where[0], r.where[1], r.where[2], r.where[3]};
  // Averages the old estimate with the latest distance: 1000 and 200 give 600.
  m_gainGap = 0.5 * m_gainGap + 0.5 * double(m_sinceGain);
  m_sinceGain = 0;
  adaptBlocks();
  return false;
}

// Takes finished results from the open batch strictly in order, so a gain found early in a later
// block cannot overtake an earlier one. With all set it empties and closes the batch; otherwise it
// returns once the next result is not ready and the backlog is small, 8 blocks with 3 workers.
// False means tally has made a swap and closed the batch.
bool TRotorRunner::takeBlocks(bool all, PassProgress &pp) {
  if (!m_open)
    return true;
  TRotorBatch &b = *m_open;
  const int n = int(b.blocks.size());
  if (all)
    m_pool->seal(b);
  // Blocks the caller may leave to the workers before it helps: about the distance
  // between gains.
  const int ahead = 2 * (m_pool->workers() + 1);
  while (m_taken < n) {
    const TScoreResult *r = m_pool->poll(b, m_taken);
    if (!r) {
      if (!all && n - m_taken <= ahead)
        return true;
      r = m_pool->take(b, m_taken);
    }
    const Block &block = b.blocks[size_t(m_taken)];
    ++m_taken;
    if (!tally(block, *r, pp))
      return false;
  }
  if (all) {
    m_pool->close(b);
    m_open = nullptr;
  }
  return true;
}

// Computes where in the pass each outer index ends, for the progress figure. The sizes follow the
// same rules as the rotor count in the constructor, so the last position equals m_rotorCount. It
// needs m_bundleCoupleCount to be filled already.
void TRotorRunner::buildBlockPositions() {
  const int m = int(m_inputs.stuis.size());
  const int kn = int(m_inputs.kunIIs.size());
  // Rotors per block of the walk, in walk order (outer index descending).
  std::vector<long long> sizes[6];
  for (int k = kn - 1; k >= 0; --k)
    sizes[0].push_back(m_bundleCoupleCount[size_t(k)]);
  for (int i = kn - 1; i >= 0; --i) {
    long long n = 0;
    for (int j = kn - 1; j > i; --j)
      n += shareTwo(m_kunGroup[size_t(i)], m_kunGroup[size_t(j)]) ? 1 : 0;
    sizes[1].push_back(n);
  }
  for (int k = kn - 1; k >= 0; --k) {
    long long n = 0;
    for (int i = 0; i < m; ++i)
      n += shareTwo(m_kunGroup[size_t(k)], m_stuiGroup[size_t(i)]) ? 1 : 0;
    sizes[2].push_back(n);
  }
  sizes[3].assign(size_t(kn), 1);
  for (int i = m - 1; i >= 0; --i) {
    long long n = 0;
    for (int j = m - 1; j > i; --j)
      n += couple(i, j) ? 1 : 0;
    sizes[4].push_back(n);
  }
  sizes[5].assign(size_t(m), 1);
  long long position = 0;
  for (int f = 0; f < 6; ++f) {
    // blockEnd[f][x]: the position after the block of outer index x.
    const int outer = int(sizes[f].size());
    m_blockEnd[f].assign(size_t(outer), 0);
    // The sizes are in walk order but the table is indexed by outer index, hence the reversal. If
    // bundle 1 has 4 rotors and bundle 0 has 3, entry 1 becomes 4 and entry 0 becomes 7.
    for (int w = 0; w < outer; ++w) {
      position += sizes[f][size_t(w)];
      m_blockEnd[f][size_t(outer - 1 - w)] = position;
    }
  }
}

// Runs from the given cursor to the end of the pass and returns true, or returns false as soon as
// a swap has been committed and the walk must restart from m_restart.
bool TRotorRunner::walk(Cursor pos, PassProgress &pp) {
  Block b;
  while (nextBlock(pos, b)) {
    // A move changes the division itself, so the earlier blocks must be settled and the batch
    // closed first. Its acceptance needs no restart, because no later block has been judged yet.
    if (b.family == 3 || b.family == 5) {
      // Moves are tried at once, after every block before them.
      if (!takeBlocks(true, pp))
        return false;
      if (ApplyRotor(rotorAt(std::array<int, 4>{b.family, b.x, 0, 0}.data())))
        ++m_passAccepted;
      pp.advanceTo(m_blockEnd[b.family][size_t(b.x)]);
      continue;
    }
    // While gains come close together the caller works alone: a copy of the division per
    // gain and the blocks judged past it would cost more than the workers save.
    if (!m_pool || m_gainGap < kParallelGap) {
      // Blocks still in an open batch come earlier in the walk and are settled before this one is
      // judged.
      if (!takeBlocks(true, pp) || !tally(b, evalBlock(b, liveDivision(), m_scratch), pp))
        return false;
      continue;
    }
    TRotorBatch &batch = m_open ? *m_open : openBatch();
    batch.blocks.push_back(b);
    m_pool->publish(batch, int(batch.blocks.size()));
    // A full batch is emptied completely, so it never grows past its reserved memory and the next
    // block opens another.
    if (!takeBlocks(int(batch.blocks.size()) == kBatchBlocks, pp))
      return false;
  }
  return takeBlocks(true, pp);
}

int TRotorRunner::RunRotorPass(ProgressSink *progress) {
  m_state.core().resyncRunningSums();
  PassProgress pp(progress, m_rotorCount);
  m_passAccepted = 0;
  const int m = int(m_inputs.stuis.size());
  Cursor from{0, int(m_inputs.kunIIs.size()) - 1, m - 1, m - 1};
  while (!walk(from, pp)) {
    // Right after the committed rotor.
    from = m_restart;
    // The committed rotor itself is stepped over by lowering its innermost index, which is z for
    // bundles with couples and y for the other swaps.
    if (from.family == 0)
      --from.z;
    else
      --from.y;
  }
  m_stats.accepted += m_passAccepted;
  return m_passAccepted;
}

TImproveStats ImproveByRotors(TDivisionState &state, ProgressSink *progress, TRotorTry mode,
                              int workers) {
  TRotorRunner runner(state, mode, workers);
  int passes = 0;
  // The last pass counts as well: passes that accept 5, 2 and 0 rotors are reported as 3. Reaching
  // the cap ends the loop even if gains remain.
  while (passes < TRotorRunner::kPassCap) {
    ++passes;
    if (runner.RunRotorPass(progress) == 0)
      break;
  }
  runner.stats().passes = passes;
  runner.stats().workers = runner.workers();
  return runner.stats();
}
