#pragma once
// What the main window's command routines (runcommands.h, storagecommands.h) need of the
// window: the window itself, its command actions and their rules, the active page and the
// tool-bar refresh. The main window implements it; tests implement it over a bare page
// control.

#include <QList>

class QAction;
class QWidget;
class TInst;
class TInstudioTab;

class TMainCommandHost {
public:
  virtual ~TMainCommandHost() = default;

  // The window a command disables while it runs or waits for the service, and the owner
  // of the boxes it shows.
  virtual QWidget *CommandWindow() = 0;
  // Every command action of the window. A command disables them with the window: a
  // shortcut would otherwise still reach a command while the window is disabled.
  virtual QList<QAction *> CommandActions() = 0;
  // Puts every command action back as the window's rules make it, enabled and shown or
  // hidden for the active page. Ends a busy scope (TCommandsOff): a snapshot of
  // QAction::isEnabled() would not do, since a hidden action reads as disabled.
  virtual void ApplyCommandRules() = 0;
  // Tmainform.ActiveInstudioTab: the active task page, or none. Its task is the current
  // task.
  virtual TInstudioTab *ActiveInstudioTab() = 0;
  // Tmainform.CSPInst: the tool bar and menus follow the task's state.
  virtual void CSPInst(TInst *inst) = 0;
  // Opens a page for a task that was just loaded (current) and makes it the active page.
  virtual void OpenInstudioTab(TInst *inst) = 0;

  // Tmainform.ActiveInst: the active page's task, or none.
  TInst *ActiveInst();
};

// A command's busy scope: the host's command actions disabled while it lives; when the
// outermost scope of the program ends, the host applies its command rules again.
class TCommandsOff {
public:
  explicit TCommandsOff(TMainCommandHost &host);
  ~TCommandsOff();
  TCommandsOff(const TCommandsOff &) = delete;
  TCommandsOff &operator=(const TCommandsOff &) = delete;

private:
  TMainCommandHost &m_host;
};
