// The live draw screen on the fixture school with a fake engine (or the real one behind
// it): the resting state of a present result with its delayed bulletin, the states of a
// run in order with the rolling floor, "敲     定" with one success report and the hooks in
// order, a failing engine, Esc and close by state, the controls by state, the bulletin's
// buttons, links, wheel and progress bar, boxes parented to the screen, and RunLiveDraw.

#include "engine/bzrdraw.h"
#include "foundation/kwerror.h"
#include "foundation/prompter.h"
#include "model/ban.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/student.h"
#include "support/fixturetask.h"
#include "support/loggedinstate.h"
#include "support/scriptedprompter.h"
#include "ui/livedraw/fmexecvfx.h"
#include "ui/livedraw/moviescreen.h"
#include "ui/main/mainform.h"
#include "ui/main/runcommands.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/messageboxprompter.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"
#include "ui/workspace/instudiotab.h"

#include "recordingforms.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kFailed = QStringLiteral("当前网络保护，服务被拒绝！");

// The engine of the screen: confirmations answer yes, Execute runs the given body on the
// worker (none: a result at once, nothing changed); the clear goes to the real engine.
class FakeEngine : public TLiveDrawEngine {
public:
  std::function<bool(TLiveDrawKind)> execute;
  int confirms = 0;
  bool Confirm(TLiveDrawKind) override {
    ++confirms;
    return true;
  }
  bool Execute(TLiveDrawKind kind) override { return execute ? execute(kind) : true; }
};

class TestHost : public TLiveDrawHost {
public:
  explicit TestHost(QStringList &log) : log(log) {}
  QWidget *Owner() override { return nullptr; }
  TInstudioTab *ActiveInstudioTab() override { return page; }
  void CSPInst(TInst *) override {
    log << QStringLiteral("CSPInst");
    if (onCSP)
      onCSP();
  }
  void SuccessReportToSvr(TInst &inst, QObject *) override {
    log << QStringLiteral("success");
    deviation = ExecSuccessFigures(inst).M全科均差;
    if (onSuccess)
      onSuccess();
  }
  void FailureReportToSvr(TInst &, QObject *) override { log << QStringLiteral("failure"); }

  QStringList &log;
  TInstudioTab *page = nullptr;
  std::function<void()> onSuccess;
  std::function<void()> onCSP;
  double deviation = -1;
};

FixtureTaskOptions options(bool divide, int classes = 4) {
  FixtureTaskOptions o;
  o.divide = divide;
  o.classes = classes;
  return o;
}

// Every item stands in exactly one cell.
bool everyItemOnce(const TMovieCells &cells, int items) {
  std::vector<int> seen(std::size_t(items), 0);
  for (int i = 0; i < cells.cellCount(); ++i)
    if (cells.cell(i).item >= 0)
      ++seen[std::size_t(cells.cell(i).item)];
  return std::all_of(seen.begin(), seen.end(), [](int k) { return k == 1; });
}

// The cells show the task's result: every person with its placed class.
bool showsResult(const TMovieCells &cells, const TLiveItems &items) {
  if (!everyItemOnce(cells, items.count()))
    return false;
  for (int i = 0; i < cells.cellCount(); ++i) {
    const TCellInfo &c = cells.cell(i);
    if (c.item < 0)
      continue;
    const TBan *placed = items.items[c.item].teacher()
                             ? static_cast<TBzr *>(c.sbx.Obj)->SettledBan
                             : static_cast<TStudent *>(c.sbx.Obj)->SettledBan;
    if (c.Ban != placed)
      return false;
  }
  return true;
}

} // namespace

class TestLiveDraw : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();
  void presentResultRestsAndOpensTheBulletinLater();
  void delayedBulletinReleasesAListPressedMeanwhile();
  void runPassesTheStatesInOrderAfterTheFloor();
  void linkedTeachersFallbackNoticedOnceBeforeTheCountdown();
  void confirmReportsOnceThenBulletinHooksAndToolBar();
  void teacherDrawAloneReportsWithoutAStudentResult();
  void throwingEngineFailsBackToTheStart();
  void engineThatFindsNothingShowsItsOwnMessage();
  void escapeAndCloseByState_data();
  void escapeAndCloseByState();
  void controlsByState();
  void listBulletinsHoldTheStartButton();
  void clearLinkEmptiesTheGridAndReturnsToTheStart();
  void wheelScrollsTwentyPixelsPerNotch();
  void bulletinStandsClearOfTheLabelAndButtons();
  void resultBulletinTextsAndProgressBeyondTenClasses();
  void boxesBelongToTheScreen();
  void bulletinListsStayDarkUnderTheMainWindow();
  void runLiveDrawShowsTheScreenModally();

private:
  // The screen for the current task; the page is made when hooks are recorded.
  TfmExecVFX *open(quint8 bits, bool withPage = false);
  // Clicks "开     始" and waits until the screen waits for "敲     定".
  void runToWaiting();

  std::unique_ptr<RecordingForms> m_rec;
  std::unique_ptr<ScriptedPrompter> m_prompts;
  std::unique_ptr<TestHost> m_host;
  FakeEngine m_engine;
  TLiveDrawEngine *m_previousEngine = nullptr;
  std::unique_ptr<QTabWidget> m_pg;
  TLiveItems m_items;
  std::unique_ptr<TfmExecVFX> m_screen;
  QList<int> m_states;
};

void TestLiveDraw::init() {
  m_rec = std::make_unique<RecordingForms>();
  m_prompts = std::make_unique<ScriptedPrompter>();
  m_host = std::make_unique<TestHost>(m_rec->log);
  m_engine = FakeEngine();
  m_previousEngine = setLiveDrawEngine(&m_engine);
  TLiveDrawTuning &t = LiveDrawTuning();
  t.countdownMs = 1;
  t.flashMs = 10;
  t.blinkMs = 20;
  t.floorMs = 300;
  t.animationSeed = 11;
  t.engineSeed = 16;
  m_states.clear();
}

void TestLiveDraw::cleanup() {
  m_screen.reset();
  m_pg.reset();
  LiveDrawTuning() = TLiveDrawTuning();
  setLiveDrawEngine(m_previousEngine);
  m_host.reset();
  m_prompts.reset();
  m_rec.reset();
  ModelShutdown();
}

TfmExecVFX *TestLiveDraw::open(quint8 bits, bool withPage) {
  if (withPage) {
    m_pg = std::make_unique<QTabWidget>();
    m_host->page = new TInstudioTab(CurrentInst(), m_pg.get());
    m_rec->log.clear();
  }
  const TLiveDrawKinds kinds = LiveDrawKindsOf(bits);
  m_items = BuildLiveItems(*CurrentInst(), kinds);
  m_screen = std::make_unique<TfmExecVFX>(*m_host, kinds, m_items, nullptr);
  connect(m_screen.get(), &TfmExecVFX::stateEntered, this, [this](int s) { m_states << s; });
  m_screen->show();
  return m_screen.get();
}

void TestLiveDraw::runToWaiting() {
  m_screen->btndo()->click();
  QTRY_COMPARE_WITH_TIMEOUT(m_screen->state(), stwaitingok, 60000);
}

void TestLiveDraw::presentResultRestsAndOpensTheBulletinLater() {
  LiveDrawTuning().bulletinDelayMs = 500;
  MakeFixtureTask();
  QElapsedTimer clock;
  clock.start();
  TfmExecVFX *s = open(1);
  QCOMPARE(s->state(), stlotted);
  QVERIFY(showsResult(s->movieScreen()->cells(), m_items));
  QVERIFY(s->btn抽签结果()->isVisible() && s->btn抽签结果()->isChecked());
  QCOMPARE(s->btn抽签结果()->text(), QStringLiteral("分班结果"));
  QVERIFY(s->lb抽签完成()->isVisible());
  QCOMPARE(s->lb抽签完成()->text(), QStringLiteral("学生分班已完成！"));
  QVERIFY(!s->btndo()->isVisible());
  QVERIFY(!s->bulletin());
  QTRY_VERIFY_WITH_TIMEOUT(s->bulletin() != nullptr, 5000);
  QVERIFY(clock.elapsed() >= 450);
  QCOMPARE(s->bulletin()->kind(), TBuKind::buk抽签结果);
}

void TestLiveDraw::delayedBulletinReleasesAListPressedMeanwhile() {
  MakeFixtureTask();
  TfmExecVFX *s = open(3);
  QCOMPARE(s->state(), stlotted);
  // The class list, pressed before the result bulletin opens by itself.
  s->btn目标班级()->click();
  QCOMPARE(s->bulletin()->kind(), TBuKind::buk目标班级);
  s->TimerBulletinTimer();
  QCOMPARE(s->bulletin()->kind(), TBuKind::buk抽签结果);
  QVERIFY(s->btn抽签结果()->isChecked());
  QVERIFY(!s->btn目标班级()->isChecked());
  // The class-list button opens its list again, instead of closing the result.
  s->btn目标班级()->click();
  QVERIFY(s->bulletin() && s->bulletin()->kind() == TBuKind::buk目标班级);
  QVERIFY(!s->btn抽签结果()->isChecked());
}

void TestLiveDraw::runPassesTheStatesInOrderAfterTheFloor() {
  MakeFixtureTask(options(false));
  TfmExecVFX *s = open(1);
  QCOMPARE(s->state(), stbefore);
  QCOMPARE(s->btndo()->text(), QStringLiteral("开     始"));
  QElapsedTimer rolling;
  connect(s, &TfmExecVFX::stateEntered, this, [&](int st) {
    if (st == stfbing)
      rolling.start();
  });
  s->btndo()->click();
  QCOMPARE(m_engine.confirms, 1);
  QCOMPARE(s->state(), st321);
  QVERIFY(s->countdownActive());
  QTRY_COMPARE_WITH_TIMEOUT(s->state(), stfbing, 10000);
  QVERIFY(s->runTimersAlive());
  QVERIFY(!s->countdownActive());
  // Nothing closes the screen while the names roll.
  QVERIFY(!s->close());
  QTest::keyClick(s, Qt::Key_Escape);
  QVERIFY(s->isVisible());
  QTRY_VERIFY(s->movieScreen()->cells().filled());
  QTRY_COMPARE_WITH_TIMEOUT(s->state(), stwaitingok, 10000);
  QVERIFY(rolling.elapsed() >= LiveDrawTuning().floorMs);
  QVERIFY(s->worker()->elapsedMs() >= LiveDrawTuning().floorMs);
  QCOMPARE(m_states, (QList<int>{st321, stfbing, stwaitingok}));
  QVERIFY(s->runTimersAlive());
  QVERIFY(s->btndo()->isEnabled());
  QCOMPARE(s->btndo()->text(), QStringLiteral("敲     定"));
  QVERIFY(!s->close());
  QVERIFY(m_rec->log.isEmpty());
  // The pairings flash: every student once, each with a class.
  QTRY_VERIFY(s->movieScreen()->cells().cell(0).Ban || s->movieScreen()->cells().cell(1).Ban);
  QVERIFY(everyItemOnce(s->movieScreen()->cells(), m_items.count()));
}

// A student division whose linked head teachers cannot be weighed exactly: the operator is
// told when "开     始" is pressed, before the countdown, and not again by the run.
void TestLiveDraw::linkedTeachersFallbackNoticedOnceBeforeTheCountdown() {
  m_engine.execute = [this](TLiveDrawKind k) { return m_engine.TLiveDrawEngine::Execute(k); };
  TInst *inst = MakeFixtureTask(options(false));
  inst->Students()[30]->预涉BzrAdd(inst->Bzrs()[0], 1, true);
  LinkedTeachersBatchBudgets().choices = 1;
  TfmExecVFX *s = open(1);
  int shownAtCountdown = -1;
  connect(s, &TfmExecVFX::stateEntered, this, [&](int st) {
    if (st == st321)
      shownAtCountdown = int(m_prompts->shown().size());
  });
  runToWaiting();
  LinkedTeachersBatchBudgets() = TBatchBudgets();
  QCOMPARE(shownAtCountdown, 1);
  QCOMPARE(m_prompts->shown().size(), 1);
  QVERIFY(m_prompts->lastText().contains(QStringLiteral("不一定是")));
  QVERIFY(inst->Bzrs()[0]->SettledBan);
  QCOMPARE(inst->Students()[30]->SettledBan, inst->Bzrs()[0]->SettledBan);
}

void TestLiveDraw::confirmReportsOnceThenBulletinHooksAndToolBar() {
  // The joint run on the real engine behind the fake's confirmations.
  m_engine.execute = [this](TLiveDrawKind k) { return m_engine.TLiveDrawEngine::Execute(k); };
  TInst *inst = MakeFixtureTask(options(false));
  TfmExecVFX *s = open(3, true);
  bool inOrderAtReport = false;
  bool bulletinAtToolBar = false;
  m_host->onSuccess = [&] {
    inOrderAtReport = !s->runTimersAlive() && !s->bulletin() && !s->btndo()->isEnabled() &&
                      s->state() == stlotted && showsResult(s->movieScreen()->cells(), m_items);
  };
  m_host->onCSP = [&] {
    bulletinAtToolBar = s->bulletin() && s->bulletin()->kind() == TBuKind::buk抽签结果;
  };
  runToWaiting();
  QVERIFY(inst->生Execinfo.Executed && inst->师Execinfo.Executed);
  QVERIFY(m_rec->log.isEmpty());
  s->btndo()->click();
  QVERIFY(inOrderAtReport);
  QVERIFY(bulletinAtToolBar);
  // The report first, then the student hook (all students, the result tab: the class tabs
  // have no form yet), the head-teacher hook, the tool bar.
  const QStringList &log = m_rec->log;
  QCOMPARE(log, (QStringList{"success", "students:2", "ret:2", "ret:4", "CSPInst"}));
  QCOMPARE(s->state(), stlotted);
  QVERIFY(s->btn抽签结果()->isChecked());
  QVERIFY(s->canClose());
  // A second press cannot reach the button, and the handler refuses it.
  QString refused;
  const ExceptionHandler previous = setExceptionHandler([&](QObject *, std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const KwError &k) {
      refused = k.message();
    }
  });
  s->btndoClick();
  setExceptionHandler(previous);
  QCOMPARE(refused, QStringLiteral("TfmExecVFX.btndoClick"));
  QCOMPARE(log.count(QStringLiteral("success")), 1);
}

void TestLiveDraw::teacherDrawAloneReportsWithoutAStudentResult() {
  m_engine.execute = [this](TLiveDrawKind k) { return m_engine.TLiveDrawEngine::Execute(k); };
  TInst *inst = MakeFixtureTask(options(false));
  TfmExecVFX *s = open(2);
  QVERIFY(s->btn目标班级()->isVisible() && s->btn候任教师()->isVisible());
  runToWaiting();
  s->btndo()->click();
  QCOMPARE(m_rec->log, (QStringList{QStringLiteral("success"), QStringLiteral("CSPInst")}));
  QCOMPARE(m_host->deviation, 0.0);
  QVERIFY(inst->师Execinfo.Executed && !inst->生Execinfo.Executed);
  QVERIFY(showsResult(s->movieScreen()->cells(), m_items));
  QCOMPARE(s->lb抽签完成()->text(), QStringLiteral("班主任抽签已完成！"));
  QCOMPARE(s->btn抽签结果()->text(), QStringLiteral("抽签结果"));
  // The result of a head-teacher draw alone: each class with its drawn head teacher.
  TBuScrb *box = s->bulletin()->FScrb;
  QCOMPARE(box->FRowArray_Plb.size(), 4);
  QVERIFY(box->FRowArray_TwoPlb.isEmpty());
  for (int r = 0; r < 4; ++r) {
    const TBan *ban = inst->Bans()->Item(r);
    QCOMPARE(box->FRowArray_Plb[r]->leftText(), ban->Name());
    QCOMPARE(box->FRowArray_Plb[r]->rightText(), ban->SettledBzr->Name());
  }
}

void TestLiveDraw::throwingEngineFailsBackToTheStart() {
  m_engine.execute = [](TLiveDrawKind) -> bool { kwRaise(QStringLiteral("boom")); };
  MakeFixtureTask(options(false));
  TfmExecVFX *s = open(1, true);
  s->btndo()->click();
  QTRY_COMPARE_WITH_TIMEOUT(m_states, (QList<int>{st321, stfbing, stbefore}), 10000);
  QVERIFY(!s->runTimersAlive());
  QCOMPARE(m_rec->log, QStringList{QStringLiteral("failure")});
  QCOMPARE(m_prompts->lastText(), kFailed);
  QCOMPARE(m_prompts->shown().last().caption, QStringLiteral("提示"));
  QCOMPARE(m_prompts->shown().last().icon, PromptIcon::Information);
  QVERIFY(s->btndo()->isEnabled() && s->btndo()->isVisible());
  QCOMPARE(s->btndo()->text(), QStringLiteral("开     始"));
  QVERIFY(s->canClose());
  // Started again: the fill empties the grid first, so every name shows once.
  m_engine.execute = nullptr;
  runToWaiting();
  QVERIFY(everyItemOnce(s->movieScreen()->cells(), m_items.count()));
}

void TestLiveDraw::engineThatFindsNothingShowsItsOwnMessage() {
  const QString nothing = QStringLiteral("不存在满足预设条件的班主任抽班方案");
  m_engine.execute = [&](TLiveDrawKind) {
    prompter().inform(nothing, QStringLiteral("提示"), PromptIcon::Warning);
    return false;
  };
  MakeFixtureTask(options(false));
  TfmExecVFX *s = open(2);
  s->btndo()->click();
  QTRY_COMPARE_WITH_TIMEOUT(s->state(), stbefore, 10000);
  QCOMPARE(m_rec->log, QStringList{QStringLiteral("failure")});
  QCOMPARE(m_prompts->shown().size(), 1);
  QCOMPARE(m_prompts->lastText(), nothing);
  QVERIFY(!s->runTimersAlive());
}

void TestLiveDraw::escapeAndCloseByState_data() {
  QTest::addColumn<int>("state");
  QTest::addColumn<bool>("closes");
  QTest::newRow("stbefore") << int(stbefore) << true;
  QTest::newRow("st321") << int(st321) << false;
  QTest::newRow("stfbing") << int(stfbing) << false;
  QTest::newRow("stwaitingok") << int(stwaitingok) << false;
  QTest::newRow("stlotted") << int(stlotted) << true;
}

void TestLiveDraw::escapeAndCloseByState() {
  QFETCH(int, state);
  QFETCH(bool, closes);
  MakeFixtureTask(options(false));
  TfmExecVFX *s = open(1);
  s->StateTurnTo(TState(state));
  QTest::keyClick(s, Qt::Key_Escape);
  QCOMPARE(!s->isVisible(), closes);
  s->show();
  s->StateTurnTo(TState(state));
  QCOMPARE(s->close(), closes);
  s->show();
  s->StateTurnTo(TState(state));
  if (s->btnExit()->isEnabled())
    s->btnExit()->click();
  QCOMPARE(!s->isVisible(), closes);
}

void TestLiveDraw::controlsByState() {
  MakeFixtureTask(options(false));
  struct Row {
    TState state;
    bool mainShown, mainEnabled, resultShown, listsEnabled, doneShown, exitEnabled;
  };
  const Row rows[] = {{stbefore, true, true, false, true, false, true},
                      {st321, false, false, false, false, false, false},
                      {stfbing, true, false, false, false, false, false},
                      {stwaitingok, true, true, false, false, false, false},
                      {stlotted, false, false, true, true, true, true}};
  for (quint8 bits : {quint8(1), quint8(3)}) {
    TfmExecVFX *s = open(bits);
    for (const Row &r : rows) {
      s->StateTurnTo(r.state);
      const QByteArray whereText = QByteArray::number(bits) + " " + QByteArray::number(r.state);
      const char *where = whereText.constData();
      QVERIFY2(s->btndo()->isVisible() == r.mainShown, where);
      QVERIFY2(s->btndo()->isEnabled() == r.mainEnabled, where);
      QVERIFY2(s->btn抽签结果()->isVisible() == r.resultShown, where);
      QVERIFY2(s->btn抽签结果()->isChecked() == r.resultShown, where);
      QVERIFY2(s->btn目标班级()->isEnabled() == r.listsEnabled, where);
      QVERIFY2(s->btn目标班级()->isVisible() == (bits == 3), where);
      QVERIFY2(s->btn候任教师()->isVisible() == (bits == 3), where);
      QVERIFY2(s->lb抽签完成()->isVisible() == r.doneShown, where);
      QVERIFY2(s->btnExit()->isEnabled() == r.exitEnabled, where);
      QCOMPARE(s->btndo()->text(),
               r.state == stbefore ? QStringLiteral("开     始") : QStringLiteral("敲     定"));
    }
    s->StateTurnTo(st321);
    QCOMPARE(s->movieScreen()->plbx()->FInt321, 3);
    QCOMPARE(s->movieScreen()->plbx()->FFontSize321, s->movieScreen()->height());
    s->StateTurnTo(stbefore);
    m_screen.reset();
  }
}

void TestLiveDraw::listBulletinsHoldTheStartButton() {
  TInst *inst = MakeFixtureTask(options(false));
  TfmExecVFX *s = open(3);
  s->btn目标班级()->click();
  QVERIFY(s->bulletin() && s->bulletin()->kind() == TBuKind::buk目标班级);
  QCOMPARE(s->bulletin()->FlbTopic->text(), QStringLiteral("班级名单"));
  QVERIFY(!s->bulletin()->FlbClear);
  QVERIFY(!s->btndo()->isEnabled());
  const QList<TBuPlb *> &rows = s->bulletin()->FScrb->FRowArray_Plb;
  QCOMPARE(rows.size(), 4);
  QCOMPARE(rows[2]->leftText(), QStringLiteral("3班"));
  // The other list closes the first without giving the start button back.
  s->btn候任教师()->click();
  QVERIFY(!s->btn目标班级()->isChecked());
  QVERIFY(s->bulletin()->kind() == TBuKind::buk候任教师);
  QVERIFY(!s->btndo()->isEnabled());
  for (int r = 0; r < 4; ++r)
    QCOMPARE(s->bulletin()->FScrb->FRowArray_Plb[r]->leftText(),
             inst->Bzrs().Items().at(r)->Name());
  // "×关闭" releases the button and gives the start button back.
  emit s->bulletin()->FlbClose->clicked();
  QVERIFY(!s->bulletin());
  QVERIFY(!s->btn候任教师()->isChecked());
  QVERIFY(s->btndo()->isEnabled());
  // Releasing the button closes its bulletin the same way.
  s->btn目标班级()->click();
  QVERIFY(!s->btndo()->isEnabled());
  s->btn目标班级()->click();
  QVERIFY(!s->bulletin());
  QVERIFY(s->btndo()->isEnabled());
}

void TestLiveDraw::clearLinkEmptiesTheGridAndReturnsToTheStart() {
  TInst *inst = MakeFixtureTask();
  TfmExecVFX *s = open(1, true);
  s->TimerBulletinTimer();
  QVERIFY(s->bulletin() && s->bulletin()->FlbClear);
  // The engine's clear question, declined: nothing changes.
  m_prompts->answer(PromptAnswer::Cancel);
  emit s->bulletin()->FlbClear->clicked();
  QCOMPARE(s->state(), stlotted);
  QVERIFY(s->bulletin());
  QVERIFY(inst->生Execinfo.Executed);
  m_prompts->answer(PromptAnswer::Ok);
  emit s->bulletin()->FlbClear->clicked();
  QCOMPARE(m_prompts->lastText(), QStringLiteral("当前分班结果清除后不可恢复，确定继续吗?"));
  QCOMPARE(s->state(), stbefore);
  QVERIFY(!s->bulletin());
  QVERIFY(!inst->生Execinfo.Executed);
  const TMovieCells &cells = s->movieScreen()->cells();
  for (int i = 0; i < cells.cellCount(); ++i)
    QVERIFY(cells.cell(i).empty());
  QVERIFY(m_rec->log.contains(QStringLiteral("ret:1")));
  QCOMPARE(m_rec->log.last(), QStringLiteral("CSPInst"));
  QVERIFY(!m_rec->log.contains(QStringLiteral("ret:3")));
  QVERIFY(s->btndo()->isEnabled() && s->btndo()->isVisible());
  QVERIFY(!s->btn抽签结果()->isVisible() && !s->btn抽签结果()->isChecked());
}

void TestLiveDraw::wheelScrollsTwentyPixelsPerNotch() {
  MakeFixtureTask();
  TfmExecVFX *s = open(1);
  s->TimerBulletinTimer();
  TBuScrb *box = s->bulletin()->FScrb;
  QTRY_VERIFY(box->verticalScrollBar()->maximum() > 100);
  const auto turn = [&](int delta) {
    const QPointF at(10, 10);
    QWheelEvent e(at, box->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(box->viewport(), &e);
    return box->verticalScrollBar()->value();
  };
  QCOMPARE(turn(-120), 20);
  QCOMPARE(turn(-240), 60);
  QCOMPARE(turn(120), 40);
  QCOMPARE(turn(60), 40); // half a notch waits for the other half
  QCOMPARE(turn(60), 20);
}

void TestLiveDraw::bulletinStandsClearOfTheLabelAndButtons() {
  MakeFixtureTask();
  TfmExecVFX *s = open(3);
  s->TimerBulletinTimer();
  TBuPanel *b = s->bulletin();
  // A projector's 1280 x 720: the panel gives up height, not the label or the buttons.
  s->fitTo(QRect(0, 0, 1280, 720));
  for (QWidget *w : std::initializer_list<QWidget *>{s->lb抽签完成(), s->btn抽签结果(),
                                                     s->btn目标班级(), s->btn候任教师()})
    QVERIFY2(!b->geometry().intersects(w->geometry()), qPrintable(w->objectName()));
  QCOMPARE(b->width(), 440);
  QVERIFY(b->height() < 552);
  QCOMPARE(b->FScrb->geometry().bottom(), b->height() - 552 + 480 - 1);
  QCOMPARE(b->x(), (1280 - 440) / 2);
  // 1920 x 1080: the design size, centred on the screen.
  s->fitTo(QRect(0, 0, 1920, 1080));
  QCOMPARE(b->geometry(), QRect((1920 - 440) / 2, (1080 - 552) / 2, 440, 552));
  QCOMPARE(b->FScrb->geometry(), QRect(60, 100, 320, 380));
}

void TestLiveDraw::resultBulletinTextsAndProgressBeyondTenClasses() {
  // 12 classes: the result bulletin shows its build progress. No student lands in the
  // classes of an undivided task: bars of 0 with empty details.
  MakeFixtureTask(options(false, 12));
  TfmExecVFX *s = open(1);
  QCOMPARE(s->state(), stbefore);
  s->OpenBulletin(TBuKind::buk抽签结果);
  const auto &bars = s->bulletin()->FScrb->FRowArray_TwoPlb;
  QCOMPARE(bars.size(), 12);
  QCOMPARE(bars[0].first->text(), QStringLiteral("【1班(0人)】"));
  QVERIFY(bars[0].second->text().isEmpty());
  QCOMPARE(s->progressBar()->maximum(), 12);
  QCOMPARE(s->progressBar()->value(), 12);
  QVERIFY(s->progressBar()->isHidden());
  m_screen.reset();
  ModelShutdown();

  // A joint result: bars with the drawn head teacher, details in student order.
  TInst *inst = MakeFixtureTask();
  s = open(3);
  s->TimerBulletinTimer();
  const auto &joint = s->bulletin()->FScrb->FRowArray_TwoPlb;
  QCOMPARE(joint.size(), 4);
  const TBan *ban = inst->Bans()->Item(1);
  QCOMPARE(joint[1].first->text(), QStringLiteral("【2班(%1人)】   班主任:%2")
                                       .arg(ban->SettledStudents.size())
                                       .arg(ban->SettledBzr->Name()));
  QCOMPARE(joint[1].second->text(), ban->SettledStudents.GetSS_SN1Xingming());
}

void TestLiveDraw::boxesBelongToTheScreen() {
  MakeFixtureTask(options(false));
  MessageBoxPrompter boxes;
  PrompterScope scope(&boxes);
  QWidget *parent = nullptr;
  bool onTop = false;
  ModalHookScope hook([&](QDialog &box) {
    parent = box.parentWidget();
    onTop = box.windowFlags() & Qt::WindowStaysOnTopHint;
    return int(QMessageBox::Ok);
  });
  TfmExecVFX *s = open(1);
  prompter().inform(QStringLiteral("x"));
  QVERIFY(parent == s);
  QVERIFY(onTop);
  m_screen.reset();
}

void TestLiveDraw::bulletinListsStayDarkUnderTheMainWindow() {
  // The screen owned by the styled main window, as the program opens it: every bulletin's
  // list keeps its dark ground under its white texts, in both looks.
  MakeFixtureTask();
  applyInterfaceFonts();
  for (BrandStyle style : {BrandStyle::Luna, BrandStyle::SapphireKamri}) {
    QVERIFY(applyBrandStyle(style));
    InstallLoggedInState({.luna = style == BrandStyle::Luna});
    Tmainform owner;
    owner.show();
    const TLiveDrawKinds kinds = LiveDrawKindsOf(3);
    m_items = BuildLiveItems(*CurrentInst(), kinds);
    TfmExecVFX s(*m_host, kinds, m_items, &owner);
    s.show();
    for (TBuKind kind : {TBuKind::buk目标班级, TBuKind::buk候任教师, TBuKind::buk抽签结果}) {
      s.OpenBulletin(kind);
      TBuScrb *box = s.bulletin()->FScrb;
      const QImage list = box->grab().toImage();
      qsizetype dark = 0;
      for (int y = 0; y < list.height(); ++y)
        for (int x = 0; x < list.width(); ++x) {
          const QColor c = list.pixelColor(x, y);
          dark += std::max({c.red(), c.green(), c.blue()}) < 128;
        }
      QVERIFY2(dark > qsizetype(list.width()) * list.height() * 7 / 10,
               qPrintable(QStringLiteral("%1, %2: %3 of %4 pixels dark")
                              .arg(brandStyleName(style))
                              .arg(BulletinTitle(kind))
                              .arg(dark)
                              .arg(list.width() * list.height())));
      s.CloseBulletin(true);
    }
  }
  QVERIFY(applyBrandStyle(BrandStyle::Luna));
}

void TestLiveDraw::runLiveDrawShowsTheScreenModally() {
  MakeFixtureTask(options(false));
  QVERIFY_THROWS_EXCEPTION(KwError, RunLiveDraw(*m_host, 0));
  bool seen = false;
  ModalHookScope hook([&](QDialog &dlg) {
    auto *s = qobject_cast<TfmExecVFX *>(&dlg);
    seen = s && s->state() == stbefore && s->isModal() && s->btn目标班级()->isVisible() &&
           s->gridSize() == TRC{14, 18} && (s->windowFlags() & Qt::WindowStaysOnTopHint) &&
           (s->windowFlags() & Qt::FramelessWindowHint);
    return int(QDialog::Rejected);
  });
  // 120 students and 4 head teachers: 124 people in 14 x 18 cells.
  QVERIFY(RunLiveDraw(*m_host, 3));
  QVERIFY(seen);
  // The student run alone on 100 students: 12 x 12, no list buttons.
  ModelShutdown();
  FixtureTaskOptions o = options(false);
  o.students = 100;
  o.headTeachers = false;
  MakeFixtureTask(o);
  seen = false;
  ModalHookScope hook2([&](QDialog &dlg) {
    auto *s = qobject_cast<TfmExecVFX *>(&dlg);
    seen = s && s->state() == stbefore && s->gridSize() == TRC{12, 12} &&
           !s->btn目标班级()->isVisible();
    return int(QDialog::Rejected);
  });
  QVERIFY(RunLiveDraw(*m_host, 1));
  QVERIFY(seen);
  // A head-teacher draw on a task without head teachers has no one to show: told, no
  // screen, and the command goes on without it.
  seen = false;
  QVERIFY(!RunLiveDraw(*m_host, 2));
  QVERIFY(!seen);
  QVERIFY(m_prompts->lastText().startsWith(QStringLiteral("参加现场抽签的人数少于2人")));
}

QTEST_MAIN(TestLiveDraw)
#include "test_livedraw.moc"
