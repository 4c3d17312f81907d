// PelsaClient: the desktop program. Until the login dialog is in place it opens the main
// window without a login (no profile: the start picture, the commands that need no
// account); then main runs TStartupSequence (startupsequence.h) with createMainWindow
// making the Tmainform and showLogin the login dialog.

#include "app/commandwiring.h"
#include "ui/main/mainform.h"
#include "ui/widgets/desktopseams.h"
#include "ui/widgets/guardedapplication.h"
#include "ui/widgets/looks.h"

#include <QFileInfo>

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
  // The brand comes from the installation's settings file once the start-up sequence
  // reads it; until then the program's own name decides.
  applyBrandStyle(brandStyleFor(baseName));
  DesktopSeams seams;
  InstallMainCommands();

  Tmainform window;
  window.DoAfterUserLogin();
  window.show();
  return QApplication::exec();
}
