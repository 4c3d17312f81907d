// PelsaClient: the desktop program. The start-up sequence (startupsequence.h) runs from the
// program's start to the login: one copy per user, the settings file, the start-up
// configuration, the brand's style, the self-update, the welcome page, the brand record,
// the main window (hidden) and the login dialog. Only after a login is the main window
// shown; the program ends when it closes. TClientProgram (clientprogram.h) holds these
// steps, so that the end-to-end test runs them as the program does.

#include "app/clientprogram.h"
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
  NameProgram(baseName);
  applyInterfaceFonts();
  applyInterfaceTexts();
  // The look until the installation's brand is known (a message of the first steps).
  applyBrandStyle(brandStyleFor(baseName));
  DesktopSeams seams;

  TClientProgram program;
  TStartupSequence startup;
  if (program.Start(startup) == StartupOutcome::End)
    return 0;
  return QApplication::exec();
}
