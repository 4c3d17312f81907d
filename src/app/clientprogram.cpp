#include "app/clientprogram.h"

#include "app/commandwiring.h"
#include "app/doingform.h"
#include "app/loginform.h"
#include "app/programstate.h"
#include "app/reloginform.h"
#include "model/instmanager.h"
#include "service/clientuser.h"
#include "service/currentaccount.h"
#include "service/sessionrenewal.h"
#include "ui/main/mainform.h"
#include "ui/widgets/looks.h"

#include <QCoreApplication>

void NameProgram(const QString &baseName) {
  QCoreApplication::setApplicationName(baseName);
}

TClientProgram::TClientProgram() {
  InstallMainCommands();
  InstallSessionRenewer();
  ModelStartup();
}

TClientProgram::~TClientProgram() {
  m_window.reset();
  m_doing.reset();
  ModelShutdown();
  setSessionRenewer({});
  ClearCurrentAccount();
  ClearClientUser();
  ClearProgramState();
}

StartupOutcome TClientProgram::Start(TStartupSequence &startup) {
  m_doing = std::make_unique<TFMDoing>();
  startup.downloadProgress = m_doing.get();
  startup.applyStyle = [](const QString &style) { applyBrandStyle(style); };
  startup.createMainWindow = [this] { m_window = std::make_unique<Tmainform>(); };
  startup.showLogin = [] { return ShowLoginDialog(); };
  if (startup.run() == StartupOutcome::End || !m_window)
    return StartupOutcome::End;
  m_window->DoAfterUserLogin();
  m_window->show();
  return StartupOutcome::Continue;
}
