#include "engine/rotors.h"

#include "engine/placement.h"
#include "foundation/progresssink.h"
#include "foundation/textrules.h"

#include <bit>

namespace {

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
  void advance(long long count) {
    if (!m_sink || count == 0)
      return;
    const long long before = m_position;
    m_position += count;
    const long long parts = m_every == 0 ? count : m_position / m_every - before / m_every;
    if (parts > 0)
      m_sink->increase(int(parts));
  }

private:
  ProgressSink *m_sink;
  long long m_every = 0;
  long long m_position = 0;
};

} // namespace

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

TRotorRunner::TRotorRunner(TDivisionState &state, TRotorTry mode)
    : m_state(state), m_mode(mode), m_inputs(BuildRotorInputs(state)) {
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
}

bool TRotorRunner::couple(int i, int j) const {
  return shareTwo(m_stuiGroup[size_t(i)], m_stuiGroup[size_t(j)]);
}

bool TRotorRunner::bundleWithCouple(int groupK, int i, int j) const {
  const auto &K = m_state.group(groupK).mask;
  const auto &A = m_state.group(m_stuiGroup[size_t(i)]).mask;
  const auto &B = m_state.group(m_stuiGroup[size_t(j)]).mask;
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
        couples.append({std::int16_t(S[i]), std::int16_t(S[j])});
  for (const int s : S) {
    TRotor r;
    r.Kind = TRotorKind::rkI10;
    r.SetSide0(s, -1);
    list.push_back(r);
  }
  for (const auto &cp : couples) {
    TRotor r;
    r.Kind = TRotorKind::rkI11;
    r.SetSide0(cp[0], -1);
    r.SetSide1(cp[1], -1);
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
      const auto &A = state.group(groupOf(cp[0]));
      const auto &B = state.group(groupOf(cp[1]));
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
        r.SetSide1(cp[0], cp[1]);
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

bool TRotorRunner::ApplyRotor(const TRotor &r) {
  const TDivisionState &st = m_state;
  auto cls = [&](int s) { return st.classOf(s); };
  auto inGroupOf = [&](int c, int s) { return c >= 0 && st.group(st.groupOf(s)).contains(c); };
  auto specified = [&](int c) { return !st.classInfo(c).isEqualShare(); };
  const int s0[2] = {r.Side0[0], r.Side0[1]};
  const int s1[2] = {r.Side1[0], r.Side1[1]};
  switch (r.Kind) {
  case TRotorKind::rkI10:
    return tryMoveToSmaller(s0, 1, 1);
  case TRotorKind::rkII20:
    return tryMoveToSmaller(s0, 2, 2);
  case TRotorKind::rkI11: {
    const int a = s0[0], b = s1[0];
    if (cls(a) == cls(b) || !inGroupOf(cls(b), a) || !inGroupOf(cls(a), b))
      return false;
    return trySwap(s0, 1, s1, 1);
  }
  case TRotorKind::rkII21: {
    const int m0 = s0[0], s = s1[0];
    const int cm = cls(m0), cs = cls(s);
    if (cm == cs || specified(cm) || specified(cs) || st.settledCount(cm) <= st.settledCount(cs) ||
        !inGroupOf(cs, m0) || !inGroupOf(cm, s))
      return false;
    return trySwap(s0, 2, s1, 1);
  }
  case TRotorKind::rkII22捆二对捆二: {
    const int k0 = s0[0], l0 = s1[0];
    if (cls(k0) == cls(l0) || !inGroupOf(cls(l0), k0) || !inGroupOf(cls(k0), l0))
      return false;
    return trySwap(s0, 2, s1, 2);
  }
  case TRotorKind::rkII22捆二对个双: {
    const int k0 = s0[0], a = s1[0], b = s1[1];
    if (cls(a) != cls(b) || cls(k0) == cls(a) || !inGroupOf(cls(a), k0) || !inGroupOf(cls(k0), a) ||
        !inGroupOf(cls(k0), b))
      return false;
    return trySwap(s0, 2, s1, 2);
  }
  }
  return false;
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

int TRotorRunner::RunRotorPass(ProgressSink *progress) {
  m_state.core().resyncRunningSums();
  PassProgress pp(progress, m_rotorCount);
  const auto &S = m_inputs.stuis;
  const auto &KS = m_inputs.kunIIs;
  const int m = int(S.size());
  const int kn = int(KS.size());
  const auto &cls = m_state.classes();
  int accepted = 0;
  TRotor r;
  auto run = [&] {
    if (ApplyRotor(r))
      ++accepted;
  };
  // Bundles with couples: only couples within one class can apply, so the others are
  // passed over without a try; progress moves on by the bundle's rotor count.
  r.Kind = TRotorKind::rkII22捆二对个双;
  for (int k = kn - 1; k >= 0; --k) {
    const QList<int> &K = m_state.bundle(KS[k]);
    r.SetSide0(K[0], K[1]);
    for (int i = m - 1; i >= 0; --i) {
      const int a = S[i];
      for (int j = m - 1; j > i; --j) {
        const int b = S[j];
        if (cls[size_t(a)] != cls[size_t(b)] || !couple(i, j) ||
            !bundleWithCouple(m_kunGroup[size_t(k)], i, j))
          continue;
        r.SetSide1(a, b);
        run();
      }
    }
    pp.advance(m_bundleCoupleCount[size_t(k)]);
  }
  r.Kind = TRotorKind::rkII22捆二对捆二;
  for (int i = kn - 1; i >= 0; --i)
    for (int j = kn - 1; j > i; --j) {
      if (!shareTwo(m_kunGroup[size_t(i)], m_kunGroup[size_t(j)]))
        continue;
      r.SetSide0(m_state.bundle(KS[i])[0], m_state.bundle(KS[i])[1]);
      r.SetSide1(m_state.bundle(KS[j])[0], m_state.bundle(KS[j])[1]);
      run();
      pp.advance(1);
    }
  r.Kind = TRotorKind::rkII21;
  for (int k = kn - 1; k >= 0; --k) {
    r.SetSide0(m_state.bundle(KS[k])[0], m_state.bundle(KS[k])[1]);
    for (int i = m - 1; i >= 0; --i) {
      if (!shareTwo(m_kunGroup[size_t(k)], m_stuiGroup[size_t(i)]))
        continue;
      r.SetSide1(S[i], -1);
      run();
      pp.advance(1);
    }
  }
  r.Kind = TRotorKind::rkII20;
  r.SetSide1(-1, -1);
  for (int k = kn - 1; k >= 0; --k) {
    r.SetSide0(m_state.bundle(KS[k])[0], m_state.bundle(KS[k])[1]);
    run();
    pp.advance(1);
  }
  r.Kind = TRotorKind::rkI11;
  for (int i = m - 1; i >= 0; --i) {
    long long visited = 0;
    for (int j = m - 1; j > i; --j) {
      if (!couple(i, j))
        continue;
      ++visited;
      // Two students of one class never swap: passed over without a try.
      if (cls[size_t(S[i])] == cls[size_t(S[j])])
        continue;
      r.SetSide0(S[i], -1);
      r.SetSide1(S[j], -1);
      run();
    }
    pp.advance(visited);
  }
  r.Kind = TRotorKind::rkI10;
  r.SetSide1(-1, -1);
  for (int i = m - 1; i >= 0; --i) {
    r.SetSide0(S[i], -1);
    run();
    pp.advance(1);
  }
  m_stats.accepted += accepted;
  return accepted;
}

TImproveStats ImproveByRotors(TDivisionState &state, ProgressSink *progress, TRotorTry mode) {
  TRotorRunner runner(state, mode);
  int passes = 0;
  while (passes < TRotorRunner::kPassCap) {
    ++passes;
    if (runner.RunRotorPass(progress) == 0)
      break;
  }
  runner.stats().passes = passes;
  return runner.stats();
}
