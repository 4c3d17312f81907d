/*
 * Checks the common helpers for splitting and joining text, strict integer parsing, lookups in
 * arrays, statistics, extremes and random choice. Much of it is about the edges: empty input gives
 * an empty result, NaN or a KwError, depending on the routine. Random routines are judged by
 * counts over many runs after a fixed seed, so their order of calls within a test affects the
 * numbers drawn.
 */
#include "foundation/kwcommon.h"
#include "foundation/kwerror.h"
#include "foundation/randomsource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// n separators give n + 1 fields, so "a,,b," splits into four with two of them empty. The empty
// text is the exception and gives no field at all.
TEST(KwCommon, SplitByCharAndJoinWithChar) {
  struct Case {
    const char *text;
    QStringList fields;
  } cases[] = {
      {"a,,b,", {"a", "", "b", ""}}, {"", {}}, {",", {"", ""}}, {",a", {"", "a"}}, {"a", {"a"}},
      {" a , b ", {" a ", " b "}}, // blanks belong to the fields
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitByChar(QString::fromUtf8(c.text), u','), c.fields);
    if (!c.fields.isEmpty()) {
      EXPECT_EQ(JoinWithChar(c.fields, u','), QString::fromUtf8(c.text));
    }
  }
  EXPECT_EQ(JoinWithChar({}, u','), QString());
  EXPECT_EQ(JoinWithChar({QStringLiteral("张三")}, u'、'), QStringLiteral("张三"));
}

TEST(KwCommon, ParseInteger) {
  // The lowest int is written as -2147483647 - 1 because 2147483648 by itself doesn't fit an int.
  struct Good {
    const char *text;
    int value;
  } good[] = {{"0", 0},
              {"42", 42},
              {"-7", -7},
              {"+7", 7},
              {"007", 7},
              {"2147483647", 2147483647},
              {"-2147483648", -2147483647 - 1}};
  for (const Good &g : good)
    EXPECT_EQ(parseInteger(QString::fromUtf8(g.text)), g.value) << g.text;

  // The whole text must be a plain decimal number: no blanks, fractions, exponents, hex forms or
  // full-width digits. Values one beyond either end of int are refused, not wrapped.
  for (const char *bad : {"", "-", "+", " 1", "1 ", "1.0", "1e3", "0x10", "$10", "2147483648",
                          "-2147483649", "99999999999999999999", "１"}) {
    SCOPED_TRACE(bad);
    try {
      parseInteger(QString::fromUtf8(bad));
      ADD_FAILURE() << "no exception";
    } catch (const KwError &e) {
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(bad))) << e.what();
    }
  }
}

TEST(KwCommon, IntegerArrays) {
  EXPECT_EQ(SplitToIntArray(QStringLiteral("3,-1,+2"), u','), (TAIntegers{3, -1, 2}));
  EXPECT_TRUE(SplitToIntArray(QString(), u',').isEmpty());
  EXPECT_THROW(SplitToIntArray(QStringLiteral("1,,2"), u','), KwError);
  // The trailing separator leaves an empty second field, and that is no integer.
  EXPECT_THROW(SplitToIntArray(QStringLiteral("1,"), u','), KwError);
  EXPECT_EQ(JoinIntArray({3, -1, 20}, u';'), QStringLiteral("3;-1;20"));
  EXPECT_EQ(JoinIntArray({}, u';'), QString());
  EXPECT_EQ(IntArrayToStrArray({5, -5}), (QStringList{"5", "-5"}));
  EXPECT_EQ(StrArrayToIntArray({"5", "-5"}), (TAIntegers{5, -5}));
  EXPECT_THROW(StrArrayToIntArray({"5", "x"}), KwError);
  EXPECT_EQ(CreateIndexArray(4), (TAIntegers{0, 1, 2, 3}));
  EXPECT_TRUE(CreateIndexArray(0).isEmpty());
}

TEST(KwCommon, TextLookupsFoldAZOnly) {
  int position = -1;
  // "ABC" at 1 matches when case is ignored and comes before the exact "abc" at 2, so the first
  // match wins over the closer one.
  EXPECT_TRUE(TryFindText(QStringLiteral("abc"), {"x", "ABC", "abc"}, position));
  EXPECT_EQ(position, 1);
  position = -1;
  // Letters outside A-Z keep their case, so é doesn't match É and position stays as it was.
  EXPECT_FALSE(TryFindText(QStringLiteral("é"), {QStringLiteral("É")}, position));
  EXPECT_EQ(position, -1);
  EXPECT_TRUE(TextInArray(QStringLiteral("语文"), {QStringLiteral("语文")}));
  EXPECT_FALSE(TextInArray(QStringLiteral("x"), {}));

  EXPECT_TRUE(AllTextsInArray({"A", "b"}, {"B", "a", "c"}));
  EXPECT_FALSE(AllTextsInArray({"A", "d"}, {"B", "a"}));
  EXPECT_TRUE(AllTextsInArray({}, {}));

  EXPECT_TRUE(AllTextsEmpty({}));
  EXPECT_TRUE(AllTextsEmpty({"", ""}));
  // A blank is content, so " " is not empty.
  EXPECT_FALSE(AllTextsEmpty({"", " "}));
}

TEST(KwCommon, ObjectArraysUseIdentity) {
  struct Obj {
    int v;
  } a{1}, b{2}, twin{1};
  const QList<Obj *> arr{&a, &b};
  EXPECT_TRUE(ObjectInArray(&a, arr));
  EXPECT_FALSE(ObjectInArray(&twin, arr));
  const Obj *constA = &a;
  EXPECT_TRUE(ObjectInArray(constA, arr));
  EXPECT_TRUE(SameObjectSet(arr, QList<Obj *>{&b, &a}));
  EXPECT_FALSE(SameObjectSet(arr, QList<Obj *>{&b, &twin}));
  // The repeated &a makes the lengths 3 and 2, which is enough to make the sets differ.
  EXPECT_FALSE(SameObjectSet(arr, QList<Obj *>{&a, &b, &a}));
}

TEST(KwCommon, Statistics) {
  // For 1, 2, 3, 4 the mean is 2.5. The squared deviations add up to 5, and 5 / 4 = 1.25 under the
  // root; the absolute ones add up to 4, so their mean is 1.
  struct Case {
    TADoubles values;
    double average, stdDev, meanAbs;
  } cases[] = {
      {{2, 4}, 3, 1, 1}, // population form: 1, not sqrt(2)
      {{5}, 5, 0, 0},
      {{1, 2, 3, 4}, 2.5, std::sqrt(1.25), 1},
      {{-1, 1, -1, 1}, 0, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.values.size());
    EXPECT_DOUBLE_EQ(AverageOf(c.values), c.average);
    EXPECT_DOUBLE_EQ(StdDevOf(c.values), c.stdDev);
    EXPECT_DOUBLE_EQ(MeanAbsDeviationOf(c.values), c.meanAbs);
  }
  // The differences are 0 and 2, so the mean square is 4 / 2 = 2.
  EXPECT_DOUBLE_EQ(RmsDeviationOf({1, 2}, {1, 4}), std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(RmsDeviationOf({1, 2}, {1, 4, 100}), std::sqrt(2.0)); // over a's positions
  // The second value of a has no partner in b, so the call raises.
  EXPECT_THROW(RmsDeviationOf({1, 2}, {1}), KwError);

  // NaN is unequal even to itself, hence isnan and not a comparison.
  EXPECT_TRUE(std::isnan(AverageOf({})));
  EXPECT_TRUE(std::isnan(StdDevOf({})));
  EXPECT_TRUE(std::isnan(MeanAbsDeviationOf({})));
  EXPECT_TRUE(std::isnan(RmsDeviationOf({}, {})));
}

TEST(KwCommon, Extremes) {
  double maximum = -1;
  TAIntegers positions;
  int count = -1;
  MaxValueIndexes({3, 5, 2, 5}, maximum, positions, count);
  EXPECT_EQ(maximum, 5);
  EXPECT_EQ(positions, (TAIntegers{1, 3}));
  EXPECT_EQ(count, 2);
  maximum = -1;
  // With no values the maximum keeps what the caller put in, while positions and count are
  // cleared. A caller has to look at count before using the maximum.
  MaxValueIndexes({}, maximum, positions, count);
  EXPECT_EQ(maximum, -1);
  EXPECT_TRUE(positions.isEmpty());
  EXPECT_EQ(count, 0);

  EXPECT_EQ(IndexOfMin({3, 1, 2, 1}), 1); // first of equal extremes
  EXPECT_EQ(IndexOfMax({3, 5, 2, 5}), 1);
  EXPECT_EQ(IndexOfMax({-2}), 0);
  // An empty list has no position to return, so both raise, with their own name as the message.
  for (auto routine : {&IndexOfMax, &IndexOfMin}) {
    try {
      routine({});
      ADD_FAILURE() << "no exception";
    } catch (const KwError &e) {
      EXPECT_EQ(e.message(), routine == &IndexOfMax ? QStringLiteral("IndexOfMax")
                                                    : QStringLiteral("IndexOfMin"));
    }
  }
}

TEST(KwCommon, RandomSampleIndexes) {
  RandomSource::setSeed(11);
  EXPECT_TRUE(RandomSampleIndexes(5, 0).isEmpty());
  EXPECT_TRUE(RandomSampleIndexes(0, 0).isEmpty());

  // Drawing 8 of 8 must give every position once; sorting removes the random order before the
  // comparison.
  TAIntegers all = RandomSampleIndexes(8, 8);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, CreateIndexArray(8));

  // k of n: distinct, in range, each position equally likely to be drawn.
  QList<int> drawn(10, 0);
  for (int run = 0; run < 4000; ++run) {
    const TAIntegers sample = RandomSampleIndexes(10, 3);
    ASSERT_EQ(sample.size(), 3);
    for (const int p : sample) {
      // The range is asserted first because p is used as an index in the next step.
      ASSERT_TRUE(p >= 0 && p < 10);
      ++drawn[p];
    }
    ASSERT_NE(sample[0], sample[1]);
    ASSERT_NE(sample[0], sample[2]);
    ASSERT_NE(sample[1], sample[2]);
  }
  // 4000 runs of 3 draws over 10 positions give 1200 per position, with a standard deviation of
  // about 29.
  for (const int d : drawn)
    EXPECT_NEAR(d, 1200, 150);

  EXPECT_THROW(RandomSampleIndexes(3, 4), KwError);
  EXPECT_THROW(RandomSampleIndexes(3, -1), KwError);
}

TEST(KwCommon, RandomIndexOfMax) {
  RandomSource::setSeed(5);
  EXPECT_EQ(RandomIndexOfMax({1, 9, 3}), 1);
  QList<int> hits(4, 0);
  // The three 7s share the hits, so 2000 / 3 gives about 667 for positions 0, 2 and 3, and
  // position 1 must get none.
  for (int run = 0; run < 2000; ++run)
    ++hits[RandomIndexOfMax({7, 2, 7, 7})];
  EXPECT_EQ(hits[1], 0);
  for (const int p : {0, 2, 3})
    EXPECT_NEAR(hits[p], 667, 120);
  EXPECT_THROW(RandomIndexOfMax({}), KwError);
  // Comparisons with NaN are false, so such a list has no usable maximum and is refused.
  EXPECT_THROW(RandomIndexOfMax({std::nan(""), 1}), KwError);
}
