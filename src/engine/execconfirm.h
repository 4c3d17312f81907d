#pragma once
// The questions asked before a run, a clear and an undo-reset, by the draw-count state of
// the kind of run (TExecinfo). The student division, the head-teacher draw and the joint
// run share the rules and differ only in their texts. Questions are OK/Cancel boxes
// captioned "提示" that count as yes only on OK; notices carry the information icon.

#include <QString>

struct TExecinfo;

struct TExecConfirmTexts {
  // Before a run that would replace a result.
  QString RunAgain;
  // Clearing: no result, the question without limit, the locked notice.
  QString NoResult;
  QString ClearQuestion;
  QString ClearLocked;
  // Undo-reset: the locked question, the under-way question, the question without a
  // sequence.
  QString ResetLocked;
  QString ResetUnderWay;
  QString ResetResult;
};

// The texts of the student division (and of the joint run) and of the head-teacher draw.
const TExecConfirmTexts &StudentDivisionTexts();
const TExecConfirmTexts &TeacherDrawTexts();

// May a run start: without result yes; with one by llTimes: -1 the question; 1 no; other
// no (silently) when the sequence is complete, else the question.
bool ConfirmExecRun(const TExecinfo &ei, const TExecConfirmTexts &texts);
// May the result be cleared: without result the notice and no; llTimes -1 the question;
// runs done below the limit yes without asking; otherwise the locked notice and no.
bool ConfirmExecClear(const TExecinfo &ei, const TExecConfirmTexts &texts);
// May the sequence be undone: a limit above 1 with runs done: the locked or the under-way
// question; llTimes -1 or 1 with a result: the result question; otherwise the notice
// "当前任务尚未进行！" and no.
bool ConfirmExecReset(const TExecinfo &ei, const TExecConfirmTexts &texts);
