#pragma once
// The guards that main-window commands run before they touch the active task. A guard
// tests the task of the active page; when the test fails it tells the operator why (a box
// captioned "提示" with the information icon, through prompter()) and gives false, and the
// command stops. Commands run their guards in a fixed order (RunCommandGuards), so the
// first failing guard's message is the one shown.
//
// Every guard but CheckHasActiveInst expects a task; run CheckHasActiveInst first.

class TInst;

// A page is active (inst is its task): "当前没有分班任务！".
bool CheckHasActiveInst(const TInst *inst);
// The task is living, not dormant: "当前任务处于休眠状态未激活，无法进行有关操作！".
bool CheckActiveInstLiving(const TInst &inst);
// No limited series is in the middle (students; head teachers too for a separate teacher
// draw): "当前任务无法进行有关操作！".
bool CheckNoDrawSeriesUnderway(const TInst &inst);
// Draw 0 (the student division) or 1 (the head-teacher draw) has not started:
// "学生分班" / "抽班主任" + "已进行，无法进行有关操作！".
bool CheckDrawNotYetDone(const TInst &inst, int draw);
// Everything has run (students; head teachers too for a separate teacher draw):
// "当前任务尚未执行完成，无法进行有关操作！".
bool CheckExecutionsComplete(const TInst &inst);
// Nothing is half-way (students; head teachers too for a separate teacher draw):
// "当前任务正在进行中，尚未执行完成，无法进行有关操作！".
bool CheckNoExecutionUnderway(const TInst &inst);

// The task draws its head teachers apart from the students: it has head teachers and
// 生师ExecTogether is off. Only then does the head-teacher state take part.
bool HasSeparateTeacherDraw(const TInst &inst);

// The commands with guards, by the guards they run.
enum class TGuardedCommand {
  SaveTask,         // "保存任务"
  ExportResult,     // "导出结果"
  ManualClassMove,  // manual class move
  StudentDrawLimit, // student draw limit
  TeacherDrawLimit, // head-teacher draw limit
  NeedsTask,        // every other command that needs a task: runs, clears, undo-resets,
                    // task summary, classes, head teachers, closing the task
};

// Runs the command's guards in order on the active task (null: no page); false at the
// first that fails.
bool RunCommandGuards(TGuardedCommand command, const TInst *active);
