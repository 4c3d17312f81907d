// The main window itself: the caption, the welcome page and its pseudo link, the pages of
// open tasks, the contact, closing and logout.

#include "app/selfupdate.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "service/brandinfo.h"
#include "service/soaperror.h"
#include "support/mainwindowtest.h"
#include "support/testenv.h"
#include "ui/main/mainform.h"
#include "ui/main/mainlooks.h"
#include "ui/main/mainrules.h"
#include "ui/widgets/slotguard.h"
#include "ui/widgets/windowplacement.h"
#include "ui/workspace/instudiotab.h"

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QtTest>

#include <memory>

namespace {

// Drives a real Tmainform in a MainWindowTestEnv: window() opens a form with the chosen login
// options, the test triggers actions, page switches or browser events, and then reads back
// widgets, prompts, opened addresses and recorded service calls. Tests that need a second form
// reset m_env->window first, so the old form is gone before the new one is made. Answers to
// questions are queued before the action that asks, because the question comes up inside that
// call. Whether a task still lives is asked of InstManager, not of the form.
const QString kWelcomeFailed = QStringLiteral("请检查本机网络及系统环境正常！");

// Only compares the pointer, so it may be asked about a task that has already been freed. Without
// a manager the answer is false.
bool hasTask(TInst *inst) {
  return InstManager() && InstManager()->Insts().contains(inst);
}

} // namespace

class TestMainForm : public QObject {
  Q_OBJECT
private slots:
  // QtTest runs init and cleanup around each test function, and around each data row of a table
  // test, so a row never sees what the row before it left behind.
  void init();
  void cleanup();

  // The _data suffix ties this slot to captionTable: QtTest calls it for the rows and does not run
  // it as a test of its own.
  void captionTable_data();
  void captionTable();
  void windowShowsProfileAndBrand();
  void welcomePageOrStartPicture();
  void pseudoLinkOpensNewTaskMenu_data();
  void pseudoLinkOpensNewTaskMenu();
  void otherLinksProceedWithoutFailure();
  void contextMenuOnlyWithCtrl();
  void brokenBrowserShowsStartPicture();
  void switchingPagesFollowsTheTask();
  void closingAnInactivePageFreesItsTask();
  void lastPageClosingBringsBackTheWelcome();
  void contactTable();
  void linksNotOpenedAreTold();
  void closingAnsweredNoKeepsEverything();
  void closingAnsweredYesLogsOutOnce();
  void failedLogoutKeepsWindowAndSaysWhy();

private:
  // The form belongs to the environment. Resetting m_env->window ends the reference, which is why
  // later forms in a test get names of their own (w2, w3).
  Tmainform &window(const LoggedInOptions &o = {}) { return m_env->open(o); }

  std::unique_ptr<MainWindowTestEnv> m_env;
};

void TestMainForm::init() {
  // make_unique builds the new environment before the assignment would drop an old one, so cleanup
  // must have emptied the pointer, or two would exist at once.
  m_env = std::make_unique<MainWindowTestEnv>();
}

void TestMainForm::cleanup() {
  m_env.reset();
}

void TestMainForm::captionTable_data() {
  QTest::addColumn<bool>("on");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("expected");
  // Switched off, the result is empty even though the caption holds the token.
  QTest::newRow("off") << false << "Pelsa usercode"
                       << "";
  // Only the token is replaced: with the code u7 the brackets around it stay.
  QTest::newRow("usercode") << true << "Pelsa(usercode)"
                            << "Pelsa(用户帐号:u7)";
  // The token is found in any case and at both places, not just the first.
  QTest::newRow("two cases") << true << "UserCode - USERCODE"
                             << "用户帐号:u7 - 用户帐号:u7";
  // With a blank inside, "user code" is not the token, and the caption comes back unchanged.
  QTest::newRow("no token") << true << "Pelsa 均衡分班 user code"
                            << "Pelsa 均衡分班 user code";
}

void TestMainForm::captionTable() {
  QFETCH(bool, on);
  QFETCH(QString, caption);
  QFETCH(QString, expected);
  QCOMPARE(MainFormCaption(on, caption, QStringLiteral("u7")), expected);
}

void TestMainForm::windowShowsProfileAndBrand() {
  Tmainform &w = window({.userCode = QStringLiteral("u7")});
  QCOMPARE(w.windowTitle(), QStringLiteral("Pelsa 均衡分班 - 用户帐号:u7"));
  QCOMPARE(w.lbTitleM->text(), QStringLiteral("Pelsa均衡分班"));
  QCOMPARE(w.acPaike->text(), QStringLiteral("Pelsa排课"));
  QCOMPARE(w.acPaike->toolTip(), QStringLiteral("同系列精品软件之【Pelsa排课】,敬请体验！"));
  QVERIFY(w.BtnBarH->isVisible());
  QVERIFY(!w.BtnBarV->isVisible());
  // Centred on the desktop; on a desktop smaller than the window (the test's screen) its top
  // left corner stays on it. A small window is centred whole.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // A copy of the frame is moved to the exact centre, to learn where the window would stand if
  // there were room enough.
  QRect centred = w.frameGeometry();
  centred.moveCenter(area.center());
  // The larger of the centred edge and the area's edge is the expected corner. With an area 800
  // wide starting at 0 and a window 1000 wide, centring gives a left of about -100, and the
  // expected left is 0.
  const QPoint off = w.frameGeometry().topLeft() - QPoint(std::max(centred.left(), area.left()),
                                                          std::max(centred.top(), area.top()));
  // manhattanLength adds both distances: 1 and 1 pass, 2 and 1 fail. That leaves room for the
  // rounding of odd sizes.
  QVERIFY2(off.manhattanLength() <= 2,
           qPrintable(QStringLiteral("%1, %2").arg(off.x()).arg(off.y())));
  QWidget small;
  small.resize(300, 200);
  centreOnDesktop(small);
  QCOMPARE(small.frameGeometry().center(), area.center());
  // No page: the head-teacher buttons and the undo items are hidden, the marks cleared.
  QVERIFY(!w.ac抽班主任->isVisible());
  QVERIFY(!w.acMtn抽班主任->isVisible());
  QVERIFY(!w.ac学生分班撤销复位->isVisible());
  QVERIFY(!w.ac生师合抽->isChecked() && !w.ac生师分抽->isChecked());

  // Switches off: the title falls back to the brand, the buttons go.
  TClientUser &cu = ClientUser();
  // cu refers to the live profile. The form is already open, so FormShow has to run again below
  // for the changes to show.
  cu.cuv.TitleM.clear();
  cu.cuv.iv_Open = false;
  cu.cuv.iv_MFM_Caption = false;
  BrandInfo().PagePaike.clear();
  w.FormShow();
  QCOMPARE(w.lbTitleM->text(), QStringLiteral("Pelsa分班"));
  QVERIFY(!w.acOpen->isVisible());
  QVERIFY(!w.acPaike->isVisible());
  // The same rule as the "off" row of captionTable: an empty caption, not the plain brand name.
  QCOMPARE(w.windowTitle(), QString());
}

void TestMainForm::welcomePageOrStartPicture() {
  // Without the embedded browser the start picture shows and nothing navigates.
  Tmainform &w = window({.embedWeb = false});
  QVERIFY(w.img分班从此简单->isVisible());
  QVERIFY(!w.Browser());
  // Null means that no browser was even made, which is more than a hidden one.
  QCOMPARE(m_env->browsers->last(), nullptr);

  // With it, the welcome page of the brand (no local file in the program folder).
  m_env->window.reset();
  Tmainform &w2 = window({.embedWeb = true});
  FakeWelcomeBrowser *b = m_env->browsers->last();
  QVERIFY(b);
  // The whole list is compared, so a second load of the same address would fail here too.
  QCOMPARE(b->loaded, QList<QUrl>{QUrl(BrandInfo().PageWelcome)});
  QVERIFY(b->view->isVisible());
  QVERIFY(!w2.img分班从此简单->isVisible());
  QVERIFY(m_env->prompter.shown().isEmpty());

  // The page of the program folder comes first, but not one beyond the cap (it would take
  // the browser's memory at every start): the start picture instead, and not the brand's.
  TempProgramFolder folder;
  // One size well below the cap and one a single byte above it, so that the second round is
  // refused for its size alone.
  for (const qint64 size : {qint64(100), kMaxWelcomePageBytes + 1}) {
    // The form of the round before goes first, then the file changes, so that the next form meets
    // the new page when it opens.
    m_env->window.reset();
    QFile page(WelcomePagePath());
    QVERIFY(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // resize sets the length without writing a real page.
    QVERIFY(page.resize(size));
    page.close();
    const bool shown = size <= kMaxWelcomePageBytes;
    // Has to be announced before the window opens. QtTest also fails the test if the announced
    // message never comes, so this checks that the refusal is logged.
    if (!shown)
      QTest::ignoreMessage(QtWarningMsg, QRegularExpression("welcome page: larger than"));
    Tmainform &w3 = window({.embedWeb = true});
    FakeWelcomeBrowser *b3 = m_env->browsers->last();
    // The browser is made in both rounds; for the page that is too large it is just given nothing
    // to load.
    QCOMPARE(b3->loaded,
             shown ? QList<QUrl>{QUrl::fromLocalFile(WelcomePagePath())} : QList<QUrl>());
    QCOMPARE(b3->view->isVisible(), shown);
    QCOMPARE(w3.img分班从此简单->isVisible(), !shown);
  }
  // folder ends with this function, but the form would live on until cleanup, so it is closed
  // while its program folder still exists.
  m_env->window.reset();
}

void TestMainForm::pseudoLinkOpensNewTaskMenu_data() {
  QTest::addColumn<QString>("link");
  // QUrl lowers the case of scheme and host when it parses, so the three spellings reach the form
  // as the same address.
  QTest::newRow("as written") << "http://NewTask/";
  QTest::newRow("capitals") << "HTTP://NEWTASK/";
  QTest::newRow("lower case") << "http://newtask/";
}

void TestMainForm::pseudoLinkOpensNewTaskMenu() {
  QFETCH(QString, link);
  Tmainform &w = window({.embedWeb = true});
  FakeWelcomeBrowser *b = m_env->browsers->last();
  // Taken after the welcome page has loaded, so the comparison below sees only what the link
  // causes.
  const qsizetype loaded = b->loaded.size();
  // follow gives false when the form cancels the navigation.
  QVERIFY(!b->follow(QUrl(link)));
  QCOMPARE(b->loaded.size(), loaded);
  // QTRY_VERIFY keeps the event loop running, so the menu may also open after the link's handler
  // has returned.
  QTRY_VERIFY(w.pmNew->isVisible());
  QCOMPARE(w.pmNew->actions().size(), 4); // the profile's class counts 4, 6, 8, 10
  QCOMPARE(w.pmNew->actions().first()->text(), QStringLiteral("分4个班"));
  w.pmNew->hide();
  QVERIFY(m_env->prompter.shown().isEmpty());
}

void TestMainForm::otherLinksProceedWithoutFailure() {
  Tmainform &w = window({.embedWeb = true});
  FakeWelcomeBrowser *b = m_env->browsers->last();
  QVERIFY(b->follow(QUrl(QStringLiteral("http://127.0.0.1:8717/help"))));
  // Only the bare address is the pseudo link; with a path behind it the same host is followed like
  // any other.
  QVERIFY(b->follow(QUrl(QStringLiteral("http://NewTask/more"))));
  QVERIFY(!w.pmNew->isVisible());
  QVERIFY(m_env->prompter.shown().isEmpty());
  // A load that fails says so once.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("welcome page did not load"));
  // The error is raised by hand on the form's event interface, so no network takes part.
  b->events.wbNavigateError(QUrl(QStringLiteral("http://127.0.0.1:1/")));
  QCOMPARE(m_env->prompter.shown().size(), 1);
  QCOMPARE(m_env->prompter.lastText(), kWelcomeFailed);
  QCOMPARE(m_env->prompter.shown()[0].icon, PromptIcon::None);
}

void TestMainForm::contextMenuOnlyWithCtrl() {
  window({.embedWeb = true});
  WelcomeBrowserEvents &events = m_env->browsers->last()->events;
  // The returned value says whether the browser may show its menu. Shift is tried too, to show
  // that not just any modifier will do.
  QVERIFY(!events.wbShowContextMenu(Qt::NoModifier));
  QVERIFY(!events.wbShowContextMenu(Qt::ShiftModifier));
  QVERIFY(events.wbShowContextMenu(Qt::ControlModifier));
}

void TestMainForm::brokenBrowserShowsStartPicture() {
  // No browser can be made: the start picture.
  m_env->browsers.reset();
  // A factory reports failure by giving null and filling whyNot; the reason must turn up in the
  // warning expected below.
  setWelcomeBrowserFactory([](QWidget *, WelcomeBrowserEvents &, QString &whyNot) {
    whyNot = QStringLiteral("no engine");
    return std::unique_ptr<WelcomeBrowser>();
  });
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no embedded browser: no engine"));
  Tmainform &w = window({.embedWeb = true});
  QVERIFY(w.img分班从此简单->isVisible());
  QVERIFY(!w.Browser());
  m_env->window.reset();
  // Takes the failing factory out again before the fake browsers are set up anew.
  setWelcomeBrowserFactory({});

  // The browser stops later: the start picture takes its place.
  m_env->browsers = std::make_unique<FakeWelcomeBrowserScope>();
  Tmainform &w2 = window({.embedWeb = true});
  QVERIFY(m_env->browsers->last()->view->isVisible());
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the browser stopped: gone"));
  // The browser reports its end through the same event interface, with the window already open and
  // the page showing.
  m_env->browsers->last()->events.wbEngineFailed(QStringLiteral("gone"));
  QVERIFY(!m_env->browsers->last()->view->isVisible());
  QVERIFY(w2.img分班从此简单->isVisible());
}

void TestMainForm::switchingPagesFollowsTheTask() {
  TInst *a = PlainFixtureTask();
  // Only a gets a limit, and only for the students, so the lock and reset items tell which task
  // the window follows.
  a->生Execinfo.SetllTimesAnd试抽真假(3, 1);
  TInst *b = PlainFixtureTask();
  Tmainform &w = window();
  w.OpenInstudioTab(a);
  w.OpenInstudioTab(b);
  QCOMPARE(w.pg->count(), 2);
  QCOMPARE(w.ActiveInst(), b);
  // ActiveInst is the form's answer and CurrentInst the program's. Commands may use either, so
  // they have to agree after a switch.
  QCOMPARE(CurrentInst(), b);
  QVERIFY(!w.ac学生分班撤销复位->isVisible());
  QVERIFY(!w.ac学生分班限次锁定->isChecked());
  QVERIFY(w.ac抽班主任->isVisible());
  QVERIFY(w.pg->isVisible());
  QVERIFY(!w.img分班从此简单->isVisible());

  // The index is set on the tab widget itself; the form has to bring its actions into line from
  // the page change.
  w.pg->setCurrentIndex(0);
  QCOMPARE(w.ActiveInst(), a);
  QCOMPARE(CurrentInst(), a);
  QVERIFY(w.ac学生分班撤销复位->isVisible());
  QVERIFY(w.ac学生分班限次锁定->isChecked());
  // The limit of a is on the students' side, so the head teachers' reset stays hidden.
  QVERIFY(!w.ac教师抽班撤销复位->isVisible());
  QVERIFY(w.ac生师分抽->isChecked());

  // Changed while b is in the background: the marks must be read from the task at the switch, not
  // remembered from when the page opened.
  b->生师ExecTogether = true;
  w.pg->setCurrentIndex(1);
  QCOMPARE(CurrentInst(), b);
  QVERIFY(!w.ac学生分班撤销复位->isVisible());
  QVERIFY(!w.ac学生分班限次锁定->isChecked());
  QVERIFY(w.ac生师合抽->isChecked());
  QVERIFY(!w.ac抽班主任->isVisible());
  QVERIFY(!w.acMtn抽班主任->isVisible());
}

void TestMainForm::closingAnInactivePageFreesItsTask() {
  TInst *a = PlainFixtureTask();
  TInst *b = PlainFixtureTask();
  TInst *c = PlainFixtureTask();
  Tmainform &w = window();
  w.OpenInstudioTab(a);
  w.OpenInstudioTab(b);
  w.OpenInstudioTab(c);
  // Makes a the active page, so that closing index 1 has to go by the index and not by the active
  // page.
  w.pg->setCurrentIndex(0);
  w.pgClose(1); // the close box of b's page
  QVERIFY(!hasTask(b));
  QVERIFY(hasTask(a) && hasTask(c));
  QCOMPARE(w.pg->count(), 2);
  // The list of pages is kept apart from the tab widget; both must go from 3 to 2.
  QCOMPARE(InstudioTabs().Count(), 2);
  QCOMPARE(CurrentInst(), w.ActiveInst());
  QVERIFY(m_env->prompter.shown().isEmpty()); // never a save question

  // "关闭当前任务" closes the active page.
  w.pg->setCurrentIndex(1);
  // With b gone, c has moved from index 2 to 1 and is the active page now.
  w.acClose->trigger();
  QVERIFY(!hasTask(c));
  QCOMPARE(w.ActiveInst(), a);
  QCOMPARE(CurrentInst(), a);
}

void TestMainForm::lastPageClosingBringsBackTheWelcome() {
  TInst *a = PlainFixtureTask();
  Tmainform &w = window();
  w.OpenInstudioTab(a);
  QVERIFY(!w.img分班从此简单->isVisible());
  w.pgClose(0);
  QCOMPARE(w.pg->count(), 0);
  QVERIFY(!w.pg->isVisible());
  QVERIFY(w.img分班从此简单->isVisible());
  // Null, and not the pointer to the task that has just been freed.
  QCOMPARE(CurrentInst(), nullptr);
  QVERIFY(!w.ac抽班主任->isVisible());
  m_env->window.reset();

  // With the embedded browser, the browser comes back.
  TInst *b = PlainFixtureTask();
  Tmainform &w2 = window({.embedWeb = true});
  w2.OpenInstudioTab(b);
  QVERIFY(!m_env->browsers->last()->view->isVisible());
  // Closing all pages at once has to end in the same state as closing the last one by its close
  // box.
  w2.CloseAllInstTabs();
  QVERIFY(m_env->browsers->last()->view->isVisible());
  QVERIFY(!w2.img分班从此简单->isVisible());
}

void TestMainForm::contactTable() {
  // A web address: "在线客服咨询", a click opens it, no copy menu.
  const QString address = QStringLiteral("http://127.0.0.1:8717/chat");
  Tmainform &w = window({.contact = address});
  QCOMPARE(w.lbServiceQQ->text(), QStringLiteral("在线客服咨询"));
  QVERIFY(w.lbServiceQQ->isVisible());
  QTest::mouseClick(w.lbServiceQQ, Qt::LeftButton);
  QCOMPARE(m_env->opened, QList<QUrl>{QUrl(address)});
  // Calls the handler directly: for a web address it must refuse the menu by itself.
  w.lbServiceQQMouseDown(Qt::RightButton, QPoint(10, 10));
  QVERIFY(!w.pmQQCopy->isVisible());
  m_env->window.reset();
  // The record belongs to the environment and outlives the form, so the first form's click must
  // not count for the second.
  m_env->opened.clear();

  // A number: "客服:" + the number, the messenger's chat, the copy item added once.
  Tmainform &w2 = window({.contact = QStringLiteral("12345")});
  QCOMPARE(w2.lbServiceQQ->text(), QStringLiteral("客服:12345"));
  QTest::mouseClick(w2.lbServiceQQ, Qt::LeftButton);
  QCOMPARE(m_env->opened.size(), 1);
  QCOMPARE(m_env->opened[0].scheme(), QStringLiteral("tencent"));
  QVERIFY(m_env->opened[0].toString().contains(QStringLiteral("uin=12345")));
  // Two right clicks, so that an item appended at each one would make the count below 2.
  for (int i = 0; i < 2; ++i) {
    QTest::mousePress(w2.lbServiceQQ, Qt::RightButton);
    QTRY_VERIFY(w2.pmQQCopy->isVisible());
    w2.pmQQCopy->hide();
  }
  QCOMPARE(w2.pmQQCopy->actions().size(), 1);
  QAction *copy = w2.pmQQCopy->actions().first();
  QCOMPARE(copy->text(), QStringLiteral("QQ号复制:12345"));
  copy->trigger();
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("12345"));
  m_env->window.reset();

  // Switched off or empty: hidden.
  Tmainform &w3 = window({.contact = QString()});
  QVERIFY(!w3.lbServiceQQ->isVisible());
}

void TestMainForm::linksNotOpenedAreTold() {
  // A link opened says nothing; one that no program takes, or that is no web address, is
  // told with its address; the messenger's chat with the number.
  const QString help = QStringLiteral("https://example.com/help");
  const QString home = QStringLiteral("ftp://example.com/");
  const QString told = QStringLiteral("未能打开链接，请把下面的地址复制到浏览器中打开：\n");
  Tmainform &w = window({.contact = QStringLiteral("12345")});
  // Set with the window already open, so the actions have to read the addresses when they are
  // triggered.
  BrandInfo().PageHelp = help;
  BrandInfo().PageHome = home;
  m_env->prompter.clear();
  w.acHelp->trigger();
  QCOMPARE(m_env->opened, QList<QUrl>{QUrl(help)});
  QVERIFY(m_env->prompter.shown().isEmpty());
  w.acHomepage->trigger();
  // Still only the help page: the ftp address is turned down before an attempt to open it.
  QCOMPARE(m_env->opened.size(), 1);
  QCOMPARE(m_env->prompter.lastText(), told + home);
  // From here on the environment answers that no program took the link.
  m_env->opens = false;
  m_env->prompter.clear();
  w.acHelp->trigger();
  QCOMPARE(m_env->prompter.lastText(), told + help);
  QTest::mouseClick(w.lbServiceQQ, Qt::LeftButton);
  QCOMPARE(m_env->prompter.lastText(),
           QStringLiteral("未能打开QQ对话窗口，请在QQ中添加客服号码：12345"));
  // One message for the help page and one for the chat, counted since the last clear.
  QCOMPARE(m_env->prompter.shown().size(), 2);
}

void TestMainForm::closingAnsweredNoKeepsEverything() {
  TInst *a = PlainFixtureTask();
  Tmainform &w = window();
  w.OpenInstudioTab(a);
  // Queued first, because close() asks and returns its result in one call.
  m_env->prompter.answer(PromptAnswer::No);
  QVERIFY(!w.close());
  QVERIFY(w.isVisible());
  QCOMPARE(w.pg->count(), 1);
  QVERIFY(hasTask(a));
  // The service must not hear of a logout that the user declined.
  QVERIFY(m_env->isr.calls().isEmpty());
  QCOMPARE(m_env->prompter.lastText(), QStringLiteral("确定要退出程序吗？！"));
  QCOMPARE(m_env->prompter.shown()[0].buttons, PromptButtons::YesNo);
}

void TestMainForm::closingAnsweredYesLogsOutOnce() {
  TInst *a = PlainFixtureTask();
  TInst *b = PlainFixtureTask();
  Tmainform &w = window();
  w.OpenInstudioTab(a);
  w.OpenInstudioTab(b);
  m_env->prompter.answer(PromptAnswer::Yes);
  QVERIFY(w.close());
  QCOMPARE(w.pg->count(), 0);
  QVERIFY(!hasTask(a) && !hasTask(b));
  QCOMPARE(m_env->prompter.shown().size(), 1); // the question only: no save question
  // One logout for the session, although two tasks were open.
  QCOMPARE(m_env->isr.calls(), QStringList{QStringLiteral("Logout|demo|session-token")});
}

void TestMainForm::failedLogoutKeepsWindowAndSaysWhy() {
  TInst *a = PlainFixtureTask();
  Tmainform &w = window();
  w.OpenInstudioTab(a);
  // Holds for one call: the second close below gets through without the failure being taken back.
  m_env->isr.failTransport(QStringLiteral("Logout"));
  m_env->prompter.answer(PromptAnswer::Yes);
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("service transport failure"));
  QVERIFY(!w.close());
  QVERIFY(w.isVisible());
  // The pages are closed before the logout is tried, so the window that stays is empty.
  QCOMPARE(w.pg->count(), 0);
  QCOMPARE(m_env->prompter.lastText(), kTransportFailureText);

  // The window's handler is back: a later failure is shown again, and closing once more
  // tells the service.
  m_env->prompter.clear();
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("service transport failure"));
  // Goes straight to the handler and not through a service call, so the count of logouts below is
  // not changed by it.
  handleException(&w, std::make_exception_ptr(SoapTransportError(QStringLiteral("down"))));
  QCOMPARE(m_env->prompter.lastText(), kTransportFailureText);
  m_env->prompter.answer(PromptAnswer::Yes);
  QVERIFY(w.close());
  // The failed attempt and the one that got through.
  QCOMPARE(m_env->isr.callsOf(QStringLiteral("Logout")).size(), 2);
}

// Makes the application object that widgets need before a test runs. The moc file is included
// after it because a class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestMainForm)
#include "test_mainform.moc"
