#include "app/commandwiring.h"

#include "app/selfupdate.h"
#include "ui/main/maincommands.h"
#include "ui/wizard/fmnewtask.h"

void InstallMainCommands() {
  TMainCommands &c = MainCommands();
  c.ShowNewTaskWizard = [](QWidget *owner, int classCount) {
    return ShowNewTaskWizard(owner, classCount);
  };
  c.RestartProgram = [](const std::function<void()> &closeAllInstTabs) {
    RestartProgram(closeAllInstTabs);
  };
}
