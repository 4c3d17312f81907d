#pragma once
// The demonstration program's seams: the few places where it meets the operator or the
// system, each replaceable by a test.
//
// - Messages and questions go through demoPrompter() (message boxes in the program).
// - Every modal window runs through execDemoModal(): QDialog::exec() in the program; a test
//   installs a hook that receives the shown window and answers it without blocking.
// - The home page opens through the opener (the default browser in the program).
// - The progress windows take their timer intervals from demoTimerInterval(), which a test
//   shortens.
//
// The program is separate from the client and links none of it, so these are its own.

#include <QString>
#include <QUrl>

#include <functional>

class QDialog;
class QWidget;

class DemoPrompter {
public:
  virtual ~DemoPrompter() = default;
  // A message with the information icon and an OK button.
  virtual void information(QWidget *parent, const QString &caption, const QString &text) = 0;
  // A question with Yes and No; true on Yes.
  virtual bool question(QWidget *parent, const QString &caption, const QString &text) = 0;
};

// The installed prompter (message boxes until a test installs its own).
DemoPrompter &demoPrompter();
// Installs prompter (nullptr: the message boxes again) and gives the previous one.
DemoPrompter *setDemoPrompter(DemoPrompter *prompter);

// Receives a shown modal window and gives its result. When the window has closed itself by
// the time the hook returns, the window's own result counts; otherwise execDemoModal
// closes it with the hook's value.
using DemoModalHook = std::function<int(QDialog &)>;
// Runs dlg modally and gives its result.
int execDemoModal(QDialog &dlg);
// Installs hook (empty: exec() again) and gives the previous one.
DemoModalHook setDemoModalHook(DemoModalHook hook);

// The maker's home page, set when the program is built (KW_DEMO_HOME_PAGE).
QString demoHomePage();
// Opens an address outside the program; true when it was handed on.
using DemoUrlOpener = std::function<bool(const QUrl &)>;
// Installs opener (empty: the default browser) and gives the previous one.
DemoUrlOpener setDemoUrlOpener(DemoUrlOpener opener);
// Opens the home page with the installed opener.
bool openDemoHomePage();

// The interval of a timer designed at designMs milliseconds: designMs, or the interval a
// test set.
int demoTimerInterval(int designMs);
// Sets every demo timer to ms milliseconds (negative: as designed); gives the previous value.
int setDemoTimerInterval(int ms);
