// The live draw screen on the fixture school at a projector's 1280 x 720: before the start,
// during the roll, waiting for "敲     定", and with the result bulletin open (a student
// division and a joint run), plus the class list.

#include "uishot.h"

#include "model/inst.h"
#include "model/instmanager.h"
#include "support/fixturetask.h"
#include "ui/livedraw/fmexecvfx.h"
#include "ui/livedraw/moviescreen.h"

#include <QPushButton>

#include <memory>
#include <random>

namespace {

class ShotHost : public TLiveDrawHost {
public:
  QWidget *Owner() override { return nullptr; }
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

TfmExecVFX *makeScreen(const FixtureTaskOptions &o, quint8 bits) {
  auto *s = new ShotScreen;
  s->inst = MakeFixtureTask(o);
  const TLiveDrawKinds kinds = LiveDrawKindsOf(bits);
  s->items = BuildLiveItems(*s->inst, kinds);
  LiveDrawTuning().animationSeed = 7;
  s->screen = new TfmExecVFX(s->host, kinds, s->items, nullptr);
  s->screen->fitTo(QRect(0, 0, 1280, 720));
  QObject::connect(s->screen, &QObject::destroyed, [s] {
    SetCurrentInst(s->inst);
    InstManager()->RemoveInst(s->inst);
    delete s;
  });
  return s->screen;
}

FixtureTaskOptions undivided() {
  FixtureTaskOptions o;
  o.divide = false;
  return o;
}

UiShot beforeShot("livedraw-before", [] { return makeScreen(undivided(), 1); });

UiShot rollingShot("livedraw-rolling", [] {
  TfmExecVFX *w = makeScreen(undivided(), 1);
  w->StateTurnTo(stfbing);
  std::mt19937_64 rng(3);
  w->movieScreen()->cells().fill(rng);
  for (int i = 0; i < 3; ++i)
    w->movieScreen()->cells().roll(rng);
  return w;
});

UiShot waitingShot("livedraw-waiting", [] {
  TfmExecVFX *w = makeScreen(undivided(), 3);
  w->StateTurnTo(stwaitingok);
  w->TimerFlashTimer();
  return w;
});

UiShot bulletinShot("livedraw-bulletin", [] {
  TfmExecVFX *w = makeScreen({}, 1);
  w->TimerBulletinTimer();
  return w;
});

UiShot jointShot("livedraw-joint-bulletin", [] {
  TfmExecVFX *w = makeScreen({}, 3);
  w->TimerBulletinTimer();
  return w;
});

UiShot classesShot("livedraw-classes", [] {
  TfmExecVFX *w = makeScreen(undivided(), 3);
  w->btn目标班级()->setChecked(true);
  w->btnClassesClick();
  return w;
});

} // namespace
