#pragma once
// Windows of one area that another area's shots picture too (the demonstration program's
// pictures show the main window and the new-task wizard).

#include "foundation/smallrecords.h"

#include <QString>

#include <functional>

class NewTaskWizard;
class TInst;
class Tmainform;

// The main window after a login with the tool bar bar, task open when given. adjust runs
// after the logged-in state is installed and before the window is made (brand texts).
Tmainform *loggedInMainWindow(THV bar, TInst *task = nullptr,
                              const std::function<void()> &adjust = {});

// The new-task wizard of a new task with four classes, with the profile and mapping rules of
// a login; when workbook is given, chosen and imported. The task goes with the wizard.
NewTaskWizard *newTaskWizardShot(const QString &workbook = QString());
