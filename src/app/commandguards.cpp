/*
 * Decides whether a main-window command may go on with the active task, and tells the operator
 * when it may not. RunCommandGuards first makes sure there is a task, then picks the guards for
 * the command; each guard tests the task's execution states or flags and ends in refuse when the
 * test fails. The guards change nothing in the task.
 */
#include "app/commandguards.h"

#include "foundation/prompter.h"
#include "model/inst.h"

namespace {

// Gives false in every case, so a guard can show its message and fail in one expression.
bool refuse(const QString &message) {
  prompter().inform(message, QStringLiteral("提示"), PromptIcon::Information);
  return false;
}

// The student state passes test, and so does the head-teacher state for a separate draw.
template <class Test> bool bothPass(const TInst &inst, Test test) {
  // When the teachers are drawn together with the students, or there are none, the second state is
  // not looked at.
  return test(inst.生Execinfo) && (!HasSeparateTeacherDraw(inst) || test(inst.师Execinfo));
}

} // namespace

bool HasSeparateTeacherDraw(const TInst &inst) {
  return inst.BzrsHaved() && !inst.生师ExecTogether;
}

bool CheckHasActiveInst(const TInst *inst) {
  return inst ? true : refuse(QStringLiteral("当前没有分班任务！"));
}

bool CheckActiveInstLiving(const TInst &inst) {
  return inst.Living ? true
                     : refuse(QStringLiteral("当前任务处于休眠状态未激活，无法进行有关操作！"));
}

bool CheckNoDrawSeriesUnderway(const TInst &inst) {
  return bothPass(inst, [](const TExecinfo &e) { return !e.Check中途(); })
             ? true
             : refuse(QStringLiteral("当前任务无法进行有关操作！"));
}

bool CheckDrawNotYetDone(const TInst &inst, int draw) {
  // Any draw other than 0 is taken as the head-teacher draw.
  const TExecinfo &e = draw == 0 ? inst.生Execinfo : inst.师Execinfo;
  if (e.Check尚未开始执行())
    return true;
  return refuse((draw == 0 ? QStringLiteral("学生分班") : QStringLiteral("抽班主任")) +
                QStringLiteral("已进行，无法进行有关操作！"));
}

bool CheckExecutionsComplete(const TInst &inst) {
  return bothPass(inst, [](const TExecinfo &e) { return e.Check全程执行完毕(); })
             ? true
             : refuse(QStringLiteral("当前任务尚未执行完成，无法进行有关操作！"));
}

bool CheckNoExecutionUnderway(const TInst &inst) {
  return bothPass(inst, [](const TExecinfo &e) { return e.Check未开始或已完毕(); })
             ? true
             : refuse(QStringLiteral("当前任务正在进行中，尚未执行完成，无法进行有关操作！"));
}

bool RunCommandGuards(TGuardedCommand command, const TInst *active) {
  // Must come first, since active is dereferenced right after it.
  if (!CheckHasActiveInst(active))
    return false;
  const TInst &inst = *active;
  switch (command) {
  case TGuardedCommand::SaveTask:
    // && stops at the first failure, so a dormant task that is also half-way shows only the
    // message about being in progress.
    return CheckNoExecutionUnderway(inst) && CheckActiveInstLiving(inst) &&
           CheckNoDrawSeriesUnderway(inst);
  case TGuardedCommand::ExportResult:
  case TGuardedCommand::ManualClassMove:
    return CheckExecutionsComplete(inst);
  case TGuardedCommand::StudentDrawLimit:
    return CheckDrawNotYetDone(inst, 0);
  case TGuardedCommand::TeacherDrawLimit:
    return CheckDrawNotYetDone(inst, 1);
  case TGuardedCommand::NeedsTask:
    return true;
  }
  // Reached only by a value outside the enumerators; it passes like NeedsTask.
  return true;
}
