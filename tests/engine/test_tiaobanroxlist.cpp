#include "engine/evo.h"
#include "engine/taskplacement.h"
#include "engine/tiaobanroxlist.h"
#include "foundation/progresssink.h"
#include "model/ckbook.h"
#include "model/instmanager.h"
#include "model/kun.h"
#include "support/marktask.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Classes given as texts ("1班", "2班:40"), each filled with the given number of students
// (marks spread over 40..99), every student's candidate group computed, the evaluation
// made and the division evaluated.
struct MoveTask {
  std::unique_ptr<TInst> inst;
  MoveTask(const QStringList &bans, const QList<int> &sizes, bool sameMarks = false) {
    ModelStartup();
    inst = TInst::CreateAsNewTask();
    CKBook()->Mubject.Maverage.班均SD = 5.0;
    inst->SetBans(bans);
    TMubjects::Of(inst.get()).NewItemDM(QStringLiteral("数学"));
    int total = 0;
    for (int n : sizes)
      total += n;
    for (int i = 0; i < total; ++i) {
      TStudent::TRow row;
      row.Xingming = QStringLiteral("生%1").arg(i + 1);
      row.DMarks = {QString::number(sameMarks ? 70 : 40 + (i * 37) % 60)};
      TStudent::CreateFromRow(row, false);
    }
    inst->DoAfterStudentsLoaded();
    SetCurrentInst(inst.get());
  }
  ~MoveTask() { SetCurrentInst(inst.get()); }
  void divide(const QList<int> &sizes) {
    for (TStudent *s : inst->Students())
      s->KwingShortListGet();
    CreateObjEV(*inst);
    int next = 0;
    for (int c = 0; c < sizes.size(); ++c) {
      QList<TStudent *> group;
      for (int k = 0; k < sizes[c]; ++k)
        group.append(inst->Students()[next++]);
      PutStudents(group, ban(c), false);
    }
    inst->ObjEV()->CalcEvaluation();
  }
  // The same division anew, with a fresh evaluation (no rounding left by earlier moves).
  void redivide(const QList<int> &sizes) {
    inst->FreeNiObjEV();
    for (TStudent *s : inst->Students()) {
      s->SettledBan = nullptr;
      s->KwingShortListClear();
    }
    for (TBan *b : inst->Bans()->Items())
      b->SettledStudents.clear();
    divide(sizes);
  }
  TBan *ban(int i) const { return inst->Bans()->Item(i); }
  QList<TStudent *> firstOf(int c, int n) const { return ban(c)->SettledStudents.mid(0, n); }
};

} // namespace

TEST(ManualMove, CombinationCount) {
  EXPECT_EQ(CombinationCount(45, 8), 215553195u);
  EXPECT_EQ(CombinationCount(4, 0), 1u);
  EXPECT_EQ(CombinationCount(4, 4), 1u);
  EXPECT_EQ(CombinationCount(4, 5), 0u);
  EXPECT_EQ(CombinationCount(4, -1), 0u);
  EXPECT_EQ(CombinationCount(62, 31), 465428353255261088u);
  // Beyond 64 bits the count saturates instead of wrapping.
  EXPECT_EQ(CombinationCount(120, 60), UINT64_MAX);
}

// The four size cases: swap-back sizes in build order and the sizes the rules allow.
TEST(ManualMove, SizeCasesAndBuildOrder) {
  struct Case {
    int source, target, chosen;
    QList<int> order;
    int lo, hi;
  };
  const Case cases[] = {
      {40, 40, 2, {2}, 2, 2},
      {42, 40, 2, {2, 1, 0}, 0, 2},
      {40, 42, 1, {1, 2, 3}, 1, 3},
      {45, 40, 2, {2, 1, 0, -1, -2, -3}, -3, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.source).arg(c.target).toStdString());
    MoveTask f({QStringLiteral("1班"), QStringLiteral("2班")}, {c.source, c.target});
    f.divide({c.source, c.target});
    T调班RoxList list(f.firstOf(0, c.chosen), f.ban(0), f.ban(1));
    EXPECT_EQ(list.SwapBackSizes(), c.order);
    for (int a = -4; a <= 5; ++a)
      EXPECT_EQ(IsExchangeSizeAllowed(f.ban(0), f.ban(1), c.chosen, a), a >= c.lo && a <= c.hi)
          << a;
    std::uint64_t expected = 0;
    for (int a = c.lo; a <= c.hi; ++a)
      expected += CombinationCount(c.target, a);
    EXPECT_EQ(ExchangeSetCount(f.ban(0), f.ban(1), c.chosen), expected);
    EXPECT_EQ(list.CandidateCount(), expected);
    // Candidates come size by size in build order, the plain move as one empty set.
    QList<int> seen;
    list.EnumerateCandidates([&seen](const QList<TStudent *> &side1) {
      if (seen.isEmpty() || seen.last() != side1.size())
        seen.append(int(side1.size()));
      return true;
    });
    QList<int> nonNegative;
    for (int a : c.order)
      if (a >= 0)
        nonNegative.append(a);
    EXPECT_EQ(seen, nonNegative);
  }
}

TEST(ManualMove, SpecifiedSizeClassAllowsOnlyTheChosenCount) {
  MoveTask f({QStringLiteral("1班:6"), QStringLiteral("2班")}, {6, 3});
  f.divide({6, 3});
  T调班RoxList list(f.firstOf(0, 2), f.ban(0), f.ban(1));
  EXPECT_EQ(list.SwapBackSizes(), (QList<int>{2}));
  EXPECT_TRUE(IsExchangeSizeAllowed(f.ban(0), f.ban(1), 2, 2));
  EXPECT_FALSE(IsExchangeSizeAllowed(f.ban(0), f.ban(1), 2, 1));
  EXPECT_EQ(ExchangeSetCount(f.ban(0), f.ban(1), 2), 3u);
  EXPECT_TRUE(ExchangeSetsWithinLimit(f.ban(0), f.ban(1), 2));
}

TEST(ManualMove, LimitOfFiveMillion) {
  // C(45, 8) alone is far beyond the limit.
  MoveTask f({QStringLiteral("1班"), QStringLiteral("2班")}, {45, 45});
  f.divide({45, 45});
  EXPECT_FALSE(ExchangeSetsWithinLimit(f.ban(0), f.ban(1), 8));
  EXPECT_TRUE(ExchangeSetsWithinLimit(f.ban(0), f.ban(1), 3)); // C(45, 3) = 14190
}

TEST(ManualMove, PoolAndBundles) {
  MoveTask f({QStringLiteral("1班"), QStringLiteral("2班"), QStringLiteral("3班")}, {3, 5, 2});
  // Target 2班 holds students 4..8; student 4 may not go to 1班; students 5 and 6 form a
  // bundle; student 7 is in a bundle with a student of 3班 (never wholly inside).
  TStudents &st = f.inst->Students();
  st[3]->预涉BanAdd(f.ban(0), -1);
  f.inst->Kuns->Add(QStringLiteral("双胞胎"), QList<int>{4, 5});
  f.inst->Kuns->Add(QStringLiteral("兄妹"), QList<int>{6, 9});
  f.divide({3, 5, 2});
  T调班RoxList list(f.firstOf(0, 2), f.ban(0), f.ban(1));
  EXPECT_EQ(list.SwapBackSizes(), (QList<int>{2, 3, 4}));
  EXPECT_EQ(list.SwapBackPool(), (QList<TStudent *>{st[4], st[5], st[6], st[7]}));
  QList<QList<int>> sets;
  list.EnumerateCandidates([&sets](const QList<TStudent *> &side1) {
    QList<int> sn;
    for (const TStudent *s : side1)
      sn.append(s->Index());
    sets.append(sn);
    return true;
  });
  // Co-lexicographic order; {4,5} only together, 6 never.
  const QList<QList<int>> expected{{4, 5}, {4, 5, 7}};
  EXPECT_EQ(sets, expected);
  EXPECT_EQ(list.CandidateCount(), 2u);
}

TEST(ManualMove, ColexOrderWithoutBundles) {
  MoveTask f({QStringLiteral("1班"), QStringLiteral("2班")}, {4, 4});
  f.divide({4, 4});
  T调班RoxList list(f.firstOf(0, 2), f.ban(0), f.ban(1));
  QList<QList<int>> sets;
  list.EnumerateCandidates([&sets](const QList<TStudent *> &side1) {
    QList<int> pos;
    for (const TStudent *s : side1)
      pos.append(s->Index() - 4);
    sets.append(pos);
    return true;
  });
  const QList<QList<int>> expected{{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}};
  EXPECT_EQ(sets, expected);
}

// Every suggestion's ev is the evaluation that really making the exchange gives; the list
// is ranked, the division is unchanged and the evaluation current afterwards.
TEST(ManualMove, SuggestionsEqualRealExchanges) {
  MoveTask f({QStringLiteral("1班"), QStringLiteral("2班"), QStringLiteral("3班")}, {7, 9, 8});
  f.divide({7, 9, 8});
  TEVO *evo = f.inst->ObjEV();
  const double before = evo->Evaluation();
  const QList<TStudent *> active = f.firstOf(0, 2);
  const TStudentList source = f.ban(0)->SettledStudents, target = f.ban(1)->SettledStudents;
  T调班RoxList list(active, f.ban(0), f.ban(1));
  list.TestItemsAndSort();
  ASSERT_EQ(std::uint64_t(list.Count()), list.CandidateCount());
  EXPECT_EQ(list.Count(),
            int(CombinationCount(9, 2) + CombinationCount(9, 3) + CombinationCount(9, 4)));
  EXPECT_EQ(f.ban(0)->SettledStudents, source);
  EXPECT_EQ(f.ban(1)->SettledStudents, target);
  EXPECT_EQ(evo->Evaluation(), before);
  EXPECT_TRUE(evo->EVCompleted());
  for (int i = 0; i < list.Count(); ++i) {
    P调班Rox rox = list.Item(i);
    if (i > 0) {
      EXPECT_GE(list.Item(i - 1)->ev, rox->ev);
    }
    EXPECT_EQ(rox->Side0, active);
    f.redivide({7, 9, 8});
    SwapStudentsBetweenClasses(f.ban(0), f.ban(1), rox->Side0, rox->Side1, true);
    EXPECT_EQ(f.inst->ObjEV()->Evaluation(), rox->ev) << i;
    EXPECT_NEAR(f.inst->ObjEV()->Core().oracleEvaluation(), rox->ev, 1e-9);
    EXPECT_EQ(rox->Side0.first()->SettledBan, f.ban(1));
  }
}

// Equal figures keep build order; a small cap keeps the best of the full ranking; the
// progress steps add up to ProgressParts.
TEST(ManualMove, TiesKeepBuildOrderAndTheCapKeepsTheBest) {
  // Every student has the same mark: every exchange of the same size scores the same.
  MoveTask f({QStringLiteral("1班"), QStringLiteral("2班")}, {5, 6}, true);
  f.divide({5, 6});
  T调班RoxList full(f.firstOf(0, 1), f.ban(0), f.ban(1));
  struct Steps : ProgressSink {
    int parts = 0;
    void start(const QString &, int) override {}
    void reset(int, int) override {}
    void increase(int n) override { parts += n; }
    void finish() override {}
  } steps;
  full.TestItemsAndSort(&steps);
  EXPECT_EQ(steps.parts, full.ProgressParts());
  QList<QList<TStudent *>> built;
  full.EnumerateCandidates([&built](const QList<TStudent *> &side1) {
    built.append(side1);
    return true;
  });
  ASSERT_EQ(full.Count(), built.size());
  QList<QList<TStudent *>> ranked;
  for (const T调班Rox &r : full.Items())
    ranked.append(r.Side1);
  // Within one ev the order is the build order.
  for (int i = 1; i < full.Count(); ++i)
    if (full.Item(i)->ev == full.Item(i - 1)->ev) {
      EXPECT_LT(built.indexOf(ranked[i - 1]), built.indexOf(ranked[i])) << i;
    }

  T调班RoxList capped(f.firstOf(0, 1), f.ban(0), f.ban(1), 3);
  capped.TestItemsAndSort();
  ASSERT_EQ(capped.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(capped.Item(i)->Side1, full.Item(i)->Side1);
    EXPECT_EQ(capped.Item(i)->ev, full.Item(i)->ev);
  }
}

TEST(ManualMove, TestingWithoutEvaluationRaises) {
  MoveTask f({QStringLiteral("1班"), QStringLiteral("2班")}, {2, 2});
  f.divide({2, 2});
  f.inst->FreeNiObjEV();
  T调班RoxList list(f.firstOf(0, 1), f.ban(0), f.ban(1));
  EXPECT_THROW(list.TestItemsAndSort(), KwError);
}
