#pragma once
// Small generic algorithms over arrays and lists, and a few generic records used as plain
// tuples. Arrays and lists are both QList<T>; a list operation and its array twin behave
// the same. Elements compare with operator==: objects (pointers) by identity, texts exactly
// (case-sensitive), integers by value. Every scan is linear, from the first element on, and
// stops at the first match; no operation builds a hash set (the arrays are small).
//
// Results are new arrays; inputs are left unchanged except where a parameter is a non-const
// reference. Three operations raise KwError with their qualified name:
// "TGX.GetIndexOf<T>", "TGX.CheckSameArrays<T>" and "TGX.ToPairArray<TKey, TValue>".

#include "foundation/kwerror.h"
#include "foundation/randomsource.h"

#include <QList>
#include <QString>

#include <type_traits>
#include <utility>

// The sign of a preset link: -1 must not, +1 must.
using T负正 = int;

// Two values of any types.
template <typename T1, typename T2> struct TTwo {
  T1 item1{};
  T2 item2{};
  static TTwo Create(T1 _item1, T2 _item2) { return TTwo{std::move(_item1), std::move(_item2)}; }
};

// Three values of any types.
template <typename T1, typename T2, typename T3> struct TThree {
  T1 item1{};
  T2 item2{};
  T3 item3{};
  static TThree Create(T1 _item1, T2 _item2, T3 _item3) {
    return TThree{std::move(_item1), std::move(_item2), std::move(_item3)};
  }
};

// A named group of values.
template <typename T> struct TGroup {
  QString name;
  QList<T> Members;
  static TGroup Create(QString _name, QList<T> _Members) {
    return TGroup{std::move(_name), std::move(_Members)};
  }
};

// An object tagged with a kind. The object is not owned.
template <typename T, typename TObj = void> struct TXObj {
  T Kind{};
  TObj *Obj = nullptr;
  static TXObj Create(T _Kind, TObj *_Obj) { return TXObj{std::move(_Kind), _Obj}; }
};

// The rows and the columns of a grid of cells.
template <typename T> using TRowArray = QList<T>;
template <typename T> using TColArray = QList<T>;

struct TGX {
  // The item parameter takes its type from the array, so a literal or a derived pointer
  // converts instead of clashing with the array's element type.
  template <typename T> using Item = std::type_identity_t<T>;

  template <typename T> static bool Contains(const Item<T> &item, const QList<T> &arr) {
    int position;
    return TryGetIndexOf(item, arr, position);
  }

  // True and the 0-based position of the first equal element; false when absent, the
  // position then untouched.
  template <typename T>
  static bool TryGetIndexOf(const Item<T> &item, const QList<T> &arr, int &position) {
    for (qsizetype i = 0; i < arr.size(); ++i) {
      if (arr[i] == item) {
        position = int(i);
        return true;
      }
    }
    return false;
  }

  template <typename T> static int GetIndexOf(const Item<T> &item, const QList<T> &arr) {
    int position;
    if (!TryGetIndexOf(item, arr, position))
      kwRaise(QStringLiteral("TGX.GetIndexOf<T>"));
    return position;
  }

  // Removes the first equal element; an absent item raises "TGX.GetIndexOf<T>".
  template <typename T> static void Delete(const Item<T> &item, QList<T> &arr) {
    arr.removeAt(GetIndexOf(item, arr));
  }

  template <typename T> static bool InList(const Item<T> &item, const QList<T> &list) {
    return Contains(item, list);
  }

  // Position of the item in the list, -1 when absent.
  template <typename T> static int IndexInList(const Item<T> &item, const QList<T> &list) {
    int position = -1;
    TryGetIndexOf(item, list, position);
    return position;
  }

  // For each array element, in order, its position in the list (-1 for an absent one).
  template <typename T> static QList<int> IndexesInList(const QList<T> &arr, const QList<T> &list) {
    QList<int> result;
    result.reserve(arr.size());
    for (const T &item : arr)
      result.append(IndexInList(item, list));
    return result;
  }

  // For each element of a, its position in b; the first absent one raises.
  template <typename T> static QList<int> GetIndexesOf(const QList<T> &a, const QList<T> &b) {
    QList<int> result;
    result.reserve(a.size());
    for (const T &item : a)
      result.append(GetIndexOf(item, b));
    return result;
  }

  // Equal lengths and every element of a contained in b (so [x, x, y] and [x, y, y] are the
  // same items).
  template <typename T> static bool SameItems(const QList<T> &a, const QList<T> &b) {
    return a.size() == b.size() && AllIn(a, b);
  }

  template <typename T> static bool SameItemsAsList(const QList<T> &arr, const QList<T> &list) {
    return SameItems(arr, list);
  }

  // Every array SameItems with the first; no arrays at all raise.
  template <typename T> static bool CheckSameArrays(const QList<QList<T>> &arrays) {
    if (arrays.isEmpty())
      kwRaise(QStringLiteral("TGX.CheckSameArrays<T>"));
    for (qsizetype i = 1; i < arrays.size(); ++i) {
      if (!SameItems(arrays[i], arrays.first()))
        return false;
    }
    return true;
  }

  template <typename T> static bool HasDuplicates(const QList<T> &arr) {
    for (qsizetype p = 1; p < arr.size(); ++p) {
      for (qsizetype q = 0; q < p; ++q) {
        if (arr[p] == arr[q])
          return true;
      }
    }
    return false;
  }

  template <typename T> static bool NoDuplicates(const QList<T> &arr) {
    return !HasDuplicates(arr);
  }

  // Every element of b contained in a.
  template <typename T> static bool ContainsAll(const QList<T> &a, const QList<T> &b) {
    return AllIn(b, a);
  }

  // Every element of a contained in b.
  template <typename T> static bool AllIn(const QList<T> &a, const QList<T> &b) {
    for (const T &item : a) {
      if (!Contains(item, b))
        return false;
    }
    return true;
  }

  // The elements of a contained in b, in a's order.
  template <typename T> static QList<T> Intersect(const QList<T> &a, const QList<T> &b) {
    return filtered(a, b, true);
  }

  template <typename T> static QList<T> IntersectList(const QList<T> &a, const QList<T> &list) {
    return filtered(a, list, true);
  }

  template <typename T>
  static QList<T> ListIntersectList(const QList<T> &list1, const QList<T> &list2) {
    return filtered(list1, list2, true);
  }

  // None: empty; one: that array; more: the elements of the first contained in every other
  // array, in the first array's order.
  template <typename T> static QList<T> IntersectAll(const QList<QList<T>> &arrays) {
    if (arrays.isEmpty())
      return {};
    QList<T> result;
    for (const T &item : arrays.first()) {
      bool everywhere = true;
      for (qsizetype i = 1; i < arrays.size() && everywhere; ++i)
        everywhere = Contains(item, arrays[i]);
      if (everywhere)
        result.append(item);
    }
    return result;
  }

  // The elements of a not contained in b, in a's order.
  template <typename T> static QList<T> Subtract(const QList<T> &a, const QList<T> &b) {
    return filtered(a, b, false);
  }

  template <typename T> static QList<T> ListSubtract(const QList<T> &list, const QList<T> &arr) {
    return filtered(list, arr, false);
  }

  // A copy of a followed by each element of b that a lacks. Only a is searched, so an
  // element that b repeats and a lacks is appended each time.
  template <typename T> static QList<T> Union(const QList<T> &a, const QList<T> &b) {
    QList<T> result = a;
    for (const T &item : b) {
      if (!Contains(item, a))
        result.append(item);
    }
    return result;
  }

  template <typename T> static QList<T> Copy(const QList<T> &arr) { return arr; }

  // The array becomes n copies of the value.
  template <typename T> static void Fill(QList<T> &arr, int n, const Item<T> &value) {
    arr = QList<T>(qMax(n, 0), value);
  }

  template <typename T> static void *AsObject(T *item) {
    return const_cast<std::remove_cv_t<T> *>(item);
  }

  // Permutes the array in place (Fisher-Yates from the end), drawing from RandomSource.
  template <typename T> static void Shuffle(QList<T> &arr) {
    for (qsizetype i = arr.size() - 1; i >= 1; --i) {
      const auto j = qsizetype(RandomSource::below(std::uint64_t(i) + 1));
      if (j != i)
        arr.swapItemsAt(i, j);
    }
  }

  // The pairs (keys[i], values[i]); lengths that differ raise.
  template <typename TKey, typename TValue>
  static QList<std::pair<TKey, TValue>> ToPairArray(const QList<TKey> &keys,
                                                    const QList<TValue> &values) {
    if (keys.size() != values.size())
      kwRaise(QStringLiteral("TGX.ToPairArray<TKey, TValue>"));
    QList<std::pair<TKey, TValue>> result;
    result.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
      result.append({keys[i], values[i]});
    return result;
  }

  // One TXObj (kind, object) per list element, in list order.
  template <typename T, typename TObj>
  static QList<TXObj<T, TObj>> ToXObjArray(const T &kind, const QList<TObj *> &objects) {
    QList<TXObj<T, TObj>> result;
    result.reserve(objects.size());
    for (TObj *obj : objects)
      result.append(TXObj<T, TObj>::Create(kind, obj));
    return result;
  }

  // False only when some pair says -1 (must not) and another +1 (must).
  template <typename T> static bool SameSign(const QList<std::pair<T, T负正>> &pairs) {
    bool negative = false, positive = false;
    for (const auto &pair : pairs) {
      negative = negative || pair.second == -1;
      positive = positive || pair.second == 1;
    }
    return !(negative && positive);
  }

private:
  template <typename T>
  static QList<T> filtered(const QList<T> &from, const QList<T> &against, bool keepContained) {
    QList<T> result;
    for (const T &item : from) {
      if (Contains(item, against) == keepContained)
        result.append(item);
    }
    return result;
  }
};
