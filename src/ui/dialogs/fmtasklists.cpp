/*
 * Builds two modal lists of the current task, its classes and its head teachers, on a shared form.
 * TaskListForm sets up the tree, the close button and the size limits; the derived constructors
 * then add their columns and fill one row per object. Rows are filled once, on opening, so a list
 * does not follow later changes. The current task must exist, as both constructors use it
 * unchecked.
 */
#include "ui/dialogs/fmtasklists.h"

#include "model/ban.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "service/clientuser.h"
#include "ui/dialogs/dialogparts.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"

#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// --- shared list form ---

TaskListForm::TaskListForm(QWidget *owner, const QString &caption, int clientHeight,
                           int firstColumnWidth)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(caption);
  lv = new QTreeWidget(this);
  lv->setObjectName(u"lv"_s);
  setUpReportList(lv);
  lv->header()->setStretchLastSection(false);
  lv->setHeaderLabels({u"名称"_s});
  // Both limits start out equal, so lvResize keeps the first column at this width until one of
  // them is changed.
  FirstColumnMinWidth = FirstColumnMaxWidth = designPx(firstColumnWidth);
  lv->setColumnWidth(0, FirstColumnMinWidth);
  // The list's own resize events are not visible to the form; the filter passes them to lvResize.
  lv->installEventFilter(this);
  connect(lv, &QTreeWidget::itemDoubleClicked, this, &TaskListForm::lvDblClick);

  BtnApply = new QPushButton(u"关闭"_s, this);
  BtnApply->setObjectName(u"BtnApply"_s);
  BtnApply->setDefault(true);
  connect(BtnApply, &QPushButton::clicked, this, &TaskListForm::BtnApplyClick);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(6), designPx(6), designPx(6), designPx(8));
  layout->addWidget(lv, 1);
  layout->addLayout(buttonRow({BtnApply}, true));
  // These limits also bound fitWidthToColumns, so they must be set before a derived constructor
  // calls it.
  setMinimumSize(designPx(300), designPx(300));
  setMaximumSize(designPx(550), designPx(600));
  resize(designPx(300), designPx(clientHeight));
}

// Returns the index of the new column, which is the old column count: after the name column alone
// it is 1. Callers keep it to address their cells.
int TaskListForm::addColumn(const QString &title, int width) {
  const int c = lv->columnCount();
  lv->setColumnCount(c + 1);
  lv->headerItem()->setText(c, title);
  lv->setColumnWidth(c, designPx(width));
  return c;
}

// Call this once all columns are added. For the class list at scale 1 the columns make 100 + 60 +
// 100 + 100 = 360, plus frame, scroll bar and 14 for margins and slack; the sum is then held
// between 300 and 550.
void TaskListForm::fitWidthToColumns() {
  int columns = 0;
  for (int c = 0; c < lv->columnCount(); ++c)
    columns += lv->columnWidth(c);
  // The list's frame, room for a vertical scroll bar and the form's margins.
  const int around = lv->frameWidth() * 2 + lv->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                     designPx(6) * 2 + designPx(2);
  resize(std::clamp(columns + around, minimumWidth(), maximumWidth()), height());
}

// A row that does not exist gives an empty list, while an existing one gives a text for every
// column, empty ones included.
QStringList TaskListForm::RowTexts(int row) const {
  QStringList texts;
  if (const QTreeWidgetItem *item = lv->topLevelItem(row))
    for (int c = 0; c < lv->columnCount(); ++c)
      texts.append(item->text(c));
  return texts;
}

void TaskListForm::BtnApplyClick() {
  accept();
}

// The first column follows the viewport's width only within its two limits; with equal limits the
// width of the viewport has no effect.
void TaskListForm::lvResize() {
  lv->setColumnWidth(0,
                     std::clamp(lv->viewport()->width(), FirstColumnMinWidth, FirstColumnMaxWidth));
}

bool TaskListForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == lv && event->type() == QEvent::Resize)
    lvResize();
  // The event is passed on, not consumed, so the list still carries out its own resize.
  return QDialog::eventFilter(watched, event);
}

// --- classes ---

BansForm::BansForm(QWidget *owner) : TaskListForm(owner, u"目标班级"_s, 395, 100) {
  setObjectName(u"fmBans"_s);
  FColumn班额指定 = addColumn(u"班额指定"_s, 60);
  FColumn预涉Bzrs = addColumn(u"预设班主任"_s, 100);
  FColumn预涉Students = addColumn(u"预设学生"_s, 100);
  lv->clear();
  // A task without a class group leaves the list empty, with its headers in place.
  if (TBanGroup *bans = CurrentInst()->Bans())
    for (TBan *ban : bans->Items()) {
      // Creating the item with the list as parent appends it and hands its ownership to the list.
      auto *item = new QTreeWidgetItem(lv);
      item->setText(0, ban->Name());
      // The row carries the plain address of its class, which does not keep the class alive. It
      // must be read back as void * and cast to TBan *.
      item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(ban)));
      item->setText(FColumn班额指定, ban->GetTextOf指定班额());
      item->setText(FColumn预涉Bzrs, ban->预涉Bzrs.GetText());
      item->setText(FColumn预涉Students, ban->预涉Students.GetText());
    }
  fitWidthToColumns();
}

// --- head teachers ---

BzrsForm::BzrsForm(QWidget *owner) : TaskListForm(owner, u"班主任"_s, 393, 80) {
  setObjectName(u"fmBzrs"_s);
  // The list's popup menu offers its commands; none of them does anything.
  pm = new QMenu(lv);
  miNew = pm->addAction(u"新建"_s);
  miEdit = pm->addAction(u"修改"_s);
  miDelete = pm->addAction(u"删除"_s);
  miClear = pm->addAction(u"清空"_s);
  lv->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lv, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { pm->popup(lv->viewport()->mapToGlobal(at)); });
  // The column is added only when the user may see these presettings. Otherwise its index stays
  // negative, and the loop below uses that to skip the text.
  if (ClientUser().预涉可见)
    FColumn预涉 = addColumn(u"预设班级"_s, 100);
  lv->clear();
  for (TBzr *bzr : CurrentInst()->Bzrs().Items()) {
    auto *item = new QTreeWidgetItem(lv);
    item->setText(0, bzr->Name());
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(bzr)));
    if (FColumn预涉 >= 0)
      item->setText(FColumn预涉, bzr->GetTextOf预涉());
  }
}

// The form lives on the stack for the length of the modal run, so each opening reads the task
// anew.
void OpenBansDialog(QWidget *Owner) {
  TfmBans form(Owner);
  execModal(form);
}

void OpenBzrsDialog(QWidget *Owner) {
  TfmBzrs form(Owner);
  execModal(form);
}
