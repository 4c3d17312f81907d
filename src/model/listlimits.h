#pragma once
// What one student list may bring into the new-task wizard: whatever the wizard accepts must
// go the operator's whole road (import, creation, division, the views, the result workbook,
// saving and opening the task again) within about 10 seconds and 1 GB, and its result must
// fit an Excel 97-2003 workbook (256 columns a sheet). A list beyond a bound is refused at
// import with the reason and the most that fits.
//
// The bounds come from measured costs of the whole road (bench/road-bench, Release build,
// medians; docs/architecture.md gives the figures):
// - every cell of the task (students x task columns) is shown in the grids, written to the
//   workbook and to the task file and read back: about 10 microseconds and 0.7 KB each;
// - the division grows about with the cube of the students and with the number of columns
//   it balances (subjects and attributes) plus a share that does not depend on them (its
//   walk over the pairs of students costs even with nothing to balance);
// - every character of the list is held several times (the cells, the students, the grid,
//   the document, the workbook), a name's reading about five times more;
// - a name is at most kMaxStudentNameChars characters, like the names of classes and head
//   teachers.

#include <QString>
#include <QtGlobal>

// The figures of a list as it is imported.
struct TListFigures {
  qint64 students = 0;
  qint64 columns = 0;   // the task's columns (序号, 读音 and the other automatic ones included)
  qint64 balanced = 0;  // subjects and attributes: the columns the division balances
  qint64 textChars = 0; // characters in the imported cells
  qint64 longestName = 0;
  qint64 longestNameRow = 0; // the row (1-based, as the operator counts) of the longest name
};

constexpr qint64 kMaxListCells = 300000;
constexpr qint64 kMaxListTextChars = 8 * 1024 * 1024;
constexpr qint64 kMaxStudentNameChars = 100;
// The division's share: students^3 x (balanced columns + kDivisionBaseColumns) at most
// kMaxDivisionCost (about 2 seconds of division on a busy machine).
constexpr qint64 kDivisionBaseColumns = 20;
constexpr double kMaxDivisionCost = 2.5e13;

// The most students a list with these many balanced columns (none included) may have for
// its division.
qint64 MaxBalancedStudents(qint64 balanced);
// The most students a list of these many task columns may have.
inline qint64 MaxListStudents(qint64 columns) {
  return columns > 0 ? kMaxListCells / columns : kMaxListCells;
}
// The operator's refusal of a list beyond a bound (the first one it passes, with the most
// that fits); empty when it is within every bound.
QString ListTooCostlyText(const TListFigures &figures);

// The columns of the result workbook of a list (Excel 97-2003: at most 256 a sheet). The
// whole list has the settled class, the name, the shown subjects, the attributes and the
// notes; the summary the class, the head teacher (with head teachers), the class size, the
// shown subjects, their published segment parameters, the balanced attribute values and a
// frame column after them. The class sheets are one column narrower than the whole list.
struct TResultWidth {
  qint64 subjects = 0; // shown subjects (none when the profile hides marks)
  qint64 categories = 0;
  qint64 notes = 0;
  qint64 headTeachers = 0; // 1 when the task has head teachers
  qint64 segments = 0;     // published segment parameters (at most)
  qint64 balancedValues = 0;
};
constexpr qint64 kMaxResultColumns = 256;
inline qint64 ListSheetColumns(const TResultWidth &w) {
  return 2 + w.subjects + w.categories + w.notes;
}
inline qint64 SummarySheetColumns(const TResultWidth &w) {
  return w.subjects + w.headTeachers + w.segments + w.balancedValues + 4;
}
// The most segment parameters the automatic families of one subject may publish: each
// enabled side cuts where a tie group reaches a multiple of the class count, up to a
// quarter of the students and one cut past it, each cut with at most one more parameter
// before it.
qint64 AutoSegmentsBound(qint64 students, qint64 classes, int sides);
// The operator's refusal of a list whose result workbook would have a sheet beyond 256
// columns; empty when it fits.
QString ResultTooWideText(const TResultWidth &w);
