#pragma once
// The manual moves that start in the student views: the checks a selection must pass before
// the class-move dialog opens, the classes offered by "调整到", and the entry point of the
// class-move dialog, which its own unit installs.

#include <QList>
#include <QString>

#include <functional>

class QWidget;
class TBan;
class TInst;
class TStudent;

// Opens the class-move dialog preselected with the source class, the target class (or
// none) and the students to move; true after a move, with the swap-back students. Holds the
// dialog's Exec调班DialogFor (ui/dialogs/classmove.h); tests may put another routine in
// its place; while it is empty the move commands do nothing.
using TOpen调班DialogFor =
    std::function<bool(QWidget *Owner, TBan *SourceBan, TBan *TargetBan,
                       QList<TStudent *> &SwapBackStudents, const QList<TStudent *> &Students)>;
extern TOpen调班DialogFor Open调班DialogFor;

// The classes a student may go to in the current division: its candidate class group, or
// every class of its task when it has none.
QList<TBan *> CandidateBansOf(const TStudent *student);
// The classes every one of the students may go to, in the task's class order.
QList<TBan *> CommonCandidateBans(const QList<TStudent *> &students);

// The move checks, in this order: all students in one class (only with checkSameClass)
// "所选学生当前班级不同，请重新选择!"; the presets leave them more than one class in common
// "预设班级学生调班被限制!"; no bundle split "同班捆绑的学生必须一起选择!". The first refusal's
// text, or empty when the selection passes.
QString MoveSelectionRefusal(const QList<TStudent *> &students, bool checkSameClass);
// The refusal for students whose presets leave them no other class.
inline const QString kPresetMoveRefusedText = QStringLiteral("预设班级学生调班被限制!");
// Shows a refusal of the checks (caption "错误", error icon).
void ShowMoveRefusal(const QString &refusal);
// The checks with the refusal shown (caption "错误", error icon); true when they pass.
bool CheckMoveSelection(const QList<TStudent *> &students, bool checkSameClass);

// The classes offered by "调整到" for a selection: the classes every selected student may
// go to, but the class named currentBanName, in the task's class order.
QList<TBan *> MoveTargetBans(const QList<TStudent *> &students, const QString &currentBanName);

// Runs the checks and, when they pass, opens the class-move dialog with the first selected
// student's class as source. Nothing for an empty selection.
void StartManualMove(QWidget *owner, const QList<TStudent *> &students, TBan *target,
                     bool checkSameClass);
