#pragma once
// The segment list of one subject (TfmMEXPs, "全程梯度均衡"): a check box per facade item for
// its enabled state, enabling and disabling one item or a selection, new, edited, viewed,
// deleted and cleared user-defined items. Every change keeps the subject's segment list
// and its parameters, the result-column guide's block of the subject and the result tab
// (hooks 6 and 7 on the task's page) in step; while the task holds a student division
// result, a change first asks the main window to clear it and does not happen when that is
// declined (ClearStudentResultFirst, resultguard.h). The list is read-only once the student
// division is locked.

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeView;
class TInst;
class TMubject;
class TMubjectMexpr;
class TInstudioTab;
struct TMexpInfo;
using PMexpInfo = TMexpInfo *;

// The subject whose list is open (none while no list is open); the item editors work on
// its segment list.
TMubject *MEXPsMubject();

// The page that receives hooks 6 and 7: the current task's page (the active page, whose
// task the main window keeps current), or none.
TInstudioTab *MEXPsActivePage();

// The rows of the list: one per facade item, in facade-list order. The check box of the
// first column is the item's enabled state; a click on it asks canChange (the veto before
// the change) and, when allowed, change.
class SegmentListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  SegmentListModel(bool withMode, QObject *parent);

  std::function<bool(int row, bool toBeChecked)> canChange;
  std::function<void(int row)> change;

  void setItems(const QList<PMexpInfo> &items);
  void appendItem(PMexpInfo item);
  void removeItemAt(int row);
  // The row's texts and check box again from its item.
  void refreshRow(int row);
  PMexpInfo itemAt(int row) const { return m_items.value(row); }
  int rowOf(const TMexpInfo *item) const;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
  bool m_withMode;
  QList<PMexpInfo> m_items;
};

class SegmentListDialog : public QDialog {
  Q_OBJECT
public:
  // FormCreate: the list of Mubject (its task current), locked when the student division
  // is. The subject is MEXPsMubject while the dialog lives.
  SegmentListDialog(QWidget *owner, TMubject *Mubject);
  ~SegmentListDialog() override;

  TMubject *Mubject() const { return FMubject; }

  QLabel *lbTitle = nullptr;
  QLabel *lbHint = nullptr;
  QGroupBox *gb = nullptr;
  QTreeView *lv = nullptr;
  SegmentListModel *lvModel = nullptr;
  QPushButton *btnNew = nullptr;
  QPushButton *btnEnable = nullptr;
  QPushButton *btnDisable = nullptr;
  QPushButton *BtnDels = nullptr;
  QPushButton *BtnClear = nullptr;
  QPushButton *BtnApply = nullptr;
  QMenu *pm = nullptr;
  QAction *miNew = nullptr;
  QAction *miBrowse = nullptr;
  QAction *miEdit = nullptr;
  QAction *miEnable = nullptr;
  QAction *miDisable = nullptr;
  QAction *miDels = nullptr;
  QAction *miClear = nullptr;

  // The rows selected, ascending.
  QList<int> SelectedRows() const;

public slots:
  // Before a check box changes: the refusals of an enable, then the result guard.
  bool lvCheckStateChanging(int row, bool toBeChecked);
  // After a check box changed: the item enabled or disabled.
  void lvCheckStateChange(int row);
  void btnEnableClick();
  void btnDisableClick();
  void btnNewClick();
  void BtnDelsClick();
  void BtnClearClick();
  void lvDblClick();
  void miBrowseClick();
  void miEditClick();
  void BtnApplyClick();

private:
  TInst *inst() const;
  TMubjectMexpr &mexpr() const;
  bool resultPresent() const;
  // The result guard: true when there is no result, or the main window cleared it.
  bool clearFirst() const;
  // Operations E, D and R of one row.
  void enableRow(int row);
  void disableRow(int row);
  void removeRow(int row);
  // The selected row under the cursor, else the first selected row, else -1.
  int selectedRow() const;
  void refreshAfterEdit(int row, bool edited);

  TMubject *FMubject;
  TMubject *FPreviousMubject;
};

using TfmMEXPs = SegmentListDialog;

// Opens the segment list of Mubject (a subject of the current task) modally.
void OpenMEXPsDialog(QWidget *Owner, TMubject *Mubject);
