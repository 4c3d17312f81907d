#pragma once
// An ordered list that owns its items (attributes, notes, columns, bundles, scatter groups):
// position look-ups, insertion at a position and the insertion of several items that are
// to stand in array order.

#include <QList>
#include <memory>
#include <vector>

template <class T> class TOwnedList {
public:
  int Count() const { return int(FItems.size()); }
  T *Item(int i) const { return FItems.at(size_t(i)).get(); }
  QList<T *> ToList() const {
    QList<T *> list;
    list.reserve(qsizetype(FItems.size()));
    for (const auto &item : FItems)
      list.append(item.get());
    return list;
  }
  int IndexOf(const T *item) const {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].get() == item)
        return int(i);
    return -1;
  }

protected:
  ~TOwnedList() = default;

  // Inserts at the position; -1 (or a position past the end) appends.
  T *insertAt(int position, std::unique_ptr<T> item) {
    T *p = item.get();
    if (position < 0 || position >= Count())
      FItems.push_back(std::move(item));
    else
      FItems.insert(FItems.begin() + position, std::move(item));
    return p;
  }
  // Makes count items with make(i) and inserts them at the position so that they stand in
  // order; gives them in order. make(i) inserts item i at the position it is given.
  template <class Make> QList<T *> insertInOrder(qsizetype count, int position, Make make) {
    QList<T *> added;
    if (position < 0 || position >= Count()) {
      for (qsizetype i = 0; i < count; ++i)
        added.append(make(i, -1));
    } else {
      for (qsizetype i = count - 1; i >= 0; --i)
        added.prepend(make(i, position));
    }
    return added;
  }
  // Frees the item at the position.
  void eraseAt(int position) { FItems.erase(FItems.begin() + position); }

  std::vector<std::unique_ptr<T>> FItems;
};
