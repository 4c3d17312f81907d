// The result workbook read from a divided task and its evaluation.

#include "engine/divisionops.h"
#include "engine/evo.h"
#include "engine/exportfigures.h"
#include "foundation/randomsource.h"
#include "model/ckbook.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/kubject.h"
#include "model/mexpara.h"
#include "model/mubjectmexpr.h"
#include "model/note.h"
#include "service/brandinfo.h"
#include "service/clientuser.h"
#include "support/marktask.h"
#include "support/xlsreadback.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The evaluation's attribute items, as the attributes' unit builds them.
void addAttributeItems(TEVO &evo) {
  // Every attribute gets its record, even one without values, and the record is added before any
  // AddDivisitem call that passes the attribute's index.
  for (TKubject *k : evo.Inst()->Kubjects->ToList()) {
    evo.AddKubjectRecord();
    for (TDivisitem *v : k->Divisitems()) {
      // The value's members are handed over as student indexes, not pointers.
      QList<int> who;
      for (const TStudent *s : v->Divisinfo->Students)
        who.append(s->Index());
      evo.AddDivisitem(k->Index(), k, v, who);
    }
  }
}

// The classes are set by hand, so each figure can be worked out on paper and followed from the
// evaluation through TExportData into the written workbook.
TEST(ExportFigures, DividedTaskReadsAndWrites) {
  ModelStartup();
  // The hook is saved when reset is constructed, so this must stand before the assignment below.
  // The destructor also runs when an ASSERT leaves the test early, which keeps these globals from
  // reaching other tests.
  struct Reset {
    void (*hook)(TEVO &) = TEVO::AttributeItemsHook;
    ~Reset() {
      ClearClientUser();
      BrandInfo() = TBrandInfo();
      TEVO::AttributeItemsHook = hook;
    }
  } reset;
  TEVO::AttributeItemsHook = addAttributeItems;
  ClientUser().cuv.iv_M = true;
  BrandInfo().NameCH = QStringLiteral("星河");
  MarkTask t{3, {QStringLiteral("数学")}};
  SetCurrentInst(t.inst.get());
  CKBook()->Mubject.Maverage.班均SD = 10;
  t.addMarks({90, 80, 70, 60, 50, 40});
  t.derive();
  TMubjectMexpr &mx = *t.mubject(0)->Mexpr;
  TMexpInfo e = mx.CreateMexpInfo_UserDefinedInit();
  // Closed at both ends, the interval takes the marks 90 and 80, students 0 and 1.
  e.Interval = TInterval::Create左闭右闭(75, 100);
  PMexpInfo seg = mx.AddFacadeItem(e, true);
  mx.doObjOfFacadeItem(seg);
  TKubject *sex = t.inst->Kubjects->NewItem(QStringLiteral("性别"));
  // Even indexes become 男 (0, 2, 4) and odd ones 女 (1, 3, 5). The strings must be set before
  // BuildDIVISs, which builds the values from them.
  for (TStudent *s : t.inst->Students())
    s->Kubjects[0].Divistring = s->Index() % 2 ? QStringLiteral("女") : QStringLiteral("男");
  sex->BuildDIVISs(0);
  t.inst->Kubjects->NewItem(QStringLiteral("生源")); // no values: not balanced
  t.inst->Notes->NewItem(QStringLiteral("备注"));
  SetCurrentInst(t.inst.get());

  // Created only after the hook, the segment and the attribute values are in place, because its
  // items are built from them.
  TEVO *evo = CreateObjEV(*t.inst);
  const int classes[] = {0, 0, 1, 1, 0, 1}; // class 2 stays empty
  for (TStudent *s : t.inst->Students()) {
    // The placement goes to two places: SetBan records it on the student, and DoOn学生变动 moves the
    // evaluation's counts, with -1 meaning the student came from no class.
    s->SetBan(t.inst->Bans()->Item(classes[s->Index()]));
    evo->DoOn学生变动(s, -1, classes[s->Index()]);
  }
  evo->CalcEvaluation();

  TExportData d;
  ReadExportData(*t.inst, d);
  EXPECT_TRUE(d.problem().isEmpty()) << d.problem().toStdString();
  ASSERT_EQ(d.subjects.size(), 1);
  const TExportSubject &m = d.subjects[0];
  // Class 0 holds 90, 80 and 50, class 1 holds 70, 60 and 40. The empty class has no average at
  // all, not 0.
  EXPECT_EQ(m.classAverages, (QList<std::optional<double>>{220.0 / 3, 170.0 / 3, std::nullopt}));
  // Compared exactly, since the export should carry the evaluation's own figures and not a
  // recalculation.
  EXPECT_EQ(m.averageSpread, evo->Mubjects()[0]->Maverage->CalcSettled各班功均平均差());
  EXPECT_EQ(m.largestGap, evo->Mubjects()[0]->Maverage->CalcSettled各班功均最大相差());
  ASSERT_EQ(m.published.size(), 1);
  EXPECT_EQ(m.published[0].perClass, (QList<double>{2, 0, 0}));
  EXPECT_EQ(d.categoryNames, (QStringList{QStringLiteral("性别"), QStringLiteral("生源")}));
  EXPECT_EQ(d.noteNames, QStringList{QStringLiteral("备注")});
  ASSERT_EQ(d.balancedCategories.size(), 1);
  ASSERT_EQ(d.balancedCategories[0].values.size(), 2);
  // 男 students 0, 2, 4 sit in classes 0, 1, 0 and 女 students 1, 3, 5 in 0, 1, 1. The expectation
  // is picked by title, so the order of the values does not matter.
  for (const TExportCount &v : d.balancedCategories[0].values)
    EXPECT_EQ(v.perClass,
              v.title == QStringLiteral("男") ? (QList<double>{2, 1, 0}) : (QList<double>{1, 2, 0}))
        << v.title.toStdString();

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("r.xls"));
  QString error;
  ASSERT_TRUE(ExportDivisionResultToXLS(d, file, &error)) << error.toStdString();
  const QStringList dump = xlsDump(file);
  // Matches by prefix, so the space that ends some patterns closes the number: "0.0 " cannot match
  // 0.05.
  const auto has = [&](const QString &prefix) { return !linesStarting(dump, prefix).isEmpty(); };
  // The summary (sheet 4): title, the empty class's size 0 and empty average, the segment,
  // the attribute's block.
  EXPECT_TRUE(has(QStringLiteral("cell 4 0 1 text \"【星河分班】结果汇总\"")));
  // Classes start at row 3 of the summary, so row 5 is the empty class 2.
  EXPECT_TRUE(has(QStringLiteral("cell 4 5 2 number 0.0 ")));
  EXPECT_TRUE(has(QStringLiteral("cell 4 5 3 blank - ")));
  EXPECT_TRUE(has(QStringLiteral("cell 4 3 4 number 2.0 ")));
  EXPECT_TRUE(has(QStringLiteral("cell 4 2 4 text \"") + seg->CalcTitle() + QLatin1Char('"')));
  EXPECT_TRUE(has(QStringLiteral("cell 4 1 5 text \"性别\"")));
  EXPECT_TRUE(
      linesStarting(dump, QStringLiteral("merge 4 ")).contains(QStringLiteral("merge 4 1 1 5 6")));
  // The whole list: the attribute, the unbalanced one and the note follow the subject.
  EXPECT_TRUE(has(QStringLiteral("cell 0 0 3 text \"性别\"")));
  // Columns 3, 4 and 5 are 性别, 生源 and 备注, so the attribute without values still takes its column.
  EXPECT_TRUE(has(QStringLiteral("cell 0 0 5 text \"备注\"")));
  EXPECT_TRUE(has(QStringLiteral("cell 0 2 3 text \"女\"")));
  // The empty class's sheet: its "全班" row without an average.
  EXPECT_TRUE(has(QStringLiteral("cell 3 1 0 text \"全班\"")));
  EXPECT_TRUE(has(QStringLiteral("cell 3 1 1 blank - ")));
  t.inst->FreeNiObjEV();
}

// Here the program's own division places the students, so the expected averages are recomputed
// from the task instead of being written down.
TEST(ExportFigures, AfterARealDivisionRun) {
  ModelStartup();
  struct Reset {
    ~Reset() { ClearClientUser(); }
  } reset;
  ClientUser().cuv.iv_M = true;
  CKBook()->Mubject.Maverage.班均SD = 3.0;
  std::unique_ptr<TInst> inst = TInst::CreateAsNewTask();
  inst->SetBans(QStringList{QStringLiteral("1班"), QStringLiteral("2班"), QStringLiteral("3班")});
  TMubjects::Of(inst.get()).NewItemDM(QStringLiteral("数学"));
  for (int i = 0; i < 24; ++i) {
    TStudent::TRow row;
    row.Xingming = QStringLiteral("生%1").arg(i + 1);
    // As 37 and 61 share no factor, the marks are all different and lie within 40 to 100; i = 2
    // gives 40 + 74 % 61 = 53. Student 5 has an empty mark.
    row.DMarks = {i == 5 ? QString() : QString::number(40 + (i * 37) % 61)};
    TStudent::CreateFromRow(row, false);
  }
  inst->DoAfterStudentsLoaded();
  // A fixed seed, set before the run, makes the division repeatable.
  RandomSource::setSeed(5);
  ExecuteStudentDivision(false);
  ASSERT_NE(inst->ObjEV(), nullptr);

  TExportData d;
  ReadExportData(*inst, d);
  ASSERT_TRUE(d.problem().isEmpty()) << d.problem().toStdString();
  // Each class's average is the mean of its students' marks, read from the task itself.
  for (int c = 0; c < 3; ++c) {
    double sum = 0;
    int n = 0;
    // The student without a mark is left out of both sum and count, so an absent mark does not
    // pull the average down as a 0 would.
    for (const TStudent *s : inst->Bans()->Item(c)->SettledStudents)
      if (s->Mubjects[0].MarkItem) {
        sum += s->Mubjects[0].MarkItem->Mark;
        ++n;
      }
    ASSERT_TRUE(d.subjects[0].classAverages[c].has_value()) << c;
    EXPECT_NEAR(*d.subjects[0].classAverages[c], sum / n, 1e-9) << c;
  }
  int placed = 0;
  // A negative ban means no class. The total of 24 includes student 5, who is placed despite
  // having no mark.
  for (const TExportStudent &st : d.students)
    placed += st.ban >= 0 ? 1 : 0;
  EXPECT_EQ(placed, 24);
  EXPECT_EQ(d.students[5].marks[0], std::nullopt);

  QTemporaryDir dir;
  QString error;
  EXPECT_TRUE(ExportDivisionResultToXLS(d, dir.filePath(QStringLiteral("r.xls")), &error))
      << error.toStdString();
  ClearStudentDivision();
  SetCurrentInst(inst.get());
}

} // namespace
