#pragma once
// Fills the result workbook's read-out (TExportData, kwexports.h) from a task.
//
// ReadExportTask takes what the task itself holds: the classes in class order, the head
// teacher drawn for each class (when the task has one per class), and the students in task
// order with their placed class, their marks (the mark item's `Mark`, none without a mark
// item), their category values (`TStudentKubject.Divistring`) and their note texts
// (`TStudentNote.Value`).
//
// ReadExportSubjects takes the subjects: whether marks are shown (the profile's
// `cuv.iv_M`), per subject its name, overall average (`Maverage`) and the titles of its
// published segment parameters (`Get公布梯段`).
//
// ReadExportAttributes takes the attribute and note names (every attribute, in list order)
// and, per attribute with balanced values (`TKubjects.GetEnableds`), the texts of those
// values (`Divisitems`, in order).
//
// The evaluation's figures (class averages, spreads, per-class counts) are read in the
// engine (engine/exportfigures.h). ReadExportTask also takes the titles of the
// settled-class and name columns (`SettledBanItem`, `XingmingItem`); without such a
// column the defaults "录取班级" and "姓名" stand.

#include "model/kwexports.h"

class TInst;

void ReadExportTask(const TInst &inst, TExportData &d);
void ReadExportSubjects(const TInst &inst, TExportData &d);
void ReadExportAttributes(const TInst &inst, TExportData &d);
