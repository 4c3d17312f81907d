#pragma once
// The main window's run commands on the active task: the student division (jointly with
// the head-teacher draw in joint mode), the head-teacher draw, the clear and undo-reset
// commands of both results, and the two reports of a student run to the service.
//
// The engine decides whether a run, clear or undo-reset may happen and asks its own
// questions (engine/divisionops.h, engine/bzrdraw.h); these routines call it in order and
// do what goes around it: the workspace hooks of the active page, the window and its
// command actions disabled while a run lasts, the tool-bar refresh (CSPInst), the reports,
// the service's after-run notice and page, and the announcement of a limited run. The menu
// and button handlers run their command guards first; without an active page these
// routines do nothing. Exceptions never leave them: what is not handled here goes to the
// application-wide handler with the window as sender.

#include <QString>

#include <functional>

class QObject;
class TInst;
class TMainCommandHost;
struct TExecinfo;

// The live draw screen, which opens for a run when the account's 生VFX (students) or 师VFX
// (head teachers) is set. bits: 1 students, 2 head teachers, 3 both (joint mode). True
// when the screen took the run; false when it did not open (a task with fewer than 2 or
// more than 10000 people to show, of which the operator has been told): the command then
// runs as with the switch off. The screen's unit is installed at start-up; while none is
// installed such a run is refused with LiveDrawMissingText.
using TRunLiveDraw = std::function<bool(TMainCommandHost &host, int bits)>;
// Installs the live draw screen (empty: none) and gives the previous one.
TRunLiveDraw setRunLiveDraw(TRunLiveDraw run);
// The refusal while no live draw screen is installed, for the student run (bits 1 or 3) or
// the head-teacher draw (bits 2).
QString LiveDrawMissingText(int bits);

// The message after a run that raised.
inline const QString kRunFailedText =
    QStringLiteral("当前网络保护，服务被拒绝，请退出程序重新尝试！");

// Tmainform.Do执行学生分班.
void Do执行学生分班(TMainCommandHost &host);
// Tmainform.Do执行教师抽班.
void Do执行教师抽班(TMainCommandHost &host);
// Tmainform.tryDo清除学生分班结果: the engine's confirmation, and on yes the result cleared
// (in joint mode both results). Gives the confirmation.
bool tryDo清除学生分班结果(TMainCommandHost &host);
// Tmainform.Do学生分班撤销复位.
void Do学生分班撤销复位(TMainCommandHost &host);
// Tmainform.tryDo清除教师抽班结果.
bool tryDo清除教师抽班结果(TMainCommandHost &host);
// Tmainform.Do教师抽班撤销复位.
void Do教师抽班撤销复位(TMainCommandHost &host);

// The announcement of a successful run by its draw-count state as the run left it, for
// the student division (teacher false) or the head-teacher draw; empty without a limit.
QString RunAnnouncement(const TExecinfo &e, bool teacher);

// What the success report sends besides the task's name, place and counts, computed once.
struct TExecSuccessFigures {
  double 预置占比 = 0;  // students with presets / students
  double M全科均差 = 0; // TEVO.Calc全科均差; 0 without a student result
  qint16 M列数 = 0;
  qint16 K大列总数 = 0;
  qint16 K小项总数 = 0;
  qint16 K大列忽略数 = 0;
  qint16 K小项忽略数 = 0;
  qint16 N疑似分值备注列数 = 0;
};
TExecSuccessFigures ExecSuccessFigures(const TInst &inst);

// Tmainform.学生分班SuccessReportToSvr / 学生分班FailureReportToSvr: ISr.ReportExecSuccess
// or ReportExecFailure for inst, tried up to the installation's retry count. Each failed
// attempt goes to the application-wide handler with sender (a transport failure shows
// "服务连接失败，请检查网络"); after the last the report is dropped. Never raises. The live
// draw screen calls them too.
void 学生分班SuccessReportToSvr(TInst &inst, QObject *sender);
void 学生分班FailureReportToSvr(TInst &inst, QObject *sender);
