#include "app/clientprogram.h"

#include "app/commandwiring.h"
#include "app/doingform.h"
#include "app/programstate.h"
#include "model/instmanager.h"
#include "service/currentaccount.h"
#include "ui/main/mainform.h"
#include "ui/widgets/looks.h"

TClientProgram::TClientProgram() {
  ModelStartup();
  InstallMainCommands();
}

TClientProgram::~TClientProgram() {
  m_window.reset();
  m_doing.reset();
  ModelShutdown();
  ClearCurrentAccount();
  ClearProgramState();
}

StartupOutcome TClientProgram::Start(TStartupSequence &startup) {
  m_doing = std::make_unique<TFMDoing>();
  startup.downloadProgress = m_doing.get();
  startup.applyStyle = [](const QString &style) { applyBrandStyle(style); };
  startup.createMainWindow = [this] { m_window = std::make_unique<Tmainform>(); };
  startup.showLogin = showLogin;
  if (startup.run() == StartupOutcome::End)
    return StartupOutcome::End;
  m_window->DoAfterUserLogin();
  m_window->show();
  return StartupOutcome::Continue;
}
