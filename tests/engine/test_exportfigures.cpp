// The result workbook read from a divided task and its evaluation.

#include "engine/evo.h"
#include "engine/exportfigures.h"
#include "model/ckbook.h"
#include "model/instmanager.h"
#include "model/mexpara.h"
#include "model/mubjectmexpr.h"
#include "service/brandinfo.h"
#include "service/clientuser.h"
#include "support/marktask.h"
#include "support/xlsreadback.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ExportFigures, DividedTaskReadsAndWrites) {
  ModelStartup();
  struct Reset {
    ~Reset() {
      ClearClientUser();
      BrandInfo() = TBrandInfo();
    }
  } reset;
  ClientUser().cuv.iv_M = true;
  BrandInfo().NameCH = QStringLiteral("星河");
  MarkTask t{3, {QStringLiteral("数学")}};
  SetCurrentInst(t.inst.get());
  CKBook()->Mubject.Maverage.班均SD = 10;
  t.addMarks({90, 80, 70, 60, 50, 40});
  t.derive();
  TMubjectMexpr &mx = *t.mubject(0)->Mexpr;
  TMexpInfo e = mx.CreateMexpInfo_UserDefinedInit();
  e.Interval = TInterval::Create左闭右闭(75, 100);
  PMexpInfo seg = mx.AddFacadeItem(e, true);
  mx.doObjOfFacadeItem(seg);
  SetCurrentInst(t.inst.get());

  TEVO *evo = CreateObjEV(*t.inst);
  const int classes[] = {0, 0, 1, 1, 0, 1}; // class 2 stays empty
  for (TStudent *s : t.inst->Students()) {
    s->SetBan(t.inst->Bans()->Item(classes[s->Index()]));
    evo->DoOn学生变动(s, -1, classes[s->Index()]);
  }
  evo->CalcEvaluation();

  TExportData d;
  ReadExportData(*t.inst, d);
  EXPECT_TRUE(d.problem().isEmpty()) << d.problem().toStdString();
  ASSERT_EQ(d.subjects.size(), 1);
  const TExportSubject &m = d.subjects[0];
  EXPECT_EQ(m.classAverages, (QList<std::optional<double>>{220.0 / 3, 170.0 / 3, std::nullopt}));
  EXPECT_EQ(m.averageSpread, evo->Mubjects()[0]->Maverage->CalcSettled各班功均平均差());
  EXPECT_EQ(m.largestGap, evo->Mubjects()[0]->Maverage->CalcSettled各班功均最大相差());
  ASSERT_EQ(m.published.size(), 1);
  EXPECT_EQ(m.published[0].perClass, (QList<double>{2, 0, 0}));

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("r.xls"));
  QString error;
  ASSERT_TRUE(ExportDivisionResultToXLS(d, file, &error)) << error.toStdString();
  const QStringList dump = xlsDump(file);
  const auto has = [&](const QString &prefix) { return !linesStarting(dump, prefix).isEmpty(); };
  // The summary (sheet 4): title, the empty class's size 0 and empty average, the segment.
  EXPECT_TRUE(has(QStringLiteral("cell 4 0 1 text \"【星河分班】结果汇总\"")));
  EXPECT_TRUE(has(QStringLiteral("cell 4 5 2 number 0.0 ")));
  EXPECT_TRUE(has(QStringLiteral("cell 4 5 3 blank - ")));
  EXPECT_TRUE(has(QStringLiteral("cell 4 3 4 number 2.0 ")));
  EXPECT_TRUE(has(QStringLiteral("cell 4 2 4 text \"") + seg->CalcTitle() + QLatin1Char('"')));
  // The empty class's sheet: its "全班" row without an average.
  EXPECT_TRUE(has(QStringLiteral("cell 3 1 0 text \"全班\"")));
  EXPECT_TRUE(has(QStringLiteral("cell 3 1 1 blank - ")));
  t.inst->FreeNiObjEV();
}

} // namespace
