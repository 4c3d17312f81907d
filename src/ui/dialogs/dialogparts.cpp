/*
 * Sets up or builds widgets for the caller, each function on its own, with no state kept between
 * calls.
 */
#include "ui/dialogs/dialogparts.h"

#include "ui/widgets/looks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTreeView>

void setUpReportList(QTreeView *lv) {
  lv->setRootIsDecorated(false);
  lv->setItemsExpandable(false);
  lv->setUniformRowHeights(true);
  lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lv->setSelectionBehavior(QAbstractItemView::SelectRows);
  lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QHBoxLayout *buttonRow(const QList<QWidget *> &buttons, bool centred) {
  auto *row = new QHBoxLayout;
  // This stretch takes the spare width and pushes the buttons right. A second, equal one after
  // them centres the row: 100 pixels to spare become 50 on each side.
  row->addStretch(1);
  for (QWidget *b : buttons)
    row->addWidget(b);
  if (centred)
    row->addStretch(1);
  return row;
}

QLabel *greenNotice(const QString &text, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setFont(partFont(QStringLiteral("宋体"), 12, true));
  QPalette green = l->palette();
  green.setColor(QPalette::WindowText, QColor(0, 0x80, 0));
  l->setPalette(green);
  return l;
}
