#pragma once
// The summary of the current task ("任务概要"): class count, students, classes, subjects,
// attributes, notes, preset students, scatter groups, bundles and the task's name,
// read-only.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class InstInfoForm : public QDialog {
  Q_OBJECT
public:
  explicit InstInfoForm(QWidget *owner);

  QLabel *lbHead = nullptr;
  QLineEdit *edTrackCount = nullptr;
  QLineEdit *edNOS = nullptr;
  QLineEdit *edBans = nullptr;
  QLineEdit *edMubjects = nullptr;
  QLineEdit *edKubjects = nullptr;
  QLineEdit *edNotes = nullptr;
  QLabel *lb预置 = nullptr;
  QLineEdit *ed预置 = nullptr;
  QPlainTextEdit *memoSans = nullptr;
  QPlainTextEdit *memoKuns = nullptr;
  QLineEdit *edInstName = nullptr;
  QPushButton *btnClose = nullptr;
};

using TfmInstInfo = InstInfoForm;

// The preset students of a task: their count, "人(", their SN1Xingming texts joined by
// ",", ")".
class TInst;
QString InstPresetStudentsText(const TInst &inst);

// Shows the summary of the current task modally.
void OpenInstInfoDialog(QWidget *Owner);
