// ZelkorKWDemo: a walkthrough of the client's main workflow with pictures of its windows.
//
//   ZelkorKWDemo                 the walkthrough: login, new task, division, export, replay
//   ZelkorKWDemo --shots DIR     pictures of every window and step into DIR, then ends

#include "demo/demoshots.h"
#include "demo/mainwindow.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ZelkorKWDemo"));
  // Only the main window's close and a cancelled login end the program.
  PrepareDemoApplication();

  const QStringList args = QCoreApplication::arguments();
  if (const qsizetype at = args.indexOf(QStringLiteral("--shots")); at > 0) {
    if (at + 1 >= args.size()) {
      std::fputs("usage: ZelkorKWDemo [--shots DIR]\n", stderr);
      return 2;
    }
    const QStringList written = writeDemoShots(args[at + 1]);
    for (const QString &name : written)
      std::printf("%s.png\n", qPrintable(name));
    return written.isEmpty() ? 1 : 0;
  }

  DemoMainWindow window;
  QObject::connect(&window, &DemoMainWindow::programEnded, &app, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  window.Play();
  if (window.Ended())
    return 0;
  return app.exec();
}
