// The open-task dialog of the main window's open command, over a list of server tasks and
// local task files of an account that uses both places.

#include "uishot.h"

#include "service/clientuser.h"
#include "service/cuclasses.h"
#include "support/fixturetask.h"
#include "ui/main/opentaskdialog.h"

#include <QLineEdit>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

TInstXInfo entry(QChar place, const QString &name, const QString &time, bool living) {
  return {place, name, QDateTime::fromString(time, u"yyyy-MM-dd HH:mm:ss"_s), living,
          InstXName(place, name, u'■')};
}

UiShot openTaskShot("open-task", [] {
  TClientUser profile = FixtureProfile();
  profile.存储位置 = u'■';
  SetClientUser(profile);
  QList<TInstXInfo> infos{
      entry(u'地', u"2025级七年级新生"_s, u"2025-08-21 16:42:10"_s, true),
      entry(u'网', u"2025级七年级新生(2)"_s, u"2025-08-20 09:15:32"_s, true),
      entry(u'网', u"2024级初一分班"_s, u"2024-08-26 11:03:54"_s, false),
      entry(u'地', u"2024级初一分班试排"_s, u"2024-08-22 14:20:08"_s, true),
      entry(u'网', u"2023级新生"_s, u"2023-08-25 10:31:46"_s, false),
  };
  SortInstXInfos(infos);
  auto *dlg = new TfmOpenDialog(nullptr, u"选择要打开的分班实例"_s, infos);
  dlg->lv->setCurrentItem(dlg->lv->topLevelItem(1));
  dlg->lvClick();
  return dlg;
});

} // namespace
