#include "app/clientprogram.h"

#include "app/commandwiring.h"
#include "app/doingform.h"
#include "app/loginform.h"
#include "app/programstate.h"
#include "app/reloginform.h"
#include "foundation/kwerror.h"
#include "foundation/prompter.h"
#include "model/instmanager.h"
#include "service/clientuser.h"
#include "service/cuclasses.h"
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

QStringList TClientProgram::SettleLeftPendingFiles() {
  // Saves and exports cut short by a program that died: finished or undone now. A save the
  // service does not settle keeps its files for the next start or the next open of its
  // task, and the operator is told which tasks wait and why.
  QStringList waiting;
  // An account whose code makes no folder name has no local tasks to settle (its operator
  // is told so where a local task would be made).
  if (!UserCodeFitsFolder(CurrentUserCode()))
    return waiting;
  try {
    waiting = SettlePendingFiles(*GetISr());
  } catch (const KwError &e) {
    // The task folder cannot be made or read: no task's save is known to wait.
    qWarning().noquote() << "pending saves not looked for:" << e.message();
    return waiting;
  }
  if (!waiting.isEmpty()) {
    qWarning().noquote() << "pending saves not settled:" << waiting.join(QStringLiteral("; "));
    prompter().inform(PendingWaitText(waiting), QStringLiteral("提示"), PromptIcon::Warning);
  }
  return waiting;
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
