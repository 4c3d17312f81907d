/*
 * Holds the replaceable parts in variables of this file, each with a built-in behaviour that
 * applies while nothing is installed. Every setter swaps in the new value and returns the old one,
 * so a test can restore it afterwards. The default message boxes run through execDemoModal()
 * themselves, so a modal hook reaches them too.
 */
#include "demo/demoseams.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

#ifndef KW_DEMO_HOME_PAGE
#define KW_DEMO_HOME_PAGE "https://www.example.com/"
#endif

namespace {

// Message boxes with Chinese button texts; they run through execDemoModal like every
// modal window of the program.
class MessageBoxPrompter : public DemoPrompter {
public:
  void information(QWidget *parent, const QString &caption, const QString &text) override {
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::NoButton, parent);
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    execDemoModal(box);
  }
  bool question(QWidget *parent, const QString &caption, const QString &text) override {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    execDemoModal(box);
    // The answer comes from the clicked button, not from the modal result, so a box closed without
    // a click on Yes counts as No.
    return box.clickedButton() == yes;
  }
};

DemoPrompter *g_prompter = nullptr;
DemoModalHook g_modalHook;
DemoUrlOpener g_opener;
// Negative means not set, which leaves 0 usable as a real interval.
int g_timerInterval = -1;

} // namespace

DemoPrompter &demoPrompter() {
  static MessageBoxPrompter boxes;
  return g_prompter ? *g_prompter : boxes;
}

DemoPrompter *setDemoPrompter(DemoPrompter *prompter) {
  return std::exchange(g_prompter, prompter);
}

int execDemoModal(QDialog &dlg) {
  // A copy: the hook may install another one for the windows this one opens.
  const DemoModalHook hook = g_modalHook;
  if (!hook)
    return dlg.exec();
  dlg.setWindowModality(Qt::ApplicationModal);
  // Clears an earlier result, so the one read below belongs to this run.
  dlg.setResult(0);
  dlg.show();
  // Lets the window handle its pending show and paint events before the hook looks at it.
  QCoreApplication::processEvents();
  int result = hook(dlg);
  // If the hook presses an accepting button and returns 0, the window is already hidden with
  // result 1, and 1 is returned.
  if (dlg.isVisible())
    dlg.done(result);
  else
    result = dlg.result();
  return result;
}

DemoModalHook setDemoModalHook(DemoModalHook hook) {
  return std::exchange(g_modalHook, std::move(hook));
}

QString demoHomePage() {
  return QString::fromUtf8(KW_DEMO_HOME_PAGE);
}

DemoUrlOpener setDemoUrlOpener(DemoUrlOpener opener) {
  return std::exchange(g_opener, std::move(opener));
}

bool openDemoHomePage() {
  const QUrl url(demoHomePage());
  return g_opener ? g_opener(url) : QDesktopServices::openUrl(url);
}

int demoTimerInterval(int designMs) {
  return g_timerInterval >= 0 ? g_timerInterval : designMs;
}

int setDemoTimerInterval(int ms) {
  return std::exchange(g_timerInterval, ms);
}
