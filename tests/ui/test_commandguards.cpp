// The command guards: which guard refuses which command in which task state, with its text.

#include "app/commandguards.h"
#include "model/instmanager.h"
#include "support/scriptedprompter.h"

#include <QtTest>

namespace {

// A task's state as the guards read it.
struct GuardState {
  // A limit of -1 means no limit. With a limit of 3, one run done is mid-series and three are
  // finished, even though sExecuted is true in both.
  int sLimit = -1, sDone = 0;
  bool sExecuted = false;
  // teachers decides whether guardTable gives the task head teachers; together puts their draw
  // into the students' run.
  bool teachers = false, together = false;
  int tLimit = -1, tDone = 0;
  bool tExecuted = false;
  bool living = true;
};

// Commands of the table, plus the series guard called on its own.
enum Row { Save, Export, Move, StudentLimit, TeacherLimit, Needs, SeriesGuard };

const QString kUnderway = QStringLiteral("当前任务正在进行中，尚未执行完成，无法进行有关操作！");
const QString kIncomplete = QStringLiteral("当前任务尚未执行完成，无法进行有关操作！");

} // namespace

// Lets a GuardState travel in a QVariant, as the data columns and QFETCH need. The macro belongs
// at global scope, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(GuardState)

class TestCommandGuards : public QObject {
  Q_OBJECT
private slots:
  void noPageRefusesEveryCommand();
  // Qt Test does not run a slot ending in _data as a test; it calls it to fill the table for
  // guardTable.
  void guardTable_data();
  void guardTable();
};

void TestCommandGuards::noPageRefusesEveryCommand() {
  for (TGuardedCommand c : {TGuardedCommand::SaveTask, TGuardedCommand::ExportResult,
                            TGuardedCommand::ManualClassMove, TGuardedCommand::StudentDrawLimit,
                            TGuardedCommand::TeacherDrawLimit, TGuardedCommand::NeedsTask}) {
    // A new prompter for each command, so the count of one below belongs to that command alone.
    ScriptedPrompter p;
    QVERIFY(!RunCommandGuards(c, nullptr));
    QCOMPARE(p.shown().size(), 1);
    QCOMPARE(p.lastText(), QStringLiteral("当前没有分班任务！"));
    QCOMPARE(p.shown()[0].caption, QStringLiteral("提示"));
    QCOMPARE(p.shown()[0].icon, PromptIcon::Information);
  }
}

// Several states are built by copying an earlier one and changing a few fields, so neighbouring
// rows show which field turns a pass into a refusal.
void TestCommandGuards::guardTable_data() {
  QTest::addColumn<GuardState>("state");
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("message"); // empty: the guards pass

  // Executed is set after the first of three runs, but the series still blocks: 1 of 3 done
  // refuses save and export, each with its own text.
  GuardState series;
  series.sLimit = 3;
  series.sDone = 1;
  series.sExecuted = true;
  QTest::newRow("limit 3, one run: save") << series << int(Save) << kUnderway;
  QTest::newRow("limit 3, one run: export") << series << int(Export) << kIncomplete;
  QTest::newRow("limit 3, one run: series guard")
      << series << int(SeriesGuard) << QStringLiteral("当前任务无法进行有关操作！");

  // All defaults: nothing drawn and no limit. Saving passes because it needs no result; export and
  // the manual move need one.
  GuardState fresh;
  QTest::newRow("no limit, no result: export") << fresh << int(Export) << kIncomplete;
  QTest::newRow("no limit, no result: move") << fresh << int(Move) << kIncomplete;
  QTest::newRow("no limit, no result: student limit") << fresh << int(StudentLimit) << QString();
  QTest::newRow("no limit, no result: save") << fresh << int(Save) << QString();
  QTest::newRow("no limit, no result: other command") << fresh << int(Needs) << QString();

  GuardState divided;
  divided.sExecuted = true;
  QTest::newRow("divided: student limit")
      << divided << int(StudentLimit) << QStringLiteral("学生分班已进行，无法进行有关操作！");
  QTest::newRow("divided: export") << divided << int(Export) << QString();
  QTest::newRow("divided: teacher limit, no teachers") << divided << int(TeacherLimit) << QString();

  // Head teachers still in a series: judged only when drawn apart from the students.
  GuardState joint = divided;
  joint.teachers = true;
  joint.together = true;
  joint.tLimit = 3;
  joint.tDone = 1;
  QTest::newRow("joint, teachers mid-series: export") << joint << int(Export) << QString();
  QTest::newRow("joint, teachers mid-series: save") << joint << int(Save) << QString();
  // Only together differs from joint, and the same teacher state, 1 of 3 draws, now blocks export
  // and save.
  GuardState apart = joint;
  apart.together = false;
  QTest::newRow("apart, teachers mid-series: export") << apart << int(Export) << kIncomplete;
  QTest::newRow("apart, teachers mid-series: save") << apart << int(Save) << kUnderway;
  QTest::newRow("apart, teachers mid-series: series guard")
      << apart << int(SeriesGuard) << QStringLiteral("当前任务无法进行有关操作！");
  // tExecuted is false here: one draw of the three is already enough to close the teacher limit.
  QTest::newRow("apart, teachers drawn: teacher limit")
      << apart << int(TeacherLimit) << QStringLiteral("抽班主任已进行，无法进行有关操作！");
  // No series and no draw, yet export fails because the task has head teachers; divided has none
  // and passes.
  GuardState teachersNotDrawn = divided;
  teachersNotDrawn.teachers = true;
  QTest::newRow("apart, teachers not drawn: export")
      << teachersNotDrawn << int(Export) << kIncomplete;
  QTest::newRow("apart, teachers not drawn: teacher limit")
      << teachersNotDrawn << int(TeacherLimit) << QString();

  // Sleeping stops the save but not the export of a result that exists.
  GuardState dormant = divided;
  dormant.living = false;
  QTest::newRow("dormant: save") << dormant << int(Save)
                                 << QStringLiteral(
                                        "当前任务处于休眠状态未激活，无法进行有关操作！");
  QTest::newRow("dormant: export") << dormant << int(Export) << QString();

  // 3 of 3 done ends the series, so the limit no longer refuses save or export.
  GuardState finalRun;
  finalRun.sLimit = 3;
  finalRun.sDone = 3;
  finalRun.sExecuted = true;
  QTest::newRow("limit 3, all runs: save") << finalRun << int(Save) << QString();
  QTest::newRow("limit 3, all runs: export") << finalRun << int(Export) << QString();
}

void TestCommandGuards::guardTable() {
  QFETCH(GuardState, state);
  QFETCH(int, row);
  QFETCH(QString, message);

  TInstManager manager;
  TInst *inst = manager.NewTask();
  inst->SetBans(QStringList{QStringLiteral("1班"), QStringLiteral("2班")});
  if (state.teachers) {
    inst->Bzrs().AddItem(QStringLiteral("甲"), QString(), QString());
    inst->Bzrs().AddItem(QStringLiteral("乙"), QString(), QString());
  }
  // The fields are written directly, so a state in mid-series needs no real draw.
  inst->生师ExecTogether = state.together;
  inst->Living = state.living;
  inst->生Execinfo.llTimes = state.sLimit;
  inst->生Execinfo.ll已抽次数 = state.sDone;
  inst->生Execinfo.Executed = state.sExecuted;
  inst->师Execinfo.llTimes = state.tLimit;
  inst->师Execinfo.ll已抽次数 = state.tDone;
  inst->师Execinfo.Executed = state.tExecuted;

  ScriptedPrompter p;
  bool passed = false;
  switch (Row(row)) {
  case Save:
    passed = RunCommandGuards(TGuardedCommand::SaveTask, inst);
    break;
  case Export:
    passed = RunCommandGuards(TGuardedCommand::ExportResult, inst);
    break;
  case Move:
    passed = RunCommandGuards(TGuardedCommand::ManualClassMove, inst);
    break;
  case StudentLimit:
    passed = RunCommandGuards(TGuardedCommand::StudentDrawLimit, inst);
    break;
  case TeacherLimit:
    passed = RunCommandGuards(TGuardedCommand::TeacherDrawLimit, inst);
    break;
  case Needs:
    passed = RunCommandGuards(TGuardedCommand::NeedsTask, inst);
    break;
  case SeriesGuard:
    passed = CheckNoDrawSeriesUnderway(*inst);
    break;
  }
  // One column holds both expectations: an empty text means the guard returns true and shows
  // nothing, any other means false and that text once.
  QCOMPARE(passed, message.isEmpty());
  if (message.isEmpty()) {
    QVERIFY(p.shown().isEmpty());
  } else {
    QCOMPARE(p.shown().size(), 1);
    QCOMPARE(p.lastText(), message);
    QCOMPARE(p.shown()[0].caption, QStringLiteral("提示"));
    QCOMPARE(p.shown()[0].icon, PromptIcon::Information);
    QCOMPARE(p.shown()[0].buttons, PromptButtons::Ok);
  }
}

QTEST_MAIN(TestCommandGuards)
#include "test_commandguards.moc"
