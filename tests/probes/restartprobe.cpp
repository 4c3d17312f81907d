// A program with the welcome page's browser that restarts itself as "重新登录" does, for
// tests/ui/test_restart_helpers.cpp. Its folder of signals is KW_PROBE_DIR:
// - first copy: shows the program's browser on a small page, writes "ready" when the page
//   has loaded, and restarts (RestartProgram) once "go" appears;
// - the copy started with "/restart": writes its process id to "new.pid" and ends when
//   "stop" appears (a minute at most).

#include "app/programstate.h"
#include "app/selfupdate.h"
#include "foundation/apppaths.h"
#include "ui/main/welcomebrowser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace {

class Events : public WelcomeBrowserEvents {
public:
  explicit Events(QString ready) : m_ready(std::move(ready)) {}
  bool wbBeforeNavigate2(const QUrl &) override { return true; }
  void wbNavigateComplete2() override {
    QFile f(m_ready);
    (void)f.open(QIODevice::WriteOnly);
  }
  void wbNavigateError(const QUrl &) override {}
  bool wbShowContextMenu(Qt::KeyboardModifiers) override { return false; }
  void wbEngineFailed(const QString &) override {}

private:
  QString m_ready;
};

// Calls then once file exists (polled).
void whenExists(const QString &file, std::function<void()> then) {
  auto *poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [poll, file, then] {
    if (QFile::exists(file)) {
      poll->stop();
      then();
    }
  });
  poll->start(50);
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  const QString dir = qEnvironmentVariable("KW_PROBE_DIR");
  if (dir.isEmpty())
    return 2;
  if (IsRestartArgument(app.arguments())) {
    QFile pid(dir + QStringLiteral("/new.pid"));
    if (!pid.open(QIODevice::WriteOnly))
      return 3;
    pid.write(QByteArray::number(qint64(::getpid())));
    pid.close();
    whenExists(dir + QStringLiteral("/stop"), [] { QCoreApplication::exit(0); });
    QTimer::singleShot(60000, [] { QCoreApplication::exit(4); });
    return QApplication::exec();
  }
  // The helpers carry the application's name: the test finds this copy's by it.
  if (!qEnvironmentVariableIsEmpty("KW_PROBE_NAME"))
    QCoreApplication::setApplicationName(qEnvironmentVariable("KW_PROBE_NAME"));
  ProgramState().ProgramFilePath = QCoreApplication::applicationFilePath();
  AppPaths::setProgramFolder(dir);
  QWidget window;
  window.resize(400, 300);
  Events events(dir + QStringLiteral("/ready"));
  QString whyNot;
  std::unique_ptr<WelcomeBrowser> browser = MakeWebEngineBrowser(&window, events, whyNot);
  if (!browser)
    return 5;
  browser->widget()->resize(400, 300);
  window.show();
  QFile page(dir + QStringLiteral("/page.html"));
  if (!page.open(QIODevice::WriteOnly))
    return 3;
  page.write("<html><body><p>welcome</p></body></html>");
  page.close();
  browser->navigate(QUrl::fromLocalFile(page.fileName()));
  whenExists(dir + QStringLiteral("/go"), [] { RestartProgram({}); });
  const int code = QApplication::exec();
  browser.reset();
  return code;
}
