#pragma once
// The student division operations of the current task: a full run under the draw-count
// rules (trial runs with shuffled presets, head teachers preset to students drawn first),
// the division itself (candidate groups, simulated-value segments, evaluation, initial
// placement, improvement moves), clearing, resetting a sequence, restoring a stored
// division, and the confirmations and guards asked before them (OK/Cancel questions and
// notices captioned "提示", through prompter()).
//
// A run that cannot start (a student or bundle without any candidate class, head teachers
// linked to students that cannot be placed before it, a normalising constant that is not a
// finite number above 0) raises a KwError naming the cause and changes nothing. A run that fails
// part-way undoes what it did (placements, evaluation, segment objects, candidate groups, head
// teachers it placed, shuffled presets) and raises again.

#include <QJsonObject>
#include <QList>
#include <QStringList>

class TInst;
class TStudent;

struct TDivisionRunFigures {
  int passes = 0;
  long long tries = 0;
  long long accepted = 0;
  long long ceilinged = 0; // swaps rejected by their gain ceiling without a score
  int workers = 0;         // scoring threads besides the caller
  long long placeMs = 0;   // initial placement
  long long improveMs = 0; // rotor passes
};

void ExecuteStudentDivision(bool ShowProgress);
void RunDivision(bool ShowProgress);
void ClearStudentDivision();
bool ConfirmStudentDivision();
bool ConfirmClearStudentDivision();
void ClearStudentDivisionResult();
bool ConfirmResetStudentDivision();
void ResetStudentDivision();
bool CheckStudentDivisionUnderWay(bool ShowMessage);
bool CheckTeacherDrawUnderWay(bool ShowMessage);
// Rebuilds a stored division (the task loader's hook): candidate groups, segment objects,
// evaluation, every student put into the class named by "Students"[i]."SettledBan", one
// evaluation.
void RestoreDivisionFromJson(const QJsonObject &jo);
// The student presets a trial run started from, and whether it made the backup.
struct TStudentPresetsBefore {
  QStringList texts;
  bool backupMade = false;
};
// The trial step of a student run (also of the joint run): when the run is a trial run
// (limit above 1, presets not holding, before the last trial) the presets are shuffled,
// the first trial backing up the real ones (unless a backup exists). Gives what
// UndoStudentTrialRun needs to put the presets back (nothing when it was no trial).
TStudentPresetsBefore BeginStudentTrialRun();
void UndoStudentTrialRun(const TStudentPresetsBefore &before);
void ScramblePresets();
void ScramblePresetsKeepingBundles();
void DoObjsOf拟值FacadeItems();
void UdObjsOf拟值FacadeItems();
// Figures of the current thread's last RunDivision (benchmark, tests).
TDivisionRunFigures LastDivisionRunFigures();
