#pragma once
// The result workbook: the division result of a task as an Excel 97-2003 workbook with the
// whole list ("全体名单"), one sheet per class and the summary ("分班结果汇总").
//
// The writers take everything they show from a TExportData, a plain read-out of the task
// and its evaluation (class names, students with their class, marks, category values and
// notes, subject averages and spreads, the per-class counts of every published segment
// parameter and balanced category value). They know no task or evaluation type, so they
// live in kwcore, free of widgets, and are tested and benchmarked without a display. A
// divided task is read out by ReadExportData (engine/exportfigures.h); the division
// benchmark fills one from its synthetic school.

#include "foundation/xlwbook.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// One count column of the summary: a published segment parameter or a balanced value,
// with the number of each class's students inside it (`Settled各班功积`).
struct TExportCount {
  QString title;
  QList<double> perClass;
};

struct TExportSubject {
  QString name;
  // Class averages (`Settled各班功均`); none for a class without a mark in the subject.
  QList<std::optional<double>> classAverages;
  std::optional<double> average;       // the subject's overall average (`Maverage`)
  std::optional<double> averageSpread; // `CalcSettled各班功均平均差`
  std::optional<double> largestGap;    // `CalcSettled各班功均最大相差`
  QList<TExportCount> published;       // `Get公布梯段`, in its order
};

// A category with at least one balanced value (`TKubjects.GetEnableds`).
struct TExportCategory {
  QString name;
  QList<TExportCount> values; // its balanced values (`Divisitems`), in order
};

struct TExportStudent {
  QString name;
  int ban = -1;                       // class index, -1 when not placed
  QList<std::optional<double>> marks; // per subject; none without a mark item
  QStringList categoryValues;         // per category (`Divistring`)
  QStringList notes;                  // per note (`Value`)
};

struct TExportData {
  QString brandNameCH;                                  // the brand's `NameCH`
  bool marksShown = true;                               // the profile's `cuv.iv_M`
  QString settledBanTitle = QStringLiteral("录取班级"); // name of the settled-class column
  QString nameTitle = QStringLiteral("姓名");           // name of the name column
  QStringList banNames;                                 // the classes, in class order
  bool bzrsHaved = false;                               // one head teacher per class
  QStringList bzrNames; // per class: the drawn head teacher, or empty
  QList<TExportSubject> subjects;
  QStringList categoryNames;                 // every category, in attribute order
  QList<TExportCategory> balancedCategories; // the categories with balanced values
  QStringList noteNames;
  QList<TExportStudent> students; // in the task's student order

  // The reason the read-out is inconsistent (a list of the wrong length, a class index
  // out of range), or empty when it is sound.
  QString problem() const;
  int subjectsShown() const { return marksShown ? int(subjects.size()) : 0; } // M
};

// The whole list: one row per student in task order.
class TEXP全体名单 {
public:
  TEXP全体名单(const TExportData &data, XlwSheet *sheet) : D(data), SHEET(sheet) {}
  void doCells();

private:
  const TExportData &D;
  XlwSheet *SHEET;
};

// One class: its students in task order and, with marks shown, the "全班" averages.
class TEXP按班名单 {
public:
  TEXP按班名单(const TExportData &data, int ban, XlwSheet *sheet)
      : D(data), Ban(ban), SHEET(sheet) {}
  void doCells();

private:
  const TExportData &D;
  int Ban;
  XlwSheet *SHEET;
};

// The summary: class statistics, head teachers, sizes, segment and category counts.
class TEXP分班结果汇总 {
public:
  TEXP分班结果汇总(const TExportData &data, XlwSheet *sheet) : D(data), SHEET(sheet) {}
  void doCells();

private:
  const TExportData &D;
  XlwSheet *SHEET;
};

class TExporter {
public:
  static inline const QString Sheet全体名单 = QStringLiteral("全体名单");
  static inline const QString Sheet分班结果汇总 = QStringLiteral("分班结果汇总");

  // Creates the workbook with N + 2 sheets: "全体名单", one per class (named after the
  // class, mended where the format refuses the name) and "分班结果汇总".
  explicit TExporter(const TExportData &data);
  ~TExporter();

  // Fills every sheet and writes the workbook; false with the reason when the read-out is
  // inconsistent, a sheet exceeds the format's limits or the file cannot be written (the
  // target is then left as it was).
  bool WriteToFile(const QString &fileName, QString *error = nullptr);

  const XlwBook &book() const { return *FBook; }

private:
  const TExportData &D;
  std::unique_ptr<XlwBook> FBook;
  std::unique_ptr<TEXP全体名单> FEXP全体名单;
  std::vector<std::unique_ptr<TEXP按班名单>> FEXP按班名单s;
  std::unique_ptr<TEXP分班结果汇总> FEXP分班结果汇总;
};

// Creates a TExporter for data and writes fileName; the write's result.
bool ExportDivisionResultToXLS(const TExportData &data, const QString &fileName,
                               QString *error = nullptr);
