/*
 * Edits groups of students through a shared list dialog whose four commands end in virtual hooks
 * filled by two subclasses. Each row carries the pointer of its group, so a change is made first
 * on the task and then on the row. Creating and modifying run in a fixed order: picker, result
 * check, task, row; stopping at an early step leaves both task and list as they were. The task is
 * taken once at construction and used until the dialog closes.
 */
#include "ui/dialogs/stugroups.h"

#include "foundation/prompter.h"
#include "model/inst.h"
#include "model/kun.h"
#include "model/san.h"
#include "model/student.h"
#include "ui/dialogs/resultguard.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"
#include "ui/widgets/windowplacement.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

const QString kLockedText = QStringLiteral("分班结果已正式生效锁定，当前操作无法进行！");

// The check comes before construction because the form's constructor already reads the task. The
// QPointer covers the owner being destroyed during the modal loop: the dialog goes with it, the
// pointer turns null, and the delete does nothing instead of freeing twice.
template <class F> void runModal(QWidget *Owner) {
  if (!CurrentInst())
    return;
  QPointer<QDialog> f = new F(Owner);
  execModal(*f);
  delete f.data();
}

} // namespace

// --- TStuGroupsForm ---

TStuGroupsForm::TStuGroupsForm(QWidget *Owner, const QString &caption, const QString &note,
                               QSize client, QSize minSize, QSize maxSize)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      FInst(CurrentInst()) {
  setWindowTitle(caption);
  lbNote = new QLabel(note, this);
  lbNote->setObjectName(QStringLiteral("lbNote"));
  lbNote->setWordWrap(true);
  lbNote->setFont(partFont(QStringLiteral("宋体"), 12, true));
  lbNote->setStyleSheet(QStringLiteral("color: #008000;"));

  pnl = new QFrame(this);
  pnl->setObjectName(QStringLiteral("pnl"));
  btnNew = new QPushButton(QStringLiteral("自定义"), pnl);
  btnDelete = new QPushButton(QStringLiteral("删除"), pnl);
  btnClear = new QPushButton(QStringLiteral("清空"), pnl);
  lv = new QListWidget(pnl);
  lv->setObjectName(QStringLiteral("lv"));
  lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv->setContextMenuPolicy(Qt::CustomContextMenu);
  pm = new QMenu(this);
  miNew = pm->addAction(QStringLiteral("新建"));
  miModify = pm->addAction(QStringLiteral("修改"));
  miDelete = pm->addAction(QStringLiteral("删除"));
  miClear = pm->addAction(QStringLiteral("清空"));
  btnClose = new QPushButton(QStringLiteral("关闭"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));

  // Buttons, menu entries and the double-click share four slots, so a condition placed in a hook
  // holds for each way of starting the command.
  connect(btnNew, &QPushButton::clicked, this, &TStuGroupsForm::NewClick);
  connect(miNew, &QAction::triggered, this, &TStuGroupsForm::NewClick);
  connect(lv, &QListWidget::itemDoubleClicked, this, &TStuGroupsForm::ModifyClick);
  connect(miModify, &QAction::triggered, this, &TStuGroupsForm::ModifyClick);
  connect(btnDelete, &QPushButton::clicked, this, &TStuGroupsForm::DeleteClick);
  connect(miDelete, &QAction::triggered, this, &TStuGroupsForm::DeleteClick);
  connect(btnClear, &QPushButton::clicked, this, &TStuGroupsForm::ClearClick);
  connect(miClear, &QAction::triggered, this, &TStuGroupsForm::ClearClick);
  // For a scroll area such as this list the requested position is in viewport coordinates, so it
  // is mapped through the viewport and not through lv.
  connect(lv, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { pm->popup(lv->viewport()->mapToGlobal(at)); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  // No button answers Enter (the dialog would make "自定义" its default and show it so).
  for (QPushButton *b : {btnNew, btnDelete, btnClear, btnClose})
    b->setAutoDefault(false);

  auto *buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addWidget(btnNew);
  buttons->addWidget(btnDelete);
  buttons->addWidget(btnClear);
  buttons->addStretch();
  auto *inPanel = new QVBoxLayout(pnl);
  inPanel->setContentsMargins(0, 0, 0, 0);
  inPanel->addLayout(buttons);
  inPanel->addWidget(lv, 1);

  FLayout = new QVBoxLayout(this);
  FLayout->setContentsMargins(designPx(8), designPx(8), designPx(8), designPx(8));
  FLayout->addWidget(lbNote);
  FLayout->addWidget(pnl, 1);
  auto *bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(btnClose);
  FLayout->addLayout(bottom);

  setMinimumSize(designPx(minSize.width()), designPx(minSize.height()));
  setMaximumSize(designPx(maxSize.width()), designPx(maxSize.height()));
  resize(designPx(client.width()), designPx(client.height()));
}

// The template can stay in this source file because the constructors using it are here as well.
// Disabling pnl also disables the list and the three buttons inside it; controls placed outside
// the panel have to come in through extra. btnClose is left enabled.
template <class G>
void TStuGroupsForm::FillList(const QList<G *> &groups, const QList<QWidget *> &extra) {
  for (G *g : groups)
    AddGroupItem(g->GetText(), g);
  if (Locked()) {
    pnl->setEnabled(false);
    for (QWidget *w : extra)
      w->setEnabled(false);
  }
}

QStringList TStuGroupsForm::ItemTexts() const {
  QStringList texts;
  for (int r = 0; r < lv->count(); ++r)
    texts.append(lv->item(r)->text());
  return texts;
}

// Rows must exist in the list, as the items are used unchecked. With {2, 0} row 2 becomes current
// and selected, then row 0 joins the selection without becoming current. An empty list just clears
// the selection.
void TStuGroupsForm::SelectRows(const QList<int> &rows) {
  lv->clearSelection();
  for (int k = 0; k < rows.size(); ++k) {
    if (k == 0)
      lv->setCurrentRow(rows[k], QItemSelectionModel::ClearAndSelect);
    else
      lv->item(rows[k])->setSelected(true);
  }
}

// Passing lv as parent appends the row at the end and gives it to the list. The group is only
// referenced: deleting the row does not delete it.
QListWidgetItem *TStuGroupsForm::AddGroupItem(const QString &text, void *group) {
  auto *item = new QListWidgetItem(text, lv);
  item->setData(Qt::UserRole, QVariant::fromValue(group));
  return item;
}

// The pointer comes back untyped, so each editor must cast it to exactly the type it stored: TKun
// in one, TSan in the other.
void *TStuGroupsForm::GroupOf(const QListWidgetItem *item) {
  return item->data(Qt::UserRole).value<void *>();
}

// With extended selection the current row need not be selected. If rows 1 and 3 are selected and a
// Ctrl-click deselects row 1, row 1 stays current, and the answer is row 3.
QListWidgetItem *TStuGroupsForm::SelectedItem() const {
  if (lv->currentItem() && lv->currentItem()->isSelected())
    return lv->currentItem();
  for (int r = 0; r < lv->count(); ++r)
    if (lv->item(r)->isSelected())
      return lv->item(r);
  return nullptr;
}

void TStuGroupsForm::RemoveItems(bool selectedOnly, const std::function<void(void *)> &remove) {
  // Deleting a row shifts the ones below it up. Going from the end, those have been visited
  // already: after row 1 of 0 to 2 is deleted, the old row 2 is row 1 and the loop goes on with
  // row 0.
  for (int r = lv->count() - 1; r >= 0; --r) {
    QListWidgetItem *item = lv->item(r);
    if (selectedOnly && !item->isSelected())
      continue;
    // The group is read from the row and removed first; deleting the row then takes it out of the
    // list, so no row is left pointing at a removed group.
    remove(GroupOf(item));
    delete item;
  }
}

bool TStuGroupsForm::Locked() const {
  return FInst->生Execinfo.Locked();
}

bool TStuGroupsForm::LockedRefused() const {
  if (!Locked())
    return false;
  prompter().inform(kLockedText);
  return true;
}

// Without a result, or for a change that does not disturb it, this returns true and asks nothing.
// Otherwise it may clear the result, so call it last, when the change is certain to follow.
bool TStuGroupsForm::ResultAllows(bool disturbs) const {
  if (!FInst->生Execinfo.Executed || !disturbs)
    return true;
  // The evaluation of a result refers to the scatter groups: the change waits until the
  // result is really gone.
  return ClearStudentResultFirst() && !FInst->生Execinfo.Executed;
}

void TStuGroupsForm::NewClick() {
  guardSlot(this, [this] { DoNew(); });
}

// The double-clicked item is not passed on; SelectedItem() picks the row. With several rows
// selected only one is modified, and with none nothing happens.
void TStuGroupsForm::ModifyClick() {
  guardSlot(this, [this] {
    if (QListWidgetItem *item = SelectedItem())
      DoModify(item);
  });
}

void TStuGroupsForm::DeleteClick() {
  guardSlot(this, [this] { DoDelete(); });
}

void TStuGroupsForm::ClearClick() {
  guardSlot(this, [this] { DoClear(); });
}

// --- TfmKuns ---

TfmKuns::TfmKuns(QWidget *Owner)
    : TStuGroupsForm(Owner, QStringLiteral("同班捆绑"),
                     QStringLiteral("用于某些学生需要捆绑分配在相同班级的情况。比如双胞胎。"),
                     QSize(261, 372), QSize(250, 300), QSize(400, 600)) {
  setObjectName(QStringLiteral("fmKuns"));
  // The base constructor leaves the list empty because the type of the groups is known only here.
  FillList(FInst->Kuns->ToList());
}

// Unticking is never vetoed, and AllowChange is only ever set to false. A member of the edited
// bundle may be unticked and ticked again without a preset comparison. While a new bundle is being
// made EditingKun is null, so a student who has any bundle is refused.
void TfmKuns::KunTickVeto(QObject *, PBookItem Item, bool ToBeChecked, bool &AllowChange) {
  if (!ToBeChecked)
    return;
  const TStudent *s = Item->Stu;
  if (s->Kun) {
    if (s->Kun != EditingKun) {
      prompter().inform(QStringLiteral("该学生已在其它捆绑组，此处不可再次捆绑！"));
      AllowChange = false;
    }
    return;
  }
  // The comparison is with the bundle's stored first member, not with the ticks in the picker. For
  // a new bundle there is none yet, and SamePresetsCheck alone compares the presets.
  if (EditingKun && EditingKun->Members.Count() > 0 &&
      !s->预涉SameToAnother(EditingKun->Members[0])) {
    prompter().inform(QStringLiteral("该学生与组内其它成员预设不一致，无法捆绑！"));
    AllowChange = false;
  }
}

// Comparing each student with the first is enough for the whole group, provided the preset
// comparison behaves as an equality. An empty list passes, since first() is then never reached.
bool TfmKuns::SamePresetsCheck(const QList<TStudent *> &students) {
  for (const TStudent *s : students)
    if (!s->预涉SameToAnother(students.first())) {
      prompter().inform(QStringLiteral("所选学生预设不一致，不可捆绑！"));
      return false;
    }
  return true;
}

// When SameSettledBan holds for the students, the bundle does not count as disturbing, so an
// existing result is kept and no clearing is asked for.
bool TfmKuns::BundleResultAllows(const QList<TStudent *> &students) const {
  return ResultAllows(!SameSettledBan(students));
}

void TfmKuns::DoNew() {
  if (LockedRefused())
    return;
  // The veto reads this member, so it has to be null before the picker opens.
  EditingKun = nullptr;
  QList<TStudent *> selected;
  if (!PickStudents(
          this, QStringLiteral("设置本捆绑组的成员"), nullptr, 2, FInst->TrackCount, {}, selected,
          false,
          [this](QObject *sender, PBookItem item, bool toBeChecked, bool &allow) {
            KunTickVeto(sender, item, toBeChecked, allow);
          },
          &TfmKuns::SamePresetsCheck))
    return;
  // Asked only after the picker was accepted, so that cancelling never costs the user a division
  // result.
  if (!BundleResultAllows(selected))
    return;
  TKun *kun = FInst->Kuns->Add(QString(), selected);
  AddGroupItem(kun->GetText(), kun);
}

void TfmKuns::DoModify(QListWidgetItem *item) {
  auto *kun = static_cast<TKun *>(GroupOf(item));
  EditingKun = kun;
  // Resets the pointer on every way out, including a cancelled picker, so that it cannot outlive
  // the edit and point at a bundle removed later.
  const auto forget = qScopeGuard([this] { EditingKun = nullptr; });
  // The picker works on this list, and the bundle itself changes only at ChangeMembers.
  QList<TStudent *> selected = kun->Members.Items();
  if (!PickStudents(
          this, QStringLiteral("捆绑组成员"), nullptr, 2, -1, {}, selected, false,
          [this](QObject *sender, PBookItem it, bool toBeChecked, bool &allow) {
            KunTickVeto(sender, it, toBeChecked, allow);
          },
          &TfmKuns::SamePresetsCheck))
    return;
  if (!BundleResultAllows(selected))
    return;
  kun->ChangeMembers(selected);
  // The text is read again after the change; the row keeps its position and its group pointer.
  item->setText(kun->GetText());
}

void TfmKuns::DoDelete() {
  if (!SelectedItem())
    return;
  RemoveItems(true, [this](void *g) { FInst->Kuns->Remove(static_cast<TKun *>(g)); });
}

void TfmKuns::DoClear() {
  RemoveItems(false, [this](void *g) { FInst->Kuns->Remove(static_cast<TKun *>(g)); });
}

// --- TfmSans ---

TfmSans::TfmSans(QWidget *Owner)
    : TStuGroupsForm(
          Owner, QStringLiteral("互斥分散"),
          QStringLiteral(
              "用于拆散某些特定学生组合，如早恋学生、不良小团体、同名同音或读音易混学生等。"),
          QSize(297, 411), QSize(300, 300), QSize(550, 600)) {
  setObjectName(QStringLiteral("fmSans"));
  btnAuto = new QPushButton(QStringLiteral("自动生成同名同音易混组"), this);
  btnAuto->setObjectName(QStringLiteral("btnAuto"));
  btnAuto->setAutoDefault(false);
  connect(btnAuto, &QPushButton::clicked, this, &TfmSans::AutoClick);
  // The note is at index 0 and the panel at 1, so index 2 puts the button between the panel and
  // the row with btnClose.
  FLayout->insertWidget(2, btnAuto);
  // btnAuto sits outside the panel and would stay enabled under the lock if it were not passed
  // along.
  FillList(FInst->Sans->ToList(), {btnAuto});
}

// Finding the edited group itself is no duplicate, so its members can be confirmed unchanged. For
// a new group EditingSan is null and any match is refused.
bool TfmSans::NotDuplicateCheck(const QList<TStudent *> &students) const {
  TSan *found = nullptr;
  if (FInst->Sans->Find(students, found) && found != EditingSan) {
    prompter().inform(QStringLiteral("与之前存在的组重复！"), QStringLiteral("提示"),
                      PromptIcon::Error);
    return false;
  }
  return true;
}

void TfmSans::DoNew() {
  if (LockedRefused())
    return;
  EditingSan = nullptr;
  QList<TStudent *> selected;
  // No veto is passed, so this editor does not stop a student from being in several scatter
  // groups; it refuses only a member set that already exists.
  if (!PickStudents(this, QStringLiteral("设置本互斥组的成员"), nullptr, 2, FInst->TrackCount, {},
                    selected, false, nullptr,
                    [this](const QList<TStudent *> &s) { return NotDuplicateCheck(s); }))
    return;
  // Unlike a bundle, a new scatter group counts as disturbing whichever students it holds.
  if (!ResultAllows(true))
    return;
  TSan *san = FInst->Sans->Add(QString(), selected);
  AddGroupItem(san->GetText(), san);
}

void TfmSans::DoModify(QListWidgetItem *item) {
  auto *san = static_cast<TSan *>(GroupOf(item));
  EditingSan = san;
  const auto forget = qScopeGuard([this] { EditingSan = nullptr; });
  QList<TStudent *> selected = san->Members.Items();
  if (!PickStudents(this, QStringLiteral("互斥组成员"), nullptr, 2, -1, {}, selected, false,
                    nullptr, [this](const QList<TStudent *> &s) { return NotDuplicateCheck(s); }))
    return;
  // The comparison comes first: confirming the same members returns before the result could be
  // cleared for nothing.
  if (san->Members.CheckIsEqualTo(selected) || !ResultAllows(true))
    return;
  san->ChangeMembers(selected);
  item->setText(san->GetText());
}

void TfmSans::DoDelete() {
  // The order matters: the lock is reported first, then an empty selection ends the command, and
  // only then may the result be cleared. That happens once for the whole selection, not per group.
  if (LockedRefused() || !SelectedItem() || !ResultAllows(true))
    return;
  RemoveItems(true, [this](void *g) { FInst->Sans->Remove(static_cast<TSan *>(g)); });
}

void TfmSans::DoClear() {
  // An already empty list ends here, before a result could be cleared without any group to remove.
  if (LockedRefused() || lv->count() == 0 || !ResultAllows(true))
    return;
  RemoveItems(false, [this](void *g) { FInst->Sans->Remove(static_cast<TSan *>(g)); });
}

void TfmSans::AutoClick() {
  guardSlot(this, [this] {
    if (LockedRefused())
      return;
    // The candidates are worked out before the result is touched, so when there is nothing to add
    // the command ends silently and the result stays.
    const QList<QList<TStudent *>> candidates = FInst->Sans->Get可以新增的易混读音组胚胎();
    if (candidates.isEmpty() || !ResultAllows(true))
      return;
    // Adds gives back the groups it created, and each gets a row at the end, so the list need not
    // be rebuilt.
    for (TSan *san : FInst->Sans->Adds(candidates))
      AddGroupItem(san->GetText(), san);
  });
}

// Nothing is returned to the caller, because accepted changes are already in the task when the
// dialog closes.
void OpenKunsDialog(QWidget *Owner) {
  runModal<TfmKuns>(Owner);
}

void OpenSansDialog(QWidget *Owner) {
  runModal<TfmSans>(Owner);
}
