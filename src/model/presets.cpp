#include "model/presets.h"

#include "model/ban.h"
#include "model/bzr.h"
#include "model/student.h"

namespace {
template <class T, class KeyFn>
QStringList signedItems(const QList<T *> &neg, const QList<T *> &pos, KeyFn key) {
  QStringList items;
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
  if (IsNone())
    return {};
  if (fzUniform() < 0)
    return signedItems(FNeg, QList<TBan *>(), [](TBan *b) { return b->Name(); });
  return signedItems(QList<TBan *>(), FPos, [](TBan *b) { return b->Name(); });
}

template <> QString T预涉Items<TStudent>::GetText() const {
  return JoinPresetItems(GetTextItems());
}
template <> QString T预涉Items<TBzr>::GetText() const {
  return JoinPresetItems(GetTextItems());
}
template <> QString T预涉Items<TBan>::GetText() const {
  return JoinPresetItems(GetTextItems());
}

QStringList SplitPresetItems(const QString &text) {
  // Until the shared splitter lands: "," and blanks separate, quotes group.
  QStringList items;
  if (text.isEmpty())
    return items;
  QString cur;
  bool inQuote = false, have = false;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (inQuote) {
      if (c == u'"') {
        if (i + 1 < text.size() && text.at(i + 1) == u'"') {
          cur += c;
          ++i;
        } else
          inQuote = false;
      } else
        cur += c;
    } else if (c == u'"') {
      inQuote = true;
      have = true;
    } else if (c == u',') {
      items.append(cur);
      cur.clear();
      have = false;
    } else if (c.unicode() <= 0x20) {
      if (have || !cur.isEmpty()) {
        items.append(cur);
        cur.clear();
        have = false;
      }
    } else {
      cur += c;
      have = true;
    }
  }
  items.append(cur);
  return items;
}

QString JoinPresetItems(const QStringList &items) {
  QStringList quoted;
  for (const QString &item : items) {
    bool needs = item.contains(u'"') || item.contains(u',');
    for (QChar c : item)
      needs = needs || c.unicode() <= 0x20;
    if (needs)
      quoted.append(u'"' + QString(item).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
                    u'"');
    else
      quoted.append(item);
  }
  return quoted.join(u',');
}
