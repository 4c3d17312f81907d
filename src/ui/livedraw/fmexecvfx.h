#pragma once
// The live draw screen: a borderless, stay-on-top window over the work area that runs a
// student division, a head-teacher draw or a joint run of the active task as a show.
// "开     始", a 3-2-1 countdown, the engine on a worker thread while every name rolls through
// the grid (at least LiveDrawTuning().floorMs), random pairings flashing until the
// operator presses "敲     定", then the result the engine computed before, the run report
// and the result bulletin.
//
// The worker hands its outcome back through a queued signal; the screen owns the thread and
// waits for it when it goes; closing (the exit button, Esc, the system) is refused while a
// run is on (st321, stfbing, stwaitingok). Message boxes raised while the screen is up are
// parented to it; the engine's messages from the worker are shown on the window thread
// when it hands back.

#include "ui/livedraw/bulletin.h"
#include "ui/livedraw/livedrawsetup.h"
#include "ui/livedraw/moviegrid.h"

#include "foundation/prompter.h"

#include <QDialog>
#include <QMutex>
#include <QPixmap>
#include <QThread>
#include <QTimer>

#include <memory>
#include <random>

class QLabel;
class QProgressBar;
class QPushButton;
class TInst;
class TInstudioTab;
class TMainCommandHost;
class TMovieScreen;

// What the screen needs of the main window.
class TLiveDrawHost {
public:
  virtual ~TLiveDrawHost() = default;
  // The owner of the screen (the main window), or none.
  virtual QWidget *Owner() = 0;
  // Tmainform.ActiveInstudioTab: the active page, whose task is the current task.
  virtual TInstudioTab *ActiveInstudioTab() = 0;
  // Tmainform.CSPInst.
  virtual void CSPInst(TInst *inst) = 0;
  // Tmainform.学生分班SuccessReportToSvr / 学生分班FailureReportToSvr (by default the run
  // commands' reports, ui/main/runcommands.h).
  virtual void SuccessReportToSvr(TInst &inst, QObject *sender);
  virtual void FailureReportToSvr(TInst &inst, QObject *sender);
};

// RunLiveDraw: bits 1 students, 2 head teachers (3 a joint run). Neither raises
// "fmExecVFX_.dialog". Makes the active page's task current, builds the item array, shows
// the screen modally (execModal) and frees it: true. A task whose item count has no grid
// size (below 2, above 10000) is told so and the screen is not shown: false, and the caller
// runs the command without the screen.
bool RunLiveDraw(TLiveDrawHost &host, quint8 bits);
// The same over the main window's command host (what the run commands install).
bool RunLiveDraw(TMainCommandHost &host, quint8 bits);

// The worker: runs the engine for the kind, keeps the names rolling until floorMs after
// it started, and hands back through done(). Exceptions become the failure outcome.
class TThreadKW : public QThread {
  Q_OBJECT
public:
  TThreadKW(TLiveDrawEngine &engine, TLiveDrawKind kind, int floorMs, std::uint64_t seed);
  // Milliseconds from the start of run() to the hand-back.
  qint64 elapsedMs() const { return FElapsed; }

signals:
  // ok: the engine finished with a result; raised: it threw.
  void done(bool ok, bool raised);

protected:
  void run() override;

private:
  TLiveDrawEngine &FEngine;
  TLiveDrawKind FKind;
  int FFloorMs;
  std::uint64_t FSeed;
  qint64 FElapsed = 0;
};

// The prompter in force while a screen is up: boxes of the window thread go to the
// previous prompter, a message box parented to the screen; messages raised on another
// thread (the engine on the worker) are kept for the window thread, and questions there
// get the answer of a closed box.
class TLiveDrawPrompter final : public Prompter {
public:
  TLiveDrawPrompter(QWidget *screen, Prompter *outer) : FScreen(screen), FOuter(outer) {}
  PromptAnswer ask(const QString &text, const QString &caption, PromptIcon icon,
                   PromptButtons buttons) override;
  // Shows the messages kept from other threads (window thread).
  void showKept();

private:
  struct TKept {
    QString text;
    QString caption;
    PromptIcon icon;
  };
  QWidget *FScreen;
  Prompter *FOuter;
  QMutex FMutex;
  QList<TKept> FKept;
};

class TfmExecVFX : public QDialog {
  Q_OBJECT
public:
  // The screen over the work area of the owner's monitor for the current task; starts in
  // stlotted when the kind's result is present (the result bulletin opens bulletinDelayMs
  // later), else in stbefore. items must outlive the screen.
  TfmExecVFX(TLiveDrawHost &host, const TLiveDrawKinds &kinds, const TLiveItems &items,
             QWidget *owner);
  ~TfmExecVFX() override;

  TState state() const { return FState; }
  void StateTurnTo(TState s);
  // Empties every grid cell and repaints.
  void do空显();

  TMovieScreen *movieScreen() const { return FMovieScreen; }
  TBuPanel *bulletin() const { return Bulletin; }
  TRC gridSize() const { return FRC; }
  QPushButton *btndo() const { return FBtndo; }
  QPushButton *btnExit() const { return FBtnExit; }
  QPushButton *btn抽签结果() const { return FBtnResult; }
  QPushButton *btn目标班级() const { return FBtnClasses; }
  QPushButton *btn候任教师() const { return FBtnTeachers; }
  QLabel *lb抽签完成() const { return FLbDone; }
  QProgressBar *progressBar() const { return FProgressBar; }
  // The flash and blink timers exist (stfbing, stwaitingok).
  bool runTimersAlive() const { return TimerFlash && TimerBlink; }
  bool countdownActive() const { return theTimer321.isActive(); }
  TThreadKW *worker() const { return FWorker.get(); }
  // Closing is allowed now (stbefore, stlotted).
  bool canClose() const;
  // Places the screen over area (default: the work area of its monitor) and lays it out.
  void fitTo(const QRect &area);

  // Opens a bulletin of kind (an open one is closed first, without re-enabling the main
  // button); closes the open one, re-enabling the main button in stbefore after a list
  // when reenable.
  void OpenBulletin(TBuKind kind);
  void CloseBulletin(bool reenable);

public slots:
  void btndoClick();
  void btnExitClick();
  void theTimer321Timer();
  void TimerFlashTimer();
  void TimerBlinkTimer();
  void TimerBulletinTimer();   // Timer延迟加载抽签结果Timer
  void btnClassesClick();      // btn目标班级Click
  void btnTeachersClick();     // btn候任教师Click
  void btnResultClick();       // btn抽签结果Click
  void onBulletinCloseClick(); // doOn布告lbCloseClick
  void onBulletinClearClick(); // doOn布告lbClearClick

signals:
  // The state changed (tests follow the run with it).
  void stateEntered(int state);

protected:
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void reject() override;

private slots:
  void workerDone(bool ok, bool raised);

private:
  void setState(TState s);
  void placeControls();
  // The band between the done label and the row of buttons, where a bulletin stands.
  QRect bulletinArea() const;
  bool preRunStep();
  void startRun();
  void freeRunTimers();
  void placeResult();
  void toggleBulletin(QPushButton *button, TBuKind kind);
  // The bulletin buttons are one group: button pressed, the others released.
  void pressOnly(QPushButton *button);
  void BulletinMouseDown(QMouseEvent *e);
  void BulletinMouseMove(QMouseEvent *e);
  void BulletinMouseUp(QMouseEvent *e);
  TInst &inst() const { return *FInst; }

  TLiveDrawHost &FHost;
  TLiveDrawEngine &FEngine;
  TLiveDrawKinds FKinds;
  const TLiveItems &FItems;
  TInst *FInst;
  TLiveDrawTuning FTuning;
  std::mt19937_64 FRng;
  TLiveDrawPrompter FPrompter;
  PrompterScope FPrompterScope;

  TState FState = stbefore;
  TRC FRC;
  TMovieScreen *FMovieScreen = nullptr;
  TBuPanel *Bulletin = nullptr;
  bool FDragging = false;
  QPoint FStartScreenPos;
  QPoint FBulletinOrigin;
  QPixmap FBackground;

  QPushButton *FBtndo;
  QPushButton *FBtnExit;
  QPushButton *FBtnResult;
  QPushButton *FBtnClasses;
  QPushButton *FBtnTeachers;
  QLabel *FLbDone;
  QProgressBar *FProgressBar;
  QTimer theTimer321;
  QTimer Timer延迟加载抽签结果;
  QTimer *TimerFlash = nullptr;
  QTimer *TimerBlink = nullptr;
  std::unique_ptr<TThreadKW> FWorker;
};
