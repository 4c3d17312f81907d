// The main window: without a task (the start picture) and with one task open, and with the
// task's three views on each of the screens. The main window also owns every other pictured
// window, as in the program.

#include "shotwindows.h"
#include "uishot.h"

#include "model/ban.h"
#include "model/inst.h"
#include "support/fixturetask.h"
#include "support/loggedinstate.h"
#include "ui/main/mainform.h"
#include "ui/widgets/looks.h"
#include "ui/workspace/facetab.h"
#include "ui/workspace/instudioform.h"

#include <QTabWidget>

#include <deque>
#include <memory>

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

FixtureTaskOptions realTask() {
  FixtureTaskOptions o;
  o.students = 300;
  o.classes = 8;
  o.longNames = true;
  return o;
}

namespace {
std::unique_ptr<Tmainform> g_owner;
} // namespace

QWidget *shotOwner() {
  if (!g_owner) {
    g_owner.reset(loggedInMainWindow(THV::H));
    g_owner->show();
  }
  return g_owner.get();
}

void freeShotOwner() {
  g_owner.reset();
}

namespace {

UiShot mainShot("main", [] { return loggedInMainWindow(THV::H); });

UiShot mainTaskShot("main-task",
                    [] { return loggedInMainWindow(THV::H, MakeFixtureTask(realTask())); });

UiShot mainVerticalShot("main-vertical",
                        [] { return loggedInMainWindow(THV::V, MakeFixtureTask(realTask())); });

// The main window filling a screen with the task open on one of its views.
QWidget *onView(Tfacetab *(*view)(TInstudioForm *)) {
  Tmainform *w = loggedInMainWindow(THV::H, MakeFixtureTask(realTask()));
  if (TInstudioForm *ws = w->ActiveInstudioForm())
    if (Tfacetab *tab = view(ws))
      ws->pg()->setCurrentWidget(tab);
  return w;
}

const bool g_views = [] {
  static std::deque<UiShot> shots;
  struct View {
    const char *name;
    Tfacetab *(*tab)(TInstudioForm *);
  };
  const View views[] = {
      {"students", [](TInstudioForm *ws) { return ws->TabOfStudents(); }},
      {"class", [](TInstudioForm *ws) { return ws->TabOfBan(ws->Inst()->Bans()->Item(1)); }},
      {"result", [](TInstudioForm *ws) { return ws->TabOfRet(); }}};
  for (const QSize &screen : shotScreens())
    for (const View &v : views)
      shots.emplace_back(
          QStringLiteral("main-%1-%2").arg(QLatin1String(v.name), screenName(screen)), screen,
          screen != shotScreens().first(), [tab = v.tab] { return onView(tab); });
  return true;
}();

} // namespace
