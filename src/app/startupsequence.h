#pragma once
// The client's start-up, from the moment the program starts until the login dialog has
// done its work: one copy per user, the settings file, the start-up configuration from the
// service, the brand style, the update to the version the service asks for, the welcome
// page, the brand record, the main window (hidden) and the login. Every step either lets it
// go on or ends the program, before the main window is ever shown.
//
// The sequence runs without leaving the process, so tests drive it with a temporary program
// folder and the local service; the windows it needs come in through hooks. It shows its
// messages through prompter() and the download progress through downloadProgress.
//
// Use (main):
//   TStartupSequence startup;                  // arguments and program file from Qt
//   startup.downloadProgress = &doingForm;     // the download window (TFMDoing)
//   startup.applyStyle = ...; startup.createMainWindow = ...; startup.showLogin = ...;
//   if (startup.run() == StartupOutcome::End) return 0;
//   mainform->DoAfterUserLogin(); return app.exec();

#include "foundation/basics.h"

#include <QString>
#include <QStringList>
#include <functional>

class ProgressSink;

enum class StartupOutcome { Continue, End };

class TStartupSequence {
public:
  // Takes the arguments and the program file from the running QCoreApplication (the
  // executable's own path, not argv[0]).
  TStartupSequence();

  // The command line, the program first.
  QStringList arguments;
  // The program file's full path.
  QString programFile;
  // Folder of the single-instance lock; empty: the user's runtime folder.
  QString lockFolder;
  // The download window; nothing is shown when none is set.
  ProgressSink *downloadProgress = nullptr;

  // Waits ms milliseconds (the "/restart" delay).
  std::function<void(int ms)> sleepMs;
  // Reads the program file's version record; raises when it has none (default: GetFileInfo).
  std::function<void(const QString &programFile, TFileInfo &info)> readFileInfo;
  // Applies the named style ("Luna" or "Sapphire Kamri"); a style that cannot be applied
  // leaves the default look. Nothing by default.
  std::function<void(const QString &style)> applyStyle;
  // Creates the main window, hidden (Tmainform). Nothing by default.
  std::function<void()> createMainWindow;
  // Shows the login dialog modally (ShowLoginDialog); true when the operator logged in.
  // Without it the program has nothing to log in with and ends.
  std::function<bool()> showLogin;

  // Runs the steps in order. Continue: the operator is logged in and the main window may be
  // shown; End: the program ends now (every message has been shown). A KwError of a step
  // (a missing installation file, a program file without version record, a damaged
  // settings file, a service fault) is shown captioned "错误" and ends the program.
  StartupOutcome run();

  // Fetches the start-up configuration into ProgramState().StartupConfig. A transport
  // failure shows "服务连接失败，请检查网络" (captioned with the program's base name); false
  // then and when the service refuses the brand.
  static bool QueryStartupConfig();

private:
  StartupOutcome runSteps();
};
