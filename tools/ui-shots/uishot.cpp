#include "uishot.h"

namespace {
std::vector<const UiShot *> &registry() {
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

const std::vector<const UiShot *> &uiShots() {
  return registry();
}
