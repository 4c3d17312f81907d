#include "app/commandwiring.h"

#include "app/programstate.h"
#include "app/selfupdate.h"
#include "ui/dialogs/fminstinfo.h"
#include "ui/dialogs/fmlimitlock.h"
#include "ui/dialogs/fmmexps.h"
#include "ui/dialogs/fmtasklists.h"
#include "ui/dialogs/pc0ebookforms.h"
#include "ui/main/commandhost.h"
#include "ui/main/maincommands.h"
#include "ui/main/mainform.h"
#include "ui/main/runcommands.h"
#include "ui/main/storagecommands.h"
#include "ui/wizard/fmnewtask.h"
#include "ui/workspace/viewforms.h"

#include <QAction>

namespace {

// The main window as the host of the run and storage routines: while a routine runs, every
// action of the window goes off with it.
class TMainformCommandHost final : public TMainCommandHost {
public:
  explicit TMainformCommandHost(Tmainform &form) : m_form(form) {}
  QWidget *CommandWindow() override { return &m_form; }
  QList<QAction *> CommandActions() override { return m_form.findChildren<QAction *>(); }
  TInstudioTab *ActiveInstudioTab() override { return m_form.ActiveInstudioTab(); }
  void CSPInst(TInst *inst) override { m_form.CSPInst(inst); }
  void OpenInstudioTab(TInst *inst) override { m_form.OpenInstudioTab(inst); }

private:
  Tmainform &m_form;
};

// A routine of the host as a main-window command.
template <class R> std::function<R(Tmainform &)> onHost(R (*routine)(TMainCommandHost &)) {
  return [routine](Tmainform &form) {
    TMainformCommandHost host(form);
    return routine(host);
  };
}

} // namespace

void InstallMainCommands() {
  TMainCommands &c = MainCommands();
  c.ShowNewTaskWizard = [](QWidget *owner, int classCount) {
    return ShowNewTaskWizard(owner, classCount);
  };
  // The result summary's contact button shows the account's contact.
  TfacetabfmRet::ContactSource = [] { return ProgramState().AccountServiceContact; };
  c.OpenTask = onHost(OpenStoredTask);
  c.SaveTask = onHost(SaveActiveTask);
  c.ExportResult = onHost(ExportActiveResult);
  c.Do执行学生分班 = onHost(Do执行学生分班);
  c.Do执行教师抽班 = onHost(Do执行教师抽班);
  c.tryDo清除学生分班结果 = onHost(tryDo清除学生分班结果);
  c.Do学生分班撤销复位 = onHost(Do学生分班撤销复位);
  c.tryDo清除教师抽班结果 = onHost(tryDo清除教师抽班结果);
  c.Do教师抽班撤销复位 = onHost(Do教师抽班撤销复位);
  // Task dialogs; the segment list asks the main window to clear a result before a change.
  c.OpenMEXPsDialog = OpenMEXPsDialog;
  c.OpenBansDialog = OpenBansDialog;
  c.OpenBzrsDialog = OpenBzrsDialog;
  c.OpenInstInfoDialog = OpenInstInfoDialog;
  c.Open限次锁定Dialog = Open限次锁定Dialog;
  c.OpenPC0EBookDialog = OpenPC0EBookDialog;
  MEXPsMainHooks().tryDo清除学生分班结果 = [] {
    return mainform && mainform->tryDo清除学生分班结果();
  };
  c.RestartProgram = [](const std::function<void()> &closeAllInstTabs) {
    RestartProgram(closeAllInstTabs);
  };
}
