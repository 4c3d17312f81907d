#pragma once
// The placement primitives over the task objects: they keep each student's SettledBan and
// each class's SettledStudents together and tell the task's evaluation (TInst::ObjEV, when
// it exists) of every moved student. They serve the restoring of a stored division and the
// manual class move; the division run itself works on TDivisionState and writes back.
//
// The primitives assume their preconditions (a student given to PutStudents has no class;
// the students of one side of a move share one class); they check nothing.

#include <QList>

class TBan;
class TStudent;

// Students without class into the target, in order.
void PutStudents(const QList<TStudent *> &students, TBan *target, bool DoEvaluation);
// Students of one class (that of the first) into the target, in order.
void MoveStudents(const QList<TStudent *> &students, TBan *target, bool DoEvaluation);
// Every outgoing student from FromBan to ToBan, then every incoming student from ToBan to
// FromBan, as in MoveStudents.
void SwapStudentsBetweenClasses(TBan *FromBan, TBan *ToBan, const QList<TStudent *> &Outgoing,
                                const QList<TStudent *> &Incoming, bool DoEvaluation);
