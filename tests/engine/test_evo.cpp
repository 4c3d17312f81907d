#include "engine/evo.h"
#include "model/ckbook.h"
#include "model/instmanager.h"
#include "model/mexpara.h"
#include "model/mubjectmexpr.h"
#include "support/marktask.h"

#include <gtest/gtest.h>

namespace {

struct EvoTask {
  MarkTask t{2, {QStringLiteral("数学")}};
  PMexpInfo seg = nullptr;
  EvoTask(double averageSD) {
    ModelStartup();
    SetCurrentInst(t.inst.get());
    CKBook()->Mubject.Maverage.班均SD = averageSD;
    t.addMarks({90, 80, 70, 60, 50, 40});
    t.derive();
    TMubjectMexpr &mx = *t.mubject(0)->Mexpr;
    TMexpInfo e = mx.CreateMexpInfo_UserDefinedInit();
    e.Interval = TInterval::Create左闭右闭(75, 100);
    seg = mx.AddFacadeItem(e, true);
    mx.doObjOfFacadeItem(seg);
    SetCurrentInst(t.inst.get());
  }
};

} // namespace

TEST(EVO, HandComputedSubjectAndCountingSegment) {
  EvoTask f(10.0);
  TEVO *evo = CreateObjEV(*f.t.inst);
  ASSERT_EQ(f.t.inst->ObjEV(), evo);
  EXPECT_EQ(CurrentEVO(), evo);
  ASSERT_EQ(evo->Items().size(), 2u);
  TEVMubject *rec = f.t.mubject(0)->EV;
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->Mexparas.size(), 1);
  EXPECT_EQ(f.seg->ObjMexpara->EV, rec->Mexparas[0]);
  EXPECT_TRUE(evo->BadNormalisers().isEmpty());

  // Empty division: every item scores 1.
  evo->CalcEvaluation();
  EXPECT_DOUBLE_EQ(evo->Evaluation(), 2.0);

  const int classes[] = {0, 0, 1, 1, 0, 1};
  for (TStudent *s : f.t.inst->Students())
    evo->DoOn学生变动(s, -1, classes[s->Index()]);
  evo->CalcEvaluation();
  // Averages 220/3 and 170/3: deviation 25/3 over 10, cubed 125/216.
  EXPECT_NEAR(rec->Maverage->FEvaluation(), 91.0 / 216.0, 1e-15);
  EXPECT_EQ(rec->Maverage->Settled各班功人(), (QList<int>{3, 3}));
  EXPECT_NEAR(rec->Maverage->CalcSettled各班功均最大相差(), 50.0 / 3, 1e-12);
  EXPECT_NEAR(rec->Maverage->CalcSettled各班功均平均差(), 25.0 / 3, 1e-12);
  EXPECT_NEAR(evo->Calc全科均差(), 25.0 / 3, 1e-12);
  // Segment: students 90 and 80 both in class 0, targets 1 and 1: spread 1; normaliser
  // (2 / 2 / 15 + 1) / 8 = 2 / 15.
  TEVMexpara *p = rec->Mexparas[0];
  EXPECT_NEAR(p->GetPC00(), 2.0 / 15, 1e-15);
  EXPECT_EQ(p->Settled各班功积(), (QList<double>{2.0, 0.0}));
  EXPECT_NEAR(p->FEvaluation(), 1 - 7.5 * 7.5 * 7.5, 1e-9);
  EXPECT_NEAR(evo->Evaluation(), 91.0 / 216.0 + 1 - 421.875, 1e-9);
  EXPECT_NEAR(evo->Evaluation(), evo->Core().oracleEvaluation(), 1e-9);

  // A changed weight re-sums.
  f.t.inst->PC0EBook.Maverage = 2.0;
  evo->RefreshWeights();
  EXPECT_NEAR(evo->Evaluation(), 2 * 91.0 / 216.0 + 1 - 421.875, 1e-9);

  f.t.inst->FreeNiObjEV();
  EXPECT_EQ(f.t.mubject(0)->EV, nullptr);
  EXPECT_EQ(f.seg->ObjMexpara->EV, nullptr);
  EXPECT_EQ(CurrentEVO(), nullptr);
}

TEST(EVO, ANormaliserOfZeroIsNamed) {
  EvoTask f(0.0); // no login: the constants are 0
  TEVO *evo = CreateObjEV(*f.t.inst);
  const QStringList bad = evo->BadNormalisers();
  ASSERT_EQ(bad.size(), 1);
  EXPECT_TRUE(bad[0].contains(QStringLiteral("数学")));
  f.t.inst->FreeNiObjEV();
}
