#include "app/commandwiring.h"

#include "app/programstate.h"
#include "app/selfupdate.h"
#include "ui/main/maincommands.h"
#include "ui/wizard/fmnewtask.h"
#include "ui/workspace/viewforms.h"

void InstallMainCommands() {
  TMainCommands &c = MainCommands();
  c.ShowNewTaskWizard = [](QWidget *owner, int classCount) {
    return ShowNewTaskWizard(owner, classCount);
  };
  // The result summary's contact button shows the account's contact.
  TfacetabfmRet::ContactSource = [] { return ProgramState().AccountServiceContact; };
  c.RestartProgram = [](const std::function<void()> &closeAllInstTabs) {
    RestartProgram(closeAllInstTabs);
  };
}
