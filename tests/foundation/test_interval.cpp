/*
 * Checks TInterval: its text form in both directions, the tests on its limits and the classing by
 * limited sides. ToStr and StrTo are run against each other under a German locale, where a decimal
 * comma would show up if either followed the locale. An interval is six fields, a flag, a value
 * and an inclusion mark per side, and a limit not yet set holds -1.
 */
#include "foundation/interval.h"
#include "foundation/kwerror.h"

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace {

// Puts the program under a German locale (decimal comma) for the life of the fixture.
class GermanLocale : public ::testing::Test {
protected:
  // Qt's default locale and the C library's are separate settings, and number conversion may
  // follow either, so both are switched.
  void SetUp() override {
    m_qlocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A null name only asks for the current setting. The text is copied into a std::string because
    // later setlocale calls may overwrite the buffer.
    m_clocale = std::setlocale(LC_ALL, nullptr);
    // The name differs between systems, and the first one installed wins. If none is, the C locale
    // stays as it was and only Qt's is German.
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
      if (std::setlocale(LC_ALL, name))
        break;
  }
  // Both settings belong to the whole process, so later tests would otherwise run under them.
  void TearDown() override {
    std::setlocale(LC_ALL, m_clocale.c_str());
    QLocale::setDefault(m_qlocale);
  }

private:
  QLocale m_qlocale;
  std::string m_clocale;
};

TInterval make(bool lLimited, double lLimit, bool lIncluded, bool rLimited, double rLimit,
               bool rIncluded) {
  return TInterval{lLimited, lLimit, lIncluded, rLimited, rLimit, rIncluded};
}

struct TextCase {
  const char *text;
  TInterval interval;
};

TEST_F(GermanLocale, IntervalTextsRoundTrip) {
  // Without the comma in force, the round trip would prove nothing about locales.
  ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
  const TextCase cases[] = {
      TextCase{"[60-90)", make(true, 60, true, true, 90, false)},
      TextCase{"[90-", TInterval::Create左闭(90)}, TextCase{"-60]", TInterval::Create右闭(60)},
      TextCase{"-", TInterval()}, TextCase{"(59.5-60]", make(true, 59.5, false, true, 60, true)},
      TextCase{"[-", make(true, -1, true, false, -1, false)},
      TextCase{"(-)", make(true, -1, false, true, -1, false)},
      TextCase{"(70-", TInterval::Create左开(70)}, TextCase{"-3)", TInterval::Create右开(3)},
      TextCase{"[0.333333333333333-1e+20]", TInterval::Create左闭右闭(0.333333333333333, 1e20)},
      // Negative limits and exponent signs: split at the separating "-".
      TextCase{"(-5--2.5]", make(true, -5, false, true, -2.5, true)},
      TextCase{"--7]", TInterval::Create右闭(-7)}, TextCase{"[1e-07-", TInterval::Create左闭(1e-7)},
      TextCase{"[-0.5-1e-05)", make(true, -0.5, true, true, 1e-5, false)}};
  for (const TextCase &c : cases) {
    EXPECT_EQ(c.interval.ToStr(), QString::fromUtf8(c.text));
    TInterval back = TInterval::Create左闭右闭(1, 2); // earlier content must not show through
    back.StrTo(QString::fromUtf8(c.text));
    EXPECT_EQ(back, c.interval) << c.text;
  }
}

TEST(Interval, WritesFifteenSignificantDigits) {
  EXPECT_EQ(TInterval::Create左闭(1.0 / 3).ToStr(), QStringLiteral("[0.333333333333333-"));
  // Trailing zeros are not written, so 60.10 comes out as 60.1.
  EXPECT_EQ(TInterval::Create右开(60.10).ToStr(), QStringLiteral("-60.1)"));
}

TEST(Interval, StrToOverwritesEveryField) {
  TInterval i = TInterval::Create左闭右闭(60, 90);
  i.StrTo(QStringLiteral("[70-"));
  EXPECT_EQ(i, TInterval::Create左闭(70));
  // An empty text is accepted and means no limits, just as "-" does.
  i.StrTo(QString());
  EXPECT_EQ(i, TInterval());
}

TEST(Interval, StrToRefusesTextsNoIntervalWrites) {
  // A value needs its bracket and a bracket its side: "60-90" has neither bracket, "[60-90" lacks
  // the right one. The rest fail as numbers, among them "6o" with a letter and "60,5" with a
  // comma.
  for (const char *bad : {"60-90", "[60-90", "x", "[6o-", "[60,5-", "[nan-", "[inf-", "-90"}) {
    TInterval i = TInterval::Create左闭(1);
    EXPECT_THROW(i.StrTo(QString::fromUtf8(bad)), KwError) << bad;
    EXPECT_EQ(i, TInterval::Create左闭(1)) << bad; // untouched
  }
}

TEST(Interval, ChecksAndWithin) {
  const TInterval halfOpen = make(true, 60, true, true, 90, false);
  EXPECT_TRUE(halfOpen.CheckWithin(60));
  EXPECT_FALSE(halfOpen.CheckWithin(90));
  EXPECT_FALSE(halfOpen.CheckWithin(59.99));
  EXPECT_TRUE(TInterval::Create左闭右闭(60, 90).CheckWithin(90));
  EXPECT_FALSE(make(true, 60, false, true, 90, true).CheckWithin(60));
  EXPECT_TRUE(TInterval().CheckWithin(-1e300));

  EXPECT_FALSE(TInterval::Create左闭右闭(90, 60).CheckCompleted());
  EXPECT_FALSE(TInterval::Create左闭右闭(90, 60).Check两侧边界值大小关系());
  // Equal limits are in order, as [60-60] still holds the value 60.
  EXPECT_TRUE(TInterval::Create左闭右闭(60, 60).CheckCompleted());
  EXPECT_FALSE(TInterval().Check至少一侧要求限定());
  EXPECT_FALSE(TInterval().CheckCompleted());

  TInterval unset;
  unset.StrTo(QStringLiteral("[-"));
  EXPECT_FALSE(unset.Check限定边界值已设定());
  EXPECT_TRUE(unset.Check至少一侧要求限定());
  EXPECT_TRUE(unset.CheckWithin(-1)); // an unset limit compares with -1
  EXPECT_FALSE(unset.CheckWithin(-2));
}

TEST(Interval, LimitedSides) {
  EXPECT_EQ(TInterval().CalcLimitedSides(), TIntervalLimitedSides::ils0);
  EXPECT_EQ(TInterval::Create左闭(1).CalcLimitedSides(), TIntervalLimitedSides::ils1L);
  EXPECT_EQ(TInterval::Create右开(1).CalcLimitedSides(), TIntervalLimitedSides::ils1R);
  EXPECT_EQ(TInterval::Create左闭右闭(1, 2).CalcLimitedSides(), TIntervalLimitedSides::ils2);
  TInterval i = TInterval::Create左闭右闭(1, 2);
  // The left side goes back to unlimited, with -1 and not included, so nothing of [1-2] is left.
  i.ResetAs右闭(5);
  EXPECT_EQ(i, make(false, -1, false, true, 5, true));
}

} // namespace
