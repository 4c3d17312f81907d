/*
 * Builds each window in turn, puts it into a step and saves a grab of it as a PNG file. All
 * pictures go through save(), which records the name once the file is written. The scopes in
 * writeDemoShots() destroy one window before the next is made, and one flag carries the first
 * failure to the end.
 */
#include "demo/demoshots.h"

#include "demo/loginform.h"
#include "demo/mainwindow.h"
#include "demo/newtaskform.h"
#include "demo/progressdialogs.h"
#include "demo/resultpicture.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

bool save(QWidget &w, const QString &dir, const QString &name, QStringList &written) {
  w.show();
  // Runs the pending layout and paint events, so the grab shows the finished window.
  QCoreApplication::processEvents();
  if (!w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))))
    return false;
  written.append(name);
  return true;
}

// A progress window stopped at parts of its bar.
template <class Form>
bool progressShot(const QString &dir, const QString &name, int parts, QStringList &written) {
  Form form(nullptr);
  form.show();
  // Stopped before the value is set; otherwise a tick during the event processing in save() could
  // move the bar off the wanted part.
  form.Timer1->stop();
  form.RzProgressBar1->setValue(parts);
  return save(form, dir, name, written);
}

} // namespace

QStringList writeDemoShots(const QString &dir) {
  QStringList written;
  if (!QDir().mkpath(dir))
    return {};
  // Once this is false, && skips the later saves and the list comes back empty, though files
  // already written stay in dir.
  bool ok = true;
  {
    DemoLoginForm login;
    ok = ok && save(login, dir, QStringLiteral("login"), written);
  }
  {
    DemoMainWindow w;
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"main-csp1", [&] { w.CSP1(); }}, {"main-csp2", [&] { w.CSP2(); }}, {"main-csp3", [&] {
                                                                               w.CSP3();
                                                                             }}};
    for (const auto &[name, step] : steps) {
      step();
      ok = ok && save(w, dir, QString::fromLatin1(name), written);
    }
    w.CSP1();
    // popup() returns at once, unlike exec(), so the menu can be grabbed while it is open.
    w.pmSystem->popup(w.BtnSystem->mapToGlobal(QPoint(0, w.BtnSystem->height())));
    QCoreApplication::processEvents();
    ok = ok && save(*w.pmSystem, dir, QStringLiteral("main-system-menu"), written);
    w.pmSystem->hide();
  }
  {
    DemoNewTaskForm form(nullptr);
    ok = ok && save(form, dir, QStringLiteral("newtask-csp1"), written);
    form.CSP2();
    ok = ok && save(form, dir, QStringLiteral("newtask-csp2"), written);
  }
  ok =
      ok && progressShot<ImportProgressDialog>(dir, QStringLiteral("progress-import"), 20, written);
  ok = ok &&
       progressShot<DivisionProgressDialog>(dir, QStringLiteral("progress-division"), 35, written);
  ok =
      ok && progressShot<ExportProgressDialog>(dir, QStringLiteral("progress-export"), 42, written);
  {
    DemoResultPicture result;
    ok = ok && save(result, dir, QStringLiteral("result"), written);
  }
  return ok ? written : QStringList();
}
