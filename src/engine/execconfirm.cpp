/*
 * Decides whether a run, a clear or an undo-reset may go ahead, from the draw counters in
 * TExecinfo alone. The Confirm functions change neither the counters nor the result; they return a
 * bool and show at most one box per call, worded by the text set passed in. Both text sets are
 * filled by position, so their strings must keep the field order of TExecConfirmTexts.
 */
#include "engine/execconfirm.h"

#include "foundation/prompter.h"
#include "model/execinfo.h"

const TExecConfirmTexts &StudentDivisionTexts() {
  static const TExecConfirmTexts texts{
      QStringLiteral("重新分班将清除当前分班结果，确定继续吗?"),
      QStringLiteral("当前任务尚无分班结果！"),
      QStringLiteral("当前分班结果清除后不可恢复，确定继续吗?"),
      QStringLiteral("当前分班结果已经正式生效并被锁定，无法撤消"),
      QStringLiteral("当前分班结果已正式生效锁定，确定要撤销复位吗?"),
      QStringLiteral("当前分班正在进行中，确定要撤销复位吗?"),
      QStringLiteral("确定要撤销当前分班结果吗?"),
  };
  return texts;
}

const TExecConfirmTexts &TeacherDrawTexts() {
  static const TExecConfirmTexts texts{
      QStringLiteral("重新抽班将清除当前抽班结果，确定继续吗?"),
      QStringLiteral("当前任务尚无抽班结果！"),
      QStringLiteral("当前抽班结果清除后不可恢复，确定继续吗?"),
      QStringLiteral("当前抽班结果已经正式生效并被锁定，无法撤消"),
      QStringLiteral("当前抽班结果已正式生效锁定，确定要撤销复位吗?"),
      QStringLiteral("当前抽班正在进行中，确定要撤销复位吗?"),
      QStringLiteral("确定要撤销当前抽班结果吗?"),
  };
  return texts;
}

bool ConfirmExecRun(const TExecinfo &ei, const TExecConfirmTexts &texts) {
  if (!ei.Executed)
    return true;
  if (ei.llTimes == 1)
    return false;
  // With llTimes 3, a count of 3 refuses here, while a count of 2 goes on to the question.
  if (ei.llTimes != -1 && ei.ll已抽次数 == ei.llTimes)
    return false;
  return prompter().confirmOkCancel(texts.RunAgain);
}

bool ConfirmExecClear(const TExecinfo &ei, const TExecConfirmTexts &texts) {
  if (!ei.Executed) {
    prompter().inform(texts.NoResult);
    return false;
  }
  if (ei.llTimes == -1)
    return prompter().confirmOkCancel(texts.ClearQuestion);
  if (ei.ll已抽次数 < ei.llTimes)
    return true;
  prompter().inform(texts.ClearLocked);
  return false;
}

bool ConfirmExecReset(const TExecinfo &ei, const TExecConfirmTexts &texts) {
  // Executed is not consulted for a limited sequence: with llTimes 3, a count of 1 picks
  // ResetUnderWay and 3 picks ResetLocked.
  if (ei.llTimes != -1 && ei.llTimes != 1 && ei.ll已抽次数 > 0)
    return prompter().confirmOkCancel(ei.ll已抽次数 == ei.llTimes ? texts.ResetLocked
                                                                  : texts.ResetUnderWay);
  if ((ei.llTimes == -1 || ei.llTimes == 1) && ei.Executed)
    return prompter().confirmOkCancel(texts.ResetResult);
  prompter().inform(QStringLiteral("当前任务尚未进行！"));
  return false;
}
