/*
 * Checks the TGX list helpers: lookups, set operations, copying, pairing, tagging and shuffling,
 * along with the small record types. Lists of pointers from the GxObjects fixture show that
 * objects are compared by address, while string and integer lists show comparison by exact value.
 * expectRaises pins the full message of an error, so the texts raised by the helpers are part of
 * what is checked. The shuffle test sets the seed of RandomSource before it draws, which keeps its
 * counts repeatable.
 */
#include "foundation/gx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

struct Thing {
  int id;
};

// Asserts that body raises KwError with exactly the given message.
void expectRaises(const std::function<void()> &body, const char *message) {
  // Only KwError is caught, so an exception of another type leaves the helper and fails the
  // calling test.
  try {
    body();
    ADD_FAILURE() << "no exception, expected " << message;
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QString::fromUtf8(message));
  }
}

class GxObjects : public ::testing::Test {
protected:
  Thing a{1}, b{2}, c{3}, twinOfA{1}; // twinOfA equals a by value, not by identity
  // The lists hold these addresses, so pa and pt differ although both things have id 1. The
  // fixture owns the objects, and the pointers are valid only during one test.
  Thing *pa = &a, *pb = &b, *pc = &c, *pt = &twinOfA;
};

} // namespace

TEST_F(GxObjects, LookupsUseIdentity) {
  // pa stands at 0 and 2, so the lookups below also show that the first position wins.
  const QList<Thing *> arr{pa, pb, pa};
  EXPECT_TRUE(TGX::Contains(pa, arr));
  EXPECT_FALSE(TGX::Contains(pt, arr));
  EXPECT_EQ(TGX::GetIndexOf(pa, arr), 0);
  EXPECT_EQ(TGX::GetIndexOf(pb, arr), 1);

  int position = 42;
  EXPECT_FALSE(TGX::TryGetIndexOf(pc, arr, position));
  EXPECT_EQ(position, 42); // untouched when absent
  EXPECT_TRUE(TGX::TryGetIndexOf(pb, arr, position));
  EXPECT_EQ(position, 1);

  EXPECT_EQ(TGX::IndexInList(pc, arr), -1);
  EXPECT_TRUE(TGX::InList(pb, arr));
  // IndexesInList marks an absent item with -1 at its place and keeps the result as long as the
  // items asked for; GetIndexesOf raises instead, as the next test shows.
  EXPECT_EQ(TGX::IndexesInList(QList<Thing *>{pb, pc, pa}, arr), (QList<int>{1, -1, 0}));
  EXPECT_EQ(TGX::GetIndexesOf(QList<Thing *>{pb, pa}, arr), (QList<int>{1, 0}));
}

TEST_F(GxObjects, AbsentItemRaisesAndChangesNothing) {
  QList<Thing *> arr{pa, pb, pa};
  expectRaises([&] { TGX::GetIndexOf(pc, arr); }, "TGX.GetIndexOf<T>");
  // Delete and GetIndexesOf report the message of GetIndexOf, not one of their own, so a caller
  // can't tell the three apart by the text.
  expectRaises([&] { TGX::Delete(pc, arr); }, "TGX.GetIndexOf<T>");
  expectRaises([&] { TGX::GetIndexesOf(QList<Thing *>{pa, pc}, arr); }, "TGX.GetIndexOf<T>");
  EXPECT_EQ(arr, (QList<Thing *>{pa, pb, pa}));

  TGX::Delete(pa, arr); // only the first of two
  EXPECT_EQ(arr, (QList<Thing *>{pb, pa}));
}

TEST(Gx, TextsCompareExactly) {
  EXPECT_FALSE(TGX::Contains(QStringLiteral("abc"), QStringList{QStringLiteral("ABC")}));
  EXPECT_TRUE(TGX::Contains(QStringLiteral("张三"), QStringList{QStringLiteral("张三")}));
  EXPECT_FALSE(TGX::SameItems(QStringList{"a"}, QStringList{"A"}));
  EXPECT_TRUE(TGX::HasDuplicates(QStringList{"a", "b", "a"}));
  EXPECT_FALSE(TGX::HasDuplicates(QStringList{"a", "A"}));
  EXPECT_FALSE(TGX::HasDuplicates(QStringList{"a"}));
  EXPECT_TRUE(TGX::NoDuplicates(QStringList{}));
}

// Each row runs through both spellings of a test. Note the swapped arguments: AllIn(a, b) and
// ContainsAll(b, a) ask the same question.
TEST(Gx, SetTests) {
  using L = QStringList;
  struct Case {
    L a, b;
    bool sameItems, allIn;
  } cases[] = {
      {{"a", "a", "b"}, {"a", "b", "b"}, true, true}, // equal length, each of a found in b
      {{"a", "b"}, {"a", "b", "c"}, false, true},
      {{"a", "b", "c"}, {"a", "b"}, false, false},
      {{"b", "a"}, {"a", "b"}, true, true},
      {{}, {}, true, true},
      {{}, {"a"}, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.a.join(',').toStdString() + " / " + c.b.join(',').toStdString());
    EXPECT_EQ(TGX::SameItems(c.a, c.b), c.sameItems);
    EXPECT_EQ(TGX::SameItemsAsList(c.a, c.b), c.sameItems);
    EXPECT_EQ(TGX::AllIn(c.a, c.b), c.allIn);
    EXPECT_EQ(TGX::ContainsAll(c.b, c.a), c.allIn);
  }
  // Nothing is asked for, so nothing can be missing.
  EXPECT_TRUE(TGX::ContainsAll(QList<int>{1, 2}, QList<int>{}));
}

TEST(Gx, CheckSameArrays) {
  using L = QStringList;
  EXPECT_TRUE(TGX::CheckSameArrays(QList<L>{{"x", "y"}}));
  // Order doesn't matter between the lists, but length does: in the next line {"x"} breaks the
  // match.
  EXPECT_TRUE(TGX::CheckSameArrays(QList<L>{{"x", "y"}, {"y", "x"}, {"x", "y"}}));
  EXPECT_FALSE(TGX::CheckSameArrays(QList<L>{{"x", "y"}, {"y", "x"}, {"x"}}));
  expectRaises([] { TGX::CheckSameArrays(QList<L>{}); }, "TGX.CheckSameArrays<T>");
}

TEST_F(GxObjects, IntersectSubtractUnionKeepOrder) {
  using L = QList<Thing *>;
  // The result follows the first list, repeats included: pb is dropped from pc, pa, pb, pa and
  // both pa stay. The second list only decides membership.
  EXPECT_EQ(TGX::Intersect(L{pc, pa, pb, pa}, L{pa, pc}), (L{pc, pa, pa}));
  EXPECT_EQ(TGX::IntersectList(L{pb, pa}, L{pa}), (L{pa}));
  EXPECT_EQ(TGX::ListIntersectList(L{pa, pb, pc}, L{pc, pb}), (L{pb, pc}));
  // Every occurrence of pa goes, unlike Delete, which takes out one.
  EXPECT_EQ(TGX::Subtract(L{pc, pa, pb, pa}, L{pa}), (L{pc, pb}));
  EXPECT_EQ(TGX::ListSubtract(L{pa, pb}, L{}), (L{pa, pb}));

  EXPECT_EQ(TGX::Union(L{pa}, L{pb, pb}), (L{pa, pb, pb})); // a alone is searched
  EXPECT_EQ(TGX::Union(L{pa, pb}, L{pb, pa}), (L{pa, pb}));
  EXPECT_EQ(TGX::Union(L{}, L{pc}), (L{pc}));

  EXPECT_EQ(TGX::IntersectAll(QList<L>{}), L{});
  EXPECT_EQ(TGX::IntersectAll(QList<L>{{pb, pa, pb}}), (L{pb, pa, pb}));
  // The first list is narrowed step by step: the second list keeps all four items, then the third
  // drops pa, which leaves pc, pb, pb.
  EXPECT_EQ(TGX::IntersectAll(QList<L>{{pc, pb, pa, pb}, {pa, pb, pc}, {pb, pc}}), (L{pc, pb, pb}));
  // pa survives the second list but not the third, so an item has to be in every list.
  EXPECT_EQ(TGX::IntersectAll(QList<L>{{pa, pb}, {pa}, {pb}}), L{});
}

TEST(Gx, CopyAndFill) {
  const QList<int> source{3, 1, 2};
  QList<int> copy = TGX::Copy(source);
  copy[0] = 9;
  EXPECT_EQ(source, (QList<int>{3, 1, 2}));

  QList<int> filled{7};
  // Fill replaces the old content: the 7 is gone and the size becomes 3. With a count of 0,
  // further down, the list ends up empty.
  TGX::Fill(filled, 3, 0);
  EXPECT_EQ(filled, (QList<int>{0, 0, 0}));
  QList<QStringList> rows;
  TGX::Fill(rows, 2, QStringList{"x"});
  EXPECT_EQ(rows, (QList<QStringList>{{"x"}, {"x"}}));
  TGX::Fill(filled, 0, 5);
  EXPECT_TRUE(filled.isEmpty());
}

TEST(Gx, ToPairArray) {
  const auto pairs = TGX::ToPairArray(QStringList{"1班", "2班"}, QList<int>{45, 46});
  ASSERT_EQ(pairs.size(), 2);
  EXPECT_EQ(pairs[1].first, QStringLiteral("2班"));
  EXPECT_EQ(pairs[1].second, 46);
  EXPECT_TRUE(TGX::ToPairArray(QStringList{}, QList<int>{}).isEmpty());
  // Items are paired by position, so lengths 2 and 3 can't match, and the call raises rather than
  // cutting the longer list.
  expectRaises(
      [] {
        TGX::ToPairArray(QStringList{"a", "b"}, QList<int>{1, 2, 3});
      },
      "TGX.ToPairArray<TKey, TValue>");
}

TEST_F(GxObjects, SameSign) {
  using P = QList<std::pair<Thing *, T负正>>;
  // An empty list has no two signs that differ, so it counts as the same sign.
  EXPECT_TRUE(TGX::SameSign(P{}));
  EXPECT_TRUE(TGX::SameSign(P{{pa, +1}, {pb, +1}}));
  EXPECT_TRUE(TGX::SameSign(P{{pa, -1}, {pb, -1}}));
  EXPECT_FALSE(TGX::SameSign(P{{pa, -1}, {pb, +1}}));
  // The odd sign comes last, so looking at the first two entries would not be enough.
  EXPECT_FALSE(TGX::SameSign(P{{pa, +1}, {pb, +1}, {pc, -1}}));
}

TEST_F(GxObjects, RecordsAndTaggedObjects) {
  // The one kind, 7, is put on each object, and the order of the list is kept.
  const auto objs = TGX::ToXObjArray(7, QList<Thing *>{pb, pa});
  ASSERT_EQ(objs.size(), 2);
  EXPECT_EQ(objs[0].Kind, 7);
  EXPECT_EQ(objs[0].Obj, pb);
  EXPECT_EQ(objs[1].Obj, pa);
  EXPECT_EQ(TGX::AsObject(pa), static_cast<void *>(pa));

  const auto two = TTwo<int, QString>::Create(1, QStringLiteral("x"));
  EXPECT_EQ(two.item2, QStringLiteral("x"));
  const auto three = TThree<int, int, Thing *>::Create(1, 2, pc);
  EXPECT_EQ(three.item3, pc);
  const auto group = TGroup<short>::Create(QStringLiteral("语文"), {3, 4});
  EXPECT_EQ(group.name, QStringLiteral("语文"));
  EXPECT_EQ(group.Members, (QList<short>{3, 4}));
}

TEST(Gx, ShuffleGivesEveryPermutationEvenly) {
  RandomSource::setSeed(20240917);
  QList<int> empty, single{5};
  // Lists of 0 and 1 items have nothing to swap and must come through unharmed.
  TGX::Shuffle(empty);
  TGX::Shuffle(single);
  EXPECT_EQ(single, QList<int>{5});

  // 3 elements: 6 permutations; each should come up about 1/6 of the time.
  std::map<QList<int>, int> seen;
  const int runs = 6000;
  for (int r = 0; r < runs; ++r) {
    QList<int> arr{0, 1, 2};
    TGX::Shuffle(arr);
    ++seen[arr];
  }
  // A missing permutation would show here, before the counts are compared.
  ASSERT_EQ(seen.size(), 6u);
  // 6000 runs over 6 permutations give 1000 expected. The standard deviation is about 29, so 150
  // leaves roughly five of them.
  for (const auto &[perm, count] : seen)
    EXPECT_NEAR(count, runs / 6, 150);

  QList<int> big = [] {
    QList<int> v;
    for (int i = 0; i < 100; ++i)
      v.append(i);
    return v;
  }();
  QList<int> shuffled = big;
  TGX::Shuffle(shuffled);
  EXPECT_NE(shuffled, big);
  // Sorting back to 0..99 proves that no item was lost or doubled on the way.
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, big);
}
