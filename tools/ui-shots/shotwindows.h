#pragma once
// Windows of one area that another area's shots picture too (the demonstration program's
// pictures show the main window and the new-task wizard).

#include "foundation/smallrecords.h"
#include "support/fixturetask.h"

#include <QString>

#include <functional>

class NewTaskWizard;
class QWidget;
class TInst;
class Tmainform;

// The main window after a login with the tool bar bar, task open when given. adjust runs
// after the logged-in state is installed and before the window is made (brand texts).
Tmainform *loggedInMainWindow(THV bar, TInst *task = nullptr,
                              const std::function<void()> &adjust = {});

// The task of the pictures, of a real school's size: 300 students in 8 classes with their
// head teachers, names of two to six characters, divided.
FixtureTaskOptions realTask();

// The window that owns every pictured window, as the main window owns them in the program
// (its style sheet reaches them): a logged-in main window, shown; made on first use and
// freed by freeShotOwner.
QWidget *shotOwner();
void freeShotOwner();

// The new-task wizard of a new task with four classes, with the profile and mapping rules of
// a login; when workbook is given, chosen and imported. The task goes with the wizard.
NewTaskWizard *newTaskWizardShot(const QString &workbook = QString());
