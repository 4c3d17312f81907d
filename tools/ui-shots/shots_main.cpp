// The main window: without a task (the start picture) and with one task open.

#include "shotwindows.h"
#include "uishot.h"

#include "support/fixturetask.h"
#include "support/loggedinstate.h"
#include "ui/main/mainform.h"
#include "ui/widgets/looks.h"

// The fixture task installs a profile of its own: it is made before the logged-in state.
Tmainform *loggedInMainWindow(THV bar, TInst *task, const std::function<void()> &adjust) {
  // The light panel scheme goes with the "Luna" look.
  InstallLoggedInState({.luna = activeBrandStyle() == BrandStyle::Luna});
  ClientUser().cuv.BtnBarHV = bar;
  if (adjust)
    adjust();
  auto *w = new Tmainform;
  w->DoAfterUserLogin();
  if (task)
    w->OpenInstudioTab(task);
  return w;
}

namespace {

UiShot mainShot("main", [] { return loggedInMainWindow(THV::H); });

UiShot mainTaskShot("main-task", [] { return loggedInMainWindow(THV::H, MakeFixtureTask()); });

UiShot mainVerticalShot("main-vertical",
                        [] { return loggedInMainWindow(THV::V, MakeFixtureTask()); });

} // namespace
