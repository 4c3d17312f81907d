#pragma once
// The read-only lists of the current task's classes (TfmBans, "目标班级") and head teachers
// (TfmBzrs, "班主任"), opened from the main window's task menu. They change nothing.

#include <QDialog>

class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBan;
class TBzr;

// What both lists share: the report list lv with its first column "名称" and the button
// "关闭"; the first column follows the list's width within its limits.
class TaskListForm : public QDialog {
  Q_OBJECT
public:
  QTreeWidget *lv = nullptr;
  QPushButton *BtnApply = nullptr;

  // The first column's width limits.
  int FirstColumnMinWidth = 0;
  int FirstColumnMaxWidth = 0;

  // The row's texts in column order.
  QStringList RowTexts(int row) const;

public slots:
  void BtnApplyClick();
  void lvDblClick() {}
  // The first column takes the list's width, within its limits.
  void lvResize();

protected:
  TaskListForm(QWidget *owner, const QString &caption, int clientHeight, int firstColumnWidth);
  // Adds a column of the given title and width.
  int addColumn(const QString &title, int width);
  // Opens as wide as its columns need, within the form's width limits.
  void fitWidthToColumns();
  bool eventFilter(QObject *watched, QEvent *event) override;
};

// The classes in class order: name, specified size, head-teacher presets, student presets.
class BansForm : public TaskListForm {
  Q_OBJECT
public:
  explicit BansForm(QWidget *owner);

  int FColumn班额指定 = -1;
  int FColumn预涉Bzrs = -1;
  int FColumn预涉Students = -1;
};

// The head teachers in list order: name and, while presets are shown, their preset text.
class BzrsForm : public TaskListForm {
  Q_OBJECT
public:
  explicit BzrsForm(QWidget *owner);

  int FColumn预涉 = -1; // -1 while presets are hidden
  QMenu *pm = nullptr;
  QAction *miNew = nullptr;
  QAction *miEdit = nullptr;
  QAction *miDelete = nullptr;
  QAction *miClear = nullptr;
};

using TfmBans = BansForm;
using TfmBzrs = BzrsForm;

// Show the lists of the current task modally.
void OpenBansDialog(QWidget *Owner);
void OpenBzrsDialog(QWidget *Owner);
