// PelsaClient: the desktop program. Until the start-up sequence is in place it opens an
// empty main window.

#include "ui/widgets/desktopseams.h"
#include "ui/widgets/guardedapplication.h"
#include "ui/widgets/looks.h"

#include <QFileInfo>
#include <QMainWindow>

int main(int argc, char **argv) {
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

  QMainWindow window;
  window.setObjectName(QStringLiteral("mainform"));
  window.resize(designPx(1018), designPx(631));
  window.show();
  return QApplication::exec();
}
