/*
 * Fixes the rules for comparing, trimming, reading and printing text, so that results do not
 * depend on the machine's language settings. Case folding touches A to Z alone, and number parsing
 * accepts one strict grammar for both QString and raw bytes. Printing comes in a full form, a
 * 15-digit form and a two-decimal display form.
 */
#include "foundation/textrules.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

TEST(TextRules, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(sameText(QStringLiteral("Abc张三"), QStringLiteral("aBC张三")));
  // Letters beyond A-Z compare exactly: full-width A, German sharp s, Greek.
  EXPECT_FALSE(sameText(QStringLiteral("Ａ"), QStringLiteral("ａ")));
  EXPECT_FALSE(sameText(QStringLiteral("Σ"), QStringLiteral("σ")));
  EXPECT_EQ(foldAZ(QStringLiteral("ÄBC")), QStringLiteral("Äbc"));
  EXPECT_EQ(compareText(QStringLiteral("abc"), QStringLiteral("ABD")), -1);
  EXPECT_EQ(compareText(QStringLiteral("ab"), QStringLiteral("AB")), 0);
  // Texts that compare equal must hash equal, or a hash table keyed on them would miss entries.
  EXPECT_EQ(hashText(QStringLiteral("Class1")), hashText(QStringLiteral("CLASS1")));
}

TEST(TextRules, TrimRemovesControlAndBlankOnly) {
  EXPECT_EQ(trimBlanks(QStringLiteral("\t 张三 \r\n")), QStringLiteral("张三"));
  // The ideographic space U+3000 is kept.
  EXPECT_EQ(trimBlanks(QStringLiteral("\u3000张三")), QStringLiteral("\u3000张三"));
  EXPECT_EQ(trimBlanks(QStringLiteral("   ")), QString());
}

TEST(TextRules, StrictNumberGrammar) {
  struct Case {
    const char *text;
    bool ok;
    double value;
  } cases[] = {
      {"0", true, 0},    {"-12", true, -12},  {"+3.5", true, 3.5},    {"1.", true, 1},
      {".5", true, 0.5}, {"1e3", true, 1000}, {"2.5E-1", true, 0.25}, {"", false, 0},
      {" 1", false, 0},  {"1 ", false, 0},    {"0x10", false, 0},     {"inf", false, 0},
      {"NaN", false, 0}, {"1,000", false, 0}, {"1e", false, 0},       {".", false, 0},
      {"-", false, 0},   {"1e999", false, 0}, {"１２", false, 0},
  };
  for (const Case &c : cases) {
    // The odd starting value shows whether a failed parse wrote to its output; it must still be
    // -999 afterwards.
    double v = -999;
    EXPECT_EQ(tryParseNumber(QString::fromUtf8(c.text), v), c.ok) << c.text;
    if (c.ok)
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    else
      EXPECT_EQ(v, -999) << c.text;
    // The same grammar over bytes (a workbook's digits).
    double b = -999;
    EXPECT_EQ(tryParseNumber(QByteArrayView(c.text), b), c.ok) << c.text;
    // Holds for refused input too, where both variables keep -999.
    EXPECT_EQ(b, v) << c.text;
  }
  EXPECT_TRUE(isStrictNumber(QStringLiteral("1e999"))); // grammar yes, finite no
}

TEST(TextRules, NumbersIgnoreTheLocale) {
  const char *previous = std::setlocale(LC_ALL, nullptr);
  // Copied into a string because the next setlocale call may overwrite the buffer the pointer
  // refers to.
  std::string saved = previous ? previous : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8"); // may be missing; the test holds either way
  EXPECT_EQ(formatNumber(89.5), QStringLiteral("89.5"));
  EXPECT_EQ(formatNumber(90), QStringLiteral("90"));
  // The full form keeps the digits needed to read the same double back; the 15-digit form below
  // drops the rounding noise.
  EXPECT_EQ(formatNumber(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
  EXPECT_EQ(formatNumber15(0.1 + 0.2), QStringLiteral("0.3"));
  EXPECT_EQ(formatNumber15(59.5), QStringLiteral("59.5"));
  double v = 0;
  EXPECT_TRUE(tryParseNumber(QStringLiteral("59.5"), v));
  EXPECT_EQ(v, 59.5);
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(TextRules, DisplayRoundsHalfToEven) {
  // 0.125 is exactly 12.5 hundredths and goes to the even 12, while 0.375 is 37.5 and goes to the
  // even 38.
  EXPECT_EQ(format00(0.125), QStringLiteral("0.12"));
  EXPECT_EQ(format00(0.375), QStringLiteral("0.38"));
  EXPECT_EQ(format00(2.675),
            QStringLiteral("2.68")); // stored as 2.67499999...: snapped to the half
  // A value that rounds to zero must lose its minus sign.
  EXPECT_EQ(format00(-0.001), QStringLiteral("0.00"));
  EXPECT_EQ(format00(88), QStringLiteral("88.00"));
  EXPECT_EQ(format00(std::numeric_limits<double>::quiet_NaN()), QString());
  EXPECT_EQ(roundHalfEven(2.5, 0), 2);
  EXPECT_EQ(roundHalfEven(3.5, 0), 4);
}
