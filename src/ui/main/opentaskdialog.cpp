/*
 * Gathers the tasks an account can open and lets the operator pick one in a modal dialog.
 * QueryOpenableInstXInfos joins server entries and local files into one sorted list, which the
 * caller hands to OpenTaskDialog. Inside the dialog a click on a row only fills the place chooser
 * and the name field; the OK step then searches the list again from those two, so a typed name
 * works as well as a clicked one. The chosen entry is copied into the dialog before it closes, and
 * OpenTaskDialog reads it from there before deleting the dialog.
 */
#include "ui/main/opentaskdialog.h"

#include "foundation/apppaths.h"
#include "foundation/prompter.h"
#include "foundation/textrules.h"
#include "service/clientuser.h"
#include "service/cuclasses.h"
#include "service/currentaccount.h"
#include "service/instinfo.h"
#include "service/isr.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"
#include "ui/widgets/windowplacement.h"
#include "ui/workspace/instudiotab.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// This text and kServer are both the chooser's items and what BtnOkClick compares the chosen item
// with, so the two uses must keep sharing the constants.
const QString kLocal = u"本地"_s;
// How far back the service lists the account's tasks.
constexpr qint32 kListedDays = 6000;
const QString kServer = u"网络"_s;

QString placeText(QChar place) {
  return place == u'地' ? kLocal : kServer;
}

QString timeText(const QDateTime &t) {
  return t.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// A row picture: a page with a band in the style's accent colour for a living task, in grey
// for a dormant one.
QIcon taskIcon(bool living) {
  const int size = designPx(16);
  QPixmap pm(size, size);
  // A new QPixmap has undefined content, so it is cleared before the page is drawn on it.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor colour = living ? brandLook(activeBrandStyle()).accent : QColor(168, 168, 168);
  const QRectF page(size * 0.16, size * 0.06, size * 0.68, size * 0.88);
  p.setPen(QPen(colour.darker(125), 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(page, 1.5, 1.5);
  p.fillRect(QRectF(page.left(), page.top(), page.width(), size * 0.26), colour);
  p.setPen(QPen(colour, 1));
  for (double y : {0.50, 0.66, 0.82})
    p.drawLine(QPointF(page.left() + size * 0.12, size * y),
               QPointF(page.right() - size * 0.12, size * y));
  return QIcon(pm);
}

// Makes a task page the active page of its page control (the main window then makes its
// task current, as when the operator picks the page).
void activatePage(QWidget *page) {
  // Climbs through all ancestors because QTabWidget keeps its pages in an inner stacked widget, so
  // the page's direct parent is not the tab control. Without a tab control above the page nothing
  // happens.
  for (QWidget *w = page->parentWidget(); w; w = w->parentWidget())
    if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
      tabs->setCurrentWidget(page);
      return;
    }
}

} // namespace

void SortInstXInfos(QList<TInstXInfo> &infos) {
  // The strict comparison makes equal times equivalent, as the sort requires; a server task
  // therefore stays ahead of a local one of the same time, since QueryOpenableInstXInfos puts the
  // server tasks in first.
  std::stable_sort(infos.begin(), infos.end(), [](const TInstXInfo &a, const TInstXInfo &b) {
    return a.LastPostTime > b.LastPostTime;
  });
}

QList<TInstXInfo> ServerInstXInfos(const QList<TInstInfo> &infos, QChar account存储位置) {
  QList<TInstXInfo> out;
  for (const TInstInfo &i : infos)
    out.append({u'网', i.InstName, i.LastPostTime, i.Living,
                InstXName(u'网', i.InstName, account存储位置)});
  return out;
}

QList<TInstXInfo> LocalInstXInfos(const QString &folder, QChar account存储位置) {
  QList<TInstXInfo> out;
  // CaseSensitive applies to the name filter too, so a file ending in ".JSZ" is not listed.
  const QFileInfoList files = QDir(folder).entryInfoList(
      {u"*.jsz"_s}, QDir::Files | QDir::CaseSensitive | QDir::NoSymLinks, QDir::Name);
  for (const QFileInfo &f : files) {
    if (!f.isFile() || f.isSymLink())
      continue;
    // Only the last extension is cut off: "a.b.jsz" gives the name "a.b".
    const QString name = f.completeBaseName();
    out.append({u'地', name, f.lastModified(), true, InstXName(u'地', name, account存储位置)});
  }
  return out;
}

QList<TInstXInfo> AccountLocalInstXInfos(QChar account存储位置) {
  QList<TInstXInfo> infos = LocalInstXInfos(AccountTaskFolder(CurrentUserCode()), account存储位置);
  QList<TInstXInfo> shared = LocalInstXInfos(AppPaths::datasFolder(), account存储位置);
  if (shared.isEmpty())
    return infos;
  // Earlier versions kept every account's files in the task folder itself: of those, the
  // ones this account registered and has not saved into its own folder since.
  QSet<QString> taken;
  // Names are matched exactly here and in registered, letter case included, unlike the folded
  // comparison in BtnOkClick.
  for (const TInstXInfo &i : infos)
    taken.insert(i.Name);
  QSet<QString> registered;
  for (const TInstInfo &i :
       GetISr()->QueryInstInfos(CurrentUserCode(), CurrentPassword(), u'地', kListedDays))
    registered.insert(i.InstName);
  // With A in the account's own folder, A, B and C in the shared one, and A and B registered, only
  // B is added: A is already taken and C is not registered.
  for (const TInstXInfo &i : shared)
    if (registered.contains(i.Name) && !taken.contains(i.Name))
      infos.append(i);
  return infos;
}

QList<TInstXInfo> QueryOpenableInstXInfos() {
  const TClientUser &profile = ClientUser();
  QList<TInstXInfo> infos;
  if (profile.网络存储Having())
    infos = ServerInstXInfos(
        GetISr()->QueryInstInfos(CurrentUserCode(), CurrentPassword(), u'网', kListedDays),
        profile.存储位置);
  if (profile.本地存储Having())
    infos += AccountLocalInstXInfos(profile.存储位置);
  SortInstXInfos(infos);
  return infos;
}

// --- TfmOpenDialog ---------------------------------------------------------------------------

TfmOpenDialog::TfmOpenDialog(QWidget *owner, const QString &Topic,
                             const QList<TInstXInfo> &InstXInfos)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FInstXInfos(InstXInfos) {
  setObjectName(u"fmOpenDialog"_s);
  setWindowTitle(u"打开任务"_s);
  setSizeGripEnabled(true);

  lbTopic = new QLabel(Topic, this);
  lbTopic->setObjectName(u"lbTopic"_s);
  lbTopic->setFont(partFont(u"微软雅黑"_s, 14, true));

  lv = new QTreeWidget(this);
  lv->setObjectName(u"lv"_s);
  lv->setRootIsDecorated(false);
  lv->setSelectionBehavior(QAbstractItemView::SelectRows);
  lv->setSelectionMode(QAbstractItemView::SingleSelection);
  lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv->setHeaderLabels({u"名称"_s, u"最近时间"_s});
  // Switched off so that the name column, set to Stretch below, takes the spare width instead of
  // the time column.
  lv->header()->setStretchLastSection(false);
  lv->setColumnWidth(0, designPx(350));
  lv->setColumnWidth(1, designPx(121));
  lv->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  lv->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

  const QIcon living = taskIcon(true);
  const QIcon dormant = taskIcon(false);
  for (int i = 0; i < FInstXInfos.size(); ++i) {
    const TInstXInfo &info = FInstXInfos.at(i);
    auto *item = new QTreeWidgetItem(lv, {info.XName, timeText(info.LastPostTime)});
    item->setIcon(0, info.Living ? living : dormant);
    // The row carries its index into FInstXInfos, which lvClick uses to find the entry, so that
    // list must not be reordered or shortened while the rows exist.
    item->setData(0, Qt::UserRole, i);
  }

  lb打开位置 = new QLabel(u"打开位置"_s, this);
  lb打开位置->setObjectName(u"lb打开位置"_s);
  cb打开位置 = new QComboBox(this);
  cb打开位置->setObjectName(u"cb打开位置"_s);
  lbTargetInstName = new QLabel(u"任务名称"_s, this);
  lbTargetInstName->setObjectName(u"lbTargetInstName"_s);
  edTargetInstName = new QLineEdit(this);
  edTargetInstName->setObjectName(u"edTargetInstName"_s);
  BtnOk = new QPushButton(u"确定"_s, this);
  BtnOk->setObjectName(u"BtnOk"_s);
  BtnOk->setDefault(true);
  BtnCancel = new QPushButton(u"取消"_s, this);
  BtnCancel->setObjectName(u"BtnCancel"_s);

  connect(lv, &QTreeWidget::itemClicked, this, &TfmOpenDialog::lvClick);
  connect(lv, &QTreeWidget::itemDoubleClicked, this, &TfmOpenDialog::lvDblClick);
  connect(BtnOk, &QPushButton::clicked, this, &TfmOpenDialog::BtnOkClick);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The bottom row as designed: the chooser from 8, the name label at 115 and its field at
  // 167 (180 wide); without the chooser the label at 8 and the field at 60 (287 wide).
  lb打开位置->setFixedWidth(designPx(48));
  cb打开位置->setFixedWidth(designPx(55));
  lbTargetInstName->setFixedWidth(designPx(48));
  auto *bottom = new QHBoxLayout;
  bottom->setSpacing(designPx(4));
  bottom->addWidget(lb打开位置);
  bottom->addWidget(cb打开位置);
  bottom->addSpacing(designPx(4));
  bottom->addWidget(lbTargetInstName);
  bottom->addWidget(edTargetInstName);
  bottom->addStretch();
  bottom->addWidget(BtnOk);
  bottom->addWidget(BtnCancel);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(8), designPx(8), designPx(8), designPx(8));
  layout->setSpacing(designPx(6));
  layout->addWidget(lbTopic);
  layout->addWidget(lv, 1);
  layout->addLayout(bottom);
  resize(designPx(508), designPx(315));

  // Has to come after the widgets are created, since it fills the chooser and sets visibility and
  // widths.
  FormCreate();
}

void TfmOpenDialog::FormCreate() {
  const TClientUser &profile = ClientUser();
  if (profile.网络存储Having())
    cb打开位置->addItem(kServer);
  if (profile.本地存储Having())
    cb打开位置->addItem(kLocal);
  // The server place is added first, so it is the preset one when the account has both.
  if (cb打开位置->count() > 0)
    cb打开位置->setCurrentIndex(0);
  // A single place needs no choice, but it stays the current item of the hidden chooser, where
  // BtnOkClick still reads it. With no place at all the current text is empty and no entry can
  // match.
  const bool chooser = cb打开位置->count() > 1;
  cb打开位置->setVisible(chooser);
  lb打开位置->setVisible(chooser);
  edTargetInstName->setFixedWidth(designPx(chooser ? 180 : 287));
}

void TfmOpenDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  centreOn(*this, parentWidget());
}

void TfmOpenDialog::lvClick() {
  guardSlot(this, [&] {
    const QTreeWidgetItem *item = lv->currentItem();
    if (!item)
      return;
    const TInstXInfo &info = FInstXInfos.at(item->data(0, Qt::UserRole).toInt());
    // The chooser is not editable, so a place it does not hold leaves the current choice
    // unchanged.
    cb打开位置->setCurrentText(placeText(info.存储位置));
    edTargetInstName->setText(info.Name);
  });
}

void TfmOpenDialog::lvDblClick() {
  lvClick();
  BtnOkClick();
}

void TfmOpenDialog::BtnOkClick() {
  guardSlot(this, [&] {
    const QString chosen = cb打开位置->currentText();
    // Text that is neither constant gives a null QChar, which the search below rejects for every
    // entry.
    const QChar place = chosen == kLocal ? u'地' : chosen == kServer ? u'网' : QChar();
    const QString name = edTargetInstName->text();
    const auto found = std::find_if(FInstXInfos.cbegin(), FInstXInfos.cend(), [&](const auto &i) {
      return !place.isNull() && i.存储位置 == place && sameText(i.Name, name);
    });
    if (found == FInstXInfos.cend()) {
      prompter().inform(u"请正确选择要打开的任务!"_s, u"提示"_s, PromptIcon::Information);
      return;
    }
    TInstudioTab *open = nullptr;
    // Asked with the entry's own XName rather than the typed text, which may differ from it in
    // letter case.
    if (FindInstudioTabByXName(found->XName, open)) {
      activatePage(open);
      prompter().inform(u"任务已加载,请不要重复打开!"_s);
      return;
    }
    // Copied before accept, because the caller reads the target as soon as the modal run ends.
    FTargetInstXInfo = *found;
    accept();
  });
}

bool OpenTaskDialog(QWidget *owner, const QString &title, const QList<TInstXInfo> &infos,
                    QChar &存储位置, bool &living, QString &name) {
  // The owner can be destroyed while the modal loop runs and takes its child dialog with it. The
  // QPointer then turns null, ok becomes false, and the delete below does nothing.
  QPointer<TfmOpenDialog> dlg = new TfmOpenDialog(owner, title, infos);
  const bool ok = execModal(*dlg) == QDialog::Accepted && dlg;
  if (ok) {
    // Taken over before the delete, since TargetInstXInfo returns a reference into the dialog.
    // When ok is false, the caller's three variables keep their values.
    存储位置 = dlg->TargetInstXInfo().存储位置;
    living = dlg->TargetInstXInfo().Living;
    name = dlg->TargetInstXInfo().Name;
  }
  delete dlg.data();
  return ok;
}
