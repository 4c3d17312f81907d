#pragma once
// The desktop program from its start to its end, as main runs it (and as the end-to-end test
// runs it in process): the model's program-wide objects, the main window's commands, the
// start-up sequence with the program's hooks (the download window, the brand style, the main
// window made hidden, the login dialog), the pending files that a program that died left
// settled, then the main window after the login.
//
// Use (main, after the application object, the fonts and DesktopSeams):
//   TClientProgram program;
//   TStartupSequence startup;
//   if (program.Start(startup) == StartupOutcome::End) return 0;
//   return app.exec();

#include "app/startupsequence.h"

#include <QStringList>

#include <memory>

class QString;
class TFMDoing;
class Tmainform;

// Names the application after the program file's base name, the application title (the
// caption of a message box without one). No display name is set: Qt would add it to every
// window's caption.
void NameProgram(const QString &baseName);

class TClientProgram {
public:
  // Connects the main window's commands and makes the model's program-wide objects (task
  // manager, normalising constants), which live from before the main window to the end.
  TClientProgram();
  // Frees the main window (when the program ends with it still there), every open task, the
  // model's objects, the logged-in account and the program-wide state.
  ~TClientProgram();
  TClientProgram(const TClientProgram &) = delete;
  TClientProgram &operator=(const TClientProgram &) = delete;

  // Runs startup (its arguments, program file and lock folder as set on it) with the
  // program's hooks and the login dialog (ShowLoginDialog). Continue: the operator is logged
  // in, and the main window has appeared with the welcome page; End: the program ends now.
  StartupOutcome Start(TStartupSequence &startup);

  // Settles what saves and exports of a program that died left in the task folder
  // (SettlePendingFiles); Start does it right after the login. The tasks that wait (their
  // files kept) are shown to the operator and given back.
  static QStringList SettleLeftPendingFiles();

  // The main window once the start-up made it, else null.
  Tmainform *MainWindow() const { return m_window.get(); }

private:
  std::unique_ptr<TFMDoing> m_doing;
  std::unique_ptr<Tmainform> m_window;
};
