#pragma once
// The head-teacher draw of the current task: head teachers (players) drawn one per class
// (baskets) under their class presets and under the presets that tie students to head
// teachers, as a separate draw before or after the student division, or jointly with it
// in one run; the placing of the head teachers that students are preset to before a
// student division; and the confirm, clear and undo-reset operations of the separate and
// the joint draw, governed by the head-teacher draw-count state (TInst::师Execinfo).
//
// A draw that finds no admissible assignment changes nothing: it counts no run, sets no
// result and tells the operator why (prompter()), also when the search gave up at its node
// budget.

#include "engine/bzrdrawsolver.h"

#include <QList>

class TInst;
class TBzr;

// One re-exclusion item per student with class presets and head-teacher presets (each of
// one sign), in student order, where the item can fire:
//   must be in Y, must not be with T: |T| >= |Y|: balls T, baskets Y, dr 1;
//   must not be in X, must be with T: |X| >= |T|: balls T, baskets X, dr -1;
//   must not be in X, must not be with T: |T| >= classes - |X|: balls T, baskets the
//     classes outside X (class order), dr 1;
//   must be in Y, must be with T: never.
// Balls are positions in the head-teacher list, baskets positions in the class list.
QList<T再排除CheckItem> BuildTeacherCheckItems(const TInst &inst);
// The positions of the classes a head teacher may take: every class without class
// presets, all but the excluded ones (class order), or the required ones (preset order).
QList<int> AllowedBanPositions(const TBzr *bzr);

// The task has one head teacher per class and runs both draws together.
bool IsJointDrawMode();

// Every head teacher, with the check items. On success each is settled into its drawn
// class, the run is counted (under a limit) and the result set; otherwise nothing changes
// and the operator is told.
bool DrawAllTeachers();
// The head teachers without class into the classes without head teacher, under the
// presets of the students already in those classes (a head teacher a student must not be
// with never takes its class; a student that must be with one of some head teachers gets
// one of them); success and failure as DrawAllTeachers.
bool DrawRemainingTeachers();
// Whether a student division of inst places its linked head teachers first: the task has
// head teachers, their draw has not run and students are preset to them.
bool PlacesLinkedTeachersFirst(const TInst &inst);
// The head teachers with student presets, placed before a student division so that the
// students preset to them get candidate classes: the classes that leave the other head
// teachers the most complete assignments, or a whole draw when every head teacher is
// linked, or when the choices are beyond the budgets (written to the log, category
// "kw.engine.teacherdraw"). Neither the counter nor the result changes; false (no admissible
// choice) leaves them without class and tells no one: the student division refuses to run then.
bool DrawLinkedTeachersFirst();

// Before a student division (not a joint run), on the window thread: when the division will
// place the linked head teachers first and their choice of classes is too large to weigh
// exactly, tells the operator (prompter(), once) that their classes will come from one
// random admissible draw instead of the best choice, and why; true then. The weighing is
// kept for the division's DrawLinkedTeachersFirst, which does not weigh the same choice
// again and tells no one.
bool NoticeLinkedTeachersChoice();

// The budgets DrawLinkedTeachersFirst gives TryGetBatch1Solution (tests lower them).
struct TBatchBudgets {
  std::uint64_t choices = kBatchChoiceBudget;
  std::uint64_t countWork = kBatchCountWorkBudget;
};
TBatchBudgets &LinkedTeachersBatchBudgets();

// A separate head-teacher draw (trial runs without the head teachers' presets). False
// when no assignment was found (the operator has been told; nothing changed).
bool ExecuteTeacherDraw();
// Head teachers and students in one run. False when the head-teacher draw found nothing:
// the students are not divided and every preset is as before (the operator has been told).
bool ExecuteJointDraw(bool ShowProgress);

bool ConfirmTeacherDraw();
bool ConfirmClearTeacherDraw();
bool ConfirmResetTeacherDraw();
void ClearTeacherDrawResult();
void ResetTeacherDraw();

bool ConfirmJointDraw();
bool ConfirmClearJointDraw();
bool ConfirmResetJointDraw();
void ClearJointDrawResult();
void ResetJointDraw();

// udSettle of every head teacher, of those without student presets, of those with them;
// the first two also clear the head-teacher result.
void UnsettleAllTeachers();
void UnsettleUnlinkedTeachers();
void UnsettleLinkedTeachers();
