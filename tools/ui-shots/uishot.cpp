/*
 * Keeps the list of shots: each UiShot constructor appends its own address, and uiShots() hands
 * the list out, so a shot must stay in place while the list is in use.
 */
#include "uishot.h"

namespace {
std::vector<const UiShot *> &registry() {
  // Built on the first call, so registrars in other source files may run before this file's own
  // statics.
  static std::vector<const UiShot *> shots;
  return shots;
}
} // namespace

UiShot::UiShot(const char *n, Factory f) : name(QString::fromUtf8(n)), make(std::move(f)) {
  registry().push_back(this);
}

UiShot::UiShot(const char *n, QSize size, Factory f, Places p)
    : name(QString::fromUtf8(n)), make(std::move(f)), picture(size), places(std::move(p)) {
  registry().push_back(this);
}

UiShot::UiShot(const QString &n, QSize size, bool h, Factory f)
    : name(n), make(std::move(f)), picture(size), heavy(h) {
  registry().push_back(this);
}

const QList<QSize> &shotScreens() {
  static const QList<QSize> screens{QSize(1280, 720), QSize(1600, 1000), QSize(1920, 1080)};
  return screens;
}

QString screenName(QSize screen) {
  return QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
}

const std::vector<const UiShot *> &uiShots() {
  return registry();
}
