/*
 * Runs the live draw as a modal full-area screen driven by a state machine. The main button leads
 * from stbefore through the countdown st321 to stfbing, where a worker thread executes the draw
 * while the grid flashes; success leads to stwaitingok, and a second press to stlotted with the
 * real result and its bulletin. A failed run, or clearing the result, goes back to stbefore.
 * StateTurnTo() derives the buttons from the state, so transitions go through it. Widgets are
 * touched on the window thread alone: the worker reports by a queued signal, and its messages are
 * kept by TLiveDrawPrompter until the run is over.
 */
#include "ui/livedraw/fmexecvfx.h"

#include "foundation/kwerror.h"
#include "foundation/randomsource.h"
#include "model/inst.h"
#include "ui/livedraw/livedrawpictures.h"
#include "ui/livedraw/moviescreen.h"
#include "ui/main/commandhost.h"
#include "ui/main/runcommands.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/messageboxprompter.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/shadowlabel.h"
#include "ui/widgets/slotguard.h"
#include "ui/workspace/instudiotab.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QtDebug>

using namespace Qt::Literals::StringLiterals;

namespace {

// StateTurnTo() shows kStart in stbefore and kConfirm in the other states, along with the matching
// picture.
const QString kStart = u"开     始"_s;
const QString kConfirm = u"敲     定"_s;

// The main button's two pictures: gold for "开     始", red for "敲     定".
QString mainButtonStyle(bool second) {
  const QString face = second ? u"stop:0 #ff6a5c, stop:0.5 #e3262d, stop:1 #a5101a"_s
                              : u"stop:0 #ffd46b, stop:0.5 #f39a1e, stop:1 #c9610e"_s;
  return u"QPushButton { color: white; border: 3px solid #ffe7a3; border-radius: 14px;"
         " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "_s +
         face +
         u"); padding: 4px 18px; }"
         "QPushButton:hover { border-color: #ffffff; }"
         "QPushButton:pressed { padding-top: 7px; }"
         "QPushButton:disabled { color: #c9d2ea; border-color: #7d89ab;"
         " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #7a86a6,"
         " stop:1 #46506c); }"_s;
}

// The checked look marks the button whose bulletin is open.
QString toggleButtonStyle() {
  return u"QPushButton { color: white; border: 2px solid #6f9bff; border-radius: 10px;"
         " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2f6fe0, stop:1 #0b2f86);"
         " padding: 4px 14px; }"
         "QPushButton:hover { border-color: #ffffff; }"
         "QPushButton:checked { color: #0b1f5c; border-color: #fff1c2;"
         " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffe08a, stop:1 #e6a21b); }"
         "QPushButton:disabled { color: #8e9bbd; border-color: #3c4f86;"
         " background: #16295f; }"_s;
}

QString exitButtonStyle() {
  return u"QPushButton { color: white; border: 1px solid #6f9bff; border-radius: 8px;"
         " background: rgba(11, 47, 134, 200); padding: 2px 10px; }"
         "QPushButton:hover { background: transparent; border-color: transparent; }"
         "QPushButton:disabled { color: #6d7aa0; border-color: #2b3c70; }"_s;
}

QPushButton *makeButton(const QString &text, double points, const QString &style, QWidget *parent) {
  auto *b = new QPushButton(text, parent);
  b->setFont(LiveFont(points, true));
  b->setCursor(Qt::PointingHandCursor);
  // No button takes the focus or becomes default by itself, so keys reach the dialog: Escape goes
  // to its keyPressEvent and Enter to the one default button, FBtndo.
  b->setAutoDefault(false);
  b->setFocusPolicy(Qt::NoFocus);
  b->setStyleSheet(style);
  return b;
}

// Uses the widget's current size, so resize it before the call.
void centreAt(QWidget *w, int cx, int cy) {
  w->move(cx - w->width() / 2, cy - w->height() / 2);
}

} // namespace

// ---------------------------------------------------------------------------------------

void TLiveDrawHost::SuccessReportToSvr(TInst &inst, QObject *sender) {
  学生分班SuccessReportToSvr(inst, sender);
}

void TLiveDrawHost::FailureReportToSvr(TInst &inst, QObject *sender) {
  学生分班FailureReportToSvr(inst, sender);
}

namespace {

// The main window's command host as the screen's host.
class TCommandLiveDrawHost final : public TLiveDrawHost {
public:
  // Holds a reference only. RunLiveDraw keeps the adapter on its stack, which is enough because
  // the screen is modal and gone before that call returns.
  explicit TCommandLiveDrawHost(TMainCommandHost &host) : FHost(host) {}
  QWidget *Owner() override { return FHost.CommandWindow(); }
  TInstudioTab *ActiveInstudioTab() override { return FHost.ActiveInstudioTab(); }
  void CSPInst(TInst *inst) override { FHost.CSPInst(inst); }

private:
  TMainCommandHost &FHost;
};

} // namespace

bool RunLiveDraw(TMainCommandHost &host, quint8 bits) {
  TCommandLiveDrawHost liveHost(host);
  return RunLiveDraw(liveHost, bits);
}

// Returns true once the screen has been shown, whatever was drawn or cancelled on it, and false
// when the number of participants does not suit the grid, so that the caller runs the draw without
// a show. The active page's task is made current first, because the screen's constructor reads
// CurrentInst() itself.
bool RunLiveDraw(TLiveDrawHost &host, quint8 bits) {
  const TLiveDrawKinds kinds = LiveDrawKindsOf(bits);
  if (TInstudioTab *page = host.ActiveInstudioTab(); page && CurrentInst() != page->Inst())
    SetCurrentInst(page->Inst());
  TInst *inst = CurrentInst();
  if (!inst)
    kwRaise(u"CurrentInst"_s);
  const TLiveItems items = BuildLiveItems(*inst, kinds);
  // No grid size means too few or too many items, and the count tells which of the two messages
  // applies.
  if (!LiveGridSize(items.count())) {
    prompter().inform(items.count() < 2
                          ? u"参加现场抽签的人数少于2人，无法显示现场效果，将直接执行。"_s
                          : u"参加现场抽签的人数超过10000人，无法显示现场效果，将直接执行。"_s,
                      u"提示"_s, PromptIcon::Information);
    return false;
  }
  TfmExecVFX screen(host, kinds, items, host.Owner());
  execModal(screen);
  return true;
}

// ---------------------------------------------------------------------------------------

TThreadKW::TThreadKW(TLiveDrawEngine &engine, TLiveDrawKind kind, int floorMs, std::uint64_t seed)
    : FEngine(engine), FKind(kind), FFloorMs(floorMs), FSeed(seed) {}

void TThreadKW::run() {
  QElapsedTimer clock;
  clock.start();
  // A seed of 0 leaves the random source as it is. Seeding is done here rather than in the
  // constructor, so it happens on the thread that draws.
  if (FSeed != 0)
    RandomSource::setSeed(FSeed);
  bool ok = false;
  bool raised = false;
  try {
    // No exception may leave run(), as that would end the program. Each one is logged and reported
    // as raised, which workerDone tells apart from a run that just returned false.
    ok = FEngine.Execute(FKind);
  } catch (const KwError &e) {
    raised = true;
    qWarning().noquote() << "live draw run failed:" << e.message();
  } catch (const std::exception &e) {
    raised = true;
    qWarning() << "live draw run failed:" << e.what();
  } catch (...) {
    raised = true;
    qWarning() << "live draw run failed";
  }
  if (ok) {
    // A successful draw is stretched to the floor time so that the flashing can be seen: with a
    // floor of 3000 ms and a draw of 200 ms the thread sleeps 2800 ms. A failure is reported at
    // once.
    const qint64 elapsed = clock.elapsed();
    if (elapsed < FFloorMs)
      QThread::msleep(static_cast<unsigned long>(FFloorMs - elapsed));
  }
  FElapsed = clock.elapsed();
  emit done(ok, raised);
}

// ---------------------------------------------------------------------------------------

PromptAnswer TLiveDrawPrompter::ask(const QString &text, const QString &caption, PromptIcon icon,
                                    PromptButtons buttons) {
  // On the window thread the question is asked right away, over the screen when it is visible; the
  // screen stays on top, so a box belonging to another window could end up behind it.
  if (QThread::currentThread() == FScreen->thread()) {
    if (auto *boxes = dynamic_cast<MessageBoxPrompter *>(FOuter))
      return boxes->askOver(FScreen->isVisible() ? FScreen : MessageBoxPrompter::boxParent(), text,
                            caption, icon, buttons);
    return FOuter->ask(text, caption, icon, buttons);
  }
  // Off the window thread no box can be opened. A plain message has just one possible answer, so
  // it is kept for showKept() and answered at once; the worker never waits for the operator.
  if (buttons == PromptButtons::Ok) {
    QMutexLocker lock(&FMutex);
    FKept.append({text, caption, icon});
    return PromptAnswer::Ok;
  }
  // A real question cannot be put off, since the worker needs the answer now, so it gets the one
  // that closing the box would give.
  qWarning().noquote() << "question off the window thread answered as closed:" << text;
  return escapeAnswer(buttons);
}

void TLiveDrawPrompter::showKept() {
  QList<TKept> kept;
  {
    // The list is taken out under the lock and shown after it is released: a message box runs its
    // own event loop, and holding the mutex that long would block a thread calling ask().
    QMutexLocker lock(&FMutex);
    kept.swap(FKept);
  }
  for (const TKept &k : kept)
    ask(k.text, k.caption, k.icon, PromptButtons::Ok);
}

// ---------------------------------------------------------------------------------------

TfmExecVFX::TfmExecVFX(TLiveDrawHost &host, const TLiveDrawKinds &kinds, const TLiveItems &items,
                       QWidget *owner)
    : QDialog(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FHost(host),
      FEngine(liveDrawEngine()), FKinds(kinds), FItems(items), FInst(CurrentInst()),
      FTuning(LiveDrawTuning()),
      FRng(FTuning.animationSeed != 0 ? FTuning.animationSeed : std::random_device()()),
      FPrompter(this, &prompter()), FPrompterScope(&FPrompter) {
  // Both checks come before the movie screen is made, which needs the task and a valid grid size.
  if (!FInst)
    kwRaise(u"CurrentInst"_s);
  const std::optional<TRC> rc = LiveGridSize(items.count());
  if (!rc)
    kwRaise(u"TMovieScreen.Create"_s);
  FRC = *rc;
  setObjectName(u"fmExecVFX"_s);
  setWindowTitle(FKinds.students ? u"分班现场"_s : u"抽签现场"_s);
  setModal(true);

  FMovieScreen = new TMovieScreen(FRC, FItems, *FInst, FState, this);

  FBtndo = makeButton(kStart, 24, mainButtonStyle(false), this);
  FBtndo->setDefault(true);
  FBtnExit = makeButton(u"退出>>"_s, 12, exitButtonStyle(), this);
  FBtnResult =
      makeButton(FKinds.students ? u"分班结果"_s : u"抽签结果"_s, 20, toggleButtonStyle(), this);
  FBtnClasses = makeButton(u"班级名单"_s, 16, toggleButtonStyle(), this);
  FBtnTeachers = makeButton(u"教师名单"_s, 16, toggleButtonStyle(), this);
  // Checkable but not in an exclusive group, because having none pressed is a normal state;
  // pressOnly() keeps at most one down.
  for (QPushButton *b : {FBtnResult, FBtnClasses, FBtnTeachers})
    b->setCheckable(true);
  FBtnExit->resize(designPx(110), designPx(40));

  auto *done =
      new ShadowLabel(FKinds.students ? u"学生分班已完成！"_s : u"班主任抽签已完成！"_s, this);
  done->setFont(LiveFont(30, true));
  done->setTextColor(QColor(255, 214, 102));
  done->setShadowColor(QColor(0, 0, 0, 170));
  done->setAlignment(Qt::AlignCenter);
  done->adjustSize();
  // The margin leaves room for the shadow around the text. placeControls() centres the label by
  // this size and does not resize it.
  done->resize(done->width() + designPx(24), done->height() + designPx(12));
  FLbDone = done;

  FProgressBar = new QProgressBar(this);
  FProgressBar->setTextVisible(false);
  FProgressBar->hide();
  FProgressBar->setStyleSheet(u"QProgressBar { background: rgb(1,24,88); border: none; }"
                              "QProgressBar::chunk { background: rgb(255,214,102); }"_s);

  connect(FBtndo, &QPushButton::clicked, this, &TfmExecVFX::btndoClick);
  connect(FBtnExit, &QPushButton::clicked, this, &TfmExecVFX::btnExitClick);
  connect(FBtnResult, &QPushButton::clicked, this, &TfmExecVFX::btnResultClick);
  connect(FBtnClasses, &QPushButton::clicked, this, &TfmExecVFX::btnClassesClick);
  connect(FBtnTeachers, &QPushButton::clicked, this, &TfmExecVFX::btnTeachersClick);

  theTimer321.setInterval(FTuning.countdownMs);
  connect(&theTimer321, &QTimer::timeout, this, &TfmExecVFX::theTimer321Timer);
  Timer延迟加载抽签结果.setInterval(FTuning.bulletinDelayMs);
  connect(&Timer延迟加载抽签结果, &QTimer::timeout, this, &TfmExecVFX::TimerBulletinTimer);

  QScreen *monitor = owner ? owner->screen() : QGuiApplication::primaryScreen();
  // This runs placeControls(), which touches the controls made above, so it has to follow them.
  fitTo(monitor ? monitor->availableGeometry() : QRect(0, 0, 1024, 768));

  // A task that already has a result opens in stlotted with that result in the grid. Its bulletin
  // waits for the timer, so the screen can appear first.
  const bool present = FKinds.students ? FInst->生Execinfo.Executed : FInst->师Execinfo.Executed;
  StateTurnTo(present ? stlotted : stbefore);
  if (present) {
    placeResult();
    Timer延迟加载抽签结果.start();
  }
}

TfmExecVFX::~TfmExecVFX() {
  // The timers stop first so that no tick arrives during the teardown. The wait at the end is
  // needed because destroying a running QThread is fatal, and the worker still uses the engine.
  theTimer321.stop();
  Timer延迟加载抽签结果.stop();
  if (Bulletin) {
    for (QPushButton *b : {FBtnResult, FBtnClasses, FBtnTeachers})
      b->setChecked(false);
    CloseBulletin(true);
  }
  if (FWorker)
    FWorker->wait();
}

void TfmExecVFX::fitTo(const QRect &area) {
  setGeometry(area);
  placeControls();
}

void TfmExecVFX::setState(TState s) {
  // The signal marks real changes only; entering the present state again is silent.
  if (s == FState)
    return;
  FState = s;
  emit stateEntered(int(s));
}

void TfmExecVFX::StateTurnTo(TState s) {
  // The controls are refreshed even when the state stays the same. btndoClick relies on this: it
  // sets stlotted early with setState() and brings the buttons up to date later.
  setState(s);
  const bool teachers = FKinds.teachers;
  // Lists and exit are available only at rest, before a draw or after its confirmation.
  const bool resting = FState == stbefore || FState == stlotted;
  FBtnClasses->setVisible(teachers);
  FBtnTeachers->setVisible(teachers);
  FBtnClasses->setEnabled(resting);
  FBtnTeachers->setEnabled(resting);
  FBtnExit->setEnabled(resting);
  FLbDone->setVisible(FState == stlotted);
  FBtnResult->setVisible(FState == stlotted);
  FBtnResult->setChecked(FState == stlotted);
  FBtndo->setText(FState == stbefore ? kStart : kConfirm);
  FBtndo->setStyleSheet(mainButtonStyle(FState != stbefore));
  // In stfbing the main button is visible but disabled, already reading kConfirm; success then
  // enables it. In stlotted the result button takes its place.
  FBtndo->setVisible(FState != st321 && FState != stlotted);
  FBtndo->setEnabled(FState == stbefore || FState == stwaitingok);
  if (FState == st321) {
    // The countdown starts at 3 with a digit as high as the grid; theTimer321Timer() shrinks it
    // from there.
    FMovieScreen->plbx()->FInt321 = 3;
    FMovieScreen->plbx()->FFontSize321 = FMovieScreen->height();
  }
  FMovieScreen->repaintGrid();
}

void TfmExecVFX::do空显() {
  FMovieScreen->clearAll();
}

bool TfmExecVFX::canClose() const {
  // The exit button doubles as the flag for a resting state. It also counts as disabled while
  // OpenBulletin() has the whole screen disabled, so the screen cannot close during a build.
  return FBtnExit->isEnabled() && !(FWorker && FWorker->isRunning());
}

void TfmExecVFX::placeControls() {
  const int W = width();
  const int H = height();
  // Rendered anew for the current size, because paintEvent draws it unscaled.
  FBackground = LiveBackground(size());
  FMovieScreen->layOut(
      QRect(roundEven(0.1 * W), roundEven(0.15 * H), roundEven(0.8 * W), roundEven(0.7 * H)));
  // The buttons shrink on small screens so that the three of a row never overlap.
  const int mainW = std::min(designPx(260), roundEven(0.17 * W));
  const int mainH = std::min(designPx(72), roundEven(0.085 * H));
  // The left list button starts at 0.275 W and is at most 0.215 W less half the main button wide,
  // so it ends about 0.01 W before the main button. At W = 1366 with a main width of 232 the limit
  // is 294 - 116 = 178: the list button ends at 376 + 178 = 554 and the main one starts at 567.
  const int listW = std::min(designPx(180), roundEven(0.215 * W) - mainW / 2);
  const int listH = std::min(designPx(60), roundEven(0.075 * H));
  FBtndo->resize(mainW, mainH);
  FBtnResult->resize(mainW, mainH);
  FBtnClasses->resize(listW, listH);
  FBtnTeachers->resize(listW, listH);
  const int cy = roundEven(0.9 * H);
  centreAt(FBtndo, W / 2, cy);
  centreAt(FBtnResult, W / 2, cy);
  FBtnClasses->move(roundEven(0.275 * W), cy - FBtnClasses->height() / 2);
  FBtnTeachers->move(W - roundEven(0.275 * W) - FBtnTeachers->width(),
                     cy - FBtnTeachers->height() / 2);
  centreAt(FLbDone, W / 2, roundEven(0.1 * H));
  FBtnExit->move(W - FBtnExit->width() - designPx(24), designPx(20));
  FProgressBar->resize(std::max(1, roundEven(0.4 * W)), 7);
  // Comes last, since bulletinArea() reads the geometry of the label and buttons placed above.
  if (Bulletin)
    Bulletin->fitInto(bulletinArea());
}

QRect TfmExecVFX::bulletinArea() const {
  const int gap = designPx(6);
  // Measured from the done label and the main button even while they are hidden; the result button
  // shares the main one's size and place. A negative height is cut to 0, and fitInto() then uses
  // its smallest panel.
  const int top = FLbDone->geometry().bottom() + 1 + gap;
  const int bottom = std::min(FBtndo->y(), FBtnClasses->y()) - gap;
  return QRect(0, top, width(), std::max(0, bottom - top));
}

void TfmExecVFX::showEvent(QShowEvent *event) {
  placeControls();
  QDialog::showEvent(event);
}

void TfmExecVFX::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  placeControls();
}

void TfmExecVFX::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.drawPixmap(0, 0, FBackground);
}

// ---------------------------------------------------------------------------------------

bool TfmExecVFX::preRunStep() {
  TInstudioTab *page = FHost.ActiveInstudioTab();
  // Without a result a simple confirmation decides. With one, the operator must agree to clear it;
  // the page is told before the engine clears it and the host is called after. False means
  // declined, with nothing changed.
  const bool present = FKinds.students ? FInst->生Execinfo.Executed : FInst->师Execinfo.Executed;
  if (!present)
    return FEngine.Confirm(FKinds.kind);
  if (!FEngine.ConfirmClear(FKinds.kind))
    return false;
  if (page && FKinds.students)
    page->DoBefore_ud生抽();
  if (page && FKinds.teachers)
    page->DoBefore_Ud师抽();
  FEngine.ClearResult(FKinds.kind);
  FHost.CSPInst(FInst);
  return true;
}

void TfmExecVFX::btndoClick() {
  guardSlot(this, [&] {
    switch (FState) {
    case stbefore:
      if (preRunStep()) {
        // Nothing is drawn yet: the engine only prepares here, and the worker starts when the
        // countdown is over.
        FEngine.BeforeRun(FKinds.kind);
        StateTurnTo(st321);
        theTimer321.start();
      }
      return;
    case stwaitingok: {
      // No second press while the report is on its way.
      FBtndo->setEnabled(false);
      // The timers go before the result is placed, or the next flash would overwrite it with
      // random pairings.
      freeRunTimers();
      // The state is changed before the report and the bulletin, while the buttons follow further
      // down with StateTurnTo(), once the bulletin is open.
      setState(stlotted);
      placeResult();
      FHost.SuccessReportToSvr(inst(), this);
      pressOnly(FBtnResult);
      OpenBulletin(TBuKind::buk抽签结果);
      StateTurnTo(stlotted);
      TInstudioTab *page = FHost.ActiveInstudioTab();
      if (page && FKinds.students)
        page->DoAfter_Do生抽();
      if (page && FKinds.teachers)
        page->DoAfter_do师抽();
      FHost.CSPInst(FInst);
      return;
    }
    // The main button is hidden or disabled in these states, so a click arriving here is an error.
    case st321:
    case stfbing:
    case stlotted:
      kwRaise(u"TfmExecVFX.btndoClick"_s);
    }
  });
}

void TfmExecVFX::btnExitClick() {
  close();
}

void TfmExecVFX::theTimer321Timer() {
  guardSlot(this, [&] {
    TPlbx *plbx = FMovieScreen->plbx();
    // Each tick cuts the digit to 0.8 of its size until it is 10 or less. From a height of 100 it
    // goes 80, 64, 51, 41, 33, 26, 21, 17, 14, 11, 9; the twelfth tick brings the next digit at
    // full size, or starts the run after 1.
    if (plbx->FFontSize321 > 10) {
      plbx->FFontSize321 = roundEven(plbx->FFontSize321 * 0.8);
      FMovieScreen->repaintGrid();
      return;
    }
    if (plbx->FInt321 > 1) {
      --plbx->FInt321;
      plbx->FFontSize321 = FMovieScreen->height();
      FMovieScreen->repaintGrid();
      return;
    }
    startRun();
  });
}

void TfmExecVFX::startRun() {
  // The countdown timer repeats, so it must stop or it would start a second run.
  theTimer321.stop();
  StateTurnTo(stfbing);
  // Makes the first flash tick fill the cells afresh; later ticks roll them.
  FMovieScreen->cells().setFilled(false);
  TimerFlash = new QTimer(this);
  TimerFlash->setInterval(FTuning.flashMs);
  connect(TimerFlash, &QTimer::timeout, this, &TfmExecVFX::TimerFlashTimer);
  TimerBlink = new QTimer(this);
  TimerBlink->setInterval(FTuning.blinkMs);
  connect(TimerBlink, &QTimer::timeout, this, &TfmExecVFX::TimerBlinkTimer);
  TimerFlash->start();
  TimerBlink->start();
  // Replacing the pointer destroys the previous worker, which must have finished by then.
  if (FWorker)
    FWorker->wait();
  FWorker = std::make_unique<TThreadKW>(FEngine, FKinds.kind, FTuning.floorMs, FTuning.engineSeed);
  // The signal is emitted from inside run() on the worker thread; the queued connection moves the
  // handling to the window thread, where widgets may be used.
  connect(FWorker.get(), &TThreadKW::done, this, &TfmExecVFX::workerDone, Qt::QueuedConnection);
  FWorker->start();
}

void TfmExecVFX::freeRunTimers() {
  // Deleted directly, so this must not be called from a timeout of either timer. The pointers are
  // reset because workerDone tests TimerFlash; a repeated call does nothing.
  delete TimerFlash;
  TimerFlash = nullptr;
  delete TimerBlink;
  TimerBlink = nullptr;
}

void TfmExecVFX::TimerFlashTimer() {
  guardSlot(this, [&] {
    TMovieCells &cells = FMovieScreen->cells();
    if (FState == stfbing) {
      if (!cells.filled())
        cells.fill(FRng);
      else
        cells.roll(FRng);
      FMovieScreen->repaintGrid();
    } else if (FState == stwaitingok) {
      // The draw is already decided in this state, but the grid keeps showing random pairings
      // until the operator confirms; the real result comes from placeResult(). The animation uses
      // FRng, seeded apart from the engine.
      cells.place(LiveRandomPairings(inst(), FKinds, FRng), FRng);
      FMovieScreen->repaintGrid();
    }
  });
}

void TfmExecVFX::TimerBlinkTimer() {
  TPlbx *plbx = FMovieScreen->plbx();
  // Flips between 0 and 1. The phase runs on in stfbing too, but a repaint for it is needed only
  // while waiting for the confirmation.
  plbx->FBlinkState = 1 - plbx->FBlinkState;
  if (FState == stwaitingok)
    FMovieScreen->repaintGrid();
}

void TfmExecVFX::workerDone(bool ok, bool raised) {
  guardSlot(this, [&] {
    // The signal is sent from within run(), so the thread may not have ended yet. Without the wait
    // canClose() could still find it running.
    if (FWorker)
      FWorker->wait();
    if (ok) {
      // Messages kept during the run are shown before the button is enabled, so the operator reads
      // them before confirming.
      FPrompter.showKept();
      if (TimerFlash)
        TimerFlash->setInterval(FTuning.flashMs);
      StateTurnTo(stwaitingok);
      return;
    }
    // The flashing stops before the failure is reported and boxes open. The extra message appears
    // only when the run threw; a plain false gets just the messages kept from the worker.
    freeRunTimers();
    FHost.FailureReportToSvr(inst(), this);
    FPrompter.showKept();
    if (raised)
      prompter().inform(u"当前网络保护，服务被拒绝！"_s, u"提示"_s, PromptIcon::Information);
    StateTurnTo(stbefore);
  });
}

void TfmExecVFX::placeResult() {
  FMovieScreen->cells().place(LiveRealResult(inst(), FKinds), FRng);
  FMovieScreen->repaintGrid();
}

void TfmExecVFX::TimerBulletinTimer() {
  guardSlot(this, [&] {
    // Stopping the repeating timer makes it fire once. The state is checked because the result may
    // have been cleared during the delay.
    Timer延迟加载抽签结果.stop();
    if (FState != stlotted)
      return;
    pressOnly(FBtnResult);
    OpenBulletin(TBuKind::buk抽签结果);
  });
}

// ---------------------------------------------------------------------------------------

void TfmExecVFX::OpenBulletin(TBuKind kind) {
  // At most one bulletin exists. The main button is not re-enabled in between, as the new bulletin
  // may need it disabled.
  CloseBulletin(false);
  // Input is blocked while the rows are built, which can take a while for many classes.
  setEnabled(false);
  Bulletin = new TBuPanel(this, kind, inst(), FKinds, FProgressBar);
  Bulletin->fitInto(bulletinArea());
  connect(Bulletin, &TBuPanel::closeClicked, this, &TfmExecVFX::onBulletinCloseClick);
  connect(Bulletin, &TBuPanel::clearClicked, this, &TfmExecVFX::onBulletinClearClick);
  // The filters go on after construction, when the rows exist.
  for (QWidget *w : Bulletin->dragSources())
    w->installEventFilter(this);
  Bulletin->raise();
  setEnabled(true);
  // A draw cannot be started while a list is open; CloseBulletin(true) gives the button back.
  if (FState == stbefore && kind != TBuKind::buk抽签结果)
    FBtndo->setEnabled(false);
}

void TfmExecVFX::CloseBulletin(bool reenable) {
  if (!Bulletin)
    return;
  // Override cursors are stacked, so a drag cut short by closing has to take its own one off
  // again.
  if (FDragging) {
    FDragging = false;
    QGuiApplication::restoreOverrideCursor();
  }
  const bool list = Bulletin->kind() != TBuKind::buk抽签结果;
  // The panel may be closing from one of its own links' handlers.
  Bulletin->hide();
  Bulletin->deleteLater();
  Bulletin = nullptr;
  if (reenable && FState == stbefore && list)
    FBtndo->setEnabled(true);
}

void TfmExecVFX::toggleBulletin(QPushButton *button, TBuKind kind) {
  guardSlot(this, [&] {
    // A click has already flipped the checkable button, so its state tells what is wanted now: up
    // closes the bulletin, down opens this one instead of another.
    if (!button->isChecked()) {
      CloseBulletin(true);
      return;
    }
    pressOnly(button);
    OpenBulletin(kind);
  });
}

void TfmExecVFX::pressOnly(QPushButton *button) {
  // setChecked() does not emit clicked(), so this does not run the buttons' slots again.
  for (QPushButton *b : {FBtnResult, FBtnClasses, FBtnTeachers})
    b->setChecked(b == button);
}

void TfmExecVFX::btnClassesClick() {
  toggleBulletin(FBtnClasses, TBuKind::buk目标班级);
}

void TfmExecVFX::btnTeachersClick() {
  toggleBulletin(FBtnTeachers, TBuKind::buk候任教师);
}

void TfmExecVFX::btnResultClick() {
  toggleBulletin(FBtnResult, TBuKind::buk抽签结果);
}

void TfmExecVFX::onBulletinCloseClick() {
  guardSlot(this, [&] {
    if (!Bulletin)
      return;
    // Releases the button that belongs to the open kind, so that the link has the same effect as
    // pressing that button again.
    switch (Bulletin->kind()) {
    case TBuKind::buk目标班级:
      FBtnClasses->setChecked(false);
      break;
    case TBuKind::buk候任教师:
      FBtnTeachers->setChecked(false);
      break;
    case TBuKind::buk抽签结果:
      FBtnResult->setChecked(false);
      break;
    }
    CloseBulletin(true);
  });
}

void TfmExecVFX::onBulletinClearClick() {
  guardSlot(this, [&] {
    if (!FEngine.ConfirmClear(FKinds.kind))
      return;
    TInstudioTab *page = FHost.ActiveInstudioTab();
    if (page && FKinds.students)
      page->DoBefore_ud生抽();
    if (page && FKinds.teachers)
      page->DoBefore_Ud师抽();
    FBtnResult->setChecked(false);
    // The main button is not handled here, because StateTurnTo(stbefore) at the end enables it.
    // The grid is emptied and the engine's result cleared before the state changes.
    CloseBulletin(false);
    do空显();
    FEngine.ClearResult(FKinds.kind);
    FHost.CSPInst(FInst);
    StateTurnTo(stbefore);
  });
}

// ---------------------------------------------------------------------------------------

void TfmExecVFX::BulletinMouseDown(QMouseEvent *e) {
  if (!Bulletin || e->button() != Qt::LeftButton)
    return;
  // Global positions are used because the panel moves under the pointer, which would shift local
  // ones. A press at (500,300) with the panel at (200,100) and a move to (530,280) put it at
  // (230,80).
  FStartScreenPos = e->globalPosition().toPoint();
  FBulletinOrigin = Bulletin->pos();
  // One press can arrive more than once, since an unhandled mouse event goes on to the parent,
  // which is watched too. The test keeps it to one override cursor, matching the single restore on
  // release.
  if (!FDragging)
    QGuiApplication::setOverrideCursor(Qt::SizeAllCursor);
  FDragging = true;
}

void TfmExecVFX::BulletinMouseMove(QMouseEvent *e) {
  if (FDragging && Bulletin)
    Bulletin->move(FBulletinOrigin + (e->globalPosition().toPoint() - FStartScreenPos));
}

void TfmExecVFX::BulletinMouseUp(QMouseEvent *) {
  if (!FDragging)
    return;
  FDragging = false;
  QGuiApplication::restoreOverrideCursor();
}

bool TfmExecVFX::eventFilter(QObject *watched, QEvent *event) {
  if (Bulletin && watched->isWidgetType()) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
      BulletinMouseDown(static_cast<QMouseEvent *>(event));
      break;
    case QEvent::MouseMove:
      BulletinMouseMove(static_cast<QMouseEvent *>(event));
      break;
    case QEvent::MouseButtonRelease:
      BulletinMouseUp(static_cast<QMouseEvent *>(event));
      break;
    default:
      break;
    }
  }
  // The drag does not consume the events, so a pressed row can still give the scroll box the
  // focus.
  return QDialog::eventFilter(watched, event);
}

void TfmExecVFX::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    if (canClose())
      close();
    // Escape is used up even when closing is refused, so it does not reach QDialog's own handling.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfmExecVFX::closeEvent(QCloseEvent *event) {
  // Covers close requests from the window system as well as the exit button, which calls close().
  if (!canClose()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TfmExecVFX::reject() {
  // reject() can be called without a close event, so it needs the same test.
  if (canClose())
    QDialog::reject();
}
