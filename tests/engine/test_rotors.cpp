#include "engine/placement.h"
#include "engine/rotors.h"
#include "flatschool.h"
#include "foundation/progresssink.h"
#include "foundation/randomsource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// 12 students, classes 0-2 equal share and 3 of specified size 3; bundles {8, 9} and
// {10, 11}; one subject.
struct RotorFixture {
  std::unique_ptr<TEvalCore> core;
  std::unique_ptr<TDivisionState> state;
  int all = 0, narrow = 0;
  RotorFixture(const QList<int> &placement, const QList<int> &narrowStudents = {}) {
    core = std::make_unique<TEvalCore>(4, 12);
    const int item = core->addAverageItem(1.0, 4.0, 12, 12 * 60.0 + 66);
    for (int s = 0; s < 12; ++s)
      core->addTouch(s, item, 60.0 + s);
    core->finishBuild();
    core->calcEvaluation();
    state = std::make_unique<TDivisionState>(
        *core, QList<TDivisionState::ClassInfo>{{-1}, {-1}, {-1}, {3}});
    all = state->addGroup({0, 1, 2, 3}, 9.0, 3);
    narrow = state->addGroup({1, 2}, 6.0, 0);
    for (int s = 0; s < 12; ++s)
      state->setStudentGroup(s, narrowStudents.contains(s) ? narrow : all);
    state->addBundle({8, 9});
    state->addBundle({10, 11});
    for (int s = 0; s < 12; ++s)
      state->putStudents(&s, 1, placement[s], true);
  }
};

TRotor rotor(TRotorKind kind, int a0, int a1, int b0, int b1) {
  TRotor r;
  r.Kind = kind;
  r.SetSide0(a0, a1);
  r.SetSide1(b0, b1);
  return r;
}

} // namespace

TEST(Rotors, ApplicabilityOfTheSixKinds) {
  using K = TRotorKind;
  // Default: class 0 {0, 1, 8, 9}, class 1 {2, 3}, class 2 {4, 5, 10, 11}, class 3 {6, 7}.
  const QList<int> base{0, 0, 1, 1, 2, 2, 3, 3, 0, 0, 2, 2};
  // Class 1 holds 3: class 0 only one more than the smallest equal-share class.
  const QList<int> near{0, 0, 1, 1, 2, 2, 1, 3, 0, 0, 2, 2};
  // Both bundles in class 0.
  const QList<int> together{0, 1, 1, 1, 2, 2, 3, 3, 0, 0, 0, 0};
  struct Case {
    const char *name;
    QList<int> placement;
    QList<int> narrow;
    TRotor r;
    bool applicable;
  };
  const Case cases[] = {
      {"I10 to a smaller class", base, {}, rotor(K::rkI10, 0, -1, -1, -1), true},
      {"I10 from a specified class", base, {}, rotor(K::rkI10, 6, -1, -1, -1), false},
      {"I10 from the smallest class", base, {}, rotor(K::rkI10, 2, -1, -1, -1), false},
      {"II20 two more", base, {}, rotor(K::rkII20, 8, 9, -1, -1), true},
      {"II20 one more", near, {}, rotor(K::rkII20, 8, 9, -1, -1), false},
      {"I11 same class", base, {}, rotor(K::rkI11, 0, -1, 1, -1), false},
      {"I11 compatible", base, {}, rotor(K::rkI11, 0, -1, 2, -1), true},
      {"I11 outside b's group", base, {2}, rotor(K::rkI11, 0, -1, 2, -1), false},
      {"II21 from the larger class", base, {}, rotor(K::rkII21, 8, 9, 2, -1), true},
      {"II21 equal sizes", base, {}, rotor(K::rkII21, 8, 9, 4, -1), false},
      {"II21 specified class", base, {}, rotor(K::rkII21, 8, 9, 6, -1), false},
      {"II22 bundles", base, {}, rotor(K::rkII22捆二对捆二, 8, 9, 10, 11), true},
      {"II22 bundles same class", together, {}, rotor(K::rkII22捆二对捆二, 8, 9, 10, 11), false},
      {"II22 couple", base, {}, rotor(K::rkII22捆二对个双, 8, 9, 2, 3), true},
      {"II22 couple split", base, {}, rotor(K::rkII22捆二对个双, 8, 9, 0, 2), false},
      {"II22 couple with the bundle", together, {}, rotor(K::rkII22捆二对个双, 8, 9, 2, 3), true},
      {"II22 couple in the bundle's class",
       base,
       {},
       rotor(K::rkII22捆二对个双, 8, 9, 0, 1),
       false},
      {"II22 couple, b's group", base, {3}, rotor(K::rkII22捆二对个双, 8, 9, 2, 3), false},
  };
  for (const Case &c : cases) {
    RotorFixture f(c.placement, c.narrow);
    TRotorRunner runner(*f.state);
    runner.ApplyRotor(c.r);
    EXPECT_EQ(runner.stats().tries == 1, c.applicable) << c.name;
  }
}

namespace {

// Student 0 in class 0 with another member of a scatter group; classes 1 and 2 smaller.
struct ScatterMove {
  std::unique_ptr<TEvalCore> core;
  std::unique_ptr<TDivisionState> state;
  explicit ScatterMove(const QList<int> &placement) {
    core = std::make_unique<TEvalCore>(3, 7);
    const int san = core->addScatterItem(1.0);
    core->addTouch(0, san, 0);
    core->addTouch(1, san, 0);
    core->addTouch(2, san, 0);
    core->finishBuild();
    core->calcEvaluation();
    state =
        std::make_unique<TDivisionState>(*core, QList<TDivisionState::ClassInfo>{{-1}, {-1}, {-1}});
    const int g = state->addGroup({0, 1, 2}, 7, 0);
    for (int s = 0; s < 7; ++s) {
      state->setStudentGroup(s, g);
      state->putStudents(&s, 1, placement[s], true);
    }
  }
  int run() {
    TRotorRunner runner(*state);
    const int before = core->devCount();
    EXPECT_TRUE(runner.ApplyRotor(rotor(TRotorKind::rkI10, 0, -1, -1, -1)));
    return core->devCount() - before;
  }
};

} // namespace

TEST(Rotors, I10StayInLastRules) {
  // Member 2 elsewhere (class 0 has 3, classes 1 and 2 have 2): equal gains, so the student
  // stays in the last class tried whatever the tie-break draws.
  for (std::uint64_t seed : {1, 2, 3, 4}) {
    RandomSource::setSeed(seed);
    ScatterMove m({0, 0, 0, 1, 1, 2, 2});
    // Student 2 is in class 0 too: leaving removes 2 pairs either way.
    EXPECT_EQ(m.run(), 2);
    EXPECT_EQ(m.state->classOf(0), 2);
  }
  // Best is the last: stays without a further move.
  {
    ScatterMove m({0, 0, 1, 1, 0, 2, 2});
    EXPECT_EQ(m.run(), 2);
    EXPECT_EQ(m.state->classOf(0), 2);
  }
  // Best is the first: moved back to it.
  {
    ScatterMove m({0, 0, 2, 1, 0, 1, 2});
    EXPECT_EQ(m.run(), 3);
    EXPECT_EQ(m.state->classOf(0), 1);
  }
}

TEST(Rotors, NoMovableStudentsGiveAnEmptyListAndOnePass) {
  FlatSchool f(20, 3, 4, 0, 0, 100); // every student preset
  for (int s = 0; s < 20; ++s)
    f.state->setStudentGroup(s, f.state->addGroup({s % 3}, 20.0 / 3, 0));
  PlaceInitially(*f.state, nullptr);
  TRotorRunner runner(*f.state);
  EXPECT_EQ(runner.rotorCount(), 0);
  const TImproveStats stats = ImproveByRotors(*f.state, nullptr);
  EXPECT_EQ(stats.passes, 1);
  EXPECT_EQ(stats.accepted, 0);
}

namespace {

class CountingSink : public ProgressSink {
public:
  void start(const QString &, int) override {}
  void reset(int total, int done) override {
    resets.append(total);
    parts = done;
  }
  void increase(int n) override { parts += n; }
  void finish() override {}
  QList<int> resets;
  int parts = 0;
};

// The reference: the full list, passes from the last rotor, apply-evaluate-undo tries.
TImproveStats improveByBuiltList(TDivisionState &state) {
  TRotorRunner runner(state, TRotorTry::ApplyUndo);
  const std::vector<TRotor> list = BuildRotorList(state, runner.inputs());
  EXPECT_EQ((long long)list.size(), runner.rotorCount());
  int passes = 0;
  while (runner.RunRotorPass(list, nullptr) > 0)
    ++passes;
  runner.stats().passes = passes + 1;
  return runner.stats();
}

} // namespace

// The lazy walk in blocks, swaps passed over by their gain ceiling or scored, by the caller
// alone or with workers, decides as the built list tried one by one with apply, evaluate
// and undo.
TEST(Rotors, LazyScoredPassesMatchTheBuiltListWithApplyAndUndo) {
  struct Size {
    int students, classes, pairs, triples, workers;
    std::uint64_t seed;
    int scatterGroups = -1; // many: the ceiling takes them together
  };
  for (const Size &z :
       {Size{160, 6, 3, 1, 0, 21}, Size{160, 6, 3, 1, 1, 21}, Size{300, 8, 4, 2, 3, 22},
        Size{300, 8, 6, 2, 0, 23}, Size{240, 7, 5, 2, 8, 24}, Size{60, 4, 2, 1, 0, 25, 400},
        Size{120, 5, 2, 1, 3, 26, 1200}}) {
    FlatSchool fast(z.students, z.classes, z.seed, z.pairs, z.triples, 5, z.scatterGroups);
    FlatSchool slow(z.students, z.classes, z.seed, z.pairs, z.triples, 5, z.scatterGroups);
    EXPECT_EQ(fast.core->scatterTogether(), z.scatterGroups > 0);
    RandomSource::setSeed(z.seed * 7);
    PlaceInitially(*fast.state, nullptr);
    CountingSink sink;
    const TImproveStats a = ImproveByRotors(*fast.state, &sink, TRotorTry::Scored, z.workers);
    EXPECT_EQ(a.workers, std::min(z.workers, TScorePool::usableProcessors() - 1));
    EXPECT_EQ(a.batches > 0, a.workers > 0) << "later passes go to the workers";
    EXPECT_GT(a.ceilinged, a.tries / 2) << "most tries need no score";
    RandomSource::setSeed(z.seed * 7);
    PlaceInitially(*slow.state, nullptr);
    const TImproveStats b = improveByBuiltList(*slow.state);
    EXPECT_EQ(fast.state->classes(), slow.state->classes()) << z.students;
    EXPECT_EQ(fast.core->evaluation(), slow.core->evaluation()) << z.students;
    EXPECT_EQ(a.passes, b.passes);
    EXPECT_EQ(a.accepted, b.accepted);
    EXPECT_EQ(a.tries, b.tries);
    EXPECT_GT(a.accepted, 0);
    // Every pass set 100 parts and reached them.
    EXPECT_EQ(sink.resets.size(), a.passes);
    EXPECT_GE(sink.parts, 99);
    EXPECT_LE(sink.parts, 101);
    // Against the oracle.
    EXPECT_LT(std::fabs(fast.core->evaluation() - fast.core->oracleEvaluation()),
              1e-9 * std::fabs(fast.core->oracleEvaluation()));
    // No rotor improves any more.
    TRotorRunner check(*fast.state, TRotorTry::ApplyUndo);
    const std::vector<TRotor> list = BuildRotorList(*fast.state, check.inputs());
    int improving = 0;
    for (const TRotor &r : list)
      improving += check.ApplyRotor(r) ? 1 : 0;
    EXPECT_EQ(improving, 0);
    // Sizes stayed within the rules: bundles together, presets kept.
    for (int s = 0; s < z.students; ++s)
      ASSERT_TRUE(fast.state->group(fast.state->groupOf(s)).contains(fast.state->classOf(s)));
  }
}
