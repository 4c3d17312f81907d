#include "app/commandwiring.h"

#include "app/markwarningform.h"
#include "app/programstate.h"
#include "app/selfupdate.h"
#include "app/setpwform.h"
#include "app/usersettingmexform.h"
#include "app/vfxoptionform.h"
#include "ui/dialogs/classmove.h"
#include "ui/dialogs/fminstinfo.h"
#include "ui/dialogs/fmlimitlock.h"
#include "ui/dialogs/fmmexps.h"
#include "ui/dialogs/fmtasklists.h"
#include "ui/dialogs/pc0ebookforms.h"
#include "ui/dialogs/resultguard.h"
#include "ui/dialogs/stugroups.h"
#include "ui/livedraw/fmexecvfx.h"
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
// action of the window goes off with it, and the window's rules put them back.
class TMainformCommandHost final : public TMainCommandHost {
public:
  explicit TMainformCommandHost(Tmainform &form) : m_form(form) {}
  QWidget *CommandWindow() override { return &m_form; }
  QList<QAction *> CommandActions() override { return m_form.CommandActions(); }
  void ApplyCommandRules() override { m_form.ApplyCommandRules(); }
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

// A task dialog opened on the main window: a change it makes that a student division result
// would not survive first goes through the window's tryDo清除学生分班结果.
template <class... A>
std::function<void(QWidget *, A...)> withResultGuard(void (*open)(QWidget *, A...)) {
  return [open](QWidget *owner, A... args) {
    auto *form = qobject_cast<Tmainform *>(owner);
    ClearStudentResultFirstScope guard([form] { return form && form->tryDo清除学生分班结果(); });
    open(owner, args...);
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
  // The live draw screen of the runs with 生VFX / 师VFX.
  setRunLiveDraw([](TMainCommandHost &host, int bits) { return RunLiveDraw(host, quint8(bits)); });
  c.Open调班Dialog = Open调班Dialog;
  c.OpenKunsDialog = withResultGuard(OpenKunsDialog);
  c.OpenSansDialog = withResultGuard(OpenSansDialog);
  c.OpenMEXPsDialog = withResultGuard(OpenMEXPsDialog);
  c.OpenBansDialog = OpenBansDialog;
  c.OpenBzrsDialog = OpenBzrsDialog;
  c.OpenInstInfoDialog = OpenInstInfoDialog;
  c.Open限次锁定Dialog = Open限次锁定Dialog;
  c.OpenPC0EBookDialog = OpenPC0EBookDialog;
  c.OpenSetPWDialog = OpenSetPWDialog;
  c.OpenXingmingMarkWarningDialog = OpenXingmingMarkWarningDialog;
  c.OpenUserSettingMEXDialog = OpenUserSettingMEXDialog;
  c.OpenVFXOptionDialog = OpenVFXOptionDialog;
  c.RestartProgram = [](const std::function<void()> &closeAllInstTabs) {
    RestartProgram(closeAllInstTabs);
  };
}
