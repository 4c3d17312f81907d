/*
 * Checks the brand record built from a JSON object: which key fills which member, how a contact is
 * drawn from a comma-separated list, and which contacts and addresses pass the static tests. The
 * lists are stored as plain text and split at the draw, so a test can change a member and draw
 * again at once.
 */
#include "foundation/randomsource.h"
#include "service/brandinfo.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(BrandInfo, ReadsEveryMemberAndDefaultsMissingKeys) {
  const QJsonObject obj{{QStringLiteral("NameCH"), QStringLiteral("智分")},
                        {QStringLiteral("PageHelp"), QStringLiteral("https://h.example/help")},
                        {QStringLiteral("ServiceQQ1"), QStringLiteral("10001,10002")},
                        {QStringLiteral("YunpianEnabled"), true},
                        {QStringLiteral("MFM_RightLower"), QStringLiteral("右下")}};
  const TBrandInfo b = TBrandInfo::CreateFromJosn(obj);
  EXPECT_EQ(b.NameCH, QStringLiteral("智分"));
  EXPECT_EQ(b.PageHelp, QStringLiteral("https://h.example/help"));
  EXPECT_EQ(b.ServiceQQ1, QStringLiteral("10001,10002"));
  EXPECT_TRUE(b.YunpianEnabled);
  EXPECT_EQ(b.MFM_RightLower, QStringLiteral("右下"));
  EXPECT_TRUE(b.PageHome.isEmpty());
  EXPECT_TRUE(b.ServiceQQ2.isEmpty());
  EXPECT_FALSE(TBrandInfo::CreateFromJosn({}).YunpianEnabled);
}

TEST(BrandInfo, ContactDraw) {
  TBrandInfo b;
  // An empty list gives an empty text, so callers need no check before the draw.
  EXPECT_TRUE(b.GetServiceQQ1_random().isEmpty());
  b.ServiceQQ1 = QStringLiteral("123456");
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(b.GetServiceQQ1_random(), QStringLiteral("123456"));
  // Blanks around an item are dropped, so " 222" is drawn as "222". An item may be a web address
  // as well as a number.
  b.ServiceQQ2 = QStringLiteral("111, 222,http://kf.example/c");
  QSet<QString> seen;
  // With an even draw, the chance that one of three items is missed in 200 tries is about 3 *
  // (2/3)^200, far below 1e-30, so the comparison does not fail by bad luck.
  for (int i = 0; i < 200; ++i)
    seen.insert(b.GetServiceQQ2_random());
  EXPECT_EQ(seen, (QSet<QString>{QStringLiteral("111"), QStringLiteral("222"),
                                 QStringLiteral("http://kf.example/c")}));
  // A list of blanks splits into no item: the text itself comes back.
  b.ServiceQQ1 = QStringLiteral("  ");
  EXPECT_EQ(b.GetServiceQQ1_random(), QStringLiteral("  "));
}

TEST(BrandInfo, IsPelsaIsExact) {
  TBrandInfo b;
  for (const auto &[name, expected] :
       {std::pair{"Pelsa", true}, {"pelsa", false}, {"PelsaPelsa", false}, {"Pelsa ", false}}) {
    b.NameCH = QLatin1String(name);
    EXPECT_EQ(b.IsPelsa(), expected) << name;
  }
}

TEST(BrandInfo, AddressesAndContactsFromTheService) {
  EXPECT_TRUE(TBrandInfo::IsWebContact(QStringLiteral("HTTPS://kf.example")));
  EXPECT_FALSE(TBrandInfo::IsWebContact(QStringLiteral("12345")));
  EXPECT_TRUE(TBrandInfo::IsOpenableAddress(QStringLiteral("http://x.example/a?b=1")));
  EXPECT_TRUE(TBrandInfo::IsOpenableAddress(QStringLiteral("HTTPS://x.example")));
  for (const char *bad : {"file:///etc/passwd", "javascript:alert(1)", "httpx://a", "http://",
                          "C:\\Windows\\calc.exe", "", "ftp://x.example"})
    EXPECT_FALSE(TBrandInfo::IsOpenableAddress(QString::fromUtf8(bad))) << bad;
  EXPECT_TRUE(TBrandInfo::IsMessengerNumber(QStringLiteral("800123456")));
  // The full-width １２ are digits to QChar::isDigit, so the check has to compare with 0 to 9
  // itself.
  for (const char *bad : {"", "12a", "12 3", "１２", "-1"})
    EXPECT_FALSE(TBrandInfo::IsMessengerNumber(QString::fromUtf8(bad))) << bad;
}
