/*
 * Derives the grid's colours from the active brand look, apart from the fixed gridline grey and
 * header white. The look is fetched anew on each call, so no colour is cached here and a changed
 * style shows at the next call.
 */
#include "ui/grid/gridtheme.h"

#include "ui/widgets/looks.h"

namespace gridtheme {

namespace {

const BrandLook &look() {
  return brandLook(activeBrandStyle());
}

// a with share (0..1) of b mixed in.
QColor mix(const QColor &a, const QColor &b, double share) {
  // A share of 0 gives a and 1 gives b; 0.78 with white keeps 22 % of the accent. The result is
  // opaque.
  return QColor::fromRgbF(float(a.redF() * (1 - share) + b.redF() * share),
                          float(a.greenF() * (1 - share) + b.greenF() * share),
                          float(a.blueF() * (1 - share) + b.blueF() * share));
}

} // namespace

QColor lineColor() {
  return QColor(0xE1, 0xE5, 0xEA);
}
QColor frameColor() {
  return look().border;
}
QColor headerTopColor() {
  return QColor(0xFF, 0xFF, 0xFF);
}
QColor headerBottomColor() {
  return look().panelTop;
}
QColor sortedHeaderColor() {
  return mix(look().panelTop, look().panelBottom, 0.35);
}
QColor headerLineColor() {
  return look().border;
}
QColor textColor() {
  return look().text;
}
QColor accentColor() {
  return look().accent;
}
QColor footerColor() {
  return mix(look().panelTop, Qt::white, 0.55);
}
QColor selectionColor() {
  return mix(look().accent, Qt::white, 0.78);
}
QColor alternateRowColor() {
  return mix(look().panelTop, Qt::white, 0.7);
}

} // namespace gridtheme
