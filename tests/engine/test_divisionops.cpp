/*
 * Runs, clears, resets and restores student divisions on small tasks and checks what is left in
 * the model afterwards. A DivisionTask sets the constants, builds classes, a subject and students,
 * and seeds the random source. The division functions take no task argument, so the tests read the
 * outcome back from the students, the classes, ObjEV() and 生Execinfo. The run count kept in
 * 生Execinfo makes the order of calls matter: with a limit of three, two trial runs and their
 * clears come before the final run. After a clear, a refusal, a failure or a reset, expectClean()
 * checks that students and classes agree that nobody is placed.
 */
#include "engine/divisionops.h"
#include "engine/evo.h"
#include "foundation/kwerror.h"
#include "foundation/randomsource.h"
#include "model/ckbook.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/kun.h"
#include "model/mubjects.h"
#include "model/san.h"
#include "model/student.h"
#include "support/scriptedprompter.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <cmath>

namespace {

// A task of n students in three classes with one subject; presets by student position.
struct DivisionTask {
  std::unique_ptr<TInst> inst;
  explicit DivisionTask(int n, const QHash<int, QString> &presets = {}) {
    ModelStartup();
    // The CKBook() constants outlive a single task, so they are set again here; otherwise a test
    // that puts 班均SD to 0 would make later runs refuse.
    CKBook()->Mubject.Maverage.班均SD = 3.0;
    CKBook()->Kubject.Divisitem.班积SD增一基数 = 15.0;
    inst = TInst::CreateAsNewTask();
    inst->SetBans(QStringList{QStringLiteral("1班"), QStringLiteral("2班"), QStringLiteral("3班")});
    TMubjects::Of(inst.get()).NewItemDM(QStringLiteral("数学"));
    for (int i = 0; i < n; ++i) {
      TStudent::TRow row;
      row.Xingming = QStringLiteral("生%1").arg(i + 1);
      // Gives marks from 40 to 100 without drawing random numbers: i = 0, 1, 2 yield 40, 77, 53.
      // As 37 and 61 share no factor, the first 61 students get different marks.
      row.DMarks = {QString::number(40 + (i * 37) % 61)};
      // A position without a preset yields an empty string, which means no wish for a class.
      row.预涉Text = presets.value(i);
      TStudent::CreateFromRow(row, false);
    }
    inst->DoAfterStudentsLoaded();
    // Seeded last, so that anything drawn while the task is built cannot shift the sequence the
    // test itself sees.
    RandomSource::setSeed(5);
  }
  // The destructor body runs before the members are destroyed, so inst is still alive here and is
  // made current just before it is released.
  ~DivisionTask() { SetCurrentInst(inst.get()); }
  QStringList presetTexts() const {
    QStringList r;
    for (TStudent *s : inst->Students())
      r.append(s->GetTextOf预涉());
    return r;
  }
  // Nothing of a division is left in the task.
  void expectClean() const {
    EXPECT_EQ(inst->ObjEV(), nullptr);
    EXPECT_FALSE(inst->生Execinfo.Executed);
    for (TStudent *s : inst->Students()) {
      EXPECT_EQ(s->SettledBan, nullptr);
      EXPECT_EQ(s->KwingShortList, nullptr);
    }
    // Placement is held on both sides, as a pointer in the student and a list in the class, so
    // both have to be empty.
    for (int c = 0; c < inst->Bans()->Count(); ++c)
      EXPECT_TRUE(inst->Bans()->Item(c)->SettledStudents.isEmpty());
  }
};

} // namespace

TEST(DivisionOps, RunPlacesEveryoneAndClearTakesItAllBack) {
  DivisionTask t(24, {{0, QStringLiteral("2班")}});
  ExecuteStudentDivision(false);
  ASSERT_NE(t.inst->ObjEV(), nullptr);
  EXPECT_TRUE(t.inst->生Execinfo.Executed);
  EXPECT_EQ(t.inst->Students()[0]->SettledBan, t.inst->Bans()->Item(1));
  // 24 students over three classes must give exactly 8 each, and each list must rise strictly by
  // Index(), which also rules out a student listed twice.
  for (int c = 0; c < 3; ++c) {
    const TStudentList &list = t.inst->Bans()->Item(c)->SettledStudents;
    EXPECT_EQ(list.size(), 8);
    for (int k = 1; k < list.size(); ++k)
      EXPECT_LT(list[k - 1]->Index(), list[k]->Index());
  }
  // ObjEV() is null once the division is cleared, so the figures are read through this pointer
  // before that call.
  TEVO *evo = t.inst->ObjEV();
  EXPECT_TRUE(evo->EVCompleted());
  EXPECT_LT(std::fabs(evo->Evaluation() - evo->Core().oracleEvaluation()), 1e-9);
  EXPECT_GE(LastDivisionRunFigures().passes, 1);
  ClearStudentDivision();
  t.expectClean();
}

TEST(DivisionOps, RefusalsChangeNothing) {
  {
    DivisionTask t(6);
    CKBook()->Mubject.Maverage.班均SD = 0; // no login: constants 0
    // Caught by hand instead of with EXPECT_THROW because the message is checked too: it has to
    // name the subject whose constant is 0.
    try {
      ExecuteStudentDivision(false);
      ADD_FAILURE() << "no refusal";
    } catch (const KwError &e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("数学"))) << e.message().toStdString();
    }
    t.expectClean();
  }
  {
    // Position 3 rules out all three classes, so no placement can satisfy it. Names count from 1,
    // which is why the message is searched for 生4.
    DivisionTask t(6, {{3, QStringLiteral("-1班,-2班,-3班")}});
    try {
      ExecuteStudentDivision(false);
      ADD_FAILURE() << "no refusal";
    } catch (const KwError &e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("4生4"))) << e.message().toStdString();
    }
    t.expectClean();
  }
}

TEST(DivisionOps, ConfirmClearAndResetTable) {
  DivisionTask t(3);
  const QString none;
  const QString again = QStringLiteral("重新分班将清除当前分班结果，确定继续吗?");
  const QString noResult = QStringLiteral("当前任务尚无分班结果！");
  const QString lost = QStringLiteral("当前分班结果清除后不可恢复，确定继续吗?");
  const QString locked = QStringLiteral("当前分班结果已经正式生效并被锁定，无法撤消");
  const QString resetLocked = QStringLiteral("当前分班结果已正式生效锁定，确定要撤销复位吗?");
  const QString resetUnderWay = QStringLiteral("当前分班正在进行中，确定要撤销复位吗?");
  const QString resetResult = QStringLiteral("确定要撤销当前分班结果吗?");
  const QString notYet = QStringLiteral("当前任务尚未进行！");
  // The first three fields are the state to set; then come the expected return value and prompt
  // text for confirming a run, a clear and a reset. A false with a text is a refusal that even OK
  // does not turn, as with noResult and locked. When done reaches the limit and a result exists,
  // run and clear are refused while reset is still offered.
  struct Row {
    int limit, done;
    bool result;
    bool run;
    QString runText;
    bool clear;
    QString clearText;
    bool reset;
    QString resetText;
  };
  // Every question is answered OK.
  const Row rows[] = {
      {-1, 0, false, true, none, false, noResult, false, notYet},
      {-1, 0, true, true, again, true, lost, true, resetResult},
      {1, 0, false, true, none, false, noResult, false, notYet},
      {1, 1, true, false, none, false, locked, true, resetResult},
      {3, 0, false, true, none, false, noResult, false, notYet},
      {3, 1, true, true, again, true, none, true, resetUnderWay},
      {3, 2, false, true, none, false, noResult, true, resetUnderWay},
      {3, 3, true, false, none, false, locked, true, resetLocked},
  };
  for (const Row &r : rows) {
    // The state is written directly, so no division has to run, and each row sets the same three
    // fields so that none carries over from the row before.
    TExecinfo &ei = t.inst->生Execinfo;
    ei.llTimes = r.limit;
    ei.ll已抽次数 = r.done;
    ei.Executed = r.result;
    const QString where =
        QStringLiteral("limit %1 done %2 result %3").arg(r.limit).arg(r.done).arg(r.result);
    // Each call gets its own prompter, so lastText() and shown() cannot report a prompt from an
    // earlier call.
    auto check = [&](auto fn, bool expected, const QString &text) {
      ScriptedPrompter p;
      p.answer(PromptAnswer::Ok);
      EXPECT_EQ(fn(), expected) << where.toStdString();
      EXPECT_EQ(p.lastText(), text) << where.toStdString();
      // Some calls decide without a prompt, and last() must not be called on an empty list.
      if (!p.shown().isEmpty()) {
        EXPECT_EQ(p.shown().last().caption, QStringLiteral("提示"));
      }
    };
    check(ConfirmStudentDivision, r.run, r.runText);
    check(ConfirmClearStudentDivision, r.clear, r.clearText);
    check(ConfirmResetStudentDivision, r.reset, r.resetText);
  }
  // A question counts as yes only on OK.
  t.inst->生Execinfo = TExecinfo();
  t.inst->生Execinfo.Executed = true;
  ScriptedPrompter p;
  p.answer(PromptAnswer::Cancel);
  EXPECT_FALSE(ConfirmStudentDivision());
  EXPECT_EQ(p.shown().last().buttons, PromptButtons::OkCancel);
}

TEST(DivisionOps, LimitThreeTrialSequenceShufflesAndRestoresTheRealPresets) {
  const QHash<int, QString> presets{
      {0, QStringLiteral("1班")}, {1, QStringLiteral("2班")}, {2, QStringLiteral("-3班")}};
  DivisionTask t(12, presets);
  t.inst->生Execinfo.SetllTimesAnd试抽真假(3, -1);
  // Taken before the first run, since a trial moves the texts between students and the original
  // order could not be read afterwards.
  const QStringList real = t.presetTexts();
  // Sorts its own copy, so two lists compare equal when they hold the same texts whatever student
  // has them.
  auto sorted = [](QStringList l) {
    l.sort();
    return l;
  };
  // Trial run 1: real presets backed up, texts shuffled among the students.
  ExecuteStudentDivision(false);
  EXPECT_EQ(t.inst->生Execinfo.ll已抽次数, 1);
  EXPECT_EQ(sorted(t.presetTexts()), sorted(real));
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(t.inst->Students()[i]->预涉TextBak, real[i]);
  ClearStudentDivisionResult(); // not the last trial: presets stay shuffled
  EXPECT_FALSE(t.inst->生Execinfo.Executed);
  EXPECT_EQ(t.inst->Students()[0]->预涉TextBak, real[0]);
  // Trial run 2, then clearing it restores the real presets for the final run.
  ExecuteStudentDivision(false);
  EXPECT_EQ(t.inst->生Execinfo.ll已抽次数, 2);
  ClearStudentDivisionResult();
  EXPECT_EQ(t.presetTexts(), real);
  EXPECT_TRUE(t.inst->Students()[0]->预涉TextBak.isEmpty());
  // The final run uses them and locks the result.
  ExecuteStudentDivision(false);
  EXPECT_EQ(t.inst->生Execinfo.ll已抽次数, 3);
  EXPECT_EQ(t.presetTexts(), real);
  // These hold by position only because the real presets are back: 1班 is item 0, 2班 is item 1, and
  // -3班 only keeps student 2 out of item 2.
  EXPECT_EQ(t.inst->Students()[0]->SettledBan, t.inst->Bans()->Item(0));
  EXPECT_EQ(t.inst->Students()[1]->SettledBan, t.inst->Bans()->Item(1));
  EXPECT_NE(t.inst->Students()[2]->SettledBan, t.inst->Bans()->Item(2));
  {
    ScriptedPrompter p;
    p.answer(PromptAnswer::Ok);
    EXPECT_TRUE(ConfirmResetStudentDivision());
    EXPECT_EQ(p.lastText(), QStringLiteral("当前分班结果已正式生效锁定，确定要撤销复位吗?"));
  }
  ResetStudentDivision();
  EXPECT_EQ(t.inst->生Execinfo.ll已抽次数, 0);
  EXPECT_EQ(t.presetTexts(), real);
  t.expectClean();
}

TEST(DivisionOps, AFailureInsideARunLeavesACleanState) {
  DivisionTask t(9, {{0, QStringLiteral("1班")}, {4, QStringLiteral("-2班")}});
  t.inst->生Execinfo.SetllTimesAnd试抽真假(3, -1);
  const QStringList before = t.presetTexts();
  // The hook is static and would make later runs throw as well, so it is reset right after the
  // failing call. EXPECT_THROW does not end the test, so the reset is reached even if the check
  // fails.
  TEVO::AttributeItemsHook = [](TEVO &) { throw KwError(QStringLiteral("injected")); };
  EXPECT_THROW(ExecuteStudentDivision(false), KwError);
  TEVO::AttributeItemsHook = nullptr;
  t.expectClean();
  // A failed trial does not use up one of the three: the count stays 0 and the next good run makes
  // it 1.
  EXPECT_EQ(t.inst->生Execinfo.ll已抽次数, 0);
  EXPECT_EQ(t.presetTexts(), before);
  for (TStudent *s : t.inst->Students())
    EXPECT_TRUE(s->预涉TextBak.isEmpty());
  // The next run goes through.
  ExecuteStudentDivision(false);
  EXPECT_EQ(t.inst->生Execinfo.ll已抽次数, 1);
}

TEST(DivisionOps, RestoreDivisionPlacesEveryoneThenEvaluatesOnce) {
  DivisionTask t(4);
  QJsonArray students;
  // The entries hold just a class name and no student, so they go by position: students 1 and 2
  // land in 2班, which gives the size of 2 checked below.
  for (const char *ban : {"1班", "2班", "2班", "3班"})
    students.append(QJsonObject{{QStringLiteral("SettledBan"), QString::fromUtf8(ban)}});
  RestoreDivisionFromJson(QJsonObject{{QStringLiteral("Students"), students}});
  TEVO *evo = t.inst->ObjEV();
  ASSERT_NE(evo, nullptr);
  EXPECT_TRUE(evo->EVCompleted());
  EXPECT_EQ(t.inst->Bans()->Item(1)->SettledStudents.size(), 2);
  EXPECT_EQ(evo->Core().devCount(), 0); // no item was evaluated before the last placement
  EXPECT_LT(std::fabs(evo->Evaluation() - evo->Core().oracleEvaluation()), 1e-12);
  ClearStudentDivision();
  // The unknown class is in the last entry, after three valid ones, so the clean state checked
  // below shows that no partial placement remains.
  students[3] = QJsonObject{{QStringLiteral("SettledBan"), QStringLiteral("9班")}};
  EXPECT_THROW(RestoreDivisionFromJson(QJsonObject{{QStringLiteral("Students"), students}}),
               KwError);
  t.expectClean();
}

TEST(DivisionOps, BundlesStayTogetherAndKeepTheirPresetsWhenShuffled) {
  DivisionTask t(15, {{0, QStringLiteral("1班")}, {5, QStringLiteral("-3班")}});
  t.inst->Kuns->Add(QStringLiteral("双"), QList<int>{5, 6});
  t.inst->Kuns->Add(QStringLiteral("三"), QList<int>{9, 10, 11});
  t.inst->Sans->Add(QStringLiteral("散"), QList<int>{1, 2, 3, 4});
  ExecuteStudentDivision(false);
  const auto &st = t.inst->Students();
  EXPECT_EQ(st[5]->SettledBan, st[6]->SettledBan);
  // The preset -3班 belongs to student 5 alone, but student 6 shares the bundle and so has to stay
  // out of that class too.
  EXPECT_NE(st[5]->SettledBan, t.inst->Bans()->Item(2));
  EXPECT_EQ(st[9]->SettledBan, st[10]->SettledBan);
  EXPECT_EQ(st[9]->SettledBan, st[11]->SettledBan);
  EXPECT_EQ(st[0]->SettledBan, t.inst->Bans()->Item(0));
  // Four scatter members over three classes: at most one pair.
  TEVO *evo = t.inst->ObjEV();
  // The value is minus the number of same-class pairs: a 2-1-1 split gives -1, while 2-2-0 would
  // give -2 and fail.
  EXPECT_GE(evo->Sans().begin().value()->FEvaluation(), -1.0);
  ClearStudentDivision();
  // The bundle-keeping shuffle: followers take their first member's text.
  for (TStudent *s : st)
    s->预涉Backup();
  // Called outside a run, so the backup is made by hand first. Members with texts of their own
  // could contradict each other, say 1班 for student 9 and 2班 for student 10, though a bundle goes
  // to one class.
  ScramblePresetsKeepingBundles();
  EXPECT_EQ(st[6]->GetTextOf预涉(), st[5]->GetTextOf预涉());
  EXPECT_EQ(st[10]->GetTextOf预涉(), st[9]->GetTextOf预涉());
  EXPECT_EQ(st[11]->GetTextOf预涉(), st[9]->GetTextOf预涉());
}
