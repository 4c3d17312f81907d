#include "engine/rotors.h"

#include "engine/placement.h"
#include "foundation/progresssink.h"
#include "foundation/textrules.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

constexpr double kGain = 1e-8;

// Adds the progress parts crossed when the pass position moves on by count rotors: one
// part after every `every` rotors (every rotor when every is 0).
class PassProgress {
public:
  PassProgress(ProgressSink *sink, long long total) : m_sink(sink) {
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

TRotorRunner::~TRotorRunner() = default;

TRotorRunner::TRotorRunner(TDivisionState &state, TRotorTry mode, int workers)
    : m_state(state), m_mode(mode), m_inputs(BuildRotorInputs(state)) {
  if (mode == TRotorTry::Scored) {
    const int n = workers < 0 ? TScorePool::defaultWorkers() : workers;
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

std::vector<TRotor> BuildRotorList(const TDivisionState &state, const TRotorInputs &in) {
  std::vector<TRotor> list;
  const auto &S = in.stuis;
  auto groupOf = [&](int s) { return state.groupOf(s); };
  auto kunGroup = [&](int k) { return state.groupOf(state.bundle(k).first()); };
  auto shares = [&](int g1, int g2) { return state.sharedClasses(g1, g2) >= 2; };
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
  if (!(E[b] - old > kGain)) {
    m_state.moveStudents(students, count, from, true);
    return false;
  }
  if (E[b] > E[n - 1])
    m_state.moveStudents(students, count, C[b], true);
  return true;
}

bool TRotorRunner::trySwap(const int *side0, int count0, const int *side1, int count1) {
  ++m_stats.tries;
  TEvalCore &core = m_state.core();
  TEvalCore::Move moves[4];
  const int n = m_state.swapMoves(side0, count0, side1, count1, moves);
  const double old = core.evaluation();
  if (m_mode == TRotorTry::Scored) {
    core.refreshCeiling();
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
  core.saveCheckpoint(moves, n, m_checkpoint);
  m_state.swapStudentGroups(side0, count0, side1, count1);
  if (core.evaluation() - old > kGain)
    return true;
  core.restoreCheckpoint(m_checkpoint);
  m_state.undoMoves(moves, n);
  return false;
}

bool TRotorRunner::swapSides(const TRotor &r, int side0[2], int &count0, int side1[2],
                             int &count1) const {
  const TDivisionState &st = m_state;
  auto cls = [&](int s) { return st.classOf(s); };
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
    const int m0 = side0[0], s = side1[0];
    const int cm = cls(m0), cs = cls(s);
    count0 = 2;
    count1 = 1;
    return cm != cs && !specified(cm) && !specified(cs) &&
           st.settledCount(cm) > st.settledCount(cs) && inGroupOf(cs, m0) && inGroupOf(cm, s);
  }
  case TRotorKind::rkII22捆二对捆二: {
    const int k0 = side0[0], l0 = side1[0];
    count0 = count1 = 2;
    return cls(k0) != cls(l0) && inGroupOf(cls(l0), k0) && inGroupOf(cls(k0), l0);
  }
  case TRotorKind::rkII22捆二对个双: {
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
  if (!swapSides(r, side0, count0, side1, count1))
    return false;
  return trySwap(side0, count0, side1, count1);
}

int TRotorRunner::RunRotorPass(const std::vector<TRotor> &list, ProgressSink *progress) {
  m_state.core().resyncRunningSums();
  PassProgress pp(progress, (long long)list.size());
  int accepted = 0;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (ApplyRotor(*it))
      ++accepted;
    pp.advance(1);
  }
  m_stats.accepted += accepted;
  return accepted;
}

void TRotorRunner::queue(const TRotor &r, const Cursor &at) {
  m_batch.push_back(Pending{r, at, false, false, 0.0});
}

void TRotorRunner::score(Pending &p, TEvalScratch &scratch) const {
  int side0[2], side1[2], count0 = 0, count1 = 0;
  p.applies = swapSides(p.rotor, side0, count0, side1, count1);
  if (!p.applies)
    return;
  TEvalCore::Move moves[4];
  const int n = m_state.swapMoves(side0, count0, side1, count1, moves);
  // A swap that cannot gain needs no score.
  p.ceilinged = m_state.core().gainCeiling(moves, n, scratch, kGain) <= kGain;
  p.score = p.ceilinged ? -std::numeric_limits<double>::infinity()
                        : m_state.core().scoreMoves(moves, n, scratch);
}

bool TRotorRunner::visit(const TRotor &r, const Cursor &at) {
  if (r.Kind == TRotorKind::rkI10 || r.Kind == TRotorKind::rkII20) {
    if (!flush())
      return false;
    if (ApplyRotor(r))
      ++m_passAccepted;
    return true;
  }
  // The caller alone: every swap is tried where the walk meets it; after a committed one
  // the walk starts again right after it, as after a batch.
  if (!m_pool) {
    if (!ApplyRotor(r))
      return true;
    ++m_passAccepted;
    m_restart = at;
    return false;
  }
  queue(r, at);
  return int(m_batch.size()) < m_batchLimit || flush();
}

bool TRotorRunner::flush() {
  if (m_batch.empty())
    return true;
  TEvalCore &core = m_state.core();
  core.refreshCeiling();
  const int n = int(m_batch.size());
  // Small batches (frequent gains) are scored here: waking the workers would cost more.
  // Whether a swap applies is judged with its score, on the division as it is.
  if (n < 64) {
    for (Pending &p : m_batch)
      score(p, m_scratch);
  } else {
    m_pool->run(n, [&](int i, TEvalScratch &scratch) { score(m_batch[size_t(i)], scratch); });
  }
  const double old = core.evaluation();
  int k = 0;
  long long tried = 0;
  for (; k < n; ++k) {
    const Pending &p = m_batch[size_t(k)];
    if (!p.applies)
      continue;
    ++tried;
    if (p.score - old > kGain)
      break;
    m_stats.ceilinged += p.ceilinged ? 1 : 0;
  }
  m_stats.tries += tried;
  m_sinceGain += tried;
  if (k == n) {
    m_batch.clear();
    // A long stretch without gain: larger batches wake the workers less often.
    if (m_sinceGain > 4LL * m_batchLimit)
      m_batchLimit = std::min(m_batchLimit * 2, 16384);
    return true;
  }
  // A gain: every score after it is lost. Half a batch lost per gain against one wake of
  // the workers per batch balances at a batch of about sqrt(700 x the distance between
  // gains).
  m_gainGap = (m_gainGap + double(m_sinceGain)) / 2;
  m_sinceGain = 0;
  m_batchLimit = std::clamp(int(std::sqrt(700.0 * m_gainGap)), 64, 16384);
  // The first swap that gains is made; the walk starts again right after it, as every
  // rotor after it must be judged on the changed division.
  int side0[2], side1[2], count0 = 0, count1 = 0;
  swapSides(m_batch[size_t(k)].rotor, side0, count0, side1, count1);
  m_state.swapStudentGroups(side0, count0, side1, count1);
  ++m_passAccepted;
  m_restart = m_batch[size_t(k)].at;
  m_batch.clear();
  return false;
}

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
    for (int w = 0; w < outer; ++w) {
      position += sizes[f][size_t(w)];
      m_blockEnd[f][size_t(outer - 1 - w)] = position;
    }
  }
}

bool TRotorRunner::walk(const Cursor &from, bool skipFirst, PassProgress &pp) {
  const auto &S = m_inputs.stuis;
  const auto &KS = m_inputs.kunIIs;
  const int m = int(S.size());
  const int kn = int(KS.size());
  const auto &cls = m_state.classes();
  bool resume = true; // until the walk reaches the starting rotor
  // Start value of a loop: the cursor's while resuming in the starting family.
  auto startOf = [&](int family, int value, int top) {
    return resume && from.family == family ? value : top;
  };
  // At the first rotor position of the walk: passed over when it is the committed one.
  auto arrive = [&]() {
    if (!resume)
      return false;
    resume = false;
    return skipFirst;
  };
  TRotor r;
  // Bundles with couples: only couples within one class can apply, so only those are
  // walked, from per-class lists of the single students' positions (the division does not
  // change during a walk: a committed swap ends it).
  if (from.family <= 0 && kn > 0) {
    r.Kind = TRotorKind::rkII22捆二对个双;
    for (auto &list : m_byClass)
      list.clear();
    m_byClass.resize(size_t(m_state.classCount()));
    for (int i = 0; i < m; ++i)
      if (cls[size_t(S[i])] >= 0)
        m_byClass[size_t(cls[size_t(S[i])])].push_back(i);
    const bool resumeHere = resume && from.family == 0;
    resume = false;
    for (int k = resumeHere ? from.x : kn - 1; k >= 0; --k) {
      const QList<int> &K = m_state.bundle(KS[k]);
      r.SetSide0(K[0], K[1]);
      // Which groups of a couple (i, j) make a rotor with this bundle (kept while the walk
      // stays at the bundle).
      if (m_withCoupleBundle != k) {
        m_withCoupleBundle = k;
        m_withCouple.assign(size_t(m_groups * m_groups), 0);
        for (int ga = 0; ga < m_groups; ++ga)
          for (int gb = 0; gb < m_groups; ++gb)
            m_withCouple[size_t(ga * m_groups + gb)] =
                shareTwo(ga, gb) && bundleWithCouple(m_kunGroup[size_t(k)], ga, gb);
      }
      const int *groupOf = m_stuiGroup.data();
      const bool firstK = resumeHere && k == from.x;
      for (int i = firstK ? from.y : m - 1; i >= 0; --i) {
        const int a = S[i];
        if (cls[size_t(a)] < 0)
          continue;
        int top = m - 1;
        if (firstK && i == from.y)
          top = skipFirst ? from.z - 1 : from.z;
        const std::vector<int> &same = m_byClass[size_t(cls[size_t(a)])];
        // Positions j of the class, from the highest not above top, down to i + 1.
        auto it = std::upper_bound(same.begin(), same.end(), top);
        while (it != same.begin()) {
          const int j = *--it;
          if (j <= i)
            break;
          if (!m_withCouple[size_t(groupOf[i] * m_groups + groupOf[j])])
            continue;
          r.SetSide1(a, S[j]);
          if (!visit(r, Cursor{0, k, i, j}))
            return false;
        }
      }
      pp.advanceTo(m_blockEnd[0][size_t(k)]);
    }
  }
  if (from.family <= 1) {
    r.Kind = TRotorKind::rkII22捆二对捆二;
    for (int i = startOf(1, from.x, kn - 1); i >= 0; --i) {
      for (int j = startOf(1, from.y, kn - 1); j > i; --j) {
        if (arrive() || !shareTwo(m_kunGroup[size_t(i)], m_kunGroup[size_t(j)]))
          continue;
        r.SetSide0(m_state.bundle(KS[i])[0], m_state.bundle(KS[i])[1]);
        r.SetSide1(m_state.bundle(KS[j])[0], m_state.bundle(KS[j])[1]);
        if (!visit(r, Cursor{1, i, j, 0}))
          return false;
      }
      pp.advanceTo(m_blockEnd[1][size_t(i)]);
    }
  }
  if (from.family <= 2) {
    r.Kind = TRotorKind::rkII21;
    for (int k = startOf(2, from.x, kn - 1); k >= 0; --k) {
      for (int i = startOf(2, from.y, m - 1); i >= 0; --i) {
        if (arrive() || !shareTwo(m_kunGroup[size_t(k)], m_stuiGroup[size_t(i)]))
          continue;
        r.SetSide0(m_state.bundle(KS[k])[0], m_state.bundle(KS[k])[1]);
        r.SetSide1(S[i], -1);
        if (!visit(r, Cursor{2, k, i, 0}))
          return false;
      }
      pp.advanceTo(m_blockEnd[2][size_t(k)]);
    }
  }
  if (from.family <= 3) {
    r.Kind = TRotorKind::rkII20;
    r.SetSide1(-1, -1);
    for (int k = startOf(3, from.x, kn - 1); k >= 0; --k) {
      if (!arrive()) {
        r.SetSide0(m_state.bundle(KS[k])[0], m_state.bundle(KS[k])[1]);
        if (!visit(r, Cursor{3, k, 0, 0}))
          return false;
      }
      pp.advanceTo(m_blockEnd[3][size_t(k)]);
    }
  }
  if (from.family <= 4) {
    r.Kind = TRotorKind::rkI11;
    for (int i = startOf(4, from.x, m - 1); i >= 0; --i) {
      for (int j = startOf(4, from.y, m - 1); j > i; --j) {
        // Two students of one class never swap: passed over without a try.
        if (arrive() || cls[size_t(S[i])] == cls[size_t(S[j])] || !couple(i, j))
          continue;
        r.SetSide0(S[i], -1);
        r.SetSide1(S[j], -1);
        if (!visit(r, Cursor{4, i, j, 0}))
          return false;
      }
      pp.advanceTo(m_blockEnd[4][size_t(i)]);
    }
  }
  r.Kind = TRotorKind::rkI10;
  r.SetSide1(-1, -1);
  for (int i = startOf(5, from.x, m - 1); i >= 0; --i) {
    if (!arrive()) {
      r.SetSide0(S[i], -1);
      if (!visit(r, Cursor{5, i, 0, 0}))
        return false;
    }
    pp.advanceTo(m_blockEnd[5][size_t(i)]);
  }
  return flush();
}

int TRotorRunner::RunRotorPass(ProgressSink *progress) {
  m_state.core().resyncRunningSums();
  PassProgress pp(progress, m_rotorCount);
  m_passAccepted = 0;
  Cursor from{0, int(m_inputs.kunIIs.size()) - 1, int(m_inputs.stuis.size()) - 1,
              int(m_inputs.stuis.size()) - 1};
  bool skipFirst = false;
  while (!walk(from, skipFirst, pp)) {
    from = m_restart;
    skipFirst = true;
  }
  m_stats.accepted += m_passAccepted;
  return m_passAccepted;
}

TImproveStats ImproveByRotors(TDivisionState &state, ProgressSink *progress, TRotorTry mode,
                              int workers) {
  TRotorRunner runner(state, mode, workers);
  int passes = 0;
  while (passes < TRotorRunner::kPassCap) {
    ++passes;
    if (runner.RunRotorPass(progress) == 0)
      break;
  }
  runner.stats().passes = passes;
  runner.stats().workers = runner.workers();
  return runner.stats();
}
