#pragma once
// The main window's storage commands: open a stored task, save the active task where it is
// stored, export the active task's division result as a workbook. Every service call goes
// through GetISr() with the logged-in account, with the window and its command actions
// disabled while it waits. Exceptions never leave these routines: a failure of the service
// transport goes to the application-wide handler ("服务连接失败，请检查网络") with the window
// as sender, and the command ends there. The main window's handlers run the command guards
// (save, export) first; without an active page save and export do nothing.

#include <QString>

class TMainCommandHost;

// btnOpenClick: the open-task dialog ("选择要打开的分班实例"), then the chosen task read from
// its local file after the service approved the file's digest and time (a save of it cut
// short settled first, SettlePendingFiles), or from the service; refused: "打开失败！" (with
// the service's reason for a refused caller, or the tasks whose save waits and why) and
// nothing opens. The task is added to the task manager (current, any stored result restored) and a
// page opened for it.
void OpenStoredTask(TMainCommandHost &host);

// BtnSaveClick, after the save guards: by the storage place: '-' "当前不支持存储！"; '地'
// CommitLocalTaskFile with SaveInstLocal: the task file written beside the old one, its
// digest sent, and only when the service accepts given the service's time as its
// last-write time and put in place ("保存成功！"); a refusal ("保存失败！", caption "错误")
// keeps the old file; a save cut short by a failure or a crash is settled at the next start
// or save of the task; '网' the task document sent as attachment ("保存成功！", or the
// service's error text).
void SaveActiveTask(TMainCommandHost &host);

// btnExportClick, after the export guards: the save-file dialog (proposed task name +
// "_分班结果"), ExportFileName, the overwrite question, the workbook written beside the
// chosen file, the usage record ("导出结果" + StorageTag, note the task name), and only
// when it went through the workbook put in place (a failed rename: "导出失败！" with the reason),
// "分班结果已成功导出!", the service's notice and page, and the workbook opened with its program. A
// failed record leaves the old file (if any) as it was and no new one; a workbook left pending by a
// program that died is removed at the next start.
void ExportActiveResult(TMainCommandHost &host);

// The file an export writes for the chosen name: the name itself when its last three
// characters are "XLS" in any case, else the name + ".xls".
QString ExportFileName(const QString &chosen);
