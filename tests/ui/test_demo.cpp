// The demonstration program: its step tables, the progress windows that fill and close
// themselves, the whole walkthrough with replays (modal windows answered by a hook, the
// messages by a scripted prompter, the timers shortened), and the home page. Links the
// demo's windows only, nothing of the client.

#include "demo/demolook.h"
#include "demo/demoseams.h"
#include "demo/demoshots.h"
#include "demo/loginform.h"
#include "demo/mainwindow.h"
#include "demo/newtaskform.h"
#include "demo/progressdialogs.h"
#include "demo/resultpicture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Messages and questions in order ("information|caption|text", "question|caption|text");
// questions take the next answer.
class ScriptedDemoPrompter : public DemoPrompter {
public:
  // Installs itself for its own lifetime. The setter returns the prompter that was active, which
  // the destructor puts back, so nested instances must end in reverse order.
  ScriptedDemoPrompter() : m_previous(setDemoPrompter(this)) {}
  ~ScriptedDemoPrompter() override { setDemoPrompter(m_previous); }
  void information(QWidget *, const QString &caption, const QString &text) override {
    log.append(QStringLiteral("information|") + caption + u'|' + text);
  }
  // Answers are used up from the front. A question beyond the script is logged, warned about and
  // answered No, so an unplanned replay question cannot keep the walkthrough going.
  bool question(QWidget *, const QString &caption, const QString &text) override {
    log.append(QStringLiteral("question|") + caption + u'|' + text);
    if (answers.isEmpty()) {
      qWarning("unexpected question: %s", qPrintable(text));
      return false;
    }
    return answers.takeFirst();
  }

  QStringList log;
  QList<bool> answers;

private:
  // Kept only to be restored; it is not deleted here.
  DemoPrompter *m_previous;
};

// The operator of the walkthrough: answers every modal window as the script says and
// records the windows in the order they opened.
struct Operator {
  // An exhausted list counts as "取消", so a default Operator cancels each login.
  QList<bool> logins;               // "登录" (true) or "取消", one per login form
  QList<bool> newTasks;             // import and create (true) or cancel, one per new-task form
  bool closeByCornerButton = false; // the result picture's small button instead of "关闭"
  // Left null, each login is recorded as having happened with the main window not visible.
  DemoMainWindow *main = nullptr;

  QStringList opened;           // class names of the modal windows
  QList<bool> mainShownAtLogin; // whether the main window was visible at each login
  QList<int> progressTrips;     // passes each progress window ran
  QList<bool> newTaskImported;  // the new-task form at CSP2 before "创建分班任务"

  // Picks the script by the window's real class and works its buttons. The returned code is
  // Rejected for every window, so a caller sees Accepted only when the window has set that result
  // itself, as a progress window does when it fills up.
  int answer(QDialog &dlg) {
    opened.append(QString::fromLatin1(dlg.metaObject()->className()));
    if (auto *login = qobject_cast<DemoLoginForm *>(&dlg)) {
      mainShownAtLogin.append(main && main->isVisible());
      const bool ok = !logins.isEmpty() && logins.takeFirst();
      QTest::mouseClick(ok ? login->BtnOK : login->BtnCancel, Qt::LeftButton);
    } else if (auto *form = qobject_cast<DemoNewTaskForm *>(&dlg)) {
      // The entry is taken before the import is clicked, because the import's progress window
      // comes back through this function while the form is still being answered.
      if (!newTasks.isEmpty() && newTasks.takeFirst()) {
        QTest::mouseClick(form->BtnImport, Qt::LeftButton);
        // Read between the two clicks: after the import the form must offer "创建分班任务" and show the
        // second picture, before that button closes it.
        newTaskImported.append(!form->BtnImport->isEnabled() && form->BtnOK->isEnabled() &&
                               !form->Image2->isHidden() && form->Image1->isHidden());
        QTest::mouseClick(form->BtnOK, Qt::LeftButton);
      } else {
        QTest::mouseClick(form->BtnCancel, Qt::LeftButton);
      }
    } else if (auto *progress = qobject_cast<DemoProgressDialog *>(&dlg)) {
      // It closes itself; the timers are shortened.
      if (!QTest::qWaitFor([progress] { return progress->isHidden(); }, 10000))
        qWarning("a progress window did not close itself");
      // The window is hidden by now but still owned by its caller, so its counter can be read.
      progressTrips.append(progress->CompletedTrips());
    } else if (auto *result = qobject_cast<DemoResultPicture *>(&dlg)) {
      // The cast gives both branches of the conditional one common pointer type.
      QTest::mouseClick(closeByCornerButton ? static_cast<QWidget *>(result->BtnClose)
                                            : result->RzButton1,
                        Qt::LeftButton);
    } else {
      qWarning("unexpected modal window %s", dlg.metaObject()->className());
    }
    return QDialog::Rejected;
  }
};

// Routes the modal windows to an Operator until the scope ends. The hook holds a reference, so the
// Operator must be declared before the scope and outlive it.
class OperatorScope {
public:
  explicit OperatorScope(Operator &op)
      : m_previous(setDemoModalHook([&op](QDialog &dlg) { return op.answer(dlg); })) {}
  ~OperatorScope() { setDemoModalHook(std::move(m_previous)); }

private:
  DemoModalHook m_previous;
};

// A snapshot of the main window's guidance. The row flags each stand for a whole group of
// controls, the others for one button, so two snapshots are equal only if the window is in the
// same step.
struct MainStep {
  bool row1;     // Shape1, 指示1, Image1, btn分班之旅 shown
  bool newTask;  // "新建任务" enabled
  bool row2;     // Shape2, 指示2, Image2 shown
  bool execute;  // "一键分班" enabled
  bool row3;     // Shape3, 指示3, Image3 shown
  bool exportOn; // "导出结果" enabled
};

// The main window's step as its controls show it.
MainStep stepOf(const DemoMainWindow &w) {
  // isHidden() tells whether a control itself was hidden, not whether its window is on screen, so
  // a step can also be read from a main window that is not shown.
  auto shown = [](std::initializer_list<const QWidget *> row) {
    bool all = true, none = true;
    for (const QWidget *c : row) {
      all = all && !c->isHidden();
      none = none && c->isHidden();
    }
    if (!all && !none)
      qWarning("a row of the step table is split");
    // A mixed row counts as not shown and leaves a warning. With Shape1 shown and Image1 hidden,
    // both all and none end up false.
    return all;
  };
  return {shown({w.Shape1, w.指示1, w.Image1, w.btn分班之旅}),
          w.BtnNew->isEnabled(),
          shown({w.Shape2, w.指示2, w.Image2}),
          w.BtnExecute->isEnabled(),
          shown({w.Shape3, w.指示3, w.Image3}),
          w.btnExport->isEnabled()};
}

// C++ gives a struct no == of its own, and the step checks need an exact match of all six flags.
bool operator==(const MainStep &a, const MainStep &b) {
  return a.row1 == b.row1 && a.newTask == b.newTask && a.row2 == b.row2 && a.execute == b.execute &&
         a.row3 == b.row3 && a.exportOn == b.exportOn;
}

// The step table of the main window.
const MainStep kCSP1{true, true, false, false, false, false};
// Each step shows one row and enables one button, the one the operator has to press next: here
// row2 and execute are true and the other four flags false.
const MainStep kCSP2{false, false, true, true, false, false};
const MainStep kCSP3{false, false, false, false, true, true};

// Takes 1, 2 or 3; any other number ends in CSP3.
void applyStep(DemoMainWindow &w, int step) {
  step == 1 ? w.CSP1() : step == 2 ? w.CSP2() : w.CSP3();
}

// Compares each pixel with the top left one and stops at the first difference. An image without
// pixels counts as one colour, so a check for real content also tests for a null image.
bool oneColour(const QImage &img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != img.pixel(0, 0))
        return false;
  return true;
}

} // namespace

// Lets a MainStep travel in a QVariant, as the data columns and QFETCH need. The macro has to
// stand at global scope, after the struct is complete.
Q_DECLARE_METATYPE(MainStep)

class TestDemo : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void mainSteps_data();
  void mainSteps();
  void newTaskSteps_data();
  void newTaskSteps();
  void progressWindows_data();
  void progressWindows();
  void walkthroughWithReplay();
  void cancelledNewTaskBackAtStart();
  void cancelledLoginEnds_data();
  void cancelledLoginEnds();
  void closingMainWindowEnds_data();
  void closingMainWindowEnds();
  void homePageOpensConfiguredAddress();
  void formsAsDesigned();
  void pointersClearOfControls();
  void picturesAndIcons();
  void shotsOfEveryWindow();
};

void TestDemo::initTestCase() {
  PrepareDemoApplication();
  // Captions read as the windows set them: no display name for Qt to add to them.
  QCoreApplication::setApplicationName(QStringLiteral("test_demo_named"));
  // Without a display name Qt hands out the application name instead. Getting back the name just
  // set therefore shows that no separate display name is in force.
  QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("test_demo_named"));
  // A replay hides the main window while the login shows: that must not end the program.
  QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
}

void TestDemo::init() {
  // Runs before every test function and every data row. The interval is shared by the whole
  // program and progressWindows changes it, so each row has to start from the shortened one.
  setDemoTimerInterval(0);
}

void TestDemo::mainSteps_data() {
  QTest::addColumn<int>("step");
  QTest::addColumn<MainStep>("expected");
  QTest::newRow("CSP1 start") << 1 << kCSP1;
  QTest::newRow("CSP2 task created") << 2 << kCSP2;
  QTest::newRow("CSP3 division done") << 3 << kCSP3;
}

void TestDemo::mainSteps() {
  QFETCH(int, step);
  QFETCH(MainStep, expected);
  // Every step sets every control of the table, whatever step came before.
  for (int before = 1; before <= 3; ++before) {
    DemoMainWindow w;
    w.show();
    // Three starting steps against three target steps give nine transitions, among them a step
    // applied twice. A control that a step forgot to set would keep the state of the step before
    // and show up here.
    applyStep(w, before);
    applyStep(w, step);
    QVERIFY2(stepOf(w) == expected, qPrintable(QStringLiteral("after CSP%1").arg(before)));
  }
}

void TestDemo::newTaskSteps_data() {
  QTest::addColumn<int>("step");
  QTest::addColumn<bool>("import");     // "导入名单" enabled
  // The two buttons share a column because they are always enabled together.
  QTest::addColumn<bool>("clearAndOk"); // "清空数据", "创建分班任务" enabled
  QTest::addColumn<bool>("row1");       // Shape1, 指示1, Image1 shown
  QTest::addColumn<bool>("row2");       // Shape2, 指示2, Image2 shown
  QTest::newRow("CSP1 empty") << 1 << true << false << true << false;
  QTest::newRow("CSP2 list imported") << 2 << false << true << false << true;
}

void TestDemo::newTaskSteps() {
  QFETCH(int, step);
  QFETCH(bool, import);
  QFETCH(bool, clearAndOk);
  QFETCH(bool, row1);
  QFETCH(bool, row2);
  for (int before = 1; before <= 2; ++before) {
    DemoNewTaskForm form(nullptr);
    form.show();
    // The same scheme as for the main window: both starting steps are combined with both targets,
    // each on a new form.
    before == 1 ? form.CSP1() : form.CSP2();
    step == 1 ? form.CSP1() : form.CSP2();
    QCOMPARE(form.BtnImport->isEnabled(), import);
    QCOMPARE(form.BtnClear->isEnabled(), clearAndOk);
    QCOMPARE(form.BtnOK->isEnabled(), clearAndOk);
    // Cancelling must be possible in both steps, so this has no column in the table.
    QVERIFY(form.BtnCancel->isEnabled());
    // The controls have different classes, and the braced list needs one element type, hence the
    // casts to QWidget.
    for (const QWidget *c :
         {static_cast<QWidget *>(form.Shape1), static_cast<QWidget *>(form.指示1),
          static_cast<QWidget *>(form.Image1)})
      QCOMPARE(!c->isHidden(), row1);
    for (const QWidget *c :
         {static_cast<QWidget *>(form.Shape2), static_cast<QWidget *>(form.指示2),
          static_cast<QWidget *>(form.Image2)})
      QCOMPARE(!c->isHidden(), row2);
  }
  // A new form starts empty; "清空数据" goes back there.
  DemoNewTaskForm form(nullptr);
  QVERIFY(form.BtnImport->isEnabled() && !form.BtnOK->isEnabled());
  // Moves on to the imported state first, so that clearing has something to undo.
  form.CSP2();
  form.BtnClearClick();
  QVERIFY(form.BtnImport->isEnabled() && !form.BtnOK->isEnabled() && form.Image2->isHidden());
}

void TestDemo::progressWindows_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("message");
  QTest::addColumn<int>("designedMs");
  // How often the bar fills before the window closes. One trip takes 50 ticks, so the import runs
  // nominally 50 x 10 ms = 500 ms and the division 3 x 50 x 2 ms = 300 ms.
  QTest::addColumn<int>("trips");
  QTest::newRow("import") << "import"
                          << "导入"
                          << "正在导入名单，请稍候..." << 10 << 1;
  QTest::newRow("division") << "division"
                            << "正在分班"
                            << "正在进行自动分班，请稍候..." << 2 << 3;
  QTest::newRow("export") << "export"
                          << "导出"
                          << "正在导出分班结果，请稍候..." << 10 << 1;
}

void TestDemo::progressWindows() {
  QFETCH(QString, kind);
  QFETCH(QString, caption);
  QFETCH(QString, message);
  QFETCH(int, designedMs);
  QFETCH(int, trips);
  // A negative value leaves the designed intervals in force. It is set before make() because the
  // interval is checked on the newly built window.
  setDemoTimerInterval(-1);
  auto make = [&]() -> std::unique_ptr<DemoProgressDialog> {
    if (kind == QStringLiteral("import"))
      return std::make_unique<ImportProgressDialog>(nullptr);
    if (kind == QStringLiteral("division"))
      return std::make_unique<DivisionProgressDialog>(nullptr);
    return std::make_unique<ExportProgressDialog>(nullptr);
  };
  std::unique_ptr<DemoProgressDialog> dlg = make();
  QCOMPARE(dlg->windowTitle(), caption);
  QCOMPARE(dlg->Label1->text(), message);
  QCOMPARE(dlg->size(), QSize(439, 125));
  QCOMPARE(dlg->RzProgressBar1->maximum(), 50);
  QCOMPARE(dlg->RzProgressBar1->width(), 337);
  QCOMPARE(dlg->Timer1->interval(), designedMs);
  QVERIFY(!dlg->Timer1->isActive()); // placed disabled
  QVERIFY(!(dlg->windowFlags() & Qt::WindowCloseButtonHint));
  // Qt leaves out the close button reliably only when this hint switches off the default set of
  // title bar buttons.
  QVERIFY(dlg->windowFlags() & Qt::CustomizeWindowHint);

  // Showing starts the timer; here the test ticks it by hand.
  dlg->show();
  QVERIFY(dlg->Timer1->isActive());
  // From here on the only ticks are the calls below, so the counts are exact.
  dlg->Timer1->stop();
  // Neither Escape nor close() may end a running progress window; it has to stay until its last
  // tick.
  QTest::keyClick(dlg.get(), Qt::Key_Escape);
  QVERIFY(!dlg->close());
  QVERIFY(dlg->isVisible());
  // Stops one tick short of the end: 49 calls for the import, 149 for the division. The 149 are
  // two full trips of 50 plus 49 parts of the third.
  for (int i = 1; i < 50 * trips; ++i)
    dlg->Timer1Timer();
  QVERIFY(dlg->isVisible());
  QCOMPARE(dlg->CompletedTrips(), trips - 1);
  QCOMPARE(dlg->CompletedParts(), 49);
  // With several trips the counters have started over in between, so the refusal to close is
  // checked again in the last trip.
  if (trips > 1) {
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    QVERIFY(!dlg->close());
  }
  // The 50th or 150th tick completes the last trip. That one call must count the trip, stop the
  // timer and close the window as accepted.
  dlg->Timer1Timer();
  QVERIFY(dlg->isHidden());
  QCOMPARE(dlg->result(), int(QDialog::Accepted));
  QCOMPARE(dlg->CompletedTrips(), trips);
  QVERIFY(!dlg->Timer1->isActive());

  // On its own timer, through the program's modal path: it closes itself.
  setDemoTimerInterval(0);
  // Built after the interval was changed, so this window runs on the short timer.
  std::unique_ptr<DemoProgressDialog> timed = make();
  Operator op;
  OperatorScope scope(op);
  // The hook answers Rejected, yet Accepted is expected: the result the window set on closing must
  // win over the hook's code.
  QCOMPARE(execDemoModal(*timed), int(QDialog::Accepted));
  QCOMPARE(op.progressTrips, QList<int>{trips});
}

void TestDemo::walkthroughWithReplay() {
  ScriptedDemoPrompter prompter;
  prompter.answers = {true, false}; // play again once, then stop
  DemoMainWindow w;
  QSignalSpy ended(&w, &DemoMainWindow::programEnded);
  Operator op;
  op.main = &w;
  // One login for Play() and one for the replay that the first Yes brings.
  op.logins = {true, true};
  op.newTasks = {true, true};
  OperatorScope scope(op);

  // Goes through the login before it returns, so the main window is already at its first step on
  // the next line.
  w.Play();
  QVERIFY(w.isVisible());
  QVERIFY(stepOf(w) == kCSP1);

  // First round with the tool buttons.
  QTest::mouseClick(w.BtnNew, Qt::LeftButton);
  QVERIFY(stepOf(w) == kCSP2);
  QTest::mouseClick(w.BtnExecute, Qt::LeftButton);
  QVERIFY(stepOf(w) == kCSP3);
  // This single click runs the export progress, the result picture, the closing message and the
  // replay question. As the answer is Yes it also runs the second login, so the window is back at
  // the start when the click returns.
  QTest::mouseClick(w.btnExport, Qt::LeftButton);
  QCOMPARE(w.PlayedCount(), 1);
  // Yes: the login again with the main window hidden, then the start.
  QCOMPARE(op.mainShownAtLogin, (QList<bool>{false, false}));
  QVERIFY(w.isVisible());
  QVERIFY(!w.Ended());
  QVERIFY(stepOf(w) == kCSP1);

  // Second round from the start button, the picture closed by its corner button; No ends.
  op.closeByCornerButton = true;
  // The start button must lead through the same new-task form as "新建任务" and end in the same step.
  QTest::mouseClick(w.btn分班之旅, Qt::LeftButton);
  QVERIFY(stepOf(w) == kCSP2);
  // The second round calls the handlers directly where the first one clicked the buttons; the
  // windows and messages must come out the same.
  w.BtnExecuteClick();
  w.btnExportClick();
  QCOMPARE(w.PlayedCount(), 2);
  QVERIFY(w.Ended());
  QVERIFY(!w.isVisible());
  // The end must be announced exactly once over both rounds.
  QCOMPARE(ended.count(), 1);

  const QStringList round{QStringLiteral("DemoNewTaskForm"), QStringLiteral("ImportProgressDialog"),
                          QStringLiteral("DivisionProgressDialog"),
                          QStringLiteral("ExportProgressDialog"),
                          QStringLiteral("DemoResultPicture")};
  // A login followed by five windows, twice over: twelve windows in this order. The same list for
  // both rounds shows that a replay skips nothing.
  QCOMPARE(op.opened, QStringList{QStringLiteral("DemoLoginForm")} + round +
                          QStringList{QStringLiteral("DemoLoginForm")} + round);
  // Import, division and export per round: the division's bar fills three times, the others once.
  QCOMPARE(op.progressTrips, (QList<int>{1, 3, 1, 1, 3, 1}));
  QCOMPARE(op.newTaskImported, (QList<bool>{true, true}));
  const QStringList roundLog{QStringLiteral("information|提示|成功创建分班任务!"),
                             QStringLiteral("information|提示|自动分班执行完毕!"),
                             QStringLiteral("information|提示|分班操作示范结束!"),
                             QStringLiteral("question|提示|是否再进行一遍操作示范?")};
  // Three messages and one question per round. The question comes last, after the result picture
  // has been closed.
  QCOMPARE(prompter.log, roundLog + roundLog);
}

void TestDemo::cancelledNewTaskBackAtStart() {
  DemoMainWindow w;
  Operator op;
  op.logins = {true};
  op.newTasks = {false};
  OperatorScope scope(op);
  w.Play();
  QTest::mouseClick(w.BtnNew, Qt::LeftButton);
  // No import progress window appears, because the form was cancelled before anything was
  // imported.
  QCOMPARE(op.opened,
           (QStringList{QStringLiteral("DemoLoginForm"), QStringLiteral("DemoNewTaskForm")}));
  QVERIFY(stepOf(w) == kCSP1);
  QVERIFY(w.BtnNew->isEnabled());
  QVERIFY(!w.Shape1->isHidden() && !w.指示1->isHidden());
}

void TestDemo::cancelledLoginEnds_data() {
  QTest::addColumn<bool>("atReplay");
  QTest::newRow("at the start") << false;
  QTest::newRow("at a replay") << true;
}

void TestDemo::cancelledLoginEnds() {
  QFETCH(bool, atReplay);
  ScriptedDemoPrompter prompter;
  // Used only by the replay row; the other one ends before any question is asked.
  prompter.answers = {true};
  DemoMainWindow w;
  QSignalSpy ended(&w, &DemoMainWindow::programEnded);
  Operator op;
  op.main = &w;
  // In the replay row the second entry cancels the login that follows the Yes.
  op.logins = atReplay ? QList<bool>{true, false} : QList<bool>{false};
  OperatorScope scope(op);
  w.Play();
  if (atReplay) {
    QVERIFY(!w.Ended());
    // Jumps to the step in which the export is allowed, leaving out the new task and the division,
    // which do not matter here.
    w.CSP3();
    w.btnExportClick();
  }
  QVERIFY(w.Ended());
  QVERIFY(!w.isVisible());
  // Cancelling the login must end the program once, whether or not the main window was ever shown.
  QCOMPARE(ended.count(), 1);
}

void TestDemo::closingMainWindowEnds_data() {
  QTest::addColumn<int>("step");
  QTest::newRow("CSP1") << 1;
  QTest::newRow("CSP2") << 2;
  QTest::newRow("CSP3") << 3;
}

void TestDemo::closingMainWindowEnds() {
  QFETCH(int, step);
  DemoMainWindow w;
  QSignalSpy ended(&w, &DemoMainWindow::programEnded);
  Operator op;
  op.logins = {true};
  OperatorScope scope(op);
  w.Play();
  applyStep(w, step);
  // close() returns true only if the window accepts the close event, so no step may hold the
  // operator back.
  QVERIFY(w.close());
  QVERIFY(w.Ended());
  QCOMPARE(ended.count(), 1);
}

void TestDemo::homePageOpensConfiguredAddress() {
  QList<QUrl> opened;
  // Catches the address so that no browser is started. Returning true reports it as opened.
  const DemoUrlOpener previous = setDemoUrlOpener([&opened](const QUrl &url) {
    opened.append(url);
    return true;
  });
  DemoMainWindow w;
  w.show();
  QTest::mouseClick(w.BtnHomePage, Qt::LeftButton);
  // Put back before the comparisons: a failing QCOMPARE leaves the function at once, and the
  // opener would then keep a reference to the destroyed list.
  setDemoUrlOpener(previous);
  QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral(KW_DEMO_HOME_PAGE_BUILT))});
  QCOMPARE(w.BtnHomePage->text(), QStringLiteral("访问官方网站"));
}

void TestDemo::formsAsDesigned() {
  DemoMainWindow w;
  QCOMPARE(w.size(), QSize(974, 635));
  QCOMPARE(w.windowTitle(), QStringLiteral("Pelsa智能分班示范"));
  QVERIFY(!(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
  // Each picture is centred with equal margins: 22 + 930 + 22 = 974, the window's width.
  // QRect::right() is the last column inside, here 951, so the right margin is 974 - 951 - 1 = 22.
  for (const QLabel *image : {w.Image1, w.Image2, w.Image3}) {
    QCOMPARE(image->size(), QSize(930, 496));
    QCOMPARE(image->x(), 22);
    QCOMPARE(w.width() - image->geometry().right() - 1, 22);
  }
  const QList<std::pair<QToolButton *, QString>> tools{{w.BtnNew, QStringLiteral("新建任务")},
                                                       {w.BtnExecute, QStringLiteral("一键分班")},
                                                       {w.btnExport, QStringLiteral("导出结果")}};
  for (const auto &[button, text] : tools) {
    QCOMPARE(button->text(), text);
    QCOMPARE(button->size(), QSize(60, 56));
  }
  QCOMPARE(w.指示1->text(), QStringLiteral("<-点这儿"));
  QCOMPARE(w.指示2->text(), QStringLiteral("点这儿->"));
  QCOMPARE(w.指示3->text(), QStringLiteral("<-点这儿"));
  QStringList features;
  for (const QToolButton *b : w.FeatureButtons) {
    // These buttons are for show: they carry a caption but can't be pressed.
    QVERIFY(!b->isEnabled());
    features.append(b->text());
  }
  QCOMPARE(features, (QStringList{QStringLiteral("高分均衡"), QStringLiteral("低分均衡"),
                                  QStringLiteral("互斥分散"), QStringLiteral("优化调节")}));
  QStringList shownItems, hiddenItems;
  for (const QAction *a : w.pmSystem->actions()) {
    // No entry of the menu can be chosen, not even the visible ones; the hidden ones are gathered
    // apart so that both lists are checked with their order.
    QVERIFY(!a->isEnabled());
    (a->isVisible() ? shownItems : hiddenItems).append(a->text());
  }
  QCOMPARE(w.BtnSystem->text(), QStringLiteral("系统"));
  QCOMPARE(shownItems, (QStringList{QStringLiteral("修改密码"), QStringLiteral("常用分班轨数设置"),
                                    QStringLiteral("异常分值警示"), QStringLiteral("高低分均衡"),
                                    QStringLiteral("关于")}));
  QCOMPARE(hiddenItems, (QStringList{QStringLiteral("选项"), QStringLiteral("导入字段识别规则"),
                                     QStringLiteral("多音字常用音")}));
  QVERIFY(!w.BtnHelp->isEnabled());
  QCOMPARE(w.BtnHelp->text(), QStringLiteral("帮助"));

  DemoLoginForm login;
  QCOMPARE(login.size(), QSize(354, 212));
  QCOMPARE(login.windowTitle(), QStringLiteral("登录"));
  QCOMPARE(login.LbTitle->text(), QStringLiteral("Pelsa分班操作示范-登录"));
  QVERIFY(!login.EdAccount->isEnabled() && !login.EdPassword->isEnabled());
  QCOMPARE(login.EdAccount->text(), QStringLiteral("(示意帐号)"));
  QCOMPARE(login.EdPassword->echoMode(), QLineEdit::Password);
  QCOMPARE(login.EdPassword->text().size(), 8);
  // displayText() is what the edit paints. Qt takes the masking character from the style, so
  // asterisks are a requirement of their own beyond the password echo mode.
  QCOMPARE(login.EdPassword->displayText(), QStringLiteral("********"));
  QVERIFY(!login.Lb默认帐号密码设置->isEnabled());
  QVERIFY(login.Lb用户注册->isHidden() && !login.Lb用户注册->isEnabled());
  QCOMPARE(login.BtnOK->text(), QStringLiteral("登录"));
  QCOMPARE(login.BtnCancel->text(), QStringLiteral("取消"));
  QCOMPARE(login.指示1->text(), QStringLiteral("<-点这儿"));

  DemoNewTaskForm form(nullptr);
  QCOMPARE(form.size(), QSize(686, 424));
  QCOMPARE(form.windowTitle(), QStringLiteral("Pelsa分班示范-新建任务(导入名单XLS)"));
  QCOMPARE(form.BtnImport->text(), QStringLiteral("导入名单"));
  QCOMPARE(form.BtnClear->text(), QStringLiteral("清空数据"));
  QCOMPARE(form.BtnOK->text(), QStringLiteral("创建分班任务"));
  QCOMPARE(form.BtnCancel->text(), QStringLiteral("取消"));
  QCOMPARE(form.指示1->text(), QStringLiteral("点这儿->"));
  QCOMPARE(form.指示2->text(), QStringLiteral("点这儿->"));
  // The frames surround their buttons, the pointers sit to their left.
  QVERIFY(form.Shape1->geometry().contains(form.BtnImport->geometry()));
  QVERIFY(form.Shape2->geometry().contains(form.BtnOK->geometry()));
  // right() is the last column the pointer covers, so being less than the frame's x means that the
  // two do not overlap.
  QVERIFY(form.指示1->geometry().right() < form.Shape1->x());
  QVERIFY(form.指示2->geometry().right() < form.Shape2->x());

  DemoResultPicture result;
  QCOMPARE(result.size(), QSize(1046, 710));
  QVERIFY(result.windowFlags() & Qt::FramelessWindowHint);
  QCOMPARE(result.Label1->text(), QStringLiteral("此仅为导出EXCEL模拟示意，请点击退出->"));
  QCOMPARE(result.RzButton1->text(), QStringLiteral("关闭"));
  // The corner button may sit a little off the edge: in a width of 1046 its last column must be at
  // least 1044, and its top at most 2.
  QVERIFY(result.BtnClose->geometry().right() >= result.width() - 2 && result.BtnClose->y() <= 2);
}

// The green pointers cover no button of their window, and the new-task form's pointer at
// "创建分班任务" (no backing of its own) lies on a plain stretch of the picture.
void TestDemo::pointersClearOfControls() {
  // Compares both rectangles in window coordinates, since pointer and buttons may have different
  // parents. Hidden buttons are left out, as a pointer can't cover them.
  auto clearOfButtons = [](const QWidget *pointer) {
    const QWidget *window = pointer->window();
    const QRect place(pointer->mapTo(window, QPoint()), pointer->size());
    for (const QAbstractButton *b : window->findChildren<QAbstractButton *>())
      if (b->isVisible() && QRect(b->mapTo(window, QPoint()), b->size()).intersects(place))
        return false;
    return true;
  };
  DemoLoginForm login;
  // The window has to be shown first: in an unshown one no button is visible and the check would
  // pass without comparing anything.
  login.show();
  QVERIFY(clearOfButtons(login.指示1));

  DemoMainWindow w;
  w.show();
  const std::pair<int, PointerLabel *> steps[] = {{1, w.指示1}, {2, w.指示2}, {3, w.指示3}};
  for (const auto &[step, pointer] : steps) {
    // The buttons and pointers are compared in the step that shows this pointer, not in the state
    // left by the one before.
    applyStep(w, step);
    QVERIFY2(clearOfButtons(pointer), qPrintable(QStringLiteral("CSP%1").arg(step)));
  }

  DemoNewTaskForm form(nullptr);
  form.show();
  QVERIFY(clearOfButtons(form.指示1));
  form.CSP2();
  QVERIFY(clearOfButtons(form.指示2));
  // The pointer's geometry is used directly as picture coordinates. This holds while the picture
  // fills the form from its top left corner unscaled; both are 686 x 424.
  QVERIFY(oneColour(form.Image2->pixmap().toImage().copy(form.指示2->geometry())));
}

void TestDemo::picturesAndIcons() {
  const std::pair<const char *, QSize> pictures[] = {
      {"main-start", {930, 496}},       {"main-task", {930, 496}},
      {"main-divided", {930, 496}},     {"newtask-empty", {686, 424}},
      {"newtask-imported", {686, 424}}, {"result-workbook", {1046, 710}}};
  for (const auto &[name, size] : pictures) {
    const QPixmap pm = demolook::picture(QString::fromLatin1(name));
    // Checked before the size, so that a picture that can't be loaded is reported by its name.
    QVERIFY2(!pm.isNull(), name);
    QCOMPARE(pm.size(), size);
  }
  // The places of the pictured buttons the windows cover.
  for (const char *key : {"import", "clear", "ok", "cancel"})
    QVERIFY2(
        demolook::places(QStringLiteral("newtask-empty")).value(QString::fromLatin1(key)).isValid(),
        key);
  // value() gives an empty QRect for an unknown key, and that is not valid, so a missing place
  // fails here.
  QVERIFY(
      demolook::places(QStringLiteral("result-workbook")).value(QStringLiteral("close")).isValid());
  // Our SVG icons render (the SVG image plugin is there).
  for (const char *name : {"new", "execute", "export", "high", "low", "scatter", "adjust", "import",
                           "clear", "ok", "cancel"}) {
    // Rendering to pixels is what shows a working plugin; an icon object alone can exist without
    // being drawable.
    const QImage img = demolook::icon(QString::fromLatin1(name)).pixmap(32, 32).toImage();
    // A fully transparent rendering also has one colour and fails.
    QVERIFY2(!img.isNull() && !oneColour(img), name);
  }
}

void TestDemo::shotsOfEveryWindow() {
  // Removed with its contents when the test ends.
  QTemporaryDir dir;
  const QStringList written = writeDemoShots(dir.path());
  // The returned names are compared with their order, so a window added to the shots has to be
  // entered here at its place.
  QCOMPARE(written, (QStringList{QStringLiteral("login"), QStringLiteral("main-csp1"),
                                 QStringLiteral("main-csp2"), QStringLiteral("main-csp3"),
                                 QStringLiteral("main-system-menu"), QStringLiteral("newtask-csp1"),
                                 QStringLiteral("newtask-csp2"), QStringLiteral("progress-import"),
                                 QStringLiteral("progress-division"),
                                 QStringLiteral("progress-export"), QStringLiteral("result")}));
  // The names carry no extension; each has to match a PNG file in the folder that loads and shows
  // more than a plain area.
  for (const QString &name : written) {
    const QImage img(dir.filePath(name + QStringLiteral(".png")));
    QVERIFY2(!img.isNull() && !oneColour(img), qPrintable(name));
  }
}

QTEST_MAIN(TestDemo)
#include "test_demo.moc"
