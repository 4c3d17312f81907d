/*
 * Runs a check list of students in three layers: a book that owns one item per offered student, a
 * list model that points at the visible items, and a dialog that links both to the filter box and
 * the buttons. A filter change sets visibility in the book, and BuildList then hands the visible
 * items to the model. A click goes the other way: the model passes it to the form, which asks the
 * veto, changes the book and has the model repaint. Ticks live in the book, so they survive
 * filtering.
 */
#include "ui/dialogs/stuselects.h"

#include "foundation/kwerror.h"
#include "foundation/prompter.h"
#include "foundation/textrules.h"
#include "model/ban.h"
#include "model/inst.h"
#include "model/kun.h"
#include "model/student.h"
#include "service/cuclasses.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"
#include "ui/widgets/windowplacement.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

namespace {

const QString kFilterHint = QStringLiteral("序号/拼音码/姓名");
const QString kFilterOff = QStringLiteral("当前不可过滤");

// The filter box's colours (a sheet of its own: the application's sheet fixes the base).
void setFilterLook(QLineEdit *ed, const QColor &text, const QColor &base) {
  ed->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; }")
                        .arg(text.name(QColor::HexRgb), base.name(QColor::HexRgb)));
}

} // namespace

// --- TBook ---

TBook::TBook(TBan *_SettledBan, const QList<TStudent *> &_Excepteds) {
  QList<TStudent *> students;
  // With neither a class nor a current task the list stays empty and the book has no items.
  if (_SettledBan) {
    students = _SettledBan->SettledStudents;
  } else if (TInst *inst = CurrentInst()) {
    students = inst->Students();
  }
  for (TStudent *s : students)
    if (!_Excepteds.contains(s))
      AddItem(s, false);
}

// The book owns each item through a unique_ptr, so the returned pointer stays valid when the
// vector grows. Items are not removed or reordered later, which keeps the indexes in FIndexOf
// right.
PBookItem TBook::AddItem(TStudent *Stu, bool Selected) {
  auto item = std::make_unique<TBookItem>();
  item->Stu = Stu;
  // With number 12 and initials ZS the key starts "12_ZS_", so "12", "zs" and "2_z" each find the
  // student.
  item->SN1_PYM_Xingming = QString::number(Stu->SN1()) + QLatin1Char('_') + Stu->PYM() +
                           QLatin1Char('_') + Stu->Xingming();
  // Count() is read before the push, so it is the position the new item is about to take.
  FIndexOf.insert(Stu, Count());
  FItems.push_back(std::move(item));
  PBookItem p = FItems.back().get();
  if (Selected)
    SelectItem(p);
  return p;
}

// Leaves aIndex untouched when the student is missing, which is why callers preset it to -1.
bool TBook::FindItem(const TStudent *Stu, int &aIndex) const {
  const auto it = FIndexOf.constFind(Stu);
  if (it == FIndexOf.constEnd())
    return false;
  aIndex = it.value();
  return true;
}

int TBook::IndexOf(const TStudent *Stu) const {
  int i = -1;
  if (!FindItem(Stu, i))
    kwRaise(QStringLiteral("TBook.IndexOf"));
  return i;
}

PBookItem TBook::GetItem(const TStudent *Stu) const {
  int i = -1;
  if (!FindItem(Stu, i))
    kwRaise(QStringLiteral("TBook.GetItem"));
  return Item(i);
}

void TBook::SelectItem(PBookItem Item) {
  // Without this test, ticking a bundle member that is already ticked would count it twice and
  // break the rule that FSelectedCount equals the number of ticked items.
  if (Item->Selected)
    return;
  Item->Selected = true;
  ++FSelectedCount;
}

void TBook::unSelectItem(PBookItem Item) {
  if (!Item->Selected)
    return;
  Item->Selected = false;
  --FSelectedCount;
}

// Changes only Visible: ticks are kept, and the list shows the result once BuildList has run.
void TBook::DoFilterOfStr(const QString &Str) {
  const QString key = foldAZ(Str);
  for (const auto &item : FItems)
    item->Visible = key.isEmpty() || foldAZ(item->SN1_PYM_Xingming).contains(key);
}

// Takes a snapshot of the ticks. An item unticked afterwards stays Visible until a filter runs
// again, so lvItemChecking removes its row itself.
void TBook::DoFilterOfSelected() {
  for (const auto &item : FItems)
    item->Visible = item->Selected;
}

// --- TStuSelectsModel ---

TStuSelectsModel::TStuSelectsModel(TfmStuSelects *form) : QAbstractListModel(form), FForm(form) {}

int TStuSelectsModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(FRows.size());
}

QVariant TStuSelectsModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= FRows.size())
    return {};
  const PBookItem item = FRows.at(index.row());
  if (role == Qt::DisplayRole)
    return item->Stu->SN1Xingming();
  if (role == Qt::CheckStateRole)
    return item->Selected ? Qt::Checked : Qt::Unchecked;
  // During the measurement in rowSize this role answers nothing, so the delegate works the size
  // out from the text. Answering with rowSize() there would recurse without end, because FRowSize
  // is not yet valid.
  if (role == Qt::SizeHintRole && !FSizing)
    return rowSize();
  return {};
}

// Measures once and then answers from FRowSize until setRows clears it. An empty list returns the
// invalid size and caches nothing.
QSize TStuSelectsModel::rowSize() const {
  if (FRowSize.isValid() || FRows.isEmpty())
    return FRowSize;
  QListView *lv = FForm->lv;
  // Applies the style first, so that the font measured is the one the view will draw with.
  lv->ensurePolished();
  const QFontMetrics fm(lv->font());
  int widest = 0;
  // Starting at -1 lets the first row win even if its caption measures 0. With widths 40, 62 and
  // 62, row 1 is chosen.
  int widestWidth = -1;
  for (int i = 0; i < FRows.size(); ++i)
    if (const int w = fm.horizontalAdvance(FRows.at(i)->Stu->SN1Xingming()); w > widestWidth) {
      widestWidth = w;
      widest = i;
    }
  QStyleOptionViewItem opt;
  opt.initFrom(lv);
  opt.widget = lv;
  opt.font = lv->font();
  opt.fontMetrics = fm;
  FSizing = true;
  // Only the widest row goes through the delegate, which adds the check box and margins to the
  // text; the others need just the cheap width comparison.
  FRowSize = lv->itemDelegate()->sizeHint(opt, index(widest));
  FSizing = false;
  return FRowSize;
}

// Returns true only when the tick really changed: a vetoed request and a tick already in the
// wanted state both give false. The repaint signal comes from tickChanged, since one request may
// alter several rows.
bool TStuSelectsModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= FRows.size())
    return false;
  const bool toBeChecked = value.toInt() == Qt::Checked;
  PBookItem item = FRows.at(index.row());
  if (item->Selected == toBeChecked)
    return false;
  return guardCall(FForm, false, [&] { return FForm->lvItemChecking(item, toBeChecked); });
}

Qt::ItemFlags TStuSelectsModel::flags(const QModelIndex &index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void TStuSelectsModel::setRows(const QList<PBookItem> &rows) {
  beginResetModel();
  // Clears the old row numbers before the rows are replaced. An item that drops out would
  // otherwise keep a stale row, and tickChanged or removeItems would then act on another student.
  // The old items must still exist here.
  for (PBookItem item : FRows)
    item->li = -1;
  FRows = rows;
  FRowSize = QSize();
  renumber();
  endResetModel();
}

void TStuSelectsModel::tickChanged(PBookItem item) {
  // A bundle member hidden by the filter is ticked in the book but has no row to repaint.
  if (item->li < 0)
    return;
  const QModelIndex i = index(item->li);
  emit dataChanged(i, i, {Qt::CheckStateRole});
}

void TStuSelectsModel::removeItems(const QList<PBookItem> &items) {
  for (PBookItem item : items) {
    // The row is read afresh for each item because renumber shifts those below. When rows 1 and 2
    // are removed, the second item has moved to row 1 by its turn.
    const int row = item->li;
    if (row < 0)
      continue;
    beginRemoveRows(QModelIndex(), row, row);
    FRows.removeAt(row);
    item->li = -1;
    renumber();
    endRemoveRows();
  }
}

// Keeps li equal to the item's position in FRows; it must follow every change of that list.
void TStuSelectsModel::renumber() {
  for (int i = 0; i < FRows.size(); ++i)
    FRows[i]->li = i;
}

// --- TfmStuSelects ---

TfmStuSelects::TfmStuSelects(QWidget *Owner, const QString &Topic)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      FTopic(Topic) {
  setObjectName(QStringLiteral("fmStuSelects"));
  setWindowTitle(QStringLiteral("选择学生"));
  box = new QGroupBox(this);
  box->setObjectName(QStringLiteral("box"));
  FModel = new TStuSelectsModel(this);
  lv = new QListView(box);
  lv->setObjectName(QStringLiteral("lv"));
  lv->setModel(FModel);
  // Columns of names, filled top to bottom.
  lv->setFlow(QListView::TopToBottom);
  lv->setWrapping(true);
  lv->setResizeMode(QListView::Adjust);
  // The view may take one item's size for all rows, which holds because the model answers the same
  // size for each.
  lv->setUniformItemSizes(true);
  lv->setSpacing(designPx(1));
  // Concerns text editors only; clicks on a check box still reach the model's setData.
  lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv->setSelectionMode(QAbstractItemView::SingleSelection);
  auto *inBox = new QVBoxLayout(box);
  inBox->setContentsMargins(designPx(6), designPx(6), designPx(6), designPx(6));
  inBox->addWidget(lv);

  lbFilter = new QLabel(QStringLiteral("过滤"), this);
  edFilter = new QLineEdit(this);
  edFilter->setObjectName(QStringLiteral("edFilter"));
  // Focus changes of the filter box are watched from here, so the box needs no subclass.
  edFilter->installEventFilter(this);
  lbFilter->setBuddy(edFilter);
  ckShowCheckedOnly = new QCheckBox(QStringLiteral("只显示已勾选项"), this);
  ckShowCheckedOnly->setObjectName(QStringLiteral("ckShowCheckedOnly"));
  btnOK = new QPushButton(QStringLiteral("确定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  connect(edFilter, &QLineEdit::textChanged, this, &TfmStuSelects::edFilterChange);
  // The clicked signal follows the operator's clicks, not a setChecked from code.
  connect(ckShowCheckedOnly, &QCheckBox::clicked, this, &TfmStuSelects::ckShowCheckedOnlyClick);
  connect(btnOK, &QPushButton::clicked, this, &TfmStuSelects::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto *bottom = new QHBoxLayout;
  bottom->addWidget(lbFilter);
  bottom->addWidget(edFilter, 1);
  bottom->addSpacing(designPx(8));
  bottom->addWidget(ckShowCheckedOnly);
  bottom->addStretch();
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(8), designPx(8), designPx(8), designPx(8));
  layout->addWidget(box, 1);
  layout->addLayout(bottom);
  resize(designPx(640), designPx(440));
  // FFilterLive is still false, so the hint written here is not taken as a filter. FBook is also
  // still null at this point.
  ShowFilterResting();
}

// FBook is a member and is destroyed before the child model and view, which Qt deletes later in
// the base destructor.
TfmStuSelects::~TfmStuSelects() {
  // The rows point into the book: empty the list before the book goes.
  FModel->setRows({});
}

TfmStuSelects *TfmStuSelects::CreateEdit(
    QWidget *Owner, const QString &Topic, TBan *SettledBan, int SelCountMin, int SelCountMax,
    const QList<TStudent *> &排除项, const QList<TStudent *> &InitSelectedItems, bool 捆绑选择,
    TNotifyEventListViewCheckStateChanging OnCheckStateChanging, TNotifyEventCheckOk OnCheckOk) {
  // Book and ticks are made before the dialog, so an initial student who is not offered raises
  // while there is no dialog to clean up. Initial ticks skip the veto, the bundling and the
  // bounds.
  auto book = std::make_unique<TBook>(SettledBan, 排除项);
  for (const TStudent *s : InitSelectedItems)
    book->SelectStu(s);
  auto *f = new TfmStuSelects(Owner, Topic);
  f->FSelCountMin = SelCountMin;
  f->FSelCountMax = SelCountMax;
  f->F捆绑选择 = 捆绑选择;
  f->FOnCheckOk = std::move(OnCheckOk);
  // BuildList and UpdateCaption read the book, so it has to be in place before them.
  f->FBook = std::move(book);
  f->BuildList();
  f->FOnCheckStateChanging = std::move(OnCheckStateChanging);
  f->UpdateCaption();
  return f;
}

// The filter box and the check box stay usable, so the set can still be narrowed. The operator
// leaves through the title bar's close button or Escape.
TfmStuSelects *TfmStuSelects::CreateViewOnly(QWidget *Owner, const QString &Topic, TBan *SettledBan,
                                             const QList<TStudent *> &InitSelectedItems) {
  TfmStuSelects *f =
      CreateEdit(Owner, Topic, SettledBan, -1, -1, {}, InitSelectedItems, false, nullptr, nullptr);
  f->lv->setEnabled(false);
  f->btnOK->setEnabled(false);
  f->btnCancel->setEnabled(false);
  return f;
}

// Walks the whole book rather than the rows, so ticked students hidden by the filter are included.
QList<TStudent *> TfmStuSelects::GetSelectedItems() const {
  QList<TStudent *> students;
  for (int i = 0; i < FBook->Count(); ++i)
    if (FBook->Item(i)->Selected)
      students.append(FBook->Item(i)->Stu);
  return students;
}

QStringList TfmStuSelects::ListedTexts() const {
  QStringList texts;
  for (int r = 0; r < FModel->rowCount(); ++r)
    texts.append(FModel->itemAt(r)->Stu->SN1Xingming());
  return texts;
}

// A row out of range gives an invalid index, for which setData returns false.
bool TfmStuSelects::SetRowChecked(int row, bool checked) {
  return FModel->setData(FModel->index(row), checked ? Qt::Checked : Qt::Unchecked,
                         Qt::CheckStateRole);
}

// The veto is asked once, for the clicked item; bundle members that change along with it are not
// asked about.
bool TfmStuSelects::lvItemChecking(PBookItem item, bool toBeChecked) {
  if (FOnCheckStateChanging) {
    bool allow = true;
    FOnCheckStateChanging(this, item, toBeChecked, allow);
    if (!allow)
      return false;
  }
  // A bundle's members are ticked together (with bundle selection); a member the picker
  // does not offer is left alone.
  QList<PBookItem> items{item};
  // Members are looked up in the book, not in the rows, so those hidden by the filter change too.
  // In a bundle of three with one excluded, a click ticks two.
  if (F捆绑选择 && item->Stu->Kun) {
    items.clear();
    for (TStudent *member : item->Stu->Kun->Members) {
      int i = -1;
      if (FBook->FindItem(member, i))
        items.append(FBook->Item(i));
    }
    // Makes sure the clicked item changes even if its bundle's member list lacks it.
    if (!items.contains(item))
      items.append(item);
  }
  for (PBookItem it : items) {
    if (toBeChecked)
      FBook->SelectItem(it);
    else
      FBook->unSelectItem(it);
    FModel->tickChanged(it);
  }
  UpdateCaption();
  // With only ticked items shown, unticked ones must leave the list at once. This follows the loop
  // because removal resets li, which tickChanged needs.
  if (!toBeChecked && ckShowCheckedOnly->isChecked())
    FModel->removeItems(items);
  return true;
}

void TfmStuSelects::BuildList() {
  // Holds back painting until the new rows are in. The model reset also drops the view's current
  // row and selection.
  lv->setUpdatesEnabled(false);
  QList<PBookItem> rows;
  for (int i = 0; i < FBook->Count(); ++i)
    if (FBook->Item(i)->Visible)
      rows.append(FBook->Item(i));
  FModel->setRows(rows);
  lv->setUpdatesEnabled(true);
}

void TfmStuSelects::UpdateCaption() {
  box->setTitle(FTopic + QStringLiteral("(已勾选") + QString::number(FBook->SelectedCount()) +
                QLatin1Char(')'));
}

void TfmStuSelects::edFilterChange() {
  guardSlot(this, [this] {
    // Texts that the form itself writes into the box, such as the hint, arrive here too and must
    // not become the filter.
    if (!FFilterLive)
      return;
    const QString text = RemoveBlanks(edFilter->text());
    if (sameText(text, FFilterStr))
      return;
    FFilterStr = text;
    FBook->DoFilterOfStr(FFilterStr);
    BuildList();
  });
}

void TfmStuSelects::ckShowCheckedOnlyClick() {
  guardSlot(this, [this] {
    if (ckShowCheckedOnly->isChecked()) {
      // Goes off before setText, which emits textChanged at once. FFilterStr keeps the operator's
      // filter for when the box is unticked.
      FFilterLive = false;
      edFilter->setEnabled(false);
      edFilter->setText(kFilterOff);
      setFilterLook(edFilter, QColor(128, 128, 128), QColor(240, 240, 240));
      FBook->DoFilterOfSelected();
    } else {
      edFilter->setEnabled(true);
      // Only a focused box becomes live for typing; otherwise it rests and shows the kept filter
      // or the hint.
      if (edFilter->hasFocus())
        edFilterEnter();
      else
        ShowFilterResting();
      FBook->DoFilterOfStr(FFilterStr);
    }
    BuildList();
  });
}

void TfmStuSelects::btnOKClick() {
  guardSlot(this, [this] {
    const int n = FBook->SelectedCount();
    // Both bounds are inclusive and count hidden ticks as well. With 2 and 4, a choice of 2 to 4
    // students passes and 5 is refused.
    if (FSelCountMax != -1 && n > FSelCountMax) {
      prompter().inform(QStringLiteral("选择项数不得超过") + QString::number(FSelCountMax) +
                        QStringLiteral("！"));
      return;
    }
    if (FSelCountMin != -1 && n < FSelCountMin) {
      prompter().inform(QStringLiteral("选择项数不得少于") + QString::number(FSelCountMin) +
                        QStringLiteral("！"));
      return;
    }
    // Asked last, when the count already fits; a false answer leaves the dialog open.
    if (FOnCheckOk && !FOnCheckOk(GetSelectedItems()))
      return;
    accept();
  });
}

void TfmStuSelects::edFilterEnter() {
  // Reacting is suspended while the stored filter replaces the hint, and resumes once the text is
  // in place.
  FFilterLive = false;
  edFilter->setText(FFilterStr);
  edFilter->selectAll();
  setFilterLook(edFilter, QColor(0, 0, 128), QColor(Qt::white));
  FFilterLive = true;
}

void TfmStuSelects::edFilterExit() {
  // Must come before the resting text is written, or the hint would be applied as a filter.
  FFilterLive = false;
  ShowFilterResting();
}

void TfmStuSelects::ShowFilterResting() {
  edFilter->setText(FFilterStr.isEmpty() ? kFilterHint : FFilterStr);
  setFilterLook(edFilter, QColor(192, 192, 192), QColor(240, 240, 240));
}

bool TfmStuSelects::eventFilter(QObject *watched, QEvent *event) {
  // A disabled box shows the notice that filtering is off, and focus events must not overwrite it.
  if (watched == edFilter && edFilter->isEnabled()) {
    if (event->type() == QEvent::FocusIn)
      edFilterEnter();
    else if (event->type() == QEvent::FocusOut)
      edFilterExit();
  }
  return QDialog::eventFilter(watched, event);
}

void TfmStuSelects::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  centreOn(*this, parentWidget());
  // Focus brings on edFilterEnter, so typing filters the list straight away.
  if (edFilter->isEnabled())
    edFilter->setFocus();
}

bool PickStudents(QWidget *Owner, const QString &Topic, TBan *SettledBan, int SelCountMin,
                  int SelCountMax, const QList<TStudent *> &排除项, QList<TStudent *> &Selected,
                  bool 捆绑选择, TNotifyEventListViewCheckStateChanging OnCheckStateChanging,
                  TNotifyEventCheckOk OnCheckOk) {
  // The dialog dies with its Owner if that is destroyed during the modal loop; QPointer then turns
  // null instead of dangling.
  QPointer<TfmStuSelects> f = TfmStuSelects::CreateEdit(
      Owner, Topic, SettledBan, SelCountMin, SelCountMax, 排除项, Selected, 捆绑选择,
      std::move(OnCheckStateChanging), std::move(OnCheckOk));
  // The pointer is tested after the loop has ended, so an OK counts only if the dialog still
  // exists to be read.
  const bool ok = execModal(*f) == QDialog::Accepted && f;
  if (ok)
    Selected = f->GetSelectedItems();
  // If the dialog is already gone this deletes null, which does nothing.
  delete f.data();
  return ok;
}

void ViewStudents(QWidget *Owner, const QString &Topic, TBan *SettledBan,
                  const QList<TStudent *> &Selected) {
  QPointer<TfmStuSelects> f = TfmStuSelects::CreateViewOnly(Owner, Topic, SettledBan, Selected);
  execModal(*f);
  delete f.data();
}
