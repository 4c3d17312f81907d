#pragma once
// Works the open-task dialog as the operator does: a click on the row "【place】name", then
// "确定". Header only (window tests).

#include "ui/main/opentaskdialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

// Picks the row and presses OK: what the dialog showed for the pick ("place|name"), empty
// when it lists no such row (nothing is pressed then).
inline QString PickInOpenDialog(TfmOpenDialog &dlg, const QString &place, const QString &name) {
  const QString caption = QStringLiteral("【") + place + QStringLiteral("】") + name;
  for (int i = 0; i < dlg.lv->topLevelItemCount(); ++i) {
    QTreeWidgetItem *item = dlg.lv->topLevelItem(i);
    if (item->text(0) != caption)
      continue;
    dlg.lv->setCurrentItem(item);
    emit dlg.lv->itemClicked(dlg.lv->currentItem(), 0);
    const QString picked = dlg.cb打开位置->currentText() + u'|' + dlg.edTargetInstName->text();
    dlg.BtnOk->click();
    return picked;
  }
  return {};
}
