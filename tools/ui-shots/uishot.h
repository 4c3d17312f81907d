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
//
// A shot can ask for a picture of an exact size (the window is then sized so that the
// picture, with the drawn frame or --bare without it, comes out at that size) and can
// name controls whose places in the picture are written beside it, as NAME.json:
// {"key": [x, y, width, height], ...}.
//
// A heavy shot (a large screen, thousands of names) is drawn only with --heavy or when it is
// named; the ctest run draws the others.

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

struct UiShot {
  using Factory = std::function<QWidget *()>;
  // The controls of the shown window whose places the shot records, by key.
  using Places = std::function<QList<std::pair<QString, QWidget *>>(QWidget *)>;

  UiShot(const char *name, Factory make);
  UiShot(const char *name, QSize picture, Factory make, Places places = {});
  // A shot registered from a table (screen sizes, message texts).
  UiShot(const QString &name, QSize picture, bool heavy, Factory make);

  QString name;
  Factory make;
  QSize picture; // invalid: the window's own size
  Places places;
  bool heavy = false;
};

// The screens the size-dependent windows are pictured on: 1280 x 720 (a projector), 1600 x
// 1000 and 1920 x 1080; the first in the ctest run, the others heavy.
const QList<QSize> &shotScreens();
// "1600x1000".
QString screenName(QSize screen);

// Every registered shot, in registration order.
const std::vector<const UiShot *> &uiShots();
