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
// Still to be read where the attributes, the notes, the column list and the evaluation
// live: the column titles (`SettledBanItem`, `XingmingItem`); the attribute and note
// names; per subject the class averages and spreads from the `TEVO` subject record's
// `Maverage` (`Settled各班功均`, -1.0 meaning none; `CalcSettled各班功均平均差`,
// `CalcSettled各班功均最大相差`) and each published parameter's `Settled各班功积`; and per
// attribute of `TKubjects.GetEnableds` its balanced values (`Divisitems`: `Divistring` and
// the item's `Settled各班功积`). Until then those lists stay empty and
// TExportData::problem() refuses the read-out.

#include "model/kwexports.h"

class TInst;

void ReadExportTask(const TInst &inst, TExportData &d);
void ReadExportSubjects(const TInst &inst, TExportData &d);
