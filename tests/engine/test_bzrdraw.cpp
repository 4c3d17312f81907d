#include "engine/bzrdraw.h"
#include "engine/divisionops.h"
#include "foundation/kwerror.h"
#include "foundation/randomsource.h"
#include "model/ckbook.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/mubjects.h"
#include "model/student.h"
#include "support/scriptedprompter.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <set>

namespace {

// Classes "1班".."N班", head teachers named in order with their class preset texts, and
// students with marks and preset texts (classes and head teachers by name).
struct DrawTask {
  std::unique_ptr<TInst> inst;
  DrawTask(int classes, const QStringList &teacherPresets, const QStringList &studentPresets,
           int plainStudents = 0) {
    ModelStartup();
    CKBook()->Mubject.Maverage.班均SD = 3.0;
    inst = TInst::CreateAsNewTask();
    QStringList bans;
    for (int i = 1; i <= classes; ++i)
      bans.append(QString::number(i) + QStringLiteral("班"));
    inst->SetBans(bans);
    QList<std::pair<QString, QString>> bzrs;
    for (int i = 0; i < teacherPresets.size(); ++i)
      bzrs.append({teacherName(i), teacherPresets[i]});
    inst->SetBzrs_When新建任务(bzrs);
    TMubjects::Of(inst.get()).NewItemDM(QStringLiteral("数学"));
    const int n = int(studentPresets.size()) + plainStudents;
    for (int i = 0; i < n; ++i) {
      TStudent::TRow row;
      row.Xingming = QStringLiteral("生%1").arg(i + 1);
      row.DMarks = {QString::number(40 + (i * 37) % 61)};
      row.预涉Text = studentPresets.value(i);
      TStudent::CreateFromRow(row, false);
    }
    inst->DoAfterStudentsLoaded();
    SetCurrentInst(inst.get());
    RandomSource::setSeed(11);
  }
  ~DrawTask() { SetCurrentInst(inst.get()); }
  static QString teacherName(int i) { return QStringLiteral("师") + QChar(u'A' + i); }
  TBzr *bzr(int i) const { return inst->Bzrs()[i]; }
  TBan *ban(int i) const { return inst->Bans()->Item(i); }
  // Class position of every head teacher (-1 without class).
  QList<int> placement() const {
    QList<int> r;
    for (TBzr *b : inst->Bzrs().Items())
      r.append(b->SettledBan ? b->SettledBan->Index() : -1);
    return r;
  }
  QStringList teacherPresets() const {
    QStringList r;
    for (TBzr *b : inst->Bzrs().Items())
      r.append(b->GetTextOf预涉());
    return r;
  }
  QStringList studentPresets() const {
    QStringList r;
    for (TStudent *s : inst->Students())
      r.append(s->GetTextOf预涉());
    return r;
  }
};

struct ItemRow {
  QList<int> balls, baskets;
  int dr;
  bool operator==(const ItemRow &) const = default;
};

QList<ItemRow> rows(const QList<T再排除CheckItem> &items) {
  QList<ItemRow> r;
  for (const auto &i : items)
    r.append({i.concernedballs, i.concernedbaskets, i.dr});
  return r;
}

} // namespace

TEST(TeacherDraw, CheckItemBuilderTable) {
  DrawTask t(4, {"", "", "", ""},
             {
                 "1班,2班,-师A,-师B",   // must be in Y, must not be with T, |T| >= |Y|
                 "1班,2班,-师A",        // |T| < |Y|: cannot fire
                 "-1班,-2班,师C",       // must not be in X, must be with T, |X| >= |T|
                 "-1班,师C,师D",        // |X| < |T|
                 "-1班,-2班,-师B,-师D", // must not in X, not with T, |T| >= 4 - |X|
                 "-1班,-师B,-师D",      // |T| < 4 - |X|
                 "1班,师A",             // must be in and must be with: never
                 "1班",                 // class presets only
                 "-师A",                // head-teacher presets only
             });
  const QList<ItemRow> expected{
      {{0, 1}, {0, 1}, 1},
      {{2}, {0, 1}, -1},
      {{1, 3}, {2, 3}, 1},
  };
  EXPECT_EQ(rows(BuildTeacherCheckItems(*t.inst)), expected);
}

TEST(TeacherDraw, AllowedClassesFollowTheTeachersPresets) {
  DrawTask t(4, {"", "-2班,-4班", "3班,1班"}, {}, 0);
  EXPECT_EQ(AllowedBanPositions(t.bzr(0)), (QList<int>{0, 1, 2, 3}));
  EXPECT_EQ(AllowedBanPositions(t.bzr(1)), (QList<int>{0, 2}));
  EXPECT_EQ(AllowedBanPositions(t.bzr(2)), (QList<int>{2, 0}));
}

// Three head teachers without presets reach all six assignments; each draw is one counted
// run with a result.
TEST(TeacherDraw, UnconstrainedDrawsReachEveryAssignment) {
  DrawTask t(3, {"", "", ""}, {});
  t.inst->师Execinfo.SetllTimesAnd试抽真假(-1, 0);
  std::set<QList<int>> seen;
  for (int seed = 0; seed < 200; ++seed) {
    RandomSource::setSeed(std::uint64_t(seed));
    UnsettleAllTeachers();
    ASSERT_TRUE(DrawAllTeachers());
    EXPECT_TRUE(t.inst->师Execinfo.Executed);
    seen.insert(t.placement());
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(t.bzr(i)->SettledBan->SettledBzr, t.bzr(i));
  }
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(t.inst->师Execinfo.ll已抽次数, 0); // no limit, nothing counted
  UnsettleAllTeachers();
  t.inst->师Execinfo.SetllTimesAnd试抽真假(3, 1);
  ASSERT_TRUE(DrawAllTeachers());
  EXPECT_EQ(t.inst->师Execinfo.ll已抽次数, 1);
}

// A student who must be in 1班 and must not be with 师A: 师A never gets 1班.
TEST(TeacherDraw, StudentPresetsRejectAssignments) {
  DrawTask t(3, {"", "", ""}, {"1班,-师A"});
  for (int seed = 0; seed < 60; ++seed) {
    RandomSource::setSeed(std::uint64_t(seed));
    ASSERT_TRUE(DrawAllTeachers());
    EXPECT_NE(t.bzr(0)->SettledBan, t.ban(0));
  }
}

// Contradictory presets of twelve head teachers: answered at once, with a message, and
// nothing counted or settled.
TEST(TeacherDraw, InfeasibleTwelveTeachersChangeNothing) {
  QStringList teachers;
  for (int i = 0; i < 12; ++i)
    teachers.append(i < 6 ? "1班,2班,3班,4班,5班,6班" : "");
  DrawTask t(12, teachers, {"1班,2班,3班,4班,5班,6班,-师A,-师B,-师C,-师D,-师E,-师F"});
  t.inst->师Execinfo.SetllTimesAnd试抽真假(1, 0);
  ScriptedPrompter prompts;
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(ExecuteTeacherDraw());
  EXPECT_LT(timer.elapsed(), 1000);
  ASSERT_EQ(prompts.shown().size(), 1);
  EXPECT_TRUE(prompts.lastText().contains(QStringLiteral("本次抽班未进行")));
  EXPECT_EQ(prompts.shown()[0].caption, QStringLiteral("提示"));
  EXPECT_EQ(t.inst->师Execinfo.ll已抽次数, 0);
  EXPECT_FALSE(t.inst->师Execinfo.Executed);
  EXPECT_EQ(t.placement(), QList<int>(12, -1));
  // The run can still be made once the contradiction is gone.
  t.inst->Students()[0]->预涉Clear(true);
  EXPECT_TRUE(ExecuteTeacherDraw());
  EXPECT_EQ(t.inst->师Execinfo.ll已抽次数, 1);
}

TEST(TeacherDraw, RemainingTeachersFillOnlyFreeClasses) {
  DrawTask t(4, {"", "", "-3班", ""}, {});
  t.bzr(1)->doSettle(t.ban(0));
  t.bzr(3)->doSettle(t.ban(3));
  for (int seed = 0; seed < 20; ++seed) {
    RandomSource::setSeed(std::uint64_t(seed));
    t.bzr(0)->udSettle();
    t.bzr(2)->udSettle();
    ASSERT_TRUE(DrawRemainingTeachers());
    EXPECT_EQ(t.placement(), (QList<int>{2, 0, 1, 3}));
  }
  EXPECT_TRUE(t.inst->师Execinfo.Executed);
}

TEST(TeacherDraw, LinkedTeachersFirst) {
  // 师A and 师B are linked; 师C may only take 1班: the batch leaves 1班 to 师C.
  DrawTask t(3, {"", "", "1班"}, {"师A", "-师B"});
  const TExecinfo before = t.inst->师Execinfo;
  for (int seed = 0; seed < 20; ++seed) {
    RandomSource::setSeed(std::uint64_t(seed));
    UnsettleAllTeachers();
    ASSERT_TRUE(DrawLinkedTeachersFirst());
    const QList<int> p = t.placement();
    EXPECT_EQ(p[2], -1);
    EXPECT_NE(p[0], -1);
    EXPECT_NE(p[1], -1);
    EXPECT_NE(p[0], 0);
    EXPECT_NE(p[1], 0);
  }
  EXPECT_TRUE(t.inst->师Execinfo.SameTo(before));

  // Every head teacher linked: drawn as a whole, under the check items.
  DrawTask all(2, {"", ""}, {"1班,-师A", "师B"});
  for (int seed = 0; seed < 10; ++seed) {
    RandomSource::setSeed(std::uint64_t(seed));
    UnsettleAllTeachers();
    ASSERT_TRUE(DrawLinkedTeachersFirst());
    EXPECT_EQ(all.placement(), (QList<int>{1, 0}));
  }
  EXPECT_FALSE(all.inst->师Execinfo.Executed);
}

// A trial sequence of three separate draws after a division with a linked head teacher:
// the trials ignore every head-teacher preset; clearing the last trial restores the
// presets and the linked head teacher's class; the final draw fills the other classes.
TEST(TeacherDraw, SeparateTrialSequenceRestoresPresetsAndKeptClasses) {
  DrawTask t(3, {"3班", "", "-3班"}, {"师B"});
  // The students are divided; the linked 师B holds 2班.
  t.inst->生Execinfo.Executed = true;
  t.bzr(1)->doSettle(t.ban(1));
  t.inst->师Execinfo.SetllTimesAnd试抽真假(3, -1);
  const QStringList teacherPresets = t.teacherPresets();
  const QStringList studentPresets = t.studentPresets();

  ASSERT_TRUE(ExecuteTeacherDraw());
  EXPECT_EQ(t.inst->师Execinfo.ll已抽次数, 1);
  EXPECT_EQ(t.bzr(1)->SettledBanBak, t.ban(1));
  EXPECT_EQ(t.teacherPresets(), QStringList(3, QString()));
  EXPECT_FALSE(t.inst->Check任务存在生师关联());
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(t.bzr(i)->SettledBan, nullptr);
  ASSERT_TRUE(ConfirmClearTeacherDraw()); // a trial clears without asking
  ClearTeacherDrawResult();
  EXPECT_EQ(t.placement(), QList<int>(3, -1));
  EXPECT_EQ(t.teacherPresets(), QStringList(3, QString()));

  ASSERT_TRUE(ExecuteTeacherDraw());
  EXPECT_EQ(t.inst->师Execinfo.ll已抽次数, 2);
  ClearTeacherDrawResult();
  EXPECT_EQ(t.teacherPresets(), teacherPresets);
  EXPECT_EQ(t.studentPresets(), studentPresets);
  EXPECT_EQ(t.placement(), (QList<int>{-1, 1, -1}));
  EXPECT_EQ(t.bzr(1)->SettledBanBak, nullptr);

  ASSERT_TRUE(ExecuteTeacherDraw()); // final: only the free classes
  EXPECT_EQ(t.placement(), (QList<int>{2, 1, 0}));
  EXPECT_EQ(t.inst->师Execinfo.ll已抽次数, 3);
  ScriptedPrompter prompts;
  EXPECT_FALSE(ConfirmTeacherDraw());
  EXPECT_TRUE(prompts.shown().isEmpty());
  EXPECT_FALSE(ConfirmClearTeacherDraw());
  EXPECT_EQ(prompts.lastText(), QStringLiteral("当前抽班结果已经正式生效并被锁定，无法撤消"));
  prompts.answer(PromptAnswer::Ok);
  EXPECT_TRUE(ConfirmResetTeacherDraw());
  EXPECT_EQ(prompts.lastText(), QStringLiteral("当前抽班结果已正式生效锁定，确定要撤销复位吗?"));
  ResetTeacherDraw();
  EXPECT_EQ(t.inst->师Execinfo.ll已抽次数, 0);
  EXPECT_EQ(t.placement(), (QList<int>{-1, 1, -1})); // the linked one keeps its students' class
  EXPECT_EQ(t.teacherPresets(), teacherPresets);
}

TEST(TeacherDraw, GuardAndConfirmations) {
  DrawTask t(2, {"", ""}, {});
  ScriptedPrompter prompts;
  t.inst->生Execinfo.SetllTimesAnd试抽真假(3, 1);
  t.inst->生Execinfo.ll已抽次数 = 1;
  EXPECT_FALSE(ConfirmTeacherDraw());
  EXPECT_EQ(prompts.lastText(), QStringLiteral("学生分班正在进行中，当前不能进行其它相关操作"));
  t.inst->生Execinfo.ll已抽次数 = 0;
  prompts.clear();
  EXPECT_TRUE(ConfirmTeacherDraw());
  EXPECT_FALSE(ConfirmClearTeacherDraw());
  EXPECT_EQ(prompts.lastText(), QStringLiteral("当前任务尚无抽班结果！"));
  EXPECT_FALSE(ConfirmResetTeacherDraw());
  EXPECT_EQ(prompts.lastText(), QStringLiteral("当前任务尚未进行！"));
  ASSERT_TRUE(ExecuteTeacherDraw());
  prompts.answer(PromptAnswer::Cancel);
  EXPECT_FALSE(ConfirmTeacherDraw());
  EXPECT_EQ(prompts.lastText(), QStringLiteral("重新抽班将清除当前抽班结果，确定继续吗?"));
  prompts.answer(PromptAnswer::Ok);
  EXPECT_TRUE(ConfirmResetTeacherDraw());
  EXPECT_EQ(prompts.lastText(), QStringLiteral("确定要撤销当前抽班结果吗?"));
  // The joint questions use the student state and wording, without the guard.
  t.inst->生Execinfo.ll已抽次数 = 1;
  t.inst->生Execinfo.Executed = true;
  prompts.answer(PromptAnswer::Ok);
  EXPECT_TRUE(ConfirmJointDraw());
  EXPECT_EQ(prompts.lastText(), QStringLiteral("重新分班将清除当前分班结果，确定继续吗?"));
  EXPECT_TRUE(ConfirmClearJointDraw());
}

// A joint run: head teachers first, then the students; a reset restores each side's
// presets exactly when that side's trial state calls for it.
TEST(JointDraw, ResetRestoresEachSideIndependently) {
  for (const bool studentTrial : {true, false}) {
    SCOPED_TRACE(studentTrial ? "student trial" : "teacher trial");
    DrawTask t(3, {"1班", "", ""}, {"2班", "-师A", "3班"}, 9);
    t.inst->生师ExecTogether = true;
    ASSERT_TRUE(IsJointDrawMode());
    if (studentTrial)
      t.inst->生Execinfo.SetllTimesAnd试抽真假(3, -1);
    else
      t.inst->师Execinfo.SetllTimesAnd试抽真假(3, -1);
    const QStringList teacherPresets = t.teacherPresets();
    const QStringList studentPresets = t.studentPresets();
    ASSERT_TRUE(ExecuteJointDraw(false));
    EXPECT_TRUE(t.inst->生Execinfo.Executed);
    EXPECT_TRUE(t.inst->师Execinfo.Executed);
    EXPECT_EQ(t.inst->生Execinfo.ll已抽次数, studentTrial ? 1 : 0);
    EXPECT_EQ(t.inst->师Execinfo.ll已抽次数, studentTrial ? 0 : 1);
    for (TStudent *s : t.inst->Students())
      EXPECT_NE(s->SettledBan, nullptr);
    if (studentTrial) {
      EXPECT_EQ(t.inst->Students()[0]->预涉TextBak, QStringLiteral("2班"));
      EXPECT_TRUE(t.bzr(0)->预涉TextBak.isEmpty());
    } else {
      EXPECT_EQ(t.teacherPresets(), QStringList(3, QString()));
      EXPECT_EQ(t.bzr(0)->预涉TextBak, teacherPresets[0]);
      EXPECT_TRUE(t.inst->Students()[0]->预涉TextBak.isEmpty());
    }
    ResetJointDraw();
    EXPECT_EQ(t.teacherPresets(), teacherPresets);
    EXPECT_EQ(t.studentPresets(), studentPresets);
    EXPECT_EQ(t.placement(), QList<int>(3, -1));
    EXPECT_FALSE(t.inst->生Execinfo.Executed);
    EXPECT_FALSE(t.inst->师Execinfo.Executed);
    EXPECT_EQ(t.inst->生Execinfo.ll已抽次数, 0);
    EXPECT_EQ(t.inst->师Execinfo.ll已抽次数, 0);
    EXPECT_EQ(t.inst->ObjEV(), nullptr);
  }
}

// A joint run whose head-teacher draw finds nothing divides no one and leaves every
// preset and counter as it was.
TEST(JointDraw, FailedTeacherDrawDividesNothing) {
  DrawTask t(2, {"1班", "1班"}, {"1班,-师A,-师B"}, 4);
  t.inst->生师ExecTogether = true;
  t.inst->生Execinfo.SetllTimesAnd试抽真假(3, -1);
  // The shuffle may move the contradicting preset to any student; the two teachers'
  // own presets are contradictory whatever happens.
  const QStringList studentPresets = t.studentPresets();
  ScriptedPrompter prompts;
  EXPECT_FALSE(ExecuteJointDraw(false));
  EXPECT_EQ(prompts.shown().size(), 1);
  EXPECT_FALSE(t.inst->生Execinfo.Executed);
  EXPECT_FALSE(t.inst->师Execinfo.Executed);
  EXPECT_EQ(t.inst->生Execinfo.ll已抽次数, 0);
  EXPECT_EQ(t.studentPresets(), studentPresets);
  for (TStudent *s : t.inst->Students()) {
    EXPECT_EQ(s->SettledBan, nullptr);
    EXPECT_TRUE(s->预涉TextBak.isEmpty());
  }
}

// Every head teacher linked to students: the student division still runs, the head
// teachers drawn first under the check items; clearing the division unsettles them.
TEST(TeacherDraw, StudentDivisionWithEveryTeacherLinked) {
  DrawTask t(2, {"", ""}, {"师A", "师B,-1班"}, 6);
  ASSERT_NO_THROW(ExecuteStudentDivision(false));
  EXPECT_EQ(t.placement(), (QList<int>{0, 1}));
  EXPECT_EQ(t.inst->Students()[0]->SettledBan, t.bzr(0)->SettledBan);
  EXPECT_EQ(t.inst->Students()[1]->SettledBan, t.ban(1));
  EXPECT_FALSE(t.inst->师Execinfo.Executed);
  ClearStudentDivisionResult();
  EXPECT_EQ(t.placement(), (QList<int>{-1, -1}));
}

// 师A may only take 1班 and a student must be in 1班 but not with 师A: no class is left for
// 师A before the student run, so the run refuses, naming 师A, and changes nothing; the
// separate draw refuses as well instead of putting 师A beside the student.
TEST(TeacherDraw, LinkedTeacherWithoutAdmissibleClassStopsTheStudentRun) {
  DrawTask t(3, {"1班", "", ""}, {"1班,-师A"}, 8);
  const QStringList studentPresets = t.studentPresets();
  const TExecinfo studentsBefore = t.inst->生Execinfo;
  ScriptedPrompter prompts;
  try {
    ExecuteStudentDivision(false);
    FAIL() << "the run went on";
  } catch (const KwError &e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("师A"))) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("本次分班未进行")));
  }
  EXPECT_EQ(t.placement(), QList<int>(3, -1));
  for (TStudent *s : t.inst->Students()) {
    EXPECT_EQ(s->SettledBan, nullptr);
    EXPECT_EQ(s->KwingShortList, nullptr);
  }
  EXPECT_TRUE(t.inst->生Execinfo.SameTo(studentsBefore));
  EXPECT_EQ(t.inst->ObjEV(), nullptr);
  EXPECT_EQ(t.studentPresets(), studentPresets);

  EXPECT_FALSE(ExecuteTeacherDraw());
  EXPECT_TRUE(prompts.lastText().contains(QStringLiteral("本次抽班未进行")));
  EXPECT_EQ(t.placement(), QList<int>(3, -1));
  EXPECT_FALSE(t.inst->师Execinfo.Executed);
}

// Students already divided while head teachers they are preset to still have no class (a
// division kept from before): the draw of the remaining head teachers keeps to the
// students' presets, and refuses with its message when it cannot.
TEST(TeacherDraw, RemainingTeachersKeepToTheSettledStudentsPresets) {
  struct Case {
    QStringList teachers;
    QStringList students; // student i sits in class i % 3
    bool drawable;
    QList<int> expected; // the class of each head teacher, -1 where it may vary
  } cases[] = {
      {{"1班", "", ""}, {"1班,-师A"}, false, {}},
      {{"1班,2班", "", ""}, {"1班,-师A"}, true, {1, -1, -1}},
      {{"", "", ""}, {"", "师B"}, true, {-1, 1, -1}},
      {{"", "", ""}, {"", "-1班,师B,师C", "-师A,-师B"}, true, {0, 1, 2}},
      {{"", "", ""}, {"1班,师B"}, true, {-1, -1, -1}}, // in 1班 by its class preset
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.students.join(QStringLiteral(" / ")).toStdString());
    DrawTask t(3, c.teachers, c.students, 3);
    for (TStudent *s : t.inst->Students()) {
      s->SettledBan = t.ban(s->Index() % 3);
      s->SettledBan->SettledStudents.append(s);
    }
    t.inst->生Execinfo.Executed = true;
    for (int seed = 0; seed < 30; ++seed) {
      RandomSource::setSeed(std::uint64_t(seed));
      UnsettleAllTeachers();
      ScriptedPrompter prompts;
      ASSERT_EQ(ExecuteTeacherDraw(), c.drawable);
      if (!c.drawable) {
        EXPECT_TRUE(prompts.lastText().contains(QStringLiteral("本次抽班未进行")));
        EXPECT_EQ(t.placement(), QList<int>(3, -1));
        EXPECT_FALSE(t.inst->师Execinfo.Executed);
        break;
      }
      const QList<int> p = t.placement();
      for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(c.expected[i] == -1 || p[i] == c.expected[i]) << "teacher " << i;
      // No head teacher sits with a student that must not be with it.
      for (TStudent *s : t.inst->Students())
        for (TBzr *b : s->预涉Bzrs.fzArray_Items(-1))
          EXPECT_NE(b->SettledBan, s->SettledBan);
    }
  }
}

namespace {
QStringList g_logged;
void captureLog(QtMsgType, const QMessageLogContext &context, const QString &text) {
  g_logged.append(QString::fromUtf8(context.category ? context.category : "") + u' ' + text);
}
} // namespace

// Beyond the budgets the linked head teachers take their classes from one whole draw, and
// the log says so and why; within them nothing is written.
TEST(TeacherDraw, LinkedTeachersBeyondTheBudgetsAreDrawnWholeAndLogged) {
  DrawTask t(4, {"", "", "", ""}, {"师A", "-师B"});
  g_logged.clear();
  const QtMessageHandler previous = qInstallMessageHandler(captureLog);
  ASSERT_TRUE(DrawLinkedTeachersFirst());
  EXPECT_TRUE(g_logged.isEmpty());
  UnsettleAllTeachers();
  LinkedTeachersBatchBudgets().choices = 1;
  const bool drawn = DrawLinkedTeachersFirst();
  LinkedTeachersBatchBudgets() = TBatchBudgets();
  qInstallMessageHandler(previous);
  ASSERT_TRUE(drawn);
  EXPECT_NE(t.placement()[0], -1);
  EXPECT_NE(t.placement()[1], -1);
  EXPECT_EQ(t.placement()[2], -1);
  EXPECT_EQ(t.placement()[3], -1);
  ASSERT_EQ(g_logged.size(), 1);
  EXPECT_TRUE(g_logged[0].startsWith(QStringLiteral("kw.engine.teacherdraw ")));
  EXPECT_TRUE(g_logged[0].contains(QStringLiteral("未能精确计算（可选的班级组合超过 1 种")))
      << g_logged[0].toStdString();
}

// Before a student division whose linked head teachers cannot be weighed exactly, the
// operator is told once, with the reason, and the division then places them without a
// second notice; within the budgets, or once the head teachers are drawn, nothing is
// shown.
TEST(TeacherDraw, LinkedTeachersFallbackIsNoticedOnceBeforeTheDivision) {
  DrawTask t(4, {"", "", "", ""}, {"师A", "-师B"}, 6);
  {
    ScriptedPrompter prompts;
    EXPECT_FALSE(NoticeLinkedTeachersChoice());
    EXPECT_TRUE(prompts.shown().isEmpty());
  }
  LinkedTeachersBatchBudgets().choices = 1;
  ScriptedPrompter prompts;
  const bool noticed = NoticeLinkedTeachersChoice();
  ExecuteStudentDivision(false);
  LinkedTeachersBatchBudgets() = TBatchBudgets();
  EXPECT_TRUE(noticed);
  ASSERT_EQ(prompts.shown().size(), 1);
  const ShownPrompt &shown = prompts.shown().first();
  EXPECT_EQ(shown.caption, QStringLiteral("提示"));
  EXPECT_TRUE(shown.text.contains(QStringLiteral("与学生有预设关联的班主任（2 位，共 4 个班级）")))
      << shown.text.toStdString();
  EXPECT_TRUE(shown.text.contains(QStringLiteral("可选的班级组合超过 1 种")));
  EXPECT_TRUE(shown.text.contains(QStringLiteral("不一定是")));
  EXPECT_NE(t.placement()[0], -1);
  EXPECT_NE(t.placement()[1], -1);
  EXPECT_TRUE(t.inst->生Execinfo.Executed);

  // Head teachers already drawn: the division places no one first, so nothing to say.
  t.inst->师Execinfo.Executed = true;
  LinkedTeachersBatchBudgets().choices = 1;
  prompts.clear();
  EXPECT_FALSE(NoticeLinkedTeachersChoice());
  LinkedTeachersBatchBudgets() = TBatchBudgets();
  EXPECT_TRUE(prompts.shown().isEmpty());
}
