#include "app/commandwiring.h"

#include "app/selfupdate.h"
#include "ui/main/maincommands.h"

void InstallMainCommands() {
  TMainCommands &c = MainCommands();
  c.RestartProgram = [](const std::function<void()> &closeAllInstTabs) {
    RestartProgram(closeAllInstTabs);
  };
}
