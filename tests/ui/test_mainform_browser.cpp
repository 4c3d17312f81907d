// The main window's welcome page in the real embedded browser (Chromium), fetched from the
// local service the way the start-up fetches it: after the login the page shows, the pseudo
// link is cancelled without a failure message, and a page that cannot load says so. Skipped
// with a message where Chromium cannot start.

#include "app/selfupdate.h"
#include "foundation/progresssink.h"
#include "localservice/localservice.h"
#include "support/fakeisr.h"
#include "support/loggedinstate.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"
#include "ui/main/mainform.h"
#include "ui/main/mainlooks.h"
#include "ui/main/welcomebrowser.h"

#include <QCryptographicHash>
#include <QMenu>
#include <QTcpServer>
#include <QtTest>

#ifdef KW_HAVE_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineView>
#endif

#include <unistd.h>

class TestMainFormBrowser : public QObject {
  Q_OBJECT
private slots:
  void welcomePageFromTheLocalService();
};

void TestMainFormBrowser::welcomePageFromTheLocalService() {
  QString whyNot;
  if (!WebEngineCanStart(whyNot))
    QSKIP(qPrintable(QStringLiteral("Chromium cannot start here: ") + whyNot));
#ifdef KW_HAVE_WEBENGINE
  QTemporaryDir data;
  LocalServiceOptions options;
  options.dataDir = data.path();
  options.log = [](const QString &) {};
  LocalService service(options);
  service.start();
  TempProgramFolder folder;

  // The start-up refreshes the welcome page in the program folder from the service.
  const QByteArray page = service.isr().welcomePage();
  const QString digest = QString::fromLatin1(
      QCryptographicHash::hash(page, QCryptographicHash::Md5).toHex().toUpper());
  NullProgressSink quiet;
  QVERIFY(
      RefreshWelcomePage(digest, service.baseAddress() + QStringLiteral("/welcome.mht"), quiet));

  ScriptedPrompter prompter;
  FakeIsr isr;
  FakeIsrScope isrScope(isr);
  InstallLoggedInState({.embedWeb = true});
  BrandInfo().PageWelcome = service.baseAddress() + QStringLiteral("/welcome.mht");
  Tmainform w;
  w.DoAfterUserLogin();
  w.show();
  QVERIFY(w.Browser());
  auto *view = qobject_cast<QWebEngineView *>(w.Browser()->widget());
  QVERIFY(view);
  QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("欢迎"), 60000);
  QVERIFY(view->isVisible());
  QVERIFY(!w.img分班从此简单->isVisible());
  QCOMPARE(view->url(), QUrl::fromLocalFile(WelcomePagePath()));
  QString text;
  view->page()->toPlainText([&text](const QString &t) { text = t; });
  QTRY_VERIFY_WITH_TIMEOUT(text.contains(QStringLiteral("欢迎使用均衡分班")), 20000);
  // The page shows whole: its last paragraph with the new-task link too.
  QString html;
  QTRY_VERIFY_WITH_TIMEOUT(
      (view->page()->toHtml([&html](const QString &t) { html = t; }),
       html.contains(QStringLiteral("<a href=\"http://NewTask/\">新建分班任务</a>"))),
      20000);

  // The pseudo link: cancelled, the new-task menu instead, no failure message.
  w.Browser()->navigate(QUrl(QStringLiteral("HTTP://NEWTASK/")));
  QTRY_VERIFY_WITH_TIMEOUT(w.pmNew->isVisible(), 20000);
  w.pmNew->hide();
  QTest::qWait(1500);
  QVERIFY(prompter.shown().isEmpty());
  QCOMPARE(view->url(), QUrl::fromLocalFile(WelcomePagePath()));

  // An address that does not answer: the failure message.
  QTcpServer closed;
  QVERIFY(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("welcome page did not load"));
  w.Browser()->navigate(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
  QTRY_COMPARE_WITH_TIMEOUT(prompter.shown().size(), 1, 30000);
  QCOMPARE(prompter.lastText(), QStringLiteral("请检查本机网络及系统环境正常！"));
  service.stop();
#endif
}

// Under the address sanitizer: Chromium's own code frees some objects through a base of
// another size, and keeps objects to the end of the process; neither is ours to report.
extern "C" const char *__asan_default_options() {
  return "new_delete_type_mismatch=0:detect_leaks=0";
}

int main(int argc, char **argv) {
  // As scripts/run does: Chromium runs as root only with its sandbox off.
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // The browser shares its graphics contexts with the application's.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  TestMainFormBrowser test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_mainform_browser.moc"
