#pragma once
// Registration of the windows that ui-shots can picture. Each area adds a file
// tools/ui-shots/shots_<area>.cpp with static registrars:
//
//   static UiShot reg("progress-form", [] { return new TProgressForm; });
//
// The factory builds the window on fixture data and gives it unshown; ui-shots shows it,
// lets it lay out and paint, grabs it and deletes it. Whatever the window needs beyond
// itself (a task, a profile) the factory keeps alive by parenting it to the window or by
// freeing it on the window's destroyed() signal.

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

struct UiShot {
  using Factory = std::function<QWidget *()>;
  UiShot(const char *name, Factory make);

  QString name;
  Factory make;
};

// Every registered shot, in registration order.
const std::vector<const UiShot *> &uiShots();
