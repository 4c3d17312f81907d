#pragma once
// What the main-window tests set up: a scripted prompter, a fake service, fake welcome
// browsers, addresses caught instead of opened, and a logged-in window. Header only
// (window programs only).

#include "model/instmanager.h"
#include "support/fakeisr.h"
#include "support/fakewelcomebrowser.h"
#include "support/fixturetask.h"
#include "support/loggedinstate.h"
#include "support/scriptedprompter.h"
#include "ui/main/mainform.h"

#include <memory>

class MainWindowTestEnv {
public:
  MainWindowTestEnv() : m_isrScope(isr) {
    Tmainform::OpenUrl = [this](const QUrl &url) {
      opened.append(url);
      return opens;
    };
  }
  ~MainWindowTestEnv() {
    window.reset();
    if (InstManager())
      ModelShutdown();
  }
  MainWindowTestEnv(const MainWindowTestEnv &) = delete;
  MainWindowTestEnv &operator=(const MainWindowTestEnv &) = delete;

  // A logged-in window, shown, in place of the one before. Fixture tasks install a
  // profile of their own: make them before.
  Tmainform &open(const LoggedInOptions &o = {}) {
    window.reset();
    InstallLoggedInState(o);
    window = std::make_unique<Tmainform>();
    window->DoAfterUserLogin();
    window->show();
    return *window;
  }

  ScriptedPrompter prompter;
  FakeIsr isr;
  std::unique_ptr<FakeWelcomeBrowserScope> browsers = std::make_unique<FakeWelcomeBrowserScope>();
  std::unique_ptr<Tmainform> window;
  QList<QUrl> opened;
  bool opens = true; // whether a program takes what is opened

private:
  FakeIsrScope m_isrScope;
};

// A small fixture task without a division result.
inline TInst *PlainFixtureTask(bool headTeachers = true) {
  FixtureTaskOptions o;
  o.divide = false;
  o.students = 40;
  o.headTeachers = headTeachers;
  return MakeFixtureTask(o);
}
