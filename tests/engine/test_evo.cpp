#include "engine/evo.h"
#include "model/ckbook.h"
#include "model/instmanager.h"
#include "model/kubject.h"
#include "model/mexpara.h"
#include "model/mubjectmexpr.h"
#include "model/san.h"
#include "support/marktask.h"

#include <gtest/gtest.h>

#include <cmath>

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

TEST(EVO, HandComputedSixStudentsWithGenderSegmentAndScatterGroup) {
  EvoTask f(10.0);
  CKBook()->Kubject.Divisitem.班积SD增一基数 = 15.0;
  TInst *inst = f.t.inst.get();
  TKubject *sex = inst->Kubjects->NewItem(QStringLiteral("性别"));
  for (int i = 0; i < 6; ++i)
    inst->Students()[i]->Kubjects[sex->Index()].Divistring =
        i % 2 == 0 ? QStringLiteral("男") : QStringLiteral("女");
  sex->BuildDIVISs(0);
  ASSERT_EQ(sex->Divisitems().size(), 2);
  TSan *san = inst->Sans->Add(QStringLiteral("散"), QList<int>{0, 1, 2});

  TEVO *evo = CreateObjEV(*inst);
  ASSERT_EQ(evo->Items().size(), 5u); // average, segment, 男, 女, scatter
  ASSERT_NE(sex->EV, nullptr);
  ASSERT_NE(san->EV, nullptr);
  TEVDivisitem *male = sex->Divisitems()[0]->EV;
  ASSERT_NE(male, nullptr);
  evo->CalcEvaluation();
  EXPECT_DOUBLE_EQ(evo->Evaluation(), 4.0); // empty division: 1, 1, 1, 1 and 0
  const int classes[] = {0, 0, 1, 1, 0, 1};
  for (TStudent *s : inst->Students())
    evo->DoOn学生变动(s, -1, classes[s->Index()]);
  evo->CalcEvaluation();
  // Average 91/216 and segment 1 - 7.5^3 as above; each gender value: totals 2 and 1
  // against 1.5, spread 0.5, normaliser (3 / 2 / 15 + 1) / 8 = 0.1375; the scatter group
  // has students 0 and 1 together: -1.
  const double gender = 1 - std::pow(0.5 / 0.1375, 3);
  EXPECT_NEAR(male->GetPC00(), 0.1375, 1e-15);
  EXPECT_NEAR(male->FEvaluation(), gender, 1e-9);
  EXPECT_EQ(male->Settled各班功积(), (QList<double>{2.0, 1.0}));
  EXPECT_EQ(san->EV->FEvaluation(), -1.0);
  EXPECT_EQ(san->EV->F互斥人数(), (QList<int>{2, 1}));
  EXPECT_NEAR(evo->Evaluation(), 91.0 / 216.0 + 1 - 421.875 + 2 * gender - 1.0, 1e-9);
  EXPECT_NEAR(evo->Evaluation(), evo->Core().oracleEvaluation(), 1e-9);
  // A move and its reverse restore the counts exactly.
  TStudent *s4 = inst->Students()[4];
  evo->DoOn学生变动(s4, 0, 1);
  evo->CalcEvaluation();
  EXPECT_EQ(male->Settled各班功积(), (QList<double>{1.0, 2.0}));
  evo->DoOn学生变动(s4, 1, 0);
  evo->CalcEvaluation();
  EXPECT_EQ(male->Settled各班功积(), (QList<double>{2.0, 1.0}));
  EXPECT_EQ(evo->Mubjects()[0]->Maverage->Settled各班功人(), (QList<int>{3, 3}));
  inst->FreeNiObjEV();
  EXPECT_EQ(sex->EV, nullptr);
  EXPECT_EQ(sex->Divisitems()[0]->EV, nullptr);
  EXPECT_EQ(san->EV, nullptr);
}
