// The class, head-teacher and summary dialogs of a task, and the draw-count lock dialog.

#include "model/inst.h"
#include "model/instmanager.h"
#include "model/kun.h"
#include "model/san.h"
#include "service/clientuser.h"
#include "support/fixturetask.h"
#include "support/scriptedprompter.h"
#include "ui/dialogs/fminstinfo.h"
#include "ui/dialogs/fmlimitlock.h"
#include "ui/dialogs/fmtasklists.h"
#include "ui/widgets/modal.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A limit chosen in the draw-count box as the operator chooses it (the box's "activated").
void chooseLimit(Tfm限次锁定2025 &f, int index) {
  // Setting the index from code does not emit "activated", so the signal is raised by hand
  // afterwards. The index goes first so that handlers of the signal already see the new choice.
  f.edlltimes->setCurrentIndex(index);
  emit f.edlltimes->activated(index);
}

// 1班 (equal share) and 2班 (45); twelve students, of whom 3李四 is preset to 1班, 5王五 to
// 2班 and 12张三 against 1班; 王老师 must take 1班, 刘老师 must not.
TInst *smallTask() {
  // The fixture must come first, because the task made below is added through the manager it sets
  // up. Callers work on the new twelve-student task, not on the fixture's own.
  MakeFixtureTask(FixtureTaskOptions{30, 2, false, false, false, 16}); // model and profile
  TInst *inst = InstManager()->NewTask();
  inst->Set存储位置(QChar(u'地'));
  inst->SetName(u"小任务"_s);
  // A number after the colon belongs to the class: "2班:45" gives the cell 45 in classRows(), while
  // plain "1班" gives an empty cell.
  inst->SetBans(QStringList{u"1班"_s, u"2班:45"_s});
  // A leading minus turns a preset into a ban. The class list later shows it from the other side,
  // as "-刘老师" in the row of 1班.
  inst->SetBzrs_When新建任务({{u"王老师"_s, u"1班"_s}, {u"刘老师"_s, u"-1班"_s}});
  inst->doStvieldsAndMKNObjs({u"序号"_s, u"姓名"_s, u"预设班级"_s, u"分值:数学"_s});
  for (int i = 1; i <= 12; ++i) {
    TStudent::TRow row;
    row.Xingming = i == 3 ? u"李四"_s : i == 5 ? u"王五"_s : i == 12 ? u"张三"_s : u"生%1"_s.arg(i);
    row.DMarks = {QString::number(60 + i)};
    row.预涉Text = i == 3 ? u"1班"_s : i == 5 ? u"2班"_s : i == 12 ? u"-1班"_s : QString();
    TStudent::CreateFromRow(row, false);
  }
  // Runs once, after the last row exists, so that it covers all twelve students.
  inst->DoAfterStudentsLoaded();
  return inst;
}

} // namespace

class TestDialogsSummary : public QObject {
  Q_OBJECT
private slots:
  // Qt Test calls this after each test function and after each data row of lock(), so every case
  // has to build its own model.
  void cleanup() { ModelShutdown(); }
  void classRows();
  void headTeacherRows();
  void summary();
  void presetsHidden();
  void lock_data();
  void lock();
  void lockKeepsThePresetChoiceAcrossTheLimitOne();
};

void TestDialogsSummary::classRows() {
  smallTask();
  // Filled inside the hook and compared after the dialog routine has returned, when the dialog
  // itself may no longer be used.
  QStringList rows[2];
  QString caption;
  ModalHookScope hook([&](QDialog &d) {
    auto &f = dynamic_cast<TfmBans &>(d);
    caption = f.windowTitle();
    for (int r = 0; r < 2; ++r)
      rows[r] = f.RowTexts(r);
    // A failing QCOMPARE executes a plain return, which would not compile in a hook that returns
    // int. The inner void lambda takes that return, and the button click below still happens after
    // a failure.
    [&] {
      QCOMPARE(f.lv->topLevelItemCount(), 2);
      QCOMPARE(f.lv->headerItem()->text(f.FColumn预涉Students), u"预设学生"_s);
      QCOMPARE(f.lv->columnCount(), 4);
    }();
    f.BtnApply->click();
    return int(QDialog::Rejected);
  });
  OpenBansDialog(nullptr);
  QCOMPARE(caption, u"目标班级"_s);
  // Bans come before positive presets, whatever the load order: student 12 was created after
  // student 3 yet stands first, and 刘老师 precedes 王老师 although entered second.
  QCOMPARE(rows[0], (QStringList{u"1班"_s, QString(), u"-刘老师,王老师"_s, u"-12张三,3李四"_s}));
  QCOMPARE(rows[1], (QStringList{u"2班"_s, u"45"_s, QString(), u"5王五"_s}));
}

void TestDialogsSummary::headTeacherRows() {
  smallTask();
  TfmBzrs f(nullptr);
  QCOMPARE(f.windowTitle(), u"班主任"_s);
  QCOMPARE(f.lv->headerItem()->text(f.FColumn预涉), u"预设班级"_s);
  QCOMPARE(f.RowTexts(0), (QStringList{u"王老师"_s, u"1班"_s}));
  QCOMPARE(f.RowTexts(1), (QStringList{u"刘老师"_s, u"-1班"_s}));
  QCOMPARE(f.pm->actions().size(), 4);
  // A task without head teachers shows an empty list.
  FixtureTaskOptions o;
  // The dialog is given no task, so the second one can be empty only if it reads the current task
  // and not the one made by smallTask().
  o.headTeachers = false;
  o.divide = false;
  MakeFixtureTask(o);
  TfmBzrs none(nullptr);
  QCOMPARE(none.lv->topLevelItemCount(), 0);
}

void TestDialogsSummary::summary() {
  smallTask();
  {
    TfmInstInfo f(nullptr);
    // Child widgets report isVisible() as false until their window is shown, so the visibility
    // check below depends on this call.
    f.show();
    QCOMPARE(f.windowTitle(), u"任务概要"_s);
    QCOMPARE(f.edTrackCount->text(), u"2"_s);
    QCOMPARE(f.edNOS->text(), u"12"_s);
    QCOMPARE(f.edBans->text(), u"1班,2班"_s);
    QCOMPARE(f.edMubjects->text(), u"数学"_s);
    // The count takes in bans as well as positive presets: 12张三 is one of the three, here without
    // the minus sign that the class list gives him.
    QCOMPARE(f.ed预置->text(), u"3人(3李四,5王五,12张三)"_s);
    QVERIFY(f.ed预置->isVisible() && f.lb预置->isVisible());
    QVERIFY(f.ed预置->isReadOnly());
    QCOMPARE(f.edInstName->text(), u"小任务"_s);
  }
  // The fixture's groups, through the open routine.
  TInst *fixture = MakeFixtureTask();
  QString sans, kuns, kubjects, notes;
  ModalHookScope hook([&](QDialog &d) {
    auto &f = dynamic_cast<TfmInstInfo &>(d);
    sans = f.memoSans->toPlainText();
    kuns = f.memoKuns->toPlainText();
    kubjects = f.edKubjects->text();
    notes = f.edNotes->text();
    f.btnClose->click();
    return int(QDialog::Accepted);
  });
  OpenInstInfoDialog(nullptr);
  // The groups' list form: each group's members in parentheses.
  QCOMPARE(sans, fixture->Sans->GetText());
  // Comparing with GetText() alone would also pass if both texts were wrong in the same way, so
  // literal members are checked too.
  QVERIFY(sans.startsWith(u"(20"_s) && sans.contains(u",21"_s) && sans.contains(u",22"_s));
  QCOMPARE(kuns, fixture->Kuns->GetText());
  QVERIFY(kuns.startsWith(u"(10"_s) && kuns.contains(u",11"_s));
  QCOMPARE(kubjects, u"性别,住校"_s);
  QCOMPARE(notes, u"特长"_s);
}

void TestDialogsSummary::presetsHidden() {
  smallTask();
  // Set before the dialogs are constructed, since they are expected to have left out the preset
  // parts by the time they are inspected.
  ClientUser().预涉可见 = false;
  TfmBzrs bzrs(nullptr);
  // An index of -1 means the column does not exist, so code using this field must test it first.
  QCOMPARE(bzrs.FColumn预涉, -1);
  QCOMPARE(bzrs.lv->columnCount(), 1);
  TfmInstInfo info(nullptr);
  // Without this the next check would pass for any widget, hidden on purpose or not.
  info.show();
  QVERIFY(!info.ed预置->isVisible() && !info.lb预置->isVisible());
  // The class list shows its preset columns whatever the switch.
  TfmBans bans(nullptr);
  QCOMPARE(bans.lv->columnCount(), 4);
  // It opens with all four columns in view.
  bans.show();
  QVERIFY(!bans.lv->horizontalScrollBar()->isVisible());
}

// The last two columns are the expected outputs. 7 and 9 are the values lock() starts with, so
// they mean "left untouched". The limit is the index plus one; trial is 0 when there are no trial
// draws, -1 for presets off and 1 for presets on.
void TestDialogsSummary::lock_data() {
  QTest::addColumn<int>("limitIndex"); // -1: none chosen
  QTest::addColumn<int>("trialIndex"); // -1: none chosen
  QTest::addColumn<bool>("cancel");
  QTest::addColumn<QString>("refusal");
  QTest::addColumn<bool>("answered");
  QTest::addColumn<int>("llTimes");
  QTest::addColumn<int>("trial");
  QTest::newRow("no limit chosen") << -1 << -1 << false << u"请选择限抽次数！"_s << false << 7 << 9;
  QTest::newRow("limit 1") << 0 << -1 << false << QString() << true << 1 << 0;
  // The earlier choice of index 1 would give trial 1, but limit 1 leaves no trial draw, so 0 is
  // expected.
  QTest::newRow("limit 1, a choice made before") << 0 << 1 << false << QString() << true << 1 << 0;
  QTest::newRow("limit 3 without a choice")
      << 2 << -1 << false << u"请选择试抽时预设如何处理！"_s << false << 7 << 9;
  QTest::newRow("limit 3, presets off") << 2 << 0 << false << QString() << true << 3 << -1;
  QTest::newRow("limit 3, presets on") << 2 << 1 << false << QString() << true << 3 << 1;
  QTest::newRow("limit 10") << 9 << 0 << false << QString() << true << 10 << -1;
  QTest::newRow("cancel") << 2 << 1 << true << QString() << false << 7 << 9;
}

void TestDialogsSummary::lock() {
  QFETCH(int, limitIndex);
  QFETCH(int, trialIndex);
  QFETCH(bool, cancel);
  QFETCH(QString, refusal);
  QFETCH(bool, answered);
  QFETCH(int, llTimes);
  QFETCH(int, trial);
  ScriptedPrompter prompts;
  QString caption, shownTrial;
  bool trialEnabled = true;
  ModalHookScope hook([&](QDialog &d) {
    auto &f = dynamic_cast<Tfm限次锁定2025 &>(d);
    caption = f.windowTitle();
    [&] {
      QCOMPARE(f.edlltimes->count(), 10);
      QCOMPARE(f.edlltimes->itemText(0), u"限1次(无试抽,首次即生效锁定)"_s);
      QCOMPARE(f.edlltimes->itemText(2), u"限3次(试抽2次,第3次生效锁定)"_s);
      QCOMPARE(f.edlltimes->itemText(9), u"限10次(试抽9次,第10次生效锁定)"_s);
      QCOMPARE(f.edlltimes->currentIndex(), -1);
      QCOMPARE(f.ed试抽真假->currentIndex(), -1);
    }();
    if (trialIndex >= 0) // chosen first, so that a limit 1 chosen afterwards overrides it
      f.ed试抽真假->setCurrentIndex(trialIndex);
    if (limitIndex >= 0) {
      chooseLimit(f, limitIndex);
    }
    // Read before either button is clicked, so the values show the state produced by the choices
    // alone.
    trialEnabled = f.ed试抽真假->isEnabled();
    shownTrial = f.试抽真假Text();
    if (cancel)
      f.btnCancel->click();
    else
      f.btnOK->click();
    // Rows that expect a true answer also return Rejected here, so the answer has to come from the
    // OK button's handling and not from this value.
    return int(QDialog::Rejected);
  });
  // No row selects limit 7 and 9 is never an expected choice, so a refused or cancelled dialog
  // that wrote to its outputs would be noticed.
  int gotTimes = 7;
  TN0P gotTrial = 9;
  QCOMPARE(Open限次锁定Dialog(nullptr, T生师班::生, gotTimes, gotTrial), answered);
  QCOMPARE(caption, u"限次锁定"_s);
  QCOMPARE(gotTimes, llTimes);
  QCOMPARE(gotTrial, trial);
  if (refusal.isEmpty()) {
    QVERIFY(prompts.shown().isEmpty());
  } else {
    QCOMPARE(prompts.lastText(), refusal);
    QCOMPARE(prompts.shown()[0].caption, u"提示"_s);
    QCOMPARE(prompts.shown()[0].icon, PromptIcon::Information);
  }
  if (limitIndex == 0) {
    QVERIFY(!trialEnabled);
    QCOMPARE(shownTrial, u"不涉及"_s);
  }
}

void TestDialogsSummary::lockKeepsThePresetChoiceAcrossTheLimitOne() {
  Tfm限次锁定2025 f(nullptr, T生师班::师);
  // Index 4 is limit 5, which has trial draws, so the preset choice on the next line counts.
  chooseLimit(f, 4);
  f.ed试抽真假->setCurrentIndex(1);
  chooseLimit(f, 0);
  QCOMPARE(f.Get试抽真假2(), 0);
  QCOMPARE(f.试抽真假Text(), u"不涉及"_s);
  // Back to a limit with one trial draw: the choice made under limit 5 must return without being
  // selected again, giving 1 where limit 1 gave 0.
  chooseLimit(f, 1);
  QVERIFY(f.ed试抽真假->isEnabled());
  QCOMPARE(f.试抽真假Text(), u"试抽时预设有效"_s);
  QCOMPARE(f.GetllTimes2(), 2);
  QCOMPARE(f.Get试抽真假2(), 1);
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestDialogsSummary)
#include "test_dialogs_summary.moc"
