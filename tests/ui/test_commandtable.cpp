// Every command of the main window is connected to what it does once the program has
// connected its routines (InstallMainCommands): every entry of the routine table is set, and
// every action of the window, triggered on a fresh window with a task open in the state in
// which the command's guards let it through, does something the operator would see or the
// service would record: a dialog, a message that is no refusal, a page or file opened, a
// file asked for, a service call, or a change of the task or of the window. A command that
// does nothing fails, named.

#include "app/commandwiring.h"
#include "model/inst.h"
#include "model/instdocument.h"
#include "support/mainwindowtest.h"
#include "support/scriptedfilechooser.h"
#include "ui/main/maincommands.h"
#include "ui/main/mainform.h"
#include "ui/main/mainlooks.h"
#include "ui/main/runcommands.h"
#include "ui/widgets/modal.h"
#include "ui/workspace/movechecks.h"
#include "ui/workspace/viewforms.h"

#include <QAction>
#include <QDialog>
#include <QJsonDocument>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The refusals of the guards and of the window's own checks: a command that shows one was
// walked in the wrong state (a fault of this test, reported as such).
const QStringList kRefusals{
    u"当前没有分班任务！"_s,
    u"当前任务处于休眠状态未激活，无法进行有关操作！"_s,
    u"当前任务无法进行有关操作！"_s,
    u"学生分班已进行，无法进行有关操作！"_s,
    u"抽班主任已进行，无法进行有关操作！"_s,
    u"当前任务尚未执行完成，无法进行有关操作！"_s,
    u"当前任务正在进行中，尚未执行完成，无法进行有关操作！"_s,
    u"当前任务未设置班主任，无法进行相关操作！"_s,
    u"当前无法执行该做操作！"_s,
    u"当前任务没有分值科目！"_s,
    u"当前任务没有设定总分！"_s,
};

// How a command is walked: on a divided task (else one not divided yet), in joint mode or not.
struct WalkState {
  bool divided = true;
  bool joint = false;
};

// What the operator or the service could notice after one command.
struct Noticed {
  QStringList dialogs;
  QStringList prompts;
  int urls = 0;
  int serviceCalls = 0;
  bool fileAsked = false;
  bool stateChanged = false;

  bool anything() const {
    return !dialogs.isEmpty() || !prompts.isEmpty() || urls > 0 || serviceCalls > 0 || fileAsked ||
           stateChanged;
  }
};

// The window's and the active task's state: pages, check marks, tool bars, the task document.
QByteArray stateOf(Tmainform &w) {
  QByteArray s = QByteArray::number(w.pg->count()) + '|';
  for (QAction *a : w.findChildren<QAction *>())
    s += a->isChecked() ? '1' : '0';
  s += w.BtnBarH->isVisible() ? "H" : "-";
  s += w.BtnBarV->isVisible() ? "V" : "-";
  if (TInst *inst = w.ActiveInst())
    s += QJsonDocument(TInstDocument::SaveToJosn(*inst)).toJson(QJsonDocument::Compact);
  return s;
}

// The window's command actions: the actions it owns itself.
QList<QAction *> commandActions(Tmainform &w) {
  QList<QAction *> out;
  for (QAction *a : w.findChildren<QAction *>(Qt::FindDirectChildrenOnly))
    out.append(a);
  return out;
}

} // namespace

class TestCommandTable : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { InstallMainCommands(); }
  void cleanupTestCase() { MainCommands() = TMainCommands(); }

  void everyRoutineIsInstalled();
  void everyCommandDoesSomething();

private:
  // A fresh logged-in window with a fixture task open in state; the command at index of
  // the window's command actions (or, with a menu, the item picked from it) is triggered
  // and what it did is noticed.
  Noticed walk(int index, const WalkState &state, QString &name);
};

void TestCommandTable::everyRoutineIsInstalled() {
  // One line per routine below; a routine added to the table must be added here too.
  static_assert(sizeof(TMainCommands) == 24 * sizeof(std::function<void()>));
  const TMainCommands &c = MainCommands();
  QStringList missing;
  auto need = [&](bool set, const char *name) {
    if (!set)
      missing.append(QString::fromUtf8(name));
  };
  need(bool(c.ShowNewTaskWizard), "ShowNewTaskWizard");
  need(bool(c.OpenTask), "OpenTask");
  need(bool(c.SaveTask), "SaveTask");
  need(bool(c.ExportResult), "ExportResult");
  need(bool(c.Do执行学生分班), "Do执行学生分班");
  need(bool(c.Do执行教师抽班), "Do执行教师抽班");
  need(bool(c.tryDo清除学生分班结果), "tryDo清除学生分班结果");
  need(bool(c.Do学生分班撤销复位), "Do学生分班撤销复位");
  need(bool(c.tryDo清除教师抽班结果), "tryDo清除教师抽班结果");
  need(bool(c.Do教师抽班撤销复位), "Do教师抽班撤销复位");
  need(bool(c.Open调班Dialog), "Open调班Dialog");
  need(bool(c.OpenPC0EBookDialog), "OpenPC0EBookDialog");
  need(bool(c.OpenInstInfoDialog), "OpenInstInfoDialog");
  need(bool(c.OpenBansDialog), "OpenBansDialog");
  need(bool(c.OpenBzrsDialog), "OpenBzrsDialog");
  need(bool(c.OpenSansDialog), "OpenSansDialog");
  need(bool(c.OpenKunsDialog), "OpenKunsDialog");
  need(bool(c.OpenMEXPsDialog), "OpenMEXPsDialog");
  need(bool(c.Open限次锁定Dialog), "Open限次锁定Dialog");
  need(bool(c.OpenSetPWDialog), "OpenSetPWDialog");
  need(bool(c.OpenXingmingMarkWarningDialog), "OpenXingmingMarkWarningDialog");
  need(bool(c.OpenUserSettingMEXDialog), "OpenUserSettingMEXDialog");
  need(bool(c.OpenVFXOptionDialog), "OpenVFXOptionDialog");
  need(bool(c.RestartProgram), "RestartProgram");
  // The routines the commands reach beyond the table: the live draw screen of a run with
  // the live effect on, the class-move dialog of the views' "调班", the result summary's
  // contact.
  TRunLiveDraw live = setRunLiveDraw({});
  need(bool(live), "RunLiveDraw");
  setRunLiveDraw(std::move(live));
  need(bool(Open调班DialogFor), "Open调班DialogFor");
  need(bool(TfacetabfmRet::ContactSource), "TfacetabfmRet::ContactSource");
  QVERIFY2(missing.isEmpty(), qPrintable(u"not connected: "_s + missing.join(u", "_s)));
}

Noticed TestCommandTable::walk(int index, const WalkState &state, QString &name) {
  MainWindowTestEnv env;
  FixtureTaskOptions o;
  o.students = 40;
  o.divide = state.divided;
  o.drawHeadTeachers = state.divided;
  TInst *inst = MakeFixtureTask(o);
  Tmainform &w = env.open();
  w.OpenInstudioTab(inst);
  if (state.joint) {
    inst->生师ExecTogether = true;
    w.CSPInst(inst);
  }
  Noticed n;
  ModalHookScope dialogs([&](QDialog &d) {
    n.dialogs.append(QString::fromLatin1(d.metaObject()->className()));
    return int(QDialog::Rejected);
  });
  ScriptedFileChooser chooser;
  // The command, or the item of its menu once the menu has been filled as it opens.
  QAction *command = nullptr;
  if (index < 0) {
    // The settings menu's segment item of the first subject.
    emit w.pm设置->aboutToShow();
    command = w.FmiArrayMexpr().value(0);
  } else {
    command = commandActions(w).value(index);
    if (QMenu *menu = command->menu()) {
      // A drop-down command (新建任务): its items are the command.
      emit menu->aboutToShow();
      name = command->text() + u" > "_s;
      command = menu->actions().value(0);
    }
  }
  if (!command)
    return n;
  name += command->text();
  env.isr.clear();
  env.prompter.clear();
  const QByteArray before = stateOf(w);
  command->trigger();

  for (const ShownPrompt &p : env.prompter.shown())
    n.prompts.append(p.text);
  n.urls = int(env.opened.size());
  n.serviceCalls = int(env.isr.calls().size());
  n.fileAsked = !chooser.proposed.isEmpty();
  n.stateChanged = stateOf(w) != before;
  return n;
}

void TestCommandTable::everyCommandDoesSomething() {
  // The states in which the guards let each command through: the draw-count locks before
  // any run, "分开进行" while the task is in joint mode; every other command on a divided
  // task with its head teachers drawn.
  int count = 0;
  QList<WalkState> states;
  {
    MainWindowTestEnv env;
    Tmainform &w = env.open();
    const QList<QAction *> actions = commandActions(w);
    count = int(actions.size());
    for (QAction *a : actions) {
      WalkState s;
      if (a == w.ac学生分班限次锁定 || a == w.ac教师抽班限次锁定)
        s.divided = false;
      if (a == w.ac生师分抽)
        s.joint = true;
      states.append(s);
    }
  }
  QVERIFY(count > 40);

  states.append(WalkState{}); // the settings menu's segment item, walked as index -1
  QStringList nothing, refused;
  for (int i = 0; i <= count; ++i) {
    QString name;
    const Noticed n = walk(i < count ? i : -1, states[i], name);
    for (const QString &p : n.prompts)
      if (kRefusals.contains(p))
        refused.append(name + u": "_s + p);
    if (!n.anything())
      nothing.append(name);
  }
  QVERIFY2(refused.isEmpty(), qPrintable(u"walked in the wrong state: "_s + refused.join(u"; "_s)));
  QVERIFY2(nothing.isEmpty(), qPrintable(u"commands that do nothing: "_s + nothing.join(u", "_s)));
}

QTEST_MAIN(TestCommandTable)
#include "test_commandtable.moc"
