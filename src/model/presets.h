#pragma once
// Signed preset sets (预涉): which classes, head teachers or students an object must (+1)
// or must not (-1) be with. Every link is kept on both sides (student and class, student
// and head teacher, head teacher and class), each side with the same sign; the owners
// (TStudent, TBzr, TBan) keep the two sides in step, this unit only holds one side.

#include "foundation/gx.h"
#include "foundation/kwerror.h"

#include <QHash>
#include <QList>
#include <QString>

class TStudent;
class TBzr;
class TBan;

// The three kinds of people and places a name can stand for.
enum class T生师班 { 生, 师, 班 };

// One item of a parsed preset text: what it names and its sign.
template <class T> using T预涉Pair = std::pair<T *, T负正>;

// A signed set of items of one kind, each held once; per sign the items keep the order in
// which they were added.
template <class T> class T预涉Items {
public:
  T预涉Items() = default;
  explicit T预涉Items(const QList<T预涉Pair<T>> &ary) { ItemsSet(ary); }
  T预涉Items(const T预涉Items &) = delete;
  T预涉Items &operator=(const T预涉Items &) = delete;

  bool Haved() const { return !FDict.isEmpty(); }
  bool IsNone() const { return FDict.isEmpty(); }
  int Count() const { return FDict.size(); }
  bool Contains(T *item) const { return FDict.contains(item); }
  // The sign of an item held; raises when the item is not held.
  T负正 SignOf(T *item) const {
    auto it = FDict.constFind(item);
    if (it == FDict.constEnd())
      kwRaise(QStringLiteral("T预涉Items<T>: 项目不存在"));
    return it.value();
  }
  // The items of one sign (-1 or 1), in the order they were added.
  const QList<T *> &fzArray_Items(T负正 fz) const { return fz < 0 ? FNeg : FPos; }
  // Every item with its sign: negatives first, then positives.
  QList<T预涉Pair<T>> Pairs() const {
    QList<T预涉Pair<T>> result;
    for (T *item : FNeg)
      result.append({item, -1});
    for (T *item : FPos)
      result.append({item, 1});
    return result;
  }

  // Adds an item with its sign; an item already held raises (nothing changes).
  void AddItem(T *item, T负正 fz) {
    if (FDict.contains(item))
      kwRaise(QStringLiteral("T预涉Items<T>.AddItem: 重复的项目"));
    if (fz != -1 && fz != 1)
      kwRaise(QStringLiteral("T预涉Items<T>.AddItem: 无效的正负号"));
    FDict.insert(item, fz);
    (fz < 0 ? FNeg : FPos).append(item);
  }
  // Removes an item; an item not held raises (nothing changes).
  void RemoveItem(T *item) {
    const T负正 fz = SignOf(item);
    TGX::Delete<T *>(item, fz < 0 ? FNeg : FPos);
    FDict.remove(item);
  }
  // The sign shared by every item; an empty or mixed set raises.
  T负正 fzUniform() const {
    if (!FNeg.isEmpty() && FPos.isEmpty())
      return -1;
    if (FNeg.isEmpty() && !FPos.isEmpty())
      return 1;
    kwRaise(QStringLiteral("T预涉Items<T>.fzUniform"));
  }
  // Both signs are present.
  bool Mixed() const { return !FNeg.isEmpty() && !FPos.isEmpty(); }
  // The kind of the items.
  static T生师班 sbb();
  // The written items ("-" before a must-not item), quoting left to the caller; see GetText.
  QStringList GetTextItems() const;
  // The written form, items joined by ",": students negatives first, then positives;
  // head teachers negatives first, then positives (a class may hold both signs); classes
  // in their one sign (a mixed set raises "T预涉Items<T>.fzUniform"). Items that hold a
  // blank, "," or a double quote are quoted so that the text reads back.
  QString GetText() const;
  // The negatives and the positives of both sets are equal as sets.
  bool SameToAnother(const T预涉Items &other) const {
    return TGX::SameItems<T *>(FNeg, other.FNeg) && TGX::SameItems<T *>(FPos, other.FPos);
  }
  void ItemsClear() {
    FNeg.clear();
    FPos.clear();
    FDict.clear();
  }
  // Fills an empty set; a set that is not empty raises "T预涉Items<T>.ItemsSet".
  void ItemsSet(const QList<T预涉Pair<T>> &ary) {
    if (Haved())
      kwRaise(QStringLiteral("T预涉Items<T>.ItemsSet"));
    for (const auto &pair : ary)
      AddItem(pair.first, pair.second);
  }

private:
  QHash<T *, T负正> FDict;
  QList<T *> FNeg;
  QList<T *> FPos;
};

template <> T生师班 T预涉Items<TStudent>::sbb();
template <> T生师班 T预涉Items<TBzr>::sbb();
template <> T生师班 T预涉Items<TBan>::sbb();
template <> QStringList T预涉Items<TStudent>::GetTextItems() const;
template <> QStringList T预涉Items<TBzr>::GetTextItems() const;
template <> QStringList T预涉Items<TBan>::GetTextItems() const;
template <> QString T预涉Items<TStudent>::GetText() const;
template <> QString T预涉Items<TBzr>::GetText() const;
template <> QString T预涉Items<TBan>::GetText() const;

// Adds one link on both sides: item with its sign to own and, when mirror is given, self to
// mirror with the same sign. Nothing changes when either side refuses.
template <class A, class B>
void AddLink(T预涉Items<A> &own, A *item, T预涉Items<B> *mirror, B *self, T负正 fz) {
  own.AddItem(item, fz);
  if (!mirror)
    return;
  try {
    mirror->AddItem(self, fz);
  } catch (...) {
    own.RemoveItem(item);
    throw;
  }
}

// Removes one link: item from own (raises, changing nothing, when own lacks it) and, when
// mirror is given and holds it, self from mirror.
template <class A, class B>
void RemoveLink(T预涉Items<A> &own, A *item, T预涉Items<B> *mirror, B *self) {
  own.RemoveItem(item);
  if (mirror && mirror->Contains(self))
    mirror->RemoveItem(self);
}

// True when the pairs hold no item twice.
template <class T> bool NoDuplicatePairs(const QList<T预涉Pair<T>> &pairs) {
  QList<T *> items;
  for (const auto &pair : pairs)
    items.append(pair.first);
  return TGX::NoDuplicates<T *>(items);
}
