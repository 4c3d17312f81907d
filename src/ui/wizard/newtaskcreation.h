#pragma once
// What the new-task wizard does besides showing its windows: the mapping table proposed by
// the rule book, the field list handed to the new task, the readings of the imported
// names, the storage places, the class and head-teacher steps of the creation check list
// with their rollbacks, the creation of the task from the imported rows and its
// registration with the service. Messages go through the Prompter, service calls through
// GetISr() with the logged-in account (CurrentUserCode, CurrentPassword).

#include "foundation/smallrecords.h"
#include "ui/wizard/cuimportfields.h"
#include "ui/wizard/fmaastrsinput.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class TFNMRuleBook;
class TInst;
class TStimb;
struct TSheetData;
struct TClientUser;

// One mapping row per header, in order: the rule book's proposal (single kinds named by
// their title), else kind "备注" named as the header.
TMColumns FillMColumns(const QStringList &headers, const TFNMRuleBook &book);

// The new task's columns as text forms ("序号", "分值:数学", ...) from the mapping table:
// the mapped columns in order, "序号" in front, "读音" after "姓名", "预设班级" (when not
// mapped) and "录取班级" after it, and with autoZK an automatic total of two or more score
// columns when none is named "总分". A kind the wizard does not import raises
// "TfmNewTask.GetStvieldFNSArray"; scoreNames receives the score columns' names.
QStringList GetStvieldFNSArray(const TMColumns &columns, bool autoZK,
                               QStringList *scoreNames = nullptr);

// The import into the new task: its columns from the mapping table (GetStvieldFNSArray with
// the profile's AutoZK), its ordering subject, the table's map, fields and statistics
// records, the sheet's rows, the readings and the statistics. Raises on failure; the
// caller then undoes it with ClearNewInstImport.
void ImportRowsIntoNewInst(TInst &inst, TStimb &stimb, const TMColumns &columns,
                           const TSheetData &sheet);
// Drops the imported rows, the table's fields, map and statistics, and the task's
// columns, notes, attributes and subjects.
void ClearNewInstImport(TInst &inst, TStimb &stimb);

// Every character of the name has a reading in the character table.
bool AllCharsHaveReadings(const QString &name);
// Each row's "读音": the default reading of its trimmed name when every character has a
// reading, else empty.
void FillReadings(TStimb &stimb);

// The storage places the profile allows for a new task ("不存储", "网络", "本地").
QStringList StoragePlaceTexts(const TClientUser &profile);
// '-', '网' or '地' for a storage place text; anything else raises "TfmNewTask.Get存储位".
QChar StorageCharOf(const QString &text);

// The list texts of the options bar: "%n个班——" + names (with sizes when asked), the head
// teachers' names.
QString BansListText(const TVarnData &bans, bool withSizes);
QString BzrsListText(const TVarnData &bzrs);
// The class table at the wizard's start: count rows named "1", "2", ... without size.
TVarnData InitialBansVarnData(int count);

// Creation step 1: at least 2 classes; every name accepted by the name rules (else a
// message naming the row); sizes (decimal digits only) all given summing to the row count,
// or some given summing to at most it; the task's classes set from the table. Messages and
// false on failure (nothing set).
bool CheckBansStep(TInst &inst, const TVarnData &bans, int importedRowCount);
// Rollback of step 1: the task's classes freed.
void RollbackBansStep(TInst &inst);
// A head teacher's preset cell: items (delimited-text rules) all negated or none, no item
// twice, every item a class name of the table.
bool IsBzrPresetCellValid(const QString &cell, const QStringList &banNames);
// Creation step 2: as many head teachers as classes (or none), every name accepted by the
// name rules (else a message naming the row), valid preset cells; the task's head teachers
// set. Messages and false on failure (nothing set).
bool CheckBzrsStep(TInst &inst, const TVarnData &bzrs, const TVarnData &bans);
// Rollback of step 2: the task's head teachers cleared.
void RollbackBzrsStep(TInst &inst);
// Creation step 4: a task without subjects whose note column looks like marks is created
// only when the operator says yes.
bool CheckScoresStep(const TInst &inst, const TStimb &stimb);

// The bundles and scatter groups the row check found (row positions = student indexes).
struct TImportedGroups {
  QStringList 同班捆绑Names;
  QList<QList<int>> 同班捆绑StuiArrays;
  QStringList 互斥分散Names;
  QList<QList<int>> 互斥分散StuiArrays;
};

// The creation check list: classes, head teachers, rows (TXMDataChecker with the class
// names; its problem lines go to showProblems and fail the step, its groups go to groups),
// scores. The first failing step rolls back the steps before it, last first. True when
// every step passed.
bool RunNewTaskChecks(TInst &inst, TStimb &stimb, const TVarnData &bans, const TVarnData &bzrs,
                      TImportedGroups &groups,
                      const std::function<void(const QStringList &lines)> &showProblems);

// Creation steps 1-8: the students from the rows, the derivation, the segment lists, the
// groups (same-sound groups when sameSound), the result-column guide and the storage place.
void BuildNewInstFromStimb(TInst &inst, TStimb &stimb, const TImportedGroups &groups,
                           bool sameSound, QChar storage);

// The wanted name of a task stored at storage, checked before anything is made: a local
// task's name becomes its file name, so an empty one is refused with "请输入任务名称", one
// against the name rules with their reason (NameProblem) and one that cannot be a file name
// with "任务名称不能用作文件名：" + the name (caption "提示", error icon). The other places take
// the name as it is. True when it may be used.
bool CheckNewTaskName(QChar storage, const QString &wanted);

// Every reply of the registration lost: the task may exist under name, once.
QString UnconfirmedTaskText(const QString &name);

// Registers the task under a free name made from wanted (asking the service for the names
// like it) by the storage place: '-' registered only, '地' with the task file written to a
// temporary name and put in place only when the service accepts (its time then set as
// the file's last-write time), '网' with the task document as attachment, each attempt
// repeated up to the installation's retry count after handing its failure to the
// application-wide handler with sender. Shows the failure messages; true with usedName set
// when registered.
bool RegisterNewInst(TInst &inst, QChar storage, const QString &wanted, QString &usedName,
                     QObject *sender);
