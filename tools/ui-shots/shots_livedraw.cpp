// The live draw screen on a school of real size (300 students, names of two to six
// characters) owned by the main window: before the start, during the roll, waiting for
// "敲     定", on the result and with the result bulletin open (a student division and a
// joint run), plus the class list; on each screen, and with 2000 names on 1920 x 1080.

#include "shotwindows.h"
#include "uishot.h"

#include "model/inst.h"
#include "model/instmanager.h"
#include "support/fixturetask.h"
#include "ui/livedraw/fmexecvfx.h"
#include "ui/livedraw/moviescreen.h"

#include <QPushButton>

#include <deque>
#include <memory>
#include <random>

namespace {

class ShotHost : public TLiveDrawHost {
public:
  QWidget *Owner() override { return shotOwner(); }
  TInstudioTab *ActiveInstudioTab() override { return nullptr; }
  void CSPInst(TInst *) override {}
};

// The screen over its own task and item array, both freed with it.
struct ShotScreen {
  ShotHost host;
  TInst *inst = nullptr;
  TLiveItems items;
  TfmExecVFX *screen = nullptr;
};

TfmExecVFX *makeScreen(const FixtureTaskOptions &o, quint8 bits, QSize screen) {
  auto *s = new ShotScreen;
  s->inst = MakeFixtureTask(o);
  const TLiveDrawKinds kinds = LiveDrawKindsOf(bits);
  s->items = BuildLiveItems(*s->inst, kinds);
  LiveDrawTuning().animationSeed = 7;
  // The bulletin of a screen opened on a result is opened by the shot that shows it.
  LiveDrawTuning().bulletinDelayMs = 600000;
  s->screen = new TfmExecVFX(s->host, kinds, s->items, s->host.Owner());
  LiveDrawTuning() = TLiveDrawTuning();
  s->screen->fitTo(QRect(QPoint(0, 0), screen));
  QObject::connect(s->screen, &QObject::destroyed, [s] {
    SetCurrentInst(s->inst);
    InstManager()->RemoveInst(s->inst);
    delete s;
  });
  return s->screen;
}

FixtureTaskOptions undivided(FixtureTaskOptions o) {
  o.divide = false;
  return o;
}

FixtureTaskOptions twoThousand() {
  FixtureTaskOptions o = realTask();
  o.students = 2000;
  o.classes = 40;
  return o;
}

// The states of a student division, on task o and screen.
QWidget *before(const FixtureTaskOptions &o, QSize screen) {
  return makeScreen(undivided(o), 1, screen);
}

QWidget *rolling(const FixtureTaskOptions &o, QSize screen) {
  TfmExecVFX *w = makeScreen(undivided(o), 1, screen);
  w->StateTurnTo(stfbing);
  std::mt19937_64 rng(3);
  w->movieScreen()->cells().fill(rng);
  for (int i = 0; i < 3; ++i)
    w->movieScreen()->cells().roll(rng);
  return w;
}

QWidget *waiting(const FixtureTaskOptions &o, QSize screen) {
  TfmExecVFX *w = makeScreen(undivided(o), 3, screen);
  w->StateTurnTo(stwaitingok);
  w->TimerFlashTimer();
  return w;
}

QWidget *result(const FixtureTaskOptions &o, QSize screen) {
  return makeScreen(o, 1, screen);
}

// The result of a head-teacher draw alone and of a joint run (head teachers with their
// icon), the bulletin not yet open.
QWidget *teachers(const FixtureTaskOptions &o, QSize screen) {
  return makeScreen(o, 2, screen);
}

QWidget *joint(const FixtureTaskOptions &o, QSize screen) {
  return makeScreen(o, 3, screen);
}

QWidget *bulletin(const FixtureTaskOptions &o, QSize screen) {
  TfmExecVFX *w = makeScreen(o, 1, screen);
  w->TimerBulletinTimer();
  return w;
}

const bool g_states = [] {
  static std::deque<UiShot> shots;
  struct State {
    const char *name;
    QWidget *(*make)(const FixtureTaskOptions &, QSize);
  };
  const State states[] = {{"before", before},    {"rolling", rolling},   {"waiting", waiting},
                          {"result", result},    {"teachers", teachers}, {"joint", joint},
                          {"bulletin", bulletin}};
  // 1280 x 720 under the plain names, the other screens with their size.
  for (const QSize &screen : shotScreens()) {
    const bool first = screen == shotScreens().first();
    for (const State &s : states)
      shots.emplace_back(
          first ? QStringLiteral("livedraw-%1").arg(QLatin1String(s.name))
                : QStringLiteral("livedraw-%1-%2").arg(QLatin1String(s.name), screenName(screen)),
          screen, !first, [s, screen] { return s.make(realTask(), screen); });
  }
  for (const State &s : states)
    if (QLatin1String(s.name) != QLatin1String("before") &&
        QLatin1String(s.name) != QLatin1String("teachers"))
      shots.emplace_back(QStringLiteral("livedraw-%1-2000").arg(QLatin1String(s.name)),
                         QSize(1920, 1080), true,
                         [s] { return s.make(twoThousand(), QSize(1920, 1080)); });
  return true;
}();

// A joint run of 1200 names (1170 students, 30 head teachers) on 1920 x 1080.
UiShot joint1200Shot("livedraw-joint-1200", QSize(1920, 1080), true, [] {
  FixtureTaskOptions o = realTask();
  o.students = 1170;
  o.classes = 30;
  return joint(o, QSize(1920, 1080));
});

UiShot jointShot("livedraw-joint-bulletin", QSize(1280, 720), [] {
  TfmExecVFX *w = makeScreen(realTask(), 3, QSize(1280, 720));
  w->TimerBulletinTimer();
  return w;
});

UiShot classesShot("livedraw-classes", QSize(1280, 720), [] {
  TfmExecVFX *w = makeScreen(undivided(realTask()), 3, QSize(1280, 720));
  w->btn目标班级()->setChecked(true);
  w->btnClassesClick();
  return w;
});

} // namespace
