/*
 * Moves students between class lists one at a time, then recalculates the task's evaluation at
 * most once per call. All three entry points share relocate for the single move and evaluate for
 * the closing recalculation.
 */
#include "engine/taskplacement.h"

#include "engine/evo.h"
#include "model/ban.h"
#include "model/inst.h"
#include "model/student.h"

namespace {

TEVO *evoOf(const TStudent *student) {
  return student->Inst()->ObjEV();
}

void relocate(TStudent *student, TBan *target) {
  TBan *source = student->SettledBan;
  // A student without a class has no list to leave and is reported with source index -1.
  if (source)
    source->SettledStudents.removeOne(student);
  // The evaluation is told while the student stands in neither class list.
  if (TEVO *evo = evoOf(student))
    evo->DoOn学生变动(student, source ? source->Index() : -1, target->Index());
  target->SettledStudents.append(student);
  student->SettledBan = target;
}

void evaluate(const QList<TStudent *> &students) {
  if (students.isEmpty())
    return;
  if (TEVO *evo = evoOf(students.first()))
    evo->CalcEvaluation();
}

} // namespace

void PutStudents(const QList<TStudent *> &students, TBan *target, bool DoEvaluation) {
  for (TStudent *student : students)
    relocate(student, target);
  if (DoEvaluation)
    evaluate(students);
}

void MoveStudents(const QList<TStudent *> &students, TBan *target, bool DoEvaluation) {
  for (TStudent *student : students)
    relocate(student, target);
  if (DoEvaluation)
    evaluate(students);
}

void SwapStudentsBetweenClasses(TBan *FromBan, TBan *ToBan, const QList<TStudent *> &Outgoing,
                                const QList<TStudent *> &Incoming, bool DoEvaluation) {
  for (TStudent *student : Outgoing)
    relocate(student, ToBan);
  for (TStudent *student : Incoming)
    relocate(student, FromBan);
  // One recalculation covers both directions; with both lists empty evaluate does nothing.
  if (DoEvaluation)
    evaluate(Outgoing.isEmpty() ? Incoming : Outgoing);
}
