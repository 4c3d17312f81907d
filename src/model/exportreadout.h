#pragma once
// Fills the result workbook's read-out (TExportData, kwexports.h) from a task.
//
// ReadExportTask takes what the task itself holds: the classes in class order, the head
// teacher drawn for each class (when the task has one per class), and the students in task
// order with their placed class, their category values (`TStudentKubject.Divistring`) and
// their note texts (`TStudentNote.Value`).
//
// The rest of the read-out comes from the subjects, the attributes and the evaluation:
// the column titles (`SettledBanItem`, `XingmingItem`), per subject its name, the
// students' marks (`TStudentMubject.MarkItem` -> `Mark`, none without a mark item), the
// class averages and spreads (`TEVO` subject record's `Maverage`: `Settled各班功均`, -1.0
// meaning none; `CalcSettled各班功均平均差`, `CalcSettled各班功均最大相差`), the overall
// average (`TMubject.Maverage`) and the published parameters (`Get公布梯段`, each with its
// `Settled各班功积`); the attribute and note names; and per attribute of
// `TKubjects.GetEnableds` its balanced values (`Divisitems`: `Divistring` and the item's
// `Settled各班功积`). Those units fill them into the same TExportData.

#include "model/kwexports.h"

class TInst;

void ReadExportTask(const TInst &inst, TExportData &d);
