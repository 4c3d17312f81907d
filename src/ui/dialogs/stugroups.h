#pragma once
// The editors of the current task's same-class bundles ("同班捆绑", TfmKuns) and scatter
// groups ("互斥分散", TfmSans). Each lists the task's groups and creates, modifies, deletes or
// clears them through the student picker; the scatter-group editor also adds the groups of
// students whose names sound alike. Every change is made on the task at once. A change that
// a division result would not survive first goes through the main window's clearing of the
// result (resultguard.h); when that does not happen nothing changes. While the task's
// student division is locked (its final limited run done) the groups cannot be changed.

#include "ui/dialogs/stuselects.h"

#include <QDialog>

class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QVBoxLayout;
class TInst;
class TKun;
class TSan;

// What both editors share: the note, the panel with "自定义", "删除", "清空" and the list of
// groups (multi-select, right-click menu "新建", "修改", "删除", "清空"), and "关闭".
class TStuGroupsForm : public QDialog {
  Q_OBJECT
public:
  TInst *Inst() const { return FInst; }
  // The list's texts, top to bottom.
  QStringList ItemTexts() const;
  // Selects exactly the rows given (the first one current).
  void SelectRows(const QList<int> &rows);

  QLabel *lbNote;
  QFrame *pnl;
  QPushButton *btnNew;
  QPushButton *btnDelete;
  QPushButton *btnClear;
  QListWidget *lv;
  QMenu *pm;
  QAction *miNew;
  QAction *miModify;
  QAction *miDelete;
  QAction *miClear;
  QPushButton *btnClose;

public slots:
  // "自定义" / "新建".
  void NewClick();
  // Double-click / "修改": the selected group.
  void ModifyClick();
  // "删除": the selected groups.
  void DeleteClick();
  // "清空": every group.
  void ClearClick();

protected:
  TStuGroupsForm(QWidget *Owner, const QString &caption, const QString &note, QSize client,
                 QSize minSize, QSize maxSize);
  virtual void DoNew() = 0;
  virtual void DoModify(QListWidgetItem *item) = 0;
  virtual void DoDelete() = 0;
  virtual void DoClear() = 0;

  // Fills the list in the task's group order and, when the student division is locked,
  // disables the panel (and the extra controls given).
  template <class G> void FillList(const QList<G *> &groups, const QList<QWidget *> &extra = {});
  QListWidgetItem *AddGroupItem(const QString &text, void *group);
  static void *GroupOf(const QListWidgetItem *item);
  // The current item when it is selected, else the first selected one, else none.
  QListWidgetItem *SelectedItem() const;
  // Removes the groups of the selected items (all items), last first, through remove.
  void RemoveItems(bool selectedOnly, const std::function<void(void *group)> &remove);
  // "分班结果已正式生效锁定，当前操作无法进行！" while the student division is locked; true when
  // it was shown.
  bool LockedRefused() const;
  bool Locked() const;
  // Before a change that a result would not survive: true without a result, else the main
  // window's clearing of it.
  bool ResultAllows(bool disturbs) const;

  TInst *FInst;
  QVBoxLayout *FLayout;
};

class TfmKuns : public TStuGroupsForm {
  Q_OBJECT
public:
  explicit TfmKuns(QWidget *Owner);
  // The bundle being modified while its member picker is open, else none.
  TKun *EditingKun = nullptr;

  // The picker's veto: a student in a bundle only while that bundle is being modified; a
  // student in none, while modifying, only with the presets of the bundle's first member.
  void KunTickVeto(QObject *Sender, PBookItem Item, bool ToBeChecked, bool &AllowChange);
  // The picker's OK check: every student with the presets of the first.
  static bool SamePresetsCheck(const QList<TStudent *> &students);

protected:
  void DoNew() override;
  void DoModify(QListWidgetItem *item) override;
  void DoDelete() override;
  void DoClear() override;

private:
  bool BundleResultAllows(const QList<TStudent *> &students) const;
};

class TfmSans : public TStuGroupsForm {
  Q_OBJECT
public:
  explicit TfmSans(QWidget *Owner);
  // The group being modified while its member picker is open, else none.
  TSan *EditingSan = nullptr;
  QPushButton *btnAuto;

  // The picker's OK check: no other group of the task has exactly these members.
  bool NotDuplicateCheck(const QList<TStudent *> &students) const;

public slots:
  // "自动生成同名同音易混组".
  void AutoClick();

protected:
  void DoNew() override;
  void DoModify(QListWidgetItem *item) override;
  void DoDelete() override;
  void DoClear() override;
};

// The main window's "同班捆绑" and "互斥分散": the editor on the current task, modally.
// Nothing without a current task.
void OpenKunsDialog(QWidget *Owner);
void OpenSansDialog(QWidget *Owner);
