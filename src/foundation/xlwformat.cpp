/*
 * Layers partial formats over one another: mergeFrom joins two partial formats into one, the
 * builders make partial formats to feed it, and with() lays such a format over a complete one so
 * that no attribute is left open.
 */
#include "foundation/xlwformat.h"

void XlwFormat::mergeFrom(const XlwFormat &later) {
  // An attribute counts as held even when its value is false or None, so a later border of None
  // takes away an earlier Thin one, while an unset border leaves it.
  auto take = [](auto &mine, const auto &theirs) {
    if (theirs)
      mine = theirs;
  };
  take(fontName, later.fontName);
  take(fontSize, later.fontSize);
  take(bold, later.bold);
  take(hAlign, later.hAlign);
  take(vAlign, later.vAlign);
  take(wrap, later.wrap);
  take(left, later.left);
  take(right, later.right);
  take(top, later.top);
  take(bottom, later.bottom);
}

XlwFormat XlwFormat::font(const QString &name, int size, std::optional<bool> bold) {
  XlwFormat f;
  f.fontName = name;
  f.fontSize = size;
  f.bold = bold;
  return f;
}

XlwFormat XlwFormat::align(std::optional<XlwHAlign> h, std::optional<XlwVAlign> v) {
  XlwFormat f;
  f.hAlign = h;
  f.vAlign = v;
  return f;
}

XlwFormat XlwFormat::boldOnly(bool bold) {
  XlwFormat f;
  f.bold = bold;
  return f;
}

XlwFormat XlwFormat::wrapped(bool wrap) {
  XlwFormat f;
  f.wrap = wrap;
  return f;
}

XlwFormat XlwFormat::borders(std::optional<XlwLine> left, std::optional<XlwLine> right,
                             std::optional<XlwLine> top, std::optional<XlwLine> bottom) {
  XlwFormat f;
  f.left = left;
  f.right = right;
  f.top = top;
  f.bottom = bottom;
  return f;
}

// Works on a copy, so one default can serve as the base for many cells.
XlwResolvedFormat XlwResolvedFormat::with(const XlwFormat &f) const {
  XlwResolvedFormat r = *this;
  r.fontName = f.fontName.value_or(r.fontName);
  r.fontSize = f.fontSize.value_or(r.fontSize);
  r.bold = f.bold.value_or(r.bold);
  r.hAlign = f.hAlign.value_or(r.hAlign);
  r.vAlign = f.vAlign.value_or(r.vAlign);
  r.wrap = f.wrap.value_or(r.wrap);
  r.left = f.left.value_or(r.left);
  r.right = f.right.value_or(r.right);
  r.top = f.top.value_or(r.top);
  r.bottom = f.bottom.value_or(r.bottom);
  return r;
}
