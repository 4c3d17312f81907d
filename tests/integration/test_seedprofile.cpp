// The demonstration account's normalising constants, as the local service seeds them, give
// a divided synthetic school item scores that mean something: balanced class averages,
// attribute values and automatic segment parameters score close to 1, not far below 0.

#include "engine/divisionops.h"
#include "engine/evo.h"
#include "foundation/randomsource.h"
#include "localservice/seeddata.h"
#include "model/ckbook.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/kubject.h"
#include "model/mubject.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"
#include "model/student.h"
#include "model/xmformula.h"
#include "service/clientuser.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SeedProfile, ASyntheticSchoolScoresSensibly) {
  ModelStartup();
  const TClientUser user = TClientUser::CreateFromJosn(SeedData::demoProfile());
  CKBook()->LoadFromCKInfo(user.CKInfo);

  // 240 students in 6 classes: two subjects that follow one ability, their total, a gender
  // and an attribute of three values, automatic counting segments on both sides of the total.
  RandomSource::setSeed(11);
  std::unique_ptr<TInst> inst = TInst::CreateAsNewTask();
  QStringList bans;
  for (int c = 1; c <= 6; ++c)
    bans.append(QStringLiteral("%1班").arg(c));
  inst->SetBans(bans);
  TMubjects &mubjects = TMubjects::Of(inst.get());
  mubjects.NewItemDM(QStringLiteral("语文"));
  mubjects.NewItemDM(QStringLiteral("数学"));
  TMubject *total =
      mubjects.NewItemXM(QStringLiteral("总分"),
                         TXMFormulaHelper::StringTo(mubjects, QStringLiteral("1*语文+1*数学")));
  inst->Kubjects->NewItem(QStringLiteral("性别"));
  inst->Kubjects->NewItem(QStringLiteral("生源"));
  for (int s = 0; s < 240; ++s) {
    const double ability = RandomSource::unit();
    TStudent::TRow row;
    row.Xingming = QStringLiteral("生%1").arg(s + 1);
    for (int j = 0; j < 2; ++j)
      row.DMarks.append(QString::number(std::round(
          std::clamp(40 + 55 * ability + 30 * (RandomSource::unit() - 0.5), 0.0, 100.0))));
    row.Divistrings = {RandomSource::below(2) ? QStringLiteral("男") : QStringLiteral("女"),
                       QStringLiteral("校%1").arg(RandomSource::below(3) + 1)};
    TStudent::CreateFromRow(row, false);
  }
  inst->DoAfterStudentsLoaded();
  for (const TMextremeKind side : {TMextremeKind::meH, TMextremeKind::meL}) {
    PMexpInfo item = total->Mexpr->AddFacadeItem(total->Mexpr->CreateMexpInfo_Amily(side), true);
    total->Mexpr->doObjOfFacadeItem(item);
  }

  RandomSource::setSeed(3);
  ExecuteStudentDivision(false);
  TEVO *evo = inst->ObjEV();
  ASSERT_NE(evo, nullptr);

  int averages = 0, values = 0, parameters = 0;
  double parameterSum = 0;
  for (const auto &item : evo->Items()) {
    const double e = item->FEvaluation();
    if (dynamic_cast<const TEVMaverage *>(item.get())) {
      ++averages;
      EXPECT_GT(e, 0.5) << "class averages";
    } else if (dynamic_cast<const TEVDivisitem *>(item.get())) {
      ++values;
      EXPECT_GT(e, 0.5) << "attribute values";
    } else if (dynamic_cast<const TEVMexpara *>(item.get())) {
      ++parameters;
      // The smallest parameters at the ends of a family cannot split evenly into the
      // classes; the family as a whole scores well.
      parameterSum += e;
    }
  }
  EXPECT_EQ(averages, 3);
  EXPECT_EQ(values, 5);
  ASSERT_GT(parameters, 0);
  EXPECT_GT(parameterSum / parameters, 0.5) << "segment parameters on average";
  EXPECT_GT(evo->Evaluation(), 0.5 * double(evo->Items().size()));

  ClearStudentDivision();
  SetCurrentInst(inst.get());
  inst.reset();
  ModelShutdown();
}

} // namespace
