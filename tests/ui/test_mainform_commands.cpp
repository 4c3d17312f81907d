// The main window's commands: the class-count menus, the new-task follow-up, the menus
// rebuilt when they open, the segment balance, the account options, the preferred class
// counts, the joint mode, the draw-count lock switches, the live-effect switches, the
// message to the service, and the guards of the commands whose work lives elsewhere.

#include "model/inst.h"
#include "model/instmanager.h"
#include "model/mubject.h"
#include "model/mubjects.h"
#include "support/mainwindowtest.h"
#include "ui/main/maincommands.h"
#include "ui/main/mainform.h"
#include "ui/main/mainlooks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/stringform.h"
#include "ui/widgets/textform.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Triggers the window's actions and looks at where a command leaves its result: the marks and
// visibility of the actions, the task, the ClientUser profile, the prompts and the recorded
// service calls. Work done outside the window is replaced by hooks: a test fills a TMainCommands
// and a MainCommandsScope puts it in force. Dialogs are answered by a ModalHookScope and message
// boxes by the scripted prompter. All of these have to stand ready before trigger(), since the
// command asks and acts within that call.
const QString kNoTask = QStringLiteral("当前没有分班任务！");
// Expected where the profile does not show marks (cuv.iv_M is false).
const QString kMarksOff = QStringLiteral("当前无法执行该做操作！");

// Leaves out separators and items with a submenu, so a place in the returned list need not be the
// place in the menu.
QStringList texts(const QList<QAction *> &actions) {
  QStringList out;
  for (QAction *a : actions)
    if (!a->isSeparator() && !a->menu())
      out.append(a->text());
  return out;
}

// Answers the next modal dialog: a one-line input gets text, a memo gets text, then OK.
ModalHook typeAndAccept(const QString &text) {
  // text is captured by value, because the hook runs later, when the caller's argument may be
  // gone. A dialog of another kind gets no text and is just accepted, since both casts give null.
  return [text](QDialog &dlg) {
    if (auto *f = qobject_cast<TStringForm *>(&dlg))
      f->Edit1->setText(text);
    if (auto *f = qobject_cast<TTextForm *>(&dlg))
      f->Memo1->setPlainText(text);
    return int(QDialog::Accepted);
  };
}

} // namespace

class TestMainFormCommands : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();

  void classCountMenu_data();
  void classCountMenu();
  void newTaskFollowUp_data();
  void newTaskFollowUp();
  void preferredCounts_data();
  void preferredCounts();
  void accountOptionAcceptedAndRefused();
  void toolBarOrientationOption();
  void jointModeRefusedWhenStatesDiffer();
  void lockSwitchWithJointCopy();
  void lockSwitchAsksForTheLimit();
  void liveEffectSwitchesKeepTheirMark();
  void segmentBalance();
  void segmentItemsOfTheSettingsMenu();
  void commandsWithoutATask();
  void headTeacherCommandsNeedHeadTeachers();
  void leaveWord();

private:
  // The reference is good until m_env->window or the environment is reset.
  Tmainform &window(const LoggedInOptions &o = {}) { return m_env->open(o); }

  std::unique_ptr<MainWindowTestEnv> m_env;
};

void TestMainFormCommands::init() {
  m_env = std::make_unique<MainWindowTestEnv>();
}

void TestMainFormCommands::cleanup() {
  // Ends the window together with its prompter and service record, so that calls and prompts
  // counted in one test or row cannot come from another.
  m_env.reset();
}

void TestMainFormCommands::classCountMenu_data() {
  QTest::addColumn<int>("maximum");
  QTest::addColumn<QStringList>("items");
  // The maximum is a ceiling for the class count: of 3, 4 and 6 the 6 drops out, although the
  // profile lists it.
  QTest::newRow("maximum 5") << 5 << QStringList{"分3个班", "分4个班"};
  // -1 stands for no ceiling, so the whole list stays.
  QTest::newRow("no maximum") << -1 << QStringList{"分3个班", "分4个班", "分6个班"};
}

void TestMainFormCommands::classCountMenu() {
  QFETCH(int, maximum);
  QFETCH(QStringList, items);
  Tmainform &w = window();
  // Changed with the window already open: the menus have to read the profile at the popup.
  ClientUser().MenuedTracks = {3, 4, 6};
  ClientUser().MaxTrackCount = maximum;
  // Rebuilt at each popup, in the drop-down of the buttons and in the task menu.
  for (int i = 0; i < 2; ++i) {
    // In the second round the menus are already filled, so items that were added without removing
    // the old ones would show up twice.
    w.pmNewPopup();
    QCOMPARE(texts(w.pmNew->actions()), items);
    w.pm任务Popup();
    QCOMPARE(texts(w.pm新建分班任务->actions()), items);
  }
  // The item carries its class count as data, apart from the text that is shown.
  QCOMPARE(w.pmNew->actions().first()->data().toInt(), 3);
}

void TestMainFormCommands::newTaskFollowUp_data() {
  QTest::addColumn<int>("timing");
  QTest::addColumn<int>("answer"); // -1: no question
  QTest::addColumn<int>("runs");
  QTest::newRow("0 runs at once") << 0 << -1 << 1;
  // The answer is stored as a number so that -1 can mean that no question comes; the test tells
  // the two apart with answer >= 0.
  QTest::newRow("1 asks, yes") << 1 << int(PromptAnswer::Yes) << 1;
  QTest::newRow("1 asks, no") << 1 << int(PromptAnswer::No) << 0;
  QTest::newRow("2 does nothing") << 2 << -1 << 0;
}

void TestMainFormCommands::newTaskFollowUp() {
  QFETCH(int, timing);
  QFETCH(int, answer);
  QFETCH(int, runs);
  // Made beforehand, so that the replaced wizard can hand it over as its result.
  TInst *made = PlainFixtureTask();
  Tmainform &w = window();
  ClientUser().自动分班时机 = timing;
  // Stays -1 if the wizard is never called, which no menu item could pass.
  int wizardCount = -1;
  int divisions = 0;
  TMainCommands commands;
  // The hooks refer to local variables. The scope that puts them in force is declared after those,
  // so it ends before they do.
  commands.ShowNewTaskWizard = [&](QWidget *, int n) {
    wizardCount = n;
    return made;
  };
  // Checks the order as well: the new task must be the active page before the division starts. A
  // QCOMPARE that fails here leaves only the lambda, so the division is not counted either.
  commands.Do执行学生分班 = [&](Tmainform &form) {
    QCOMPARE(form.ActiveInst(), made);
    ++divisions;
  };
  MainCommandsScope scope(commands);
  // Answers are used up in the order they were queued: first the success message, then the
  // question.
  if (answer >= 0) // after the OK of "已成功创建分班任务！"
    m_env->prompter.answer(PromptAnswer::Ok).answer(PromptAnswer(answer));

  // The menu gets its items at the popup; without it there might be nothing to trigger.
  w.pmNewPopup();
  w.pmNew->actions().at(1)->trigger(); // "分6个班"
  QCOMPARE(wizardCount, 6);
  QCOMPARE(w.ActiveInst(), made);
  QCOMPARE(m_env->prompter.shown().first().text, QStringLiteral("已成功创建分班任务！"));
  QCOMPARE(divisions, runs);
  // The success message always comes; the question makes it two.
  QCOMPARE(m_env->prompter.shown().size(), answer >= 0 ? 2 : 1);
  if (answer >= 0) {
    QCOMPARE(
        m_env->prompter.shown()[1].text,
        QStringLiteral("是否立即执行自动分班？\n选择'是'立即执行自动分班,选择'否'稍候再执行。"));
    QCOMPARE(m_env->prompter.shown()[1].buttons, PromptButtons::YesNo);
  }

  // A wizard that gives no task opens nothing more.
  commands.ShowNewTaskWizard = [](QWidget *, int) -> TInst * { return nullptr; };
  // Lies inside the first scope and ends before it, so the hooks are taken back in reverse order.
  MainCommandsScope none(commands);
  m_env->prompter.clear();
  w.NewTaskWithClassCount(4);
  // The one page is that of the task made above.
  QCOMPARE(w.pg->count(), 1);
  QVERIFY(m_env->prompter.shown().isEmpty());
}

void TestMainFormCommands::preferredCounts_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<int>("maximum");
  QTest::addColumn<QString>("sent"); // empty: nothing sent
  QTest::addColumn<QString>("message");
  // A count above the maximum is dropped silently: 3,4,6 with a maximum of 5 is sent as 3,4 and
  // still reported as a success.
  QTest::newRow("above the maximum") << "3,4,6" << 5 << "3,4"
                                     << "轨数设置提交成功！";
  QTest::newRow("no maximum") << "3,4,6" << -1 << "3,4,6"
                              << "轨数设置提交成功！";
  // One part that is no number spoils the whole entry; the valid 3 is not sent either.
  QTest::newRow("not a number") << "3,a" << -1 << ""
                                << "输入错误！";
  // Two classes are the least: the 1 is dropped and the rest goes out.
  QTest::newRow("below 2") << "1,2,3" << -1 << "2,3"
                           << "轨数设置提交成功！";
  // Blanks around the numbers are taken off before sending.
  QTest::newRow("blanks") << " 3, 4 " << -1 << "3,4"
                          << "轨数设置提交成功！";
}

void TestMainFormCommands::preferredCounts() {
  QFETCH(QString, typed);
  QFETCH(int, maximum);
  QFETCH(QString, sent);
  QFETCH(QString, message);
  Tmainform &w = window();
  ClientUser().MenuedTracks = {4, 6};
  ClientUser().MaxTrackCount = maximum;
  QString offered;
  // Reads the offered text first, since typing replaces it, and then lets typeAndAccept do the
  // rest on the same dialog.
  ModalHookScope hook([&](QDialog &dlg) {
    offered = qobject_cast<TStringForm *>(&dlg)->Edit1->text();
    return typeAndAccept(typed)(dlg);
  });
  w.ac分班轨数设置->trigger();
  QCOMPARE(offered, QStringLiteral("4,6"));
  QCOMPARE(m_env->prompter.lastText(), message);
  // The row with wrong input ends here: nothing may be sent, and the profile keeps its old counts.
  if (sent.isEmpty()) {
    QVERIFY(m_env->isr.calls().isEmpty());
    QCOMPARE(m_env->prompter.shown().last().icon, PromptIcon::Warning);
    QCOMPARE(ClientUser().MenuedTracks, (QList<int>{4, 6}));
    return;
  }
  // The whole record is compared, so the counts must go out in a single call.
  QCOMPARE(m_env->isr.calls(),
           QStringList{QStringLiteral("UpdateMenuedTracks|demo|session-token|") + sent});
  QStringList counts = sent.split(u',');
  // The accepted counts have to reach the menu: after sending 3,4 it has two items and begins with
  // 3.
  w.pmNewPopup();
  QCOMPARE(w.pmNew->actions().size(), counts.size());
  QCOMPARE(w.pmNew->actions().first()->text(), QStringLiteral("分%1个班").arg(counts.first()));

  // Refused: the profile stays.
  m_env->isr.answer(QStringLiteral("UpdateMenuedTracks"), false);
  // A copy, because ClientUser() gives the live profile that the command might change.
  const QList<int> before = ClientUser().MenuedTracks;
  // 5 passes the input check in every row that gets this far, with a maximum of 5 or none, so the
  // failure can only come from the service.
  ModalHookScope again(typeAndAccept(QStringLiteral("5")));
  w.mi分班轨数设置Click();
  QCOMPARE(m_env->prompter.lastText(), QStringLiteral("操作失败！"));
  QCOMPARE(m_env->prompter.shown().last().icon, PromptIcon::Error);
  QCOMPARE(ClientUser().MenuedTracks, before);
}

void TestMainFormCommands::accountOptionAcceptedAndRefused() {
  Tmainform &w = window();
  // The option starts switched on, so the trigger below asks to switch it off.
  QVERIFY(ClientUser().cuv.iv_M);
  QVERIFY(w.ac分值显示->isChecked());

  // Refused: the old mark and value stay (Qt's own flip is put back).
  m_env->isr.answer(QStringLiteral("UpdateIV_M"), false);
  w.ac分值显示->trigger();
  QVERIFY(w.ac分值显示->isChecked());
  QVERIFY(ClientUser().cuv.iv_M);
  QCOMPARE(m_env->prompter.lastText(), QStringLiteral("操作失败！"));
  QCOMPARE(m_env->prompter.shown().last().caption, QStringLiteral("异常"));
  QCOMPARE(m_env->prompter.shown().last().icon, PromptIcon::Error);

  // Accepted: mark and value follow.
  m_env->isr.answer(QStringLiteral("UpdateIV_M"), true);
  w.ac分值显示->trigger();
  QVERIFY(!w.ac分值显示->isChecked());
  QVERIFY(!ClientUser().cuv.iv_M);
  QCOMPARE(m_env->prompter.lastText(), QStringLiteral("操作成功！"));
  // The value sent is the wanted one, not the present one: from on, the call carries false.
  QCOMPARE(m_env->isr.calls().last(), QStringLiteral("UpdateIV_M|demo|session-token|false"));

  // The other two options call their own operations.
  w.ac显示预设班级->trigger();
  // No answer was set for this operation or the next one; the fake service accepts by itself.
  QCOMPARE(m_env->isr.calls().last(),
           QStringLiteral("UpdatePresetVisible|demo|session-token|false"));
  QVERIFY(!w.ac显示预设班级->isChecked());
  w.ac分班结果异常警示->trigger();
  QCOMPARE(m_env->isr.calls().last(),
           QStringLiteral("UpdateIV_RetAllert|demo|session-token|false"));
  QVERIFY(!ClientUser().cuv.iv_RetAllert);

  // A transport failure changes nothing.
  m_env->isr.failTransport(QStringLiteral("UpdateIV_M"));
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("service transport failure"));
  // This trigger would switch the option on again. After the failure mark and value must both
  // still be off, as the accepted call left them.
  w.ac分值显示->trigger();
  QVERIFY(!w.ac分值显示->isChecked());
  QVERIFY(!ClientUser().cuv.iv_M);
  QCOMPARE(m_env->prompter.lastText(), QStringLiteral("服务连接失败，请检查网络"));
}

void TestMainFormCommands::toolBarOrientationOption() {
  Tmainform &w = window();
  QVERIFY(w.BtnBarH->isVisible());
  // There is one contact panel with two places: plLink1 while the bar is horizontal, plLink2 while
  // it is vertical.
  QVERIFY(w.plServiceQQ->parentWidget() == w.plLink1);
  w.ac主界面右侧显示工具栏->trigger();
  // The service is told the direction as a character, 纵 for vertical and 横 for horizontal, while
  // the profile holds a THV.
  QCOMPARE(m_env->isr.calls().last(), QStringLiteral("UpdateBtnBarHV|demo|session-token|纵"));
  QCOMPARE(ClientUser().cuv.BtnBarHV, THV::V);
  QVERIFY(w.ac主界面右侧显示工具栏->isChecked());
  QVERIFY(w.BtnBarV->isVisible() && !w.BtnBarH->isVisible() && w.lbTitleH->isVisible());
  QVERIFY(w.plServiceQQ->parentWidget() == w.plLink2);
  // Qt hides a widget that is moved with setParent until it is shown again, so its visibility is
  // checked apart from its parent.
  QVERIFY(w.lbServiceQQ->isVisible());

  m_env->isr.answer(QStringLiteral("UpdateBtnBarHV"), false);
  w.ac主界面右侧显示工具栏->trigger();
  // The call did go out with the new direction; only the refusal keeps the bar where it is.
  QCOMPARE(m_env->isr.calls().last(), QStringLiteral("UpdateBtnBarHV|demo|session-token|横"));
  QVERIFY(w.BtnBarV->isVisible());
  QVERIFY(w.ac主界面右侧显示工具栏->isChecked());
}

void TestMainFormCommands::jointModeRefusedWhenStatesDiffer() {
  TInst *withTeachers = PlainFixtureTask(true);
  // Only the students get a limit, so their state now differs from that of the head teachers.
  withTeachers->生Execinfo.SetllTimesAnd试抽真假(3, 1);
  TInst *without = PlainFixtureTask(false);
  // The same difference in a task without head teachers, to show at the end that it does not count
  // there.
  without->生Execinfo.SetllTimesAnd试抽真假(3, 1);
  Tmainform &w = window();
  w.OpenInstudioTab(withTeachers);
  w.ac生师合抽->trigger();
  QCOMPARE(m_env->prompter.lastText(),
           QStringLiteral("当前学生分班与抽班主任方式选项不一致，无法合并进行!"));
  QCOMPARE(m_env->prompter.shown().last().caption, QStringLiteral("错误"));
  QVERIFY(!withTeachers->生师ExecTogether);
  QVERIFY(!w.ac生师合抽->isChecked());
  // The two modes exclude each other, so after the refusal the mark must be back on the separate
  // one.
  QVERIFY(w.ac生师分抽->isChecked());
  QVERIFY(w.ac抽班主任->isVisible());

  // Same states: accepted; the head-teacher buttons go.
  withTeachers->师Execinfo = withTeachers->生Execinfo;
  // The students' whole state was copied to the head teachers just now, so nothing is left to
  // differ.
  w.ac生师合抽->trigger();
  QVERIFY(withTeachers->生师ExecTogether);
  QVERIFY(w.ac生师合抽->isChecked() && !w.ac生师分抽->isChecked());
  QVERIFY(!w.ac抽班主任->isVisible() && !w.acMtn抽班主任->isVisible());
  // Choosing the checked item again changes nothing.
  w.ac生师合抽->trigger();
  // A plain checkable action would lose its mark at the second trigger.
  QVERIFY(w.ac生师合抽->isChecked());
  // Separate again.
  w.ac生师分抽->trigger();
  QVERIFY(!withTeachers->生师ExecTogether);
  QVERIFY(w.ac生师分抽->isChecked() && !w.ac生师合抽->isChecked());
  QVERIFY(w.ac抽班主任->isVisible());

  // A task without head teachers is always accepted.
  w.OpenInstudioTab(without);
  m_env->prompter.clear();
  w.ac生师合抽->trigger();
  QVERIFY(without->生师ExecTogether);
  QVERIFY(m_env->prompter.shown().isEmpty());
}

void TestMainFormCommands::lockSwitchWithJointCopy() {
  TInst *inst = PlainFixtureTask();
  // Set before the page opens, so the joint mode holds from the first trigger on.
  inst->生师ExecTogether = true;
  Tmainform &w = window();
  ClientUser().生llTimes = 3;
  ClientUser().生试抽真假 = 1;
  // Run again because the window was opened with the old limits of the profile.
  w.FormShow();
  w.OpenInstudioTab(inst);
  QVERIFY(w.ac学生分班限次锁定->isVisible());

  w.ac学生分班限次锁定->trigger();
  // The values come straight from the profile, 3 and 1; no dialog is asked for as long as a limit
  // is set there.
  QCOMPARE(inst->生Execinfo.llTimes, 3);
  QCOMPARE(inst->生Execinfo.试抽真假, 1);
  // In joint mode the students' switch writes the same values to the head teachers' side.
  QCOMPARE(inst->师Execinfo.llTimes, 3);
  QCOMPARE(inst->师Execinfo.试抽真假, 1);
  QVERIFY(w.ac学生分班限次锁定->isChecked() && w.ac教师抽班限次锁定->isChecked());
  QVERIFY(w.ac学生分班撤销复位->isVisible());

  w.ac学生分班限次锁定->trigger();
  // Unlocked is written as -1 with a trial value of 0; a limit of 0 would be something else. The
  // head teachers' copy follows here too.
  QCOMPARE(inst->生Execinfo.llTimes, -1);
  QCOMPARE(inst->生Execinfo.试抽真假, 0);
  QCOMPARE(inst->师Execinfo.llTimes, -1);
  QVERIFY(!w.ac学生分班限次锁定->isChecked() && !w.ac教师抽班限次锁定->isChecked());
  QVERIFY(m_env->prompter.shown().isEmpty());

  // Separate mode: the student lock stays with the students.
  inst->生师ExecTogether = false;
  w.ac学生分班限次锁定->trigger();
  // Still the -1 of the unlocking above: in separate mode nothing is copied over.
  QCOMPARE(inst->师Execinfo.llTimes, -1);
  QVERIFY(w.ac学生分班限次锁定->isChecked() && !w.ac教师抽班限次锁定->isChecked());

  // A draw that has run refuses and keeps the mark.
  inst->师Execinfo.Executed = true;
  w.ac教师抽班限次锁定->trigger();
  QCOMPARE(m_env->prompter.lastText(), QStringLiteral("抽班主任已进行，无法进行有关操作！"));
  // trigger() turns the mark on before the handler runs, so the refusal has to take it off again.
  QVERIFY(!w.ac教师抽班限次锁定->isChecked());
}

void TestMainFormCommands::lockSwitchAsksForTheLimit() {
  TInst *inst = PlainFixtureTask();
  Tmainform &w = window(); // the profile's limits are 0: the dialog decides
  w.OpenInstudioTab(inst);
  // Begins with a value that the command must not ask for, so a hook that was never called fails
  // the comparison with 师.
  T生师班 asked = T生师班::班;
  bool accept = false;
  TMainCommands commands;
  // The limit and trial value come back through the references, and only count when the hook gives
  // true. accept is captured by reference, so the same hook cancels first and accepts later.
  commands.Open限次锁定Dialog = [&](QWidget *, T生师班 sb, int &llTimes, TN0P &trial) {
    asked = sb;
    if (!accept)
      return false;
    llTimes = 5;
    trial = -1;
    return true;
  };
  MainCommandsScope scope(commands);
  w.ac教师抽班限次锁定->trigger(); // cancelled
  QCOMPARE(asked, T生师班::师);
  // After the cancelled dialog the task keeps its unlocked -1.
  QCOMPARE(inst->师Execinfo.llTimes, -1);
  QVERIFY(!w.ac教师抽班限次锁定->isChecked());
  accept = true;
  w.ac教师抽班限次锁定->trigger();
  QCOMPARE(inst->师Execinfo.llTimes, 5);
  // The 5 and the -1 chosen in the hook arrive in the task unchanged.
  QCOMPARE(inst->师Execinfo.试抽真假, -1);
  // The modes are separate here, so the students stay unlocked.
  QCOMPARE(inst->生Execinfo.llTimes, -1);
  QVERIFY(w.ac教师抽班限次锁定->isChecked() && !w.ac学生分班限次锁定->isChecked());
}

void TestMainFormCommands::liveEffectSwitchesKeepTheirMark() {
  Tmainform &w = window();
  QVERIFY(!ClientUser().生VFX);
  w.ac学生分班场景效果启用->trigger();
  QVERIFY(ClientUser().生VFX);
  QVERIFY(w.ac学生分班场景效果启用->isChecked());
  // Triggered twice, on and off again, so that mark and value have to follow both ways.
  w.ac教师抽班场景效果启用->trigger();
  w.ac教师抽班场景效果启用->trigger();
  QVERIFY(!ClientUser().师VFX);
  QVERIFY(!w.ac教师抽班场景效果启用->isChecked());
  QVERIFY(m_env->isr.calls().isEmpty()); // in memory only
}

void TestMainFormCommands::segmentBalance() {
  TInst *inst = PlainFixtureTask();
  Tmainform &w = window();
  TMubject *opened = nullptr;
  TMainCommands commands;
  // Only notes which subject the window asked to open.
  commands.OpenMEXPsDialog = [&](QWidget *, TMubject *m) { opened = m; };
  MainCommandsScope scope(commands);

  // No page: the buttons still answer.
  w.acMexprButton->trigger();
  QCOMPARE(m_env->prompter.lastText(), kNoTask);

  w.OpenInstudioTab(inst);
  QVERIFY(w.MexprButtonsLive());
  // The tool bar makes a button of its own for the action; the drop-down menu hangs on that
  // button, not on the action.
  auto *button = qobject_cast<QToolButton *>(w.BtnBarH->widgetForAction(w.acMexprButton));
  QVERIFY(button->menu());
  w.acMexprButton->trigger();
  QCOMPARE(opened, inst->OMubject);

  // Marks not shown: refused even with an overall subject.
  ClientUser().cuv.iv_M = false;
  // Cleared, so that the subject opened just before cannot be taken for a new one below.
  opened = nullptr;
  w.acMexpr->trigger();
  QCOMPARE(m_env->prompter.lastText(), kMarksOff);
  // The menu item is a second way to the same dialog and has to refuse by itself.
  w.miMexpr_Click(0);
  QCOMPARE(m_env->prompter.lastText(), kMarksOff);
  QCOMPARE(opened, nullptr);
  ClientUser().cuv.iv_M = true;

  // No overall subject: the menu item says so, the buttons only open their menu.
  TMubject *overall = inst->OMubject;
  // Only the task's reference to its overall subject is taken away for a while; overall keeps it
  // so that it can be put back.
  inst->OMubject = nullptr;
  // The window is not told of the change, so turning to the same page again makes it look at the
  // task anew.
  w.TurnToInstudioTab(w.ActiveInstudioTab());
  QVERIFY(!w.MexprButtonsLive());
  m_env->prompter.clear();
  w.acMexprButton->trigger();
  QVERIFY(m_env->prompter.shown().isEmpty());
  w.acMexpr->trigger();
  QCOMPARE(m_env->prompter.lastText(), QStringLiteral("当前任务没有设定总分！"));
  inst->OMubject = overall;

  // The workspace's segment menu opens the subject at the item's tag.
  QAction *item = button->menu()->actions().first();
  item->trigger();
  // The item's data is an index into the task's subjects, not its place in the menu.
  QCOMPARE(opened, inst->Mubjects->Item(item->data().toInt()));
}

void TestMainFormCommands::segmentItemsOfTheSettingsMenu() {
  TInst *inst = PlainFixtureTask();
  Tmainform &w = window();
  TMubject *opened = nullptr;
  TMainCommands commands;
  commands.OpenMEXPsDialog = [&](QWidget *, TMubject *m) { opened = m; };
  MainCommandsScope scope(commands);

  w.pm设置Popup();
  QVERIFY(w.FmiArrayMexpr().isEmpty());
  w.OpenInstudioTab(inst);
  // The second popup finds the items of the first and has to replace them.
  for (int i = 0; i < 2; ++i)
    w.pm设置Popup();
  // Built from the task in the order of its subjects, so the menu must keep that order and leave
  // out the overall one.
  QStringList expected;
  for (int i = 0; i < inst->Mubjects->Count(); ++i)
    if (inst->Mubjects->Item(i) != inst->OMubject)
      expected.append(QStringLiteral("【分段均衡(") + inst->Mubjects->Item(i)->Name +
                      QStringLiteral(")】"));
  QCOMPARE(expected.size(), 2); // 语文, 数学; not the overall 总分
  QCOMPARE(texts(w.FmiArrayMexpr()), expected);
  // Six fixed commands come before the segment items; mid(6) cuts them off, and the last check
  // finds just those six.
  QCOMPARE(texts(w.pm设置->actions()).mid(6), expected);
  QCOMPARE(w.FmiArrayMexpr().first()->toolTip(), QStringLiteral("全程逐段逐次逐点全梯度精细均衡"));
  w.FmiArrayMexpr().last()->trigger();
  // Looked up through the item's data, because leaving out the overall subject can shift the
  // places in the menu against those in the list.
  QCOMPARE(opened, inst->Mubjects->Item(w.FmiArrayMexpr().last()->data().toInt()));

  w.CloseAllInstTabs();
  w.pm设置Popup();
  QVERIFY(w.FmiArrayMexpr().isEmpty());
  QCOMPARE(texts(w.pm设置->actions()).size(), 6);
}

void TestMainFormCommands::commandsWithoutATask() {
  Tmainform &w = window();
  int called = 0;
  TMainCommands commands;
  // Hooks of one signature share one counting function, so called sums up whichever of them runs.
  commands.SaveTask = commands.ExportResult = commands.Do执行学生分班 = commands.Do执行教师抽班 =
      commands.Do学生分班撤销复位 = commands.Do教师抽班撤销复位 = [&](Tmainform &) { ++called; };
  // These two have to give a result; true would report success if the guard let them through.
  commands.tryDo清除学生分班结果 = commands.tryDo清除教师抽班结果 = [&](Tmainform &) {
    ++called;
    return true;
  };
  commands.Open调班Dialog = commands.OpenPC0EBookDialog = commands.OpenInstInfoDialog =
      commands.OpenBansDialog = commands.OpenBzrsDialog = commands.OpenSansDialog =
          commands.OpenKunsDialog = [&](QWidget *) { ++called; };
  MainCommandsScope scope(commands);
  const QList<QAction *> actions{w.acSave,
                                 w.acExport,
                                 w.acClose,
                                 w.ac学生分班,
                                 w.ac抽班主任,
                                 w.ac清除学生分班结果,
                                 w.ac学生分班撤销复位,
                                 w.ac清除教师抽班结果,
                                 w.ac教师抽班撤销复位,
                                 w.ac调班,
                                 w.ac优化调节,
                                 w.acInstInfo,
                                 w.acBans,
                                 w.ac班主任,
                                 w.acSans,
                                 w.acKuns,
                                 w.ac学生分班限次锁定,
                                 w.ac教师抽班限次锁定,
                                 w.ac生师合抽,
                                 w.ac生师分抽};
  for (QAction *a : actions) {
    // Cleared for every action, so the single prompt found below belongs to the action just
    // triggered.
    m_env->prompter.clear();
    a->trigger();
    QCOMPARE(m_env->prompter.shown().size(), 1);
    QCOMPARE(m_env->prompter.lastText(), kNoTask);
    // Matters for the lock and mode actions, which Qt marks at the trigger: with no task to hold
    // the state, the mark must come off again.
    QVERIFY(!a->isChecked());
  }
  // The message alone would not be enough: a command could complain and still do its work.
  QCOMPARE(called, 0);
}

void TestMainFormCommands::headTeacherCommandsNeedHeadTeachers() {
  // false makes a task without head teachers.
  TInst *inst = PlainFixtureTask(false);
  Tmainform &w = window();
  w.OpenInstudioTab(inst);
  int called = 0;
  TMainCommands commands;
  commands.Do执行学生分班 = commands.Do执行教师抽班 =
      commands.Do教师抽班撤销复位 = [&](Tmainform &) { ++called; };
  commands.tryDo清除教师抽班结果 = [&](Tmainform &) {
    ++called;
    return true;
  };
  MainCommandsScope scope(commands);
  for (QAction *a : {w.ac抽班主任, w.ac清除教师抽班结果, w.ac教师抽班撤销复位}) {
    m_env->prompter.clear();
    a->trigger();
    QCOMPARE(m_env->prompter.lastText(),
             QStringLiteral("当前任务未设置班主任，无法进行相关操作！"));
  }
  QCOMPARE(called, 0);
  // The students' division needs no head teachers. That it counts also shows the hooks are in
  // force, so the 0 above comes from the guards.
  w.ac学生分班->trigger();
  QCOMPARE(called, 1);
}

void TestMainFormCommands::leaveWord() {
  Tmainform &w = window();
  {
    // Its block ends this hook before the next one is set, so the two dialogs are answered
    // differently.
    ModalHookScope cancel([](QDialog &) { return int(QDialog::Rejected); });
    w.acLeaveWord->trigger();
  }
  // A cancelled dialog sends nothing, not even an empty message.
  QVERIFY(m_env->isr.calls().isEmpty());
  ModalHookScope hook(typeAndAccept(QStringLiteral("第一行\n第二行")));
  w.acLeaveWord->trigger();
  // The line break inside the message must reach the service unchanged.
  QCOMPARE(m_env->isr.calls(),
           QStringList{QStringLiteral("LeaveWord|demo|session-token|第一行\n第二行")});
  QCOMPARE(m_env->prompter.lastText(), QStringLiteral("感谢您的留言，我们将认真阅览！"));
  QCOMPARE(m_env->prompter.shown().last().icon, PromptIcon::None);
}

QTEST_MAIN(TestMainFormCommands)
#include "test_mainform_commands.moc"
