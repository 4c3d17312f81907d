// The main window: without a task (the start picture) and with one task open.

#include "uishot.h"

#include "support/fixturetask.h"
#include "support/loggedinstate.h"
#include "ui/main/mainform.h"
#include "ui/widgets/looks.h"

namespace {

// The fixture task installs a profile of its own: it is made before the logged-in state.
Tmainform *loggedInWindow(THV bar, TInst *task = nullptr) {
  // The light panel scheme goes with the "Luna" look.
  InstallLoggedInState({.luna = activeBrandStyle() == BrandStyle::Luna});
  ClientUser().cuv.BtnBarHV = bar;
  auto *w = new Tmainform;
  w->DoAfterUserLogin();
  if (task)
    w->OpenInstudioTab(task);
  return w;
}

UiShot mainShot("main", [] { return loggedInWindow(THV::H); });

UiShot mainTaskShot("main-task", [] { return loggedInWindow(THV::H, MakeFixtureTask()); });

UiShot mainVerticalShot("main-vertical", [] { return loggedInWindow(THV::V, MakeFixtureTask()); });

} // namespace
