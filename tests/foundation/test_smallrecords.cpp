/*
 * Pins down small record types and conversions with worked values. A grid of strings is turned
 * into sentences, column lists and sums, a string list is searched and refilled from JSON, and a
 * four-field record goes to one line of text and back. Input that does not fit must raise KwError,
 * and several tests fix its message as well.
 */
#include "foundation/kwerror.h"
#include "foundation/smallrecords.h"

#include <QJsonArray>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The second row has an empty second column, which separates skipping, substituting and keeping an
// empty cell in the tests below.
TVarnData classes() {
  TVarnData d;
  d.aa = {{QStringLiteral("一班"), QStringLiteral("45")},
          {QStringLiteral("二班"), QString()},
          {QStringLiteral("三班"), QStringLiteral("40")}};
  return d;
}

TEST(VarnData, GetText) {
  const TVarnData d = classes();
  // %n becomes the row count, column 0 gives each item and column 1 goes in brackets after it. 二班
  // has nothing in column 1, so its brackets are dropped too.
  EXPECT_EQ(d.GetText(QStringLiteral("%n个班——"), 0, {1}),
            QStringLiteral("3个班——一班(45),二班,三班(40)"));
  EXPECT_EQ(d.GetText(QString(), 0, {1}), QStringLiteral("一班(45),二班,三班(40)"));
  // An empty cell in the main column still counts as an item, which leaves two commas side by
  // side.
  EXPECT_EQ(d.GetText(QStringLiteral("共%N个:"), 1, {}), QStringLiteral("共3个:45,,40"));
  EXPECT_EQ(TVarnData().GetText(QStringLiteral("%n个班——"), 0, {1}), QString());
  // Several sub-columns in the order given; empty ones left out.
  TVarnData t;
  t.aa = {{QStringLiteral("张三"), QStringLiteral("一班"), QString(), QStringLiteral("-二班")}};
  EXPECT_EQ(t.GetText(QString(), 0, {3, 2, 1}), QStringLiteral("张三(-二班,一班)"));
}

TEST(VarnData, Columns) {
  const TVarnData d = classes();
  EXPECT_EQ(d.GetRecCount(), 3);
  EXPECT_EQ(d.GetStrArrayOfCol(1), (QStringList{"45", "", "40"}));
  EXPECT_EQ(d.GetStr非空ArrayOfCol(1), (QStringList{"45", "40"}));
  EXPECT_EQ(d.Get某列非空行数(1), 2);
  // The second argument replaces an empty cell only; text that is not a number raises instead, as
  // 4x does below.
  EXPECT_EQ(d.GetIntArrayOfCol(1, -1), (QList<int>{45, -1, 40}));
  EXPECT_EQ(d.GetSumOfIntCol(1), 85);
  EXPECT_EQ(d.GetStrArrayOfCol(5), (QStringList{"", "", ""})); // short rows read empty

  TVarnData bad = classes();
  bad.aa[1][1] = QStringLiteral("4x");
  EXPECT_THROW(bad.GetIntArrayOfCol(1, 0), KwError);
  EXPECT_THROW(bad.GetSumOfIntCol(1), KwError);
  EXPECT_THROW(bad.GetSumOfIntCol(0), KwError);
}

TEST(StrArrayRecord, FindIgnoringLatinCase) {
  TStrArrayRecord r = TStrArrayRecord::Create();
  r.AddItem(QStringLiteral("语文|Mark"));
  r.AddItem(QStringLiteral("SN1"));
  r.InsertItem(0, QStringLiteral("姓名"));
  r.InsertItem(r.Count(), QStringLiteral("Ä"));
  EXPECT_EQ(r.Items, (QStringList{"姓名", "语文|Mark", "SN1", "Ä"}));
  int at = -1;
  EXPECT_TRUE(r.Find(QStringLiteral("sn1"), at));
  EXPECT_EQ(at, 2);
  EXPECT_EQ(r.IndexOf(QStringLiteral("ä")), -1); // only A-Z fold
  // Find needs the whole text, and 语文 is just the start of 语文|Mark.
  EXPECT_FALSE(r.Find(QStringLiteral("语文"), at));
  EXPECT_TRUE(r.Find_StartsText(QStringLiteral("语文|MA"), at));
  EXPECT_EQ(at, 1);
  EXPECT_EQ(r.IndexOf_StartsText(QStringLiteral("数学")), -1);
}

TEST(StrArrayRecord, JoFNSArrayTo) {
  TStrArrayRecord r;
  r.AddItem(QStringLiteral("old"));
  r.JoFNSArrayTo(QJsonArray{QStringLiteral("a"), QStringLiteral("语文")});
  EXPECT_EQ(r.Items, (QStringList{"a", "语文"}));
  // The first element is good and the second is a number. The list must keep its former content,
  // so a failure halfway may not leave x behind.
  EXPECT_THROW(r.JoFNSArrayTo(QJsonArray{QStringLiteral("x"), 5}), KwError);
  EXPECT_EQ(r.Items, (QStringList{"a", "语文"}));
}

TEST(MexpPreDefinedInfo, OneLineForm) {
  const TMexpPreDefinedInfo a{QStringLiteral("尖子"), QChar(u'↑'), QStringLiteral("名次"),
                              QStringLiteral("计数")};
  const TMexpPreDefinedInfo b{QString(), QChar(u'↕'), QString(), QString()};
  EXPECT_EQ(a.ToFNS(), QStringLiteral("尖子,↑,名次,计数"));
  const QString fns = TMexpPreDefinedInfo::ArrayToFNS({a, b});
  // Commas part the fields and a semicolon parts the records. The second record has only its
  // arrow, so its empty fields still show as commas.
  EXPECT_EQ(fns, QStringLiteral("尖子,↑,名次,计数;,↕,,"));
  EXPECT_EQ(TMexpPreDefinedInfo::CreateArrayFromFNS(fns), (QList<TMexpPreDefinedInfo>{a, b}));
  // A second field longer than one character is cut to its first one.
  EXPECT_EQ(TMexpPreDefinedInfo::CreateFromFNS(QStringLiteral("x,↓↓,y,z")).划界模式, QChar(u'↓'));

  EXPECT_EQ(TMexpPreDefinedInfo::ArrayToFNS({}), QString());
  EXPECT_TRUE(TMexpPreDefinedInfo::CreateArrayFromFNS(QString()).isEmpty());
  // In turn: an empty second field, three fields, five fields, and an empty record after or before
  // a semicolon.
  for (const char *bad : {"a,,b,c", "a,b,c", "a,b,c,d,e", "a,b,c,d;", ";a,b,c,d"})
    EXPECT_THROW(TMexpPreDefinedInfo::CreateArrayFromFNS(QString::fromUtf8(bad)), KwError) << bad;
}

TEST(Enumerations, TextConversions) {
  EXPECT_EQ(TLoginVerifyModeHelper::StringTo(QStringLiteral("手机")), TLoginVerifyMode::lvm手机);
  EXPECT_EQ(TLoginVerifyModeHelper::StringTo(QStringLiteral("帐号")), TLoginVerifyMode::lvm帐号);
  EXPECT_EQ(TLoginVerifyModeHelper::ToString(TLoginVerifyMode::lvm帐号), QStringLiteral("帐号"));
  try {
    // 账 and 帐 look alike but are different characters, and only the latter is accepted.
    TLoginVerifyModeHelper::StringTo(QStringLiteral("账号"));
    ADD_FAILURE();
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("TLoginVerifyModeHelper.StringTo"));
  }

  EXPECT_EQ(THVHelper::ChCharTo(QChar(u'横')), THV::H);
  EXPECT_EQ(THVHelper::ChCharTo(QChar(u'纵')), THV::V);
  EXPECT_EQ(THVHelper::ToChar(THV::V), QChar(u'纵'));
  EXPECT_EQ(THVHelper::Opposite(THV::H), THV::V);
  try {
    THVHelper::ChCharTo(QLatin1Char('H'));
    ADD_FAILURE();
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("THVHelper.ChCharTo"));
  }
}

TEST(Conversions, SmallOnes) {
  EXPECT_FALSE(Char01ToBoolean(QLatin1Char('0')));
  EXPECT_TRUE(Char01ToBoolean(QLatin1Char('1')));
  try {
    Char01ToBoolean(QLatin1Char('2'));
    ADD_FAILURE();
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("Char01ToBoolean"));
  }
  EXPECT_EQ(BooleanTo01(true), 1);
  EXPECT_EQ(BooleanTo01(false), 0);
  // The first flag counts two and the second one, so each pair gets its own number from 0 to 3.
  EXPECT_EQ(BooleanPairCase(false, false), 0);
  EXPECT_EQ(BooleanPairCase(false, true), 1);
  EXPECT_EQ(BooleanPairCase(true, false), 2);
  EXPECT_EQ(BooleanPairCase(true, true), 3);
  EXPECT_EQ(SignPairCase(-1, -1), 0);
  EXPECT_EQ(SignPairCase(-1, 1), 1);
  EXPECT_EQ(SignPairCase(1, -1), 2);
  EXPECT_EQ(SignPairCase(1, 1), 3);
  // A zero does not get a case of its own: with -1 it lands in 3, the same as two positive signs.
  EXPECT_EQ(SignPairCase(0, -1), 3);
  EXPECT_EQ(SignOfInt(-7), -1);
  EXPECT_EQ(SignOfInt(0), 0);
  EXPECT_EQ(SignOfDouble(2.5), 1);
  // Negative zero and NaN are neither above nor below zero, so both give 0.
  EXPECT_EQ(SignOfDouble(-0.0), 0);
  EXPECT_EQ(SignOfDouble(std::nan("")), 0);
  EXPECT_EQ(OrderToText(-1), QStringLiteral("第?名"));
  EXPECT_EQ(OrderToText(3), QStringLiteral("第3名"));
}

} // namespace
