/*
 * Turns signed preset sets into text. GetTextItems lists the names through signedItems, negatives
 * first and marked "-", and GetText joins them; the specialisations differ in the name they take
 * from an item and, for classes, in allowing one sign only.
 */
#include "model/presets.h"

#include "model/ban.h"
#include "model/bzr.h"
#include "model/student.h"
#include "service/scunit.h"

namespace {
template <class T, class KeyFn>
QStringList signedItems(const QList<T *> &neg, const QList<T *> &pos, KeyFn key) {
  QStringList items;
  // The sign becomes part of the item before the joining, so any quoting sees sign and name as one
  // text.
  for (T *item : neg)
    items.append(QStringLiteral("-") + key(item));
  for (T *item : pos)
    items.append(key(item));
  return items;
}
} // namespace

template <> T生师班 T预涉Items<TStudent>::sbb() {
  return T生师班::生;
}
template <> T生师班 T预涉Items<TBzr>::sbb() {
  return T生师班::师;
}
template <> T生师班 T预涉Items<TBan>::sbb() {
  return T生师班::班;
}

template <> QStringList T预涉Items<TStudent>::GetTextItems() const {
  return signedItems(FNeg, FPos, [](TStudent *s) { return s->SN1Xingming(); });
}

template <> QStringList T预涉Items<TBzr>::GetTextItems() const {
  return signedItems(FNeg, FPos, [](TBzr *b) { return b->Name(); });
}

template <> QStringList T预涉Items<TBan>::GetTextItems() const {
  // Must come before fzUniform, which raises on an empty set as well as on a mixed one.
  if (IsNone())
    return {};
  if (fzUniform() < 0)
    return signedItems(FNeg, QList<TBan *>(), [](TBan *b) { return b->Name(); });
  return signedItems(QList<TBan *>(), FPos, [](TBan *b) { return b->Name(); });
}

template <> QString T预涉Items<TStudent>::GetText() const {
  return JoinDelimitedText(GetTextItems(), u',');
}
template <> QString T预涉Items<TBzr>::GetText() const {
  return JoinDelimitedText(GetTextItems(), u',');
}
template <> QString T预涉Items<TBan>::GetText() const {
  return JoinDelimitedText(GetTextItems(), u',');
}
