/*
 * Shows one subject's segment items as a checkable table and carries out the changes asked for
 * there. SegmentListModel holds plain item pointers and leaves an item's state alone: a click on a
 * check box passes through its canChange and change callbacks to the dialog. Check boxes, buttons
 * and menu actions meet in enableRow, disableRow and removeRow, which notify the column guide and
 * the result page in a fixed order around the change to the subject's data. Before such a change,
 * clearFirst must agree whenever a result is present.
 */
#include "ui/dialogs/fmmexps.h"

#include "foundation/prompter.h"
#include "model/inst.h"
#include "model/mubject.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"
#include "model/retcolguide.h"
#include "service/clientuser.h"
#include "ui/dialogs/dialogparts.h"
#include "ui/dialogs/fmmexpeditors.h"
#include "ui/dialogs/resultguard.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"
#include "ui/workspace/instudiotab.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Set by the dialog's constructor and put back by its destructor, so it is null while no list is
// open.
TMubject *g_mubject = nullptr;

// The icon of a kind: a small coloured tile with a sign.
QIcon kindIcon(TMexpKind kind) {
  // One icon per kind, drawn on first use and then reused. The kind's numeric value is the index
  // into both tables, so it must lie between 0 and 3: value 2 gives the third look, the green tile
  // with "预".
  static QIcon icons[4];
  QIcon &icon = icons[static_cast<int>(kind)];
  if (icon.isNull()) {
    struct Look {
      QColor colour;
      QString sign;
    };
    // The order has to follow the numeric values of TMexpKind; a reordered enum would give the
    // kinds each other's tiles without any error.
    static const Look looks[4] = {{QColor(0xd2, 0x4b, 0x3c), u"↑"_s},
                                  {QColor(0x2f, 0x6f, 0xc0), u"↓"_s},
                                  {QColor(0x2e, 0x8b, 0x57), u"预"_s},
                                  {QColor(0xd9, 0x8a, 0x1c), u"自"_s}};
    const Look &look = looks[static_cast<int>(kind)];
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(look.colour);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.setPen(Qt::white);
    QFont f(kSansFamily);
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, look.sign);
    // Painting is ended before the pixmap is copied into the icon, since a pixmap should not be
    // copied while a painter is still active on it.
    p.end();
    icon = QIcon(pm);
  }
  return icon;
}

} // namespace

TMubject *MEXPsMubject() {
  return g_mubject;
}

// The page is looked up by the current task on every call, not stored. Callers test the result for
// null, because a task may have no page.
TInstudioTab *MEXPsActivePage() {
  return InstudioTabs().Value(CurrentInst());
}

// --- the rows ---

SegmentListModel::SegmentListModel(bool withMode, QObject *parent)
    : QAbstractTableModel(parent), m_withMode(withMode) {}

// A reset makes attached views drop their selection and current index. The model copies the
// pointers only and never deletes an item.
void SegmentListModel::setItems(const QList<PMexpInfo> &items) {
  beginResetModel();
  m_items = items;
  endResetModel();
}

// The new row's number is the old row count: with 5 rows, row 5 is announced before the list
// grows, as Qt requires.
void SegmentListModel::appendItem(PMexpInfo item) {
  beginInsertRows({}, m_items.size(), m_items.size());
  m_items.append(item);
  endInsertRows();
}

// Only the pointer leaves the table; the item itself is taken out of the subject separately by
// removeRow. The row must exist, as it is not checked here.
void SegmentListModel::removeItemAt(int row) {
  beginRemoveRows({}, row, row);
  m_items.removeAt(row);
  endRemoveRows();
}

// No roles are named in the signal, so views read text, icon and check state again for the whole
// row.
void SegmentListModel::refreshRow(int row) {
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// The cast only makes the pointer types comparable; the item is not touched. An item that is not
// in the table gives -1.
int SegmentListModel::rowOf(const TMexpInfo *item) const {
  return m_items.indexOf(const_cast<PMexpInfo>(item));
}

// The table is flat: a valid parent means a cell, and cells have no children. Without this a tree
// view would offer every row again below each row.
int SegmentListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : m_items.size();
}

int SegmentListModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : (m_withMode ? 3 : 2);
}

// An invalid index has row -1, for which itemAt gives null, so it ends in the empty value below.
QVariant SegmentListModel::data(const QModelIndex &index, int role) const {
  const PMexpInfo item = itemAt(index.row());
  if (!item)
    return {};
  const int c = index.column();
  switch (role) {
  case Qt::DisplayRole:
    if (c == 0)
      return item->CalcTitle();
    if (c == 1)
      return item->CalcStr均衡范围();
    // Column 2 is the only one left here, and it exists only when the model was made with the mode
    // column.
    return item->CalcStr均衡模式();
  case Qt::DecorationRole:
    return c == 0 ? kindIcon(item->MexpKind) : QVariant();
  // A value for this role makes the view draw a box, so the other columns must return an empty
  // one.
  case Qt::CheckStateRole:
    return c == 0 ? QVariant(item->Enabled ? Qt::Checked : Qt::Unchecked) : QVariant();
  case Qt::TextAlignmentRole:
    return c == 2 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
  default:
    return {};
  }
}

QVariant SegmentListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal)
    return {};
  if (role == Qt::DisplayRole) {
    static const QString titles[3] = {u"项目"_s, u"范围"_s, u"均衡模式"_s};
    return section >= 0 && section < 3 ? titles[section] : QString();
  }
  if (role == Qt::TextAlignmentRole && section == 2)
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

// The checkable flag is what lets a click or the space key in the first column arrive in setData.
Qt::ItemFlags SegmentListModel::flags(const QModelIndex &index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0)
    f |= Qt::ItemIsUserCheckable;
  return f;
}

// Returns true only when the change callback stage was reached. Requests for other roles or
// columns, for a missing row or for the state the item already has end early, without asking
// anything.
bool SegmentListModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (role != Qt::CheckStateRole || index.column() != 0)
    return false;
  const int row = index.row();
  const PMexpInfo item = itemAt(row);
  // Only Qt::Checked counts as ticked; a partial state would be read as unticked.
  const bool toBeChecked = value.toInt() == Qt::Checked;
  if (!item || toBeChecked == item->Enabled)
    return false;
  // The veto runs before the change; a refused box stays as it was.
  if (!canChange || !canChange(row, toBeChecked))
    return false;
  // At this point Enabled still holds the old value. The callback flips it, so the row is
  // refreshed afterwards and shows what the item really holds.
  if (change)
    change(row);
  refreshRow(row);
  return true;
}

// --- the dialog ---

SegmentListDialog::SegmentListDialog(QWidget *owner, TMubject *Mubject)
    : QDialog(owner), FMubject(Mubject), FPreviousMubject(g_mubject) {
  // The former subject was already saved in the initializer list. Setting the new one first means
  // that everything called from here on sees the subject of this dialog.
  g_mubject = Mubject;
  setObjectName(u"fmMEXPs"_s);
  setWindowTitle(u"全程梯度均衡"_s);
  setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                 ~Qt::WindowContextHelpButtonHint);
  // Decides both the number of columns in the model and the list of widths below; the two must
  // agree.
  const bool admin = ClientUser().均衡模式Active();

  lbTitle = new QLabel(
      Mubject->IsOM() ? u"【分段均衡】"_s : u"【分段均衡("_s + Mubject->Name + u")】"_s, this);
  lbTitle->setObjectName(u"lbTitle"_s);
  lbTitle->setFont(partFont(u"微软雅黑"_s, 16, true));
  lbHint = new QLabel(
      u"通常系统会自动进行梯度运算，如有特定需求，可酌情进一步启用相关项目，或自定义。"_s, this);
  lbHint->setObjectName(u"lbHint"_s);
  lbHint->setWordWrap(true);

  // The group box is the parent of the list and its five buttons, so disabling it at the end of
  // the constructor blocks them together. BtnApply belongs to the dialog itself and stays usable.
  gb = new QGroupBox(this);
  gb->setObjectName(u"gb"_s);
  lv = new QTreeView(gb);
  lv->setObjectName(u"lv"_s);
  lvModel = new SegmentListModel(admin, lv);
  lv->setModel(lvModel);
  setUpReportList(lv);
  lv->setIconSize(QSize(designPx(16), designPx(16)));
  lv->header()->setStretchLastSection(false);
  // Design pixels per column. The first value is only a starting width, because column 0 is set to
  // stretch afterwards.
  const QList<int> widths = admin ? QList<int>{110, 100, 60} : QList<int>{160, 110};
  // The check-box handlers are attached once the rows are in.
  lvModel->setItems(Mubject->Mexpr->FacadeList());
  for (int c = 0; c < widths.size(); ++c)
    lv->setColumnWidth(c, designPx(widths[c]));
  // The titles take what the list has to spare, so that a family's title is not cut.
  lv->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  // Until these callbacks are set, setData refuses every change, since a missing canChange counts
  // as a veto.
  lvModel->canChange = [this](int row, bool toBeChecked) {
    return lvCheckStateChanging(row, toBeChecked);
  };
  lvModel->change = [this](int row) { lvCheckStateChange(row); };
  connect(lv, &QTreeView::doubleClicked, this, &SegmentListDialog::lvDblClick);

  auto button = [this](const QString &text, const QString &name, const QString &hint) {
    auto *b = new QPushButton(text, gb);
    b->setObjectName(name);
    b->setToolTip(hint);
    // Push buttons in a dialog are auto-default; without this, a focused side button would take
    // the Enter key from BtnApply.
    b->setAutoDefault(false);
    return b;
  };
  btnNew = button(u"自定义"_s, u"btnNew"_s, QString());
  btnEnable = button(u"启用"_s, u"btnEnable"_s, QString());
  btnDisable = button(u"禁用"_s, u"btnDisable"_s, QString());
  BtnDels = button(u"删除"_s, u"BtnDels"_s, u"删除自定义项"_s);
  BtnClear = button(u"清空"_s, u"BtnClear"_s, u"清空所有自定义项目"_s);
  connect(btnNew, &QPushButton::clicked, this, &SegmentListDialog::btnNewClick);
  connect(btnEnable, &QPushButton::clicked, this, &SegmentListDialog::btnEnableClick);
  connect(btnDisable, &QPushButton::clicked, this, &SegmentListDialog::btnDisableClick);
  connect(BtnDels, &QPushButton::clicked, this, &SegmentListDialog::BtnDelsClick);
  connect(BtnClear, &QPushButton::clicked, this, &SegmentListDialog::BtnClearClick);

  BtnApply = new QPushButton(u"关闭"_s, this);
  BtnApply->setObjectName(u"BtnApply"_s);
  BtnApply->setDefault(true);
  connect(BtnApply, &QPushButton::clicked, this, &SegmentListDialog::BtnApplyClick);

  // The actions use the same slots as the buttons, so guards and refusals are the same on both
  // ways. Nothing is greyed out by the selection; each slot sorts out the rows it can handle.
  pm = new QMenu(lv);
  miNew = pm->addAction(u"新建自定义项目"_s, this, &SegmentListDialog::btnNewClick);
  miBrowse = pm->addAction(u"查看详情"_s, this, &SegmentListDialog::miBrowseClick);
  miEdit = pm->addAction(u"修改(未启用项)"_s, this, &SegmentListDialog::miEditClick);
  pm->addSeparator();
  miEnable = pm->addAction(u"启用"_s, this, &SegmentListDialog::btnEnableClick);
  miDisable = pm->addAction(u"禁用"_s, this, &SegmentListDialog::btnDisableClick);
  pm->addSeparator();
  miDels = pm->addAction(u"删除(自定义项)"_s, this, &SegmentListDialog::BtnDelsClick);
  miClear = pm->addAction(u"清空所有(自定义项)"_s, this, &SegmentListDialog::BtnClearClick);
  lv->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area reports the position in viewport coordinates, so it is the viewport that maps
  // it; mapping from the list would shift the menu by frame and header.
  connect(lv, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { pm->popup(lv->viewport()->mapToGlobal(at)); });

  auto *side = new QVBoxLayout;
  for (QPushButton *b : {btnNew, btnEnable, btnDisable, BtnDels, BtnClear})
    side->addWidget(b);
  side->addStretch(1);
  auto *inGroup = new QHBoxLayout(gb);
  inGroup->addWidget(lv, 1);
  inGroup->addLayout(side);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(12), designPx(10), designPx(12), designPx(10));
  layout->addWidget(lbTitle);
  layout->addWidget(lbHint);
  layout->addWidget(gb, 1);
  layout->addLayout(buttonRow({BtnApply}, false));
  // Wide enough for the hint on one line.
  const int hintWidth = lbHint->fontMetrics().horizontalAdvance(lbHint->text()) + designPx(28);
  // The 28 design pixels added to the hint cover the two side margins of 12 and leave 4 over. A
  // hint of 600 pixels at scale 1 gives a width of 628; a short one falls back to 460.
  setFixedSize(std::max(designPx(460), hintWidth), designPx(400));

  // Once the student division is locked the list can only be looked at.
  gb->setEnabled(!inst()->生Execinfo.Locked());
}

// Restores the former subject instead of null, so a list opened on top of another one leaves the
// outer dialog's subject in place. This relies on the dialogs closing in reverse order of opening.
SegmentListDialog::~SegmentListDialog() {
  g_mubject = FPreviousMubject;
}

TInst *SegmentListDialog::inst() const {
  return FMubject->Collection->Inst;
}

TMubjectMexpr &SegmentListDialog::mexpr() const {
  return *FMubject->Mexpr;
}

bool SegmentListDialog::resultPresent() const {
  return inst()->生Execinfo.Executed;
}

// A false return means the user's change must be dropped. Callers therefore ask before they touch
// an item.
bool SegmentListDialog::clearFirst() const {
  if (!resultPresent())
    return true;
  return ClearStudentResultFirst();
}

// The selection model gives rows in no useful order. They are sorted so that callers can walk them
// from the bottom up.
QList<int> SegmentListDialog::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex &i : lv->selectionModel()->selectedRows())
    rows.append(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The current row need not be selected, for instance after a Ctrl+click that deselects it. With
// rows 2 and 5 selected and the current row 4, the answer is 2.
int SegmentListDialog::selectedRow() const {
  const QModelIndex current = lv->currentIndex();
  if (current.isValid() && lv->selectionModel()->isRowSelected(current.row(), {}))
    return current.row();
  const QList<int> rows = SelectedRows();
  return rows.isEmpty() ? -1 : rows.first();
}

// Expects an existing, disabled row whose checks have passed; the callers see to that, and to the
// refresh of the row.
void SegmentListDialog::enableRow(int row) {
  const PMexpInfo item = lvModel->itemAt(row);
  const int fi = mexpr().IndexOfFacade(item);
  // The state is set before the item's parameters are made. If making them throws, it is taken
  // back below, so no item stays enabled without them, and neither guide nor page has been told
  // yet.
  item->Enabled = true;
  if (item->PVStyle != TPVStyle::pvs计数)
    return; // a fitted-value item gets its parameters for a run only
  try {
    mexpr().doObjOfFacadeItem(item);
  } catch (...) {
    item->Enabled = false;
    throw;
  }
  // Guide and page hear of the item only now that its parameters exist. Either may be missing;
  // then that step is skipped.
  if (TRetColGuide *guide = CurrentRetColGuide())
    if (TRetColGuideMubjectMexpr *block = guide->BlockOf(&mexpr()))
      block->DoAfterEnable计数FacadeItem(fi, *item);
  if (TInstudioTab *page = MEXPsActivePage()) {
    // The result tab adds a family's columns under its progress strip.
    const bool family = TMexpKindHelper::IsAuto(item->MexpKind);
    DisabledScope busy(family ? this : nullptr);
    page->DoAfterMexprEnable计数FacadeItem(FMubject, item);
  }
}

// Runs enableRow's steps backwards: page, guide, parameters, and the flag last. Both hooks thus
// still find an enabled item with its parameters in place. An item of another style has only its
// flag cleared.
void SegmentListDialog::disableRow(int row) {
  const PMexpInfo item = lvModel->itemAt(row);
  const int fi = mexpr().IndexOfFacade(item);
  if (item->PVStyle == TPVStyle::pvs计数) {
    if (TInstudioTab *page = MEXPsActivePage())
      page->DoBeforeMexprDisable计数FacadeItem(FMubject, item);
    if (TRetColGuide *guide = CurrentRetColGuide())
      if (TRetColGuideMubjectMexpr *block = guide->BlockOf(&mexpr()))
        block->DoBeforeDisable计数FacadeItem(fi, *item);
    mexpr().udObjOfFacadeItem(item);
  }
  item->Enabled = false;
}

// Both the pointer and the facade index are taken first, because neither can be looked up once the
// row is gone.
void SegmentListDialog::removeRow(int row) {
  const PMexpInfo item = lvModel->itemAt(row);
  const int fi = mexpr().IndexOfFacade(item);
  // The page is told only about an item that is visible, whereas the guide is told about every
  // removal, as it also hears of new items that are still disabled.
  if (item->Visible())
    if (TInstudioTab *page = MEXPsActivePage())
      page->DoBeforeMexprDisable计数FacadeItem(FMubject, item);
  if (TRetColGuide *guide = CurrentRetColGuide())
    if (TRetColGuideMubjectMexpr *block = guide->BlockOf(&mexpr()))
      block->DoBeforeRemoveFacadeItem(fi, *item);
  // The model lets go of the pointer before the subject removes the item, so the view cannot ask a
  // removed item for its texts.
  lvModel->removeItemAt(row);
  mexpr().RemoveFacadeItem(item);
}

bool SegmentListDialog::lvCheckStateChanging(int row, bool toBeChecked) {
  return guardCall(this, false, [&] {
    const PMexpInfo item = lvModel->itemAt(row);
    if (!item)
      return false;
    // Only ticking is checked; unticking goes straight to the result guard. The checks come first
    // so that nobody is asked to give up a result for an item that cannot be enabled anyway.
    if (toBeChecked) {
      if (!item->Interval.CheckCompleted()) {
        prompter().inform(u"本项设置尚未完成，不能启用！"_s);
        return false;
      }
      if (!item->CheckCanEnable(FMubject)) {
        prompter().inform(u"无法启用该项，请检查设置！"_s);
        return false;
      }
    }
    return clearFirst();
  });
}

void SegmentListDialog::lvCheckStateChange(int row) {
  guardSlot(this, [&] {
    const PMexpInfo item = lvModel->itemAt(row);
    if (!item)
      return;
    // The box has flipped: an enabled item was unticked, a disabled one ticked.
    if (item->Enabled) {
      disableRow(row);
      return;
    }
    enableRow(row);
    // Enabling an automatic item also works on the result page, so the dialog is brought back to
    // the front afterwards.
    if (TMexpKindHelper::IsAuto(item->MexpKind)) {
      raise();
      activateWindow();
    }
  });
}

void SegmentListDialog::btnEnableClick() {
  guardSlot(this, [&] {
    const QList<int> rows = SelectedRows();
    auto enableable = [this](const TMexpInfo *item) {
      return !item->Enabled && item->Interval.CheckCompleted() && item->CheckCanEnable(FMubject);
    };
    // The question is asked once for the whole selection, and only if at least one row can really
    // be enabled. Declining leaves every row as it was.
    if (resultPresent() &&
        std::any_of(rows.begin(), rows.end(),
                    [&](int row) { return enableable(lvModel->itemAt(row)); }) &&
        !clearFirst())
      return;
    // Rows that fail are collected and reported together at the end, while the others are still
    // enabled. As the walk runs upwards, failing rows 1 and 4 are listed as 4, then 1.
    QStringList failures;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
      const PMexpInfo item = lvModel->itemAt(*it);
      if (item->Enabled)
        continue;
      if (!item->Interval.CheckCompleted())
        failures.append(u"【"_s + item->CalcTitle() + u"】项目尚未完成设置,不能启用"_s);
      else if (!item->CheckCanEnable(FMubject))
        failures.append(u"【"_s + item->CalcTitle() + u"】项目无法启用！"_s);
      else {
        enableRow(*it);
        lvModel->refreshRow(*it);
      }
    }
    if (!failures.isEmpty()) {
      QString text = u"以下项目启用失败,请检查：\n"_s;
      for (const QString &line : failures)
        text += line + u'\n';
      prompter().inform(text, u"警告"_s, PromptIcon::Warning);
    }
  });
}

void SegmentListDialog::btnDisableClick() {
  guardSlot(this, [&] {
    const QList<int> rows = SelectedRows();
    // With no enabled row in the selection nothing would change, so the result is not put in
    // question.
    if (resultPresent() &&
        std::any_of(rows.begin(), rows.end(),
                    [&](int row) { return lvModel->itemAt(row)->Enabled; }) &&
        !clearFirst())
      return;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
      if (!lvModel->itemAt(*it)->Enabled)
        continue;
      disableRow(*it);
      lvModel->refreshRow(*it);
    }
  });
}

void SegmentListDialog::btnNewClick() {
  guardSlot(this, [&] {
    // The editor has already appended the item to the subject's list, which is why its facade
    // index can be asked for here. Null means it was cancelled. The item starts disabled, so no
    // result guard is needed.
    const PMexpInfo item = NewMexpUserDefined(this);
    if (!item)
      return;
    if (TRetColGuide *guide = CurrentRetColGuide())
      if (TRetColGuideMubjectMexpr *block = guide->BlockOf(&mexpr()))
        block->DoAfterAddFacadeItem(mexpr().IndexOfFacade(item), *item);
    // Appending keeps row order and facade order the same, as the editor also adds at the end.
    lvModel->appendItem(item);
  });
}

void SegmentListDialog::BtnDelsClick() {
  guardSlot(this, [&] {
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
      return;
    auto userDefined = [this](int row) {
      return lvModel->itemAt(row)->MexpKind == mexpkUserDefined;
    };
    // Selected rows of other kinds are skipped silently, and only an enabled user-defined row
    // brings up the question about the result.
    if (resultPresent() &&
        std::any_of(rows.begin(), rows.end(),
                    [&](int row) { return userDefined(row) && lvModel->itemAt(row)->Enabled; }) &&
        !clearFirst())
      return;
    // Removing a row shifts those below it. With rows 2 and 5 selected, 5 goes first and 2 keeps
    // its number; the other way round, 5 would mean the wrong item.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
      if (userDefined(*it))
        removeRow(*it);
  });
}

// Works on the whole table whatever is selected, and leaves automatic and predefined items in
// place.
void SegmentListDialog::BtnClearClick() {
  guardSlot(this, [&] {
    auto userDefined = [this](int row) {
      return lvModel->itemAt(row)->MexpKind == mexpkUserDefined;
    };
    bool anyEnabled = false;
    for (int row = 0; row < lvModel->rowCount(); ++row)
      anyEnabled = anyEnabled || (userDefined(row) && lvModel->itemAt(row)->Enabled);
    if (resultPresent() && anyEnabled && !clearFirst())
      return;
    // Counts down for the same reason as in BtnDelsClick: a removal must not move rows still to be
    // visited.
    for (int row = lvModel->rowCount() - 1; row >= 0; --row)
      if (userDefined(row))
        removeRow(row);
  });
}

void SegmentListDialog::refreshAfterEdit(int row, bool edited) {
  if (edited)
    lvModel->refreshRow(row);
}

void SegmentListDialog::lvDblClick() {
  guardSlot(this, [&] {
    // Without a current row, -1 makes itemAt return null and the slot ends.
    const int row = lv->currentIndex().isValid() ? lv->currentIndex().row() : -1;
    const PMexpInfo item = lvModel->itemAt(row);
    if (!item)
      return;
    // An enabled item is opened for viewing only, since its parameters, columns and results rest
    // on the present description. Automatic kinds have no editor, so a double click on them does
    // nothing.
    if (item->MexpKind == mexpkPreDefined) {
      if (item->Enabled)
        BrowseMexpPreDefined(this, item);
      else
        refreshAfterEdit(row, EditMexpPreDefined(this, item));
    } else if (item->MexpKind == mexpkUserDefined) {
      if (item->Enabled)
        BrowseMexpUserDefined(this, item);
      else
        refreshAfterEdit(row, EditMexpUserDefined(this, item));
    }
  });
}

void SegmentListDialog::miBrowseClick() {
  guardSlot(this, [&] {
    const int row = selectedRow();
    const PMexpInfo item = lvModel->itemAt(row);
    // Unlike a double click, this shows a user-defined item read-only even when it is disabled.
    if (item && item->MexpKind == mexpkUserDefined)
      BrowseMexpUserDefined(this, item);
  });
}

void SegmentListDialog::miEditClick() {
  guardSlot(this, [&] {
    const int row = selectedRow();
    const PMexpInfo item = lvModel->itemAt(row);
    if (!item || item->MexpKind != mexpkUserDefined)
      return;
    // An enabled item has to be disabled before it can be edited; until then this command only
    // shows it.
    if (item->Enabled)
      BrowseMexpUserDefined(this, item);
    else
      refreshAfterEdit(row, EditMexpUserDefined(this, item));
  });
}

// There is nothing left to apply: each change took effect when it was made, so closing the dialog
// in another way gives the same outcome.
void SegmentListDialog::BtnApplyClick() {
  accept();
}

void OpenMEXPsDialog(QWidget *Owner, TMubject *Mubject) {
  TfmMEXPs dlg(Owner, Mubject);
  execModal(dlg);
}
