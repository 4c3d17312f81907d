#pragma once
// The two run reports of the live draw screen (ISr.ReportExecSuccess and
// ISr.ReportExecFailure for the task), each tried up to the installation's retry count;
// a failed attempt goes to the application-wide handler with sender (a transport failure
// shows "服务连接失败，请检查网络"); after the last one the report is dropped. Never raise.
//
// These stand in for the main window's Tmainform.学生分班SuccessReportToSvr and
// 学生分班FailureReportToSvr, which the screen's host calls in the program.

class QObject;
class TInst;

// The mean class-average deviation the success report sends: the evaluation's, 0 when the
// task has no student result (a head-teacher draw alone).
double LiveDrawReportDeviation(const TInst &inst);

void LiveDrawSuccessReportToSvr(TInst &inst, QObject *sender);
void LiveDrawFailureReportToSvr(TInst &inst, QObject *sender);
