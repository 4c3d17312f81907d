#pragma once
// The routines behind the main window's commands that live outside the main window: the
// new-task wizard, the run, clear and undo commands, task storage and export, and the task
// and account dialogs. The main window runs a command's guards itself and then calls the
// routine through this table; a routine that is not installed does nothing (the command
// then has no effect beyond its guards).
//
// The program installs the routines once, at start-up (InstallMainCommands, app/
// commandwiring.h); tests install the ones they need, or fakes, through MainCommandsScope.

#include "foundation/smallrecords.h"
#include "model/presets.h"

#include <functional>

class QWidget;
class TInst;
class TMubject;
class Tmainform;

struct TMainCommands {
  // The new-task wizard for InitTrackCount classes: the new task (registered in the task
  // manager and current), or none.
  std::function<TInst *(QWidget *Owner, int InitTrackCount)> ShowNewTaskWizard;

  // Task storage and export: "打开任务" (no guards), "保存任务" (after the save guards),
  // "导出结果" (after the export guards). Each gets the main window.
  std::function<void(Tmainform &)> OpenTask;
  std::function<void(Tmainform &)> SaveTask;
  std::function<void(Tmainform &)> ExportResult;

  // The run, clear and undo-reset commands on the active task (after CheckHasActiveInst and
  // the head-teacher check where the command has one). The two clears answer whether the
  // result was cleared.
  std::function<void(Tmainform &)> Do执行学生分班;
  std::function<void(Tmainform &)> Do执行教师抽班;
  std::function<bool(Tmainform &)> tryDo清除学生分班结果;
  std::function<void(Tmainform &)> Do学生分班撤销复位;
  std::function<bool(Tmainform &)> tryDo清除教师抽班结果;
  std::function<void(Tmainform &)> Do教师抽班撤销复位;

  // Task dialogs on the current task, owned by the main window.
  std::function<void(QWidget *Owner)> Open调班Dialog;
  std::function<void(QWidget *Owner)> OpenPC0EBookDialog;
  std::function<void(QWidget *Owner)> OpenInstInfoDialog;
  std::function<void(QWidget *Owner)> OpenBansDialog;
  std::function<void(QWidget *Owner)> OpenBzrsDialog;
  std::function<void(QWidget *Owner)> OpenSansDialog;
  std::function<void(QWidget *Owner)> OpenKunsDialog;
  // The segment list of one subject of the current task.
  std::function<void(QWidget *Owner, TMubject *Mubject)> OpenMEXPsDialog;
  // The draw-count lock dialog for the student division (生) or the head-teacher draw (师);
  // true with the chosen limit (1 to 10) and trial preset choice.
  std::function<bool(QWidget *Owner, T生师班 sb, int &llTimes, TN0P &试抽真假)> Open限次锁定Dialog;

  // Account option dialogs; true when they ended with OK.
  std::function<bool(QWidget *Owner)> OpenSetPWDialog;
  std::function<bool(QWidget *Owner)> OpenXingmingMarkWarningDialog;
  std::function<bool(QWidget *Owner)> OpenUserSettingMEXDialog;
  std::function<bool(QWidget *Owner)> OpenVFXOptionDialog;

  // Starts the program again (closeAllInstTabs closes the task pages first).
  std::function<void(const std::function<void()> &closeAllInstTabs)> RestartProgram;
};

// The program-wide table (empty entries until installed).
TMainCommands &MainCommands();

// Replaces the table for the life of a scope and restores the previous one.
class MainCommandsScope {
public:
  explicit MainCommandsScope(TMainCommands commands);
  ~MainCommandsScope();
  MainCommandsScope(const MainCommandsScope &) = delete;
  MainCommandsScope &operator=(const MainCommandsScope &) = delete;

private:
  TMainCommands m_previous;
};
