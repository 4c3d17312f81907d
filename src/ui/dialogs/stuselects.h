#pragma once
// The student picker: a modal check list of students with which other dialogs let the
// operator choose a set of students (the class-move dialog, the bundle and scatter-group
// editors). It lists the students placed in one class or every student of the current task,
// less an excluded set; a filter text (sequence number, pinyin initials, name) or "只显示已勾选项"
// narrows it. The caller gives a minimum and a maximum count, may veto single ticks, may have
// a bundle's members ticked together and may check the final choice. A view-only variant
// shows a set without allowing changes.

#include <QAbstractListModel>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class TBan;
class TStudent;
class TfmStuSelects;

// One student of the picker.
struct TBookItem {
  TStudent *Stu = nullptr;
  // SN1 + "_" + PYM + "_" + Xingming: what the filter text is looked for in.
  QString SN1_PYM_Xingming;
  bool Selected = false;
  // Listed under the current filter.
  bool Visible = true;
  // Its row in the list, -1 when it is not listed.
  int li = -1;
};
using PBookItem = TBookItem *;

// The students the picker offers, in book order: the class's SettledStudents order, or the
// task's sequence order without a class.
class TBook {
public:
  // One item per student placed in _SettledBan (every student of the current task when it is
  // null), the excluded students left out; none ticked, all listed.
  TBook(TBan *_SettledBan, const QList<TStudent *> &_Excepteds);

  PBookItem AddItem(TStudent *Stu, bool Selected);
  bool FindItem(const TStudent *Stu, int &aIndex) const;
  // Raises "TBook.IndexOf" / "TBook.GetItem" when the student is not in the book.
  int IndexOf(const TStudent *Stu) const;
  PBookItem GetItem(const TStudent *Stu) const;
  // Tick and untick (the count follows only a real change).
  void SelectItem(PBookItem Item);
  void unSelectItem(PBookItem Item);
  void SelectStu(const TStudent *Stu) { SelectItem(GetItemOrRaiseIndexOf(Stu)); }
  void unSelectStu(const TStudent *Stu) { unSelectItem(GetItemOrRaiseIndexOf(Stu)); }
  // Visible := Str is empty or occurs in the key, both upper-cased.
  void DoFilterOfStr(const QString &Str);
  // Visible := Selected.
  void DoFilterOfSelected();

  int SelectedCount() const { return FSelectedCount; }
  int Count() const { return int(FItems.size()); }
  PBookItem Item(int i) const { return FItems.at(size_t(i)).get(); }

private:
  PBookItem GetItemOrRaiseIndexOf(const TStudent *Stu) const { return Item(IndexOf(Stu)); }
  std::vector<std::unique_ptr<TBookItem>> FItems;
  QHash<const TStudent *, int> FIndexOf;
  int FSelectedCount = 0;
};

// The caller's final check of the ticked students (book order); true accepts. It shows its
// own messages.
using TNotifyEventCheckOk = std::function<bool(const QList<TStudent *> &)>;
// Called before a row's tick changes (the operator's click): Item is the row's student record,
// ToBeChecked the tick asked for; clearing AllowChange refuses it.
using TNotifyEventListViewCheckStateChanging =
    std::function<void(QObject *Sender, PBookItem Item, bool ToBeChecked, bool &AllowChange)>;

// The list rows: the listed items in book order, checkable. A tick asked for goes through
// the form (veto first, then the tick of the item or of its whole bundle).
class TStuSelectsModel : public QAbstractListModel {
  Q_OBJECT
public:
  explicit TStuSelectsModel(TfmStuSelects *form);
  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

  PBookItem itemAt(int row) const { return FRows.at(row); }
  // Replaces the rows.
  void setRows(const QList<PBookItem> &rows);
  // A listed item's tick changed (repaint it).
  void tickChanged(PBookItem item);
  // Takes the listed items out of the list.
  void removeItems(const QList<PBookItem> &items);

private:
  void renumber();
  // The size of every row: the one of the widest caption listed, so that the list keeps
  // uniform rows (fast with thousands of students) and no caption is cut. Made when the
  // view first asks after the rows changed.
  QSize rowSize() const;
  TfmStuSelects *FForm;
  QList<PBookItem> FRows;
  mutable QSize FRowSize;
  mutable bool FSizing = false;
};

class TfmStuSelects : public QDialog {
  Q_OBJECT
public:
  // The picker for a choice: InitSelectedItems ticked (a student not in the book raises
  // "TBook.IndexOf"), bounds -1 for none.
  static TfmStuSelects *CreateEdit(QWidget *Owner, const QString &Topic, TBan *SettledBan,
                                   int SelCountMin, int SelCountMax,
                                   const QList<TStudent *> &排除项,
                                   const QList<TStudent *> &InitSelectedItems, bool 捆绑选择,
                                   TNotifyEventListViewCheckStateChanging OnCheckStateChanging,
                                   TNotifyEventCheckOk OnCheckOk);
  // The picker showing a set: no exclusions, bounds, veto or check; the list and both
  // buttons disabled.
  static TfmStuSelects *CreateViewOnly(QWidget *Owner, const QString &Topic, TBan *SettledBan,
                                       const QList<TStudent *> &InitSelectedItems);
  ~TfmStuSelects() override;

  // The ticked students in book order.
  QList<TStudent *> GetSelectedItems() const;
  const TBook &Book() const { return *FBook; }
  TStuSelectsModel *Model() const { return FModel; }
  // The listed rows' captions, top to bottom.
  QStringList ListedTexts() const;
  // Asks for a row's tick as the operator's click does (veto included); true when it took.
  bool SetRowChecked(int row, bool checked);
  const QString &FilterStr() const { return FFilterStr; }

  QGroupBox *box;
  QListView *lv;
  QLabel *lbFilter;
  QLineEdit *edFilter;
  QCheckBox *ckShowCheckedOnly;
  QPushButton *btnOK;
  QPushButton *btnCancel;

public slots:
  // The filter box's text changed (reacts only while the box has the focus).
  void edFilterChange();
  void ckShowCheckedOnlyClick();
  void btnOKClick();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  friend class TStuSelectsModel;
  TfmStuSelects(QWidget *Owner, const QString &Topic);
  // The model's tick request: the veto, then Algorithms of a changed tick.
  bool lvItemChecking(PBookItem item, bool toBeChecked);
  void BuildList();
  void UpdateCaption();
  void edFilterEnter();
  void edFilterExit();
  void ShowFilterResting();

  QString FTopic;
  int FSelCountMin = -1;
  int FSelCountMax = -1;
  std::unique_ptr<TBook> FBook;
  QString FFilterStr;
  bool F捆绑选择 = false;
  bool FFilterLive = false;
  TNotifyEventListViewCheckStateChanging FOnCheckStateChanging;
  TNotifyEventCheckOk FOnCheckOk;
  TStuSelectsModel *FModel;
};

// Runs the picker modally. On OK Selected becomes the ticked students (book order) and the
// result is true; otherwise Selected is left alone.
bool PickStudents(QWidget *Owner, const QString &Topic, TBan *SettledBan, int SelCountMin,
                  int SelCountMax, const QList<TStudent *> &排除项, QList<TStudent *> &Selected,
                  bool 捆绑选择, TNotifyEventListViewCheckStateChanging OnCheckStateChanging,
                  TNotifyEventCheckOk OnCheckOk);
// Shows a set of students in the view-only picker, modally.
void ViewStudents(QWidget *Owner, const QString &Topic, TBan *SettledBan,
                  const QList<TStudent *> &Selected);
