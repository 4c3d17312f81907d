#pragma once
// The evaluation's part of the result workbook's read-out (TExportData, model/kwexports.h),
// and the one call that reads a divided task for the export.

#include "model/kwexports.h"

class TEVO;
class TInst;

// Per subject the class averages (none for a class without a contributor), the mean
// deviation and largest difference of the class averages, and per published segment
// parameter the number of each class's students inside it, from the task's evaluation.
// Subjects are matched by position with d.subjects (ReadExportSubjects); a parameter
// without an evaluation item keeps no counts, which TExportData::problem() refuses.
void ReadExportFigures(const TEVO &evo, TExportData &d);

// Per balanced attribute value the number of each class's students holding it; attributes
// are matched by position with d.balancedCategories (ReadExportAttributes).
void ReadExportCategoryFigures(const TEVO &evo, TExportData &d);

// The whole read-out of a task: the brand's name, the task (ReadExportTask), its
// subjects (ReadExportSubjects), attributes and notes (ReadExportAttributes) and, when the
// task has an evaluation, its figures.
void ReadExportData(const TInst &inst, TExportData &d);
