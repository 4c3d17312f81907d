#pragma once
// What the three view grids of a task workspace show, without any widget: the fields of
// each view's memory table, its columns (title, width, visibility, footers) and the copies
// of the task's figures in its rows. The view forms build these from the task in their
// hooks and hand them to the grid; nothing here keeps a pointer into the task.
//
// Field names are fixed texts: "SN1", "预涉", "SettledBan", "Xingming", subject + "|Mark",
// subject + "|OrderHL", subject + "|Maverage", subject + "|Mexpara_" + parameter title,
// attribute + "|" + value text, "Ban", "Bzr", "NOS".

#include "model/student.h"
#include "ui/grid/gridmodel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TInst;
class TBan;
class TEVO;
class TMubject;
class TMexpara;

enum class TViewFieldKind { Integer, SmallInt, Float, Text };

// One field of a view's memory table.
struct TViewField {
  QString Name;
  TViewFieldKind Kind = TViewFieldKind::Text;
  int Size = 0; // characters of a text field
  bool Required = false;
  bool operator==(const TViewField &) const = default;
};

// A view's fields and its grid columns (a column's title is its full caption: "数学|尖子"
// is drawn as two levels; width in design pixels, 0 the grid's default).
struct TViewLayout {
  QList<TViewField> Fields;
  QList<GridColumn> Columns;
  int FieldIndex(const QString &name) const;
};

// What the account shows, read once when a view is built.
struct TViewSwitches {
  bool PresetsVisible = false; // the profile's 预涉可见
  bool MarksShown = false;     // cuv.iv_M
  // The switches of the program-wide profile (ClientUser()).
  static TViewSwitches FromProfile();
};

// --- the all-students and one-class views

// The fields of a student view: "SN1", "预涉", ["SettledBan",] "Xingming", per subject
// "|Mark" and "|OrderHL", per attribute and per note their name.
QList<TViewField> StudentViewFields(const TInst &inst, bool withSettledBan);
// One column per column of the task's student table that has a view here, in that order,
// titled with the column's Name.
QList<GridColumn> StudentViewColumns(const TInst &inst, bool withSettledBan,
                                     const TViewSwitches &sw);
TViewLayout StudentViewLayout(const TInst &inst, bool withSettledBan, const TViewSwitches &sw);
// The rows of the all-students view: every visible student in sequence order, with the
// name of its class (empty before a run).
TViewDataSet AllStudentRows(const TInst &inst);
// The rows of one class: its visible placed students in sequence order (the class's list
// is sorted by sequence number first, as the manual moves leave it unsorted).
TViewDataSet BanStudentRows(TBan &ban);
// The class name of the student with this sequence number in the task (empty when it has
// none or no student has the number).
QString SettledBanNameOfSN1(const TInst &inst, int sn1);

// --- the result summary

// The result grid's layout: "Ban" ("班级", two footers), ["Bzr" ("班主任"),] per subject
// "|Maverage" (a column only with marks shown), "NOS" ("人数"), the gender values, every
// published counting parameter per subject (columns only with marks shown), the values of
// the other attributes. Two parameters of one subject with one title get distinct field
// names (the later ones "#2", "#3", ...); MexparaFields holds, per subject, the fields of
// its published parameters in their order.
struct TRetLayout : TViewLayout {
  QList<QStringList> MexparaFields;
};
TRetLayout RetViewLayout(const TInst &inst, const TViewSwitches &sw);
// The field and column of one counting parameter: s + "|Mexpara_" + title; titled with the
// parameter title for the overall subject, else s + "|" + title; width 18, title size 8.
QString MexparaFieldName(const TMubject &m, const TMexpara &p);
GridColumn MexparaColumn(const TMubject &m, const TMexpara &p);
// base, or base + "#n" with the smallest n >= 2 that taken does not hold.
QString UniqueFieldName(const QString &base, const QStringList &taken);
// The first grid column of a facade item, and of a subject's block, in the task's
// result-column guide; -1 without a guide or block.
int GuideColumnOfFacade(const TInst &inst, const TMubject &m, int facadeIndex);
int GuideStartOfMubject(const TInst &inst, const TMubject &m);

// A class average kept to three decimals: x * 1000 to the nearest integer, a half to the
// even neighbour, divided by 1000 (-1 stays -1).
double RoundClassAverage(double average);
// The head teacher shown for a class: empty without head teachers; the drawn head
// teacher's name after a draw (unless asIfNoDraw); else, with presets shown,
// "预设(" + the class's head-teacher presets + ")"; else empty.
QString BzrCellText(const TInst &inst, const TBan &ban, bool presetsVisible,
                    bool asIfNoDraw = false);
// The class values of one result row from the evaluation: "NOS", every "|Maverage"
// (rounded), every counting parameter's count and every balanced value's count (rounded).
// mexparaFields as in TRetLayout.
void FillRetClassValues(const TInst &inst, const TEVO &evo, int banIndex,
                        const QList<QStringList> &mexparaFields, TViewRecord &row);
// Removes every field of a row but "Ban" and "Bzr".
void ClearRetClassValues(TViewRecord &row);
// A subject's two footers: the mean deviation and the largest difference of the class
// averages, "0.00".
QStringList RetSubjectFooters(const TEVO &evo, int mubjectIndex);

// The abnormal-result warning: with the switch on, more than half of the students carry a
// preset, or the mean class-average deviation over the subjects exceeds 0.25, or some
// attribute has no balanced value.
bool ResultWarningDue(bool switchOn, int nos预涉, int students, double 全科均差,
                      int disabledAttributes);
bool ResultWarningDue(const TInst &inst, const TEVO &evo, bool switchOn);

// --- building the workspace

// The progress strip's total: classes + subjects + 1 + published parameters + balanced
// attribute values.
int WorkspaceBuildProgressTotal(const TInst &inst);
