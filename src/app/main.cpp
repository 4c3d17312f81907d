// PelsaClient: the desktop program. The start-up sequence (startupsequence.h) runs from the
// program's start to the login: one copy per user, the settings file, the start-up
// configuration, the brand's style, the self-update, the welcome page, the brand record,
// the main window (hidden) and the login dialog. Only after a login is the main window
// shown.

#include "app/commandwiring.h"
#include "app/doingform.h"
#include "app/loginform.h"
#include "app/programstate.h"
#include "app/startupsequence.h"
#include "model/instmanager.h"
#include "service/clientuser.h"
#include "service/currentaccount.h"
#include "ui/main/mainform.h"
#include "ui/widgets/desktopseams.h"
#include "ui/widgets/guardedapplication.h"
#include "ui/widgets/looks.h"

#include <QFileInfo>

#include <memory>

int main(int argc, char **argv) {
  // The embedded browser shares its graphics contexts with the application's; this has to
  // be said before the application exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  GuardedApplication app(argc, argv);
  const QString baseName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  QApplication::setApplicationName(baseName);
  QApplication::setApplicationDisplayName(baseName);
  applyInterfaceFonts();
  applyInterfaceTexts();
  // The look until the installation's brand is known (a message of the first steps).
  applyBrandStyle(brandStyleFor(baseName));
  DesktopSeams seams;
  InstallMainCommands();
  // The model's program-wide objects live from before the main window to the end.
  ModelStartup();

  TFMDoing downloadWindow;
  std::unique_ptr<Tmainform> window;
  TStartupSequence startup;
  startup.downloadProgress = &downloadWindow;
  startup.applyStyle = [](const QString &style) {
    applyBrandStyle(style == QStringLiteral("Luna") ? BrandStyle::Luna : BrandStyle::SapphireKamri);
  };
  startup.createMainWindow = [&window] { window = std::make_unique<Tmainform>(); };
  startup.showLogin = [] { return ShowLoginDialog(); };

  int status = 0;
  if (startup.run() == StartupOutcome::Continue && window) {
    window->DoAfterUserLogin();
    window->show();
    status = QApplication::exec();
  }
  window.reset();
  ModelShutdown();
  ClearCurrentAccount();
  ClearClientUser();
  ClearProgramState();
  return status;
}
