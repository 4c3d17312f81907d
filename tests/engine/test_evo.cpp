#include "engine/evo.h"
#include "model/ckbook.h"
#include "model/instmanager.h"
#include "model/kubject.h"
#include "model/markitem.h"
#include "model/mexpara.h"
#include "model/mubjectmexpr.h"
#include "model/san.h"
#include "support/marktask.h"

#include <gtest/gtest.h>

#include <QHash>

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

// The automatic families of both sides, by counting and by simulated value: each member's
// weight (the side's task weight), normaliser and student values, computed by hand.
// Ten students in two classes with marks 100, 100, 80, 80, 50, 50, 40, 40, 30, 30: average
// 60; the high side (100, 80) has the average deviation 30, the low side (50, 40, 30) -20.
// Side constants 0.5 (high) and 1 (low), side weights 2 (high) and 0.5 (low). Every tie
// group holds two students, so both generators cut after every group (the simulated deal
// keeps the two buckets equal), the counting one stopping past a quarter of the students.
// A member with n students has N = (n / 2 / base + 1) / 8 and ratio = its average deviation
// / the side's; by counting the normaliser is N / ratio and every value 1; by simulated
// value it is N / (ratio / (position + 1))^4 / 10 and a student's value its deviation / the
// member's average deviation.
TEST(EVO, AutomaticFamiliesWeightsNormalisersAndValuesByHand) {
  struct Member {
    const char *title;
    double weight;
    double normaliser;
    QHash<int, double> valueOfMark; // other marks: 0
  };
  struct Config {
    TPVStyle high, low;
    QList<Member> highMembers, lowMembers;
  };
  const TPVStyle count = TPVStyle::pvs计数, sim = TPVStyle::pvs拟值;
  const QList<Config> configs = {
      {count,
       sim,
       {{"前2人", 2, 9.0 / 32, {{100, 1}}}, // N 3/8, ratio 40/30
        {"前4人", 2, 5.0 / 8, {{100, 1}, {80, 1}}}},
       {{"后2人", 0.5, 2.0 / 405, {{30, 1}}},            // N 1/4, ratio 1.5: 1/4 / 1.5^4 / 10
        {"后4人", 0.5, 0.24576, {{30, 1.2}, {40, 0.8}}}, // N 3/8, (1.25 / 2)^4
        {"后6人", 0.5, 4.05, {{30, 1.5}, {40, 1}, {50, 0.5}}}}}, // N 1/2, (1 / 3)^4
      {sim,
       count,
       {{"前2人", 2, 243.0 / 20480, {{100, 1}}},           // 3/8 / (4/3)^4 / 10
        {"前4人", 2, 1, {{100, 4.0 / 3}, {80, 2.0 / 3}}}}, // 5/8 / (1/2)^4 / 10
       {{"后2人", 0.5, 1.0 / 6, {{30, 1}}},                // 1/4 / 1.5
        {"后4人", 0.5, 0.3, {{30, 1}, {40, 1}}}}},         // 3/8 / 1.25
  };
  for (const Config &c : configs) {
    SCOPED_TRACE(c.high == count ? "high side by counting" : "high side by simulated value");
    ModelStartup();
    MarkTask t{2, {QStringLiteral("数学")}};
    SetCurrentInst(t.inst.get());
    CKBook()->Mubject.Maverage.班均SD = 10;
    CKBook()->Mubject.MextremeHLSides[meH].Mexpara.班积SD增一基数 = 0.5;
    CKBook()->Mubject.MextremeHLSides[meL].Mexpara.班积SD增一基数 = 1;
    t.inst->PC0EBook.MextremeHLSides[meH] = 2;
    t.inst->PC0EBook.MextremeHLSides[meL] = 0.5;
    t.addMarks({100, 100, 80, 80, 50, 50, 40, 40, 30, 30});
    t.derive();
    for (TStudent *s : t.inst->Students())
      s->KwingShortListGet();
    TMubjectMexpr &mx = *t.mubject(0)->Mexpr;
    QList<PMexpInfo> families;
    for (const auto &[side, style] : {std::pair{meH, c.high}, std::pair{meL, c.low}}) {
      TMexpInfo fam = mx.CreateMexpInfo_Amily(side);
      fam.PVStyle = style;
      families.append(mx.AddFacadeItem(fam, true));
      mx.doObjOfFacadeItem(families.last());
    }
    TEVO *evo = CreateObjEV(*t.inst);
    const TEVMubject *rec = t.mubject(0)->EV;
    ASSERT_NE(rec, nullptr);
    for (const auto &[side, expected] :
         {std::pair{meH, c.highMembers}, std::pair{meL, c.lowMembers}}) {
      const QList<TEVMexpara *> &items = rec->MextremeHLSides[side].AutoMexparas;
      ASSERT_EQ(items.size(), expected.size());
      for (int i = 0; i < items.size(); ++i) {
        const Member &m = expected[i];
        SCOPED_TRACE(m.title);
        EXPECT_EQ(items[i]->FMexpara->MexpInfo->SpecifiedTitle, QString::fromUtf8(m.title));
        EXPECT_EQ(items[i]->FMexpara->IndexInAmily, i);
        EXPECT_EQ(items[i]->GetEnhance(), m.weight);
        EXPECT_NEAR(items[i]->GetPC00(), m.normaliser, 1e-12 * m.normaliser);
        // Each student's value: what it adds to the class it enters alone.
        for (TStudent *s : t.inst->Students()) {
          evo->DoOn学生变动(s, -1, 0);
          const double mark = s->Mubjects[0].MarkItem->Mark;
          EXPECT_NEAR(items[i]->Settled各班功积()[0], m.valueOfMark.value(int(mark), 0.0), 1e-12)
              << mark;
          evo->DoOn学生变动(s, 0, -1);
        }
      }
    }
    t.inst->FreeNiObjEV();
    for (PMexpInfo f : families)
      mx.udObjOfFacadeItem(f);
    for (TStudent *s : t.inst->Students())
      s->KwingShortListClear();
  }
}
