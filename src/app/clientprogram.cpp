#include "app/clientprogram.h"

#include "app/commandwiring.h"
#include "app/doingform.h"
#include "app/loginform.h"
#include "app/programstate.h"
#include "app/reloginform.h"
#include "foundation/kwerror.h"
#include "model/instmanager.h"
#include "service/clientuser.h"
#include "service/currentaccount.h"
#include "service/isr.h"
#include "service/localtaskcommit.h"
#include "service/sessionrenewal.h"
#include "ui/main/mainform.h"
#include "ui/widgets/looks.h"

#include <QCoreApplication>
#include <QDebug>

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

void TClientProgram::SettleLeftPendingFiles() {
  // Saves and exports cut short by a program that died: finished or undone now. A service
  // that fails here leaves them for the next start or the next open of their task.
  try {
    SettlePendingFiles(*GetISr());
  } catch (const KwError &e) {
    qWarning().noquote() << "pending files not settled:" << e.message();
  }
}

StartupOutcome TClientProgram::Start(TStartupSequence &startup) {
  m_doing = std::make_unique<TFMDoing>();
  startup.downloadProgress = m_doing.get();
  startup.applyStyle = [](const QString &style) { applyBrandStyle(style); };
  startup.createMainWindow = [this] { m_window = std::make_unique<Tmainform>(); };
  startup.showLogin = [] { return ShowLoginDialog(); };
  if (startup.run() == StartupOutcome::End || !m_window)
    return StartupOutcome::End;
  SettleLeftPendingFiles();
  m_window->DoAfterUserLogin();
  m_window->show();
  return StartupOutcome::Continue;
}
