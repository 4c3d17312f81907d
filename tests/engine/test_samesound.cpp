// The sound model of the dictionary and the same-sound name checker.

#include "engine/handict.h"
#include "engine/hwcheckret.h"
#include "engine/xmsoundsdefine.h"
#include "foundation/kwerror.h"

#include <gtest/gtest.h>

namespace {

TXMSoundsDefine defineOf(const QString &text) {
  TXMSoundsDefine d;
  d.LoadItemsFromText(text);
  return d;
}

QString errorOf(const QString &sm, const QString &ym) {
  try {
    THanDict d(defineOf(sm), defineOf(ym));
  } catch (const KwError &e) {
    return e.message();
  }
  return QString();
}

// The groups of input positions that the checker finds.
QList<QList<int>> groupsOf(const QStringList &readings) {
  QStringList names;
  for (qsizetype i = 0; i < readings.size(); ++i)
    names.append(QStringLiteral("n%1").arg(i));
  const THWCheckRET ret(names, readings);
  QList<QList<int>> groups;
  for (const THWSoundInfo *s : ret.易混组List())
    groups.append(s->ToItemIndexArray());
  return groups;
}

} // namespace

TEST(HanDictSounds, BuiltInDefinitionsNumberSingleSoundsFirstThenGroups) {
  const THanDict &d = HanDict();
  // 23 initials, 11 of them in 5 groups; 37 finals, 10 of them in 5 groups.
  ASSERT_EQ(d.SMSoundInfoList().size(), 12 + 5);
  ASSERT_EQ(d.YMSoundInfoList().size(), 27 + 5);
  EXPECT_EQ(d.SMSoundInfoList()[0].SoundKind, TSoundKind::sk单);
  EXPECT_EQ(d.SMSoundInfoList()[0].YinIndexes, QList<int>{0}); // B
  const TSMSoundInfo &nlr = d.SMSoundInfoList()[12];
  EXPECT_EQ(nlr.SoundKind, TSoundKind::sk混);
  EXPECT_EQ(nlr.YinIndexes, (QList<int>{6, 7, 17})); // N, L, R
  for (int i : nlr.YinIndexes)
    EXPECT_EQ(d.SMYinInfoList()[i].SoundIndex, 12);
  EXPECT_EQ(d.YMSoundInfoList().back().YinIndexes,
            (QList<int>{int(d.YMYinList().indexOf(QStringLiteral("ian"))),
                        int(d.YMYinList().indexOf(QStringLiteral("iang")))}));

  // Every syllable has one sound record; each record lists its syllables once.
  QList<int> seen(d.HCYinList().size(), 0);
  for (int k = 0; k < d.HCSoundInfoList().size(); ++k)
    for (int j : d.HCSoundInfoList()[k].HCYinIndexes) {
      ++seen[j];
      EXPECT_EQ(d.GetSoundOfHCYin(j), k);
    }
  EXPECT_EQ(seen, QList<int>(d.HCYinList().size(), 1));
  EXPECT_EQ(d.GetSoundOfHCYin(-1), -1);
}

TEST(HanDictSounds, InvalidDefinitionsAreRefused) {
  const QString sm = QString::fromUtf16(kXMSMSoundsDefineText);
  const QString ym = QString::fromUtf16(kXMYMSoundsDefineText);
  const QString smError = QStringLiteral("Check混SMSoundsDefine");
  const QString ymError = QStringLiteral("Check混YMSoundsDefine");
  EXPECT_EQ(errorOf(sm, ym), QString());
  EXPECT_EQ(errorOf(QStringLiteral("N,L"), QStringLiteral("an,ang")), QString());
  EXPECT_EQ(errorOf(QString(), ym), smError);                 // no group
  EXPECT_EQ(errorOf(QStringLiteral("N,L;"), ym), smError);    // an empty group
  EXPECT_EQ(errorOf(QStringLiteral("N,L;L,R"), ym), smError); // L twice
  EXPECT_EQ(errorOf(QStringLiteral("N,N"), ym), smError);     // twice in one group
  EXPECT_EQ(errorOf(QStringLiteral("n,l"), ym), smError);     // not initials
  EXPECT_EQ(errorOf(sm, QStringLiteral("an,AN")), ymError);
  EXPECT_EQ(errorOf(QStringLiteral("X1"), QStringLiteral("X2")), smError); // initials first
}

TEST(HWCheckRET, WhichReadingsSoundAlike) {
  struct Case {
    const char *a;
    const char *b;
    bool alike;
  };
  const Case cases[] = {
      {"ZHang San", "ZHang SHan", true}, // S and SH
      {"Li Ming", "Ni Ming", true},      // N, L, R
      {"Ri", "Li", true},
      {"Lin", "Ling", true}, // in, ing
      {"an", "ang", true},
      {"Zi", "ZHi", true},
      {"Fan", "Han", true},     // F, H
      {"Fang", "Huang", false}, // ang and uang are not grouped
      {"Huan", "Huang", true},  // uan, uang
      {"ZHang San", "ZHang San Feng", false},
      {"Li", "Lv", false},
      {"Ba", "Pa", false},
  };
  for (const Case &c : cases) {
    const auto groups = groupsOf({QString::fromLatin1(c.a), QString::fromLatin1(c.b)});
    EXPECT_EQ(groups.size(), c.alike ? 1 : 0) << c.a << " / " << c.b;
  }
}

TEST(HWCheckRET, EntriesAndTheOrderOfGroups) {
  const QStringList names = {QStringLiteral("张三"), QStringLiteral("李明"), QStringLiteral("王五"),
                             QStringLiteral("张三"), QStringLiteral("倪明"), QStringLiteral("张珊"),
                             QStringLiteral("张三")};
  const QStringList readings = {QStringLiteral("ZHang San"), QStringLiteral("Li Ming"),
                                QStringLiteral("Wang Wu"),   QStringLiteral("ZHang San"),
                                QStringLiteral("Ni Ming"),   QStringLiteral("ZHang SHan"),
                                QStringLiteral("ZHang San")};
  const THWCheckRET ret(names, readings);
  ASSERT_EQ(ret.Items().size(), 7);
  EXPECT_EQ(ret.Items()[4]->HW, QStringLiteral("倪明"));
  EXPECT_EQ(ret.Items()[4]->Index, 4);

  const THWYinInfo *zs = ret.HWYinInfo(QStringLiteral("ZHang San"));
  ASSERT_NE(zs, nullptr);
  EXPECT_EQ(zs->Items.size(), 3);
  EXPECT_EQ(zs->HWYinMakeup.size(), 2);
  EXPECT_EQ(ret.HWSoundInfos().size(), 3);

  ASSERT_EQ(ret.易混组List().size(), 2);
  const THWSoundInfo *first = ret.易混组List()[0];
  EXPECT_EQ(first, zs->HWSoundInfo);
  EXPECT_EQ(first->ToItemIndexArray(), (QList<int>{0, 3, 5, 6}));
  EXPECT_EQ(first->HWYins,
            (QStringList{QStringLiteral("ZHang San"), QStringLiteral("ZHang SHan")}));
  EXPECT_EQ(ret.易混组List()[1]->ToItemIndexArray(), (QList<int>{1, 4}));
}

TEST(HWCheckRET, DistinctSoundsGiveNoGroup) {
  EXPECT_TRUE(
      groupsOf({QStringLiteral("ZHang San"), QStringLiteral("Li Si"), QStringLiteral("Wang Wu")})
          .isEmpty());
  EXPECT_TRUE(groupsOf({}).isEmpty());
}

TEST(HWCheckRET, EmptyReadingsAreInNoGroup) {
  // "Tom", "·" or a name outside the table have no reading: they must not be forced apart.
  EXPECT_TRUE(
      groupsOf({QString(), QStringLiteral("Li"), QStringLiteral("  "), QString()}).isEmpty());
}

TEST(HWCheckRET, UnknownSyllablesSoundLikeNothingElse) {
  // The same stored reading still groups; different readings with unknown syllables do not,
  // nor does a reading with an unknown syllable group with a known one.
  EXPECT_EQ(
      groupsOf({QStringLiteral("ZHang xx"), QStringLiteral("ZHang yy"), QStringLiteral("ZHang xx"),
                QStringLiteral("zhang San"), QStringLiteral("ZHang San")}),
      (QList<QList<int>>{{0, 2}}));
}

TEST(HWCheckRET, ListsOfDifferentLengthsAreRefused) {
  EXPECT_THROW(THWCheckRET({QStringLiteral("a")}, {}), KwError);
}

TEST(HWCheckRET, ChecksDoNotGrowTheDictionary) {
  const int before = int(HanDict().HCSoundInfoList().size());
  groupsOf({QStringLiteral("ZHang San"), QStringLiteral("Li Si"), QStringLiteral("Wang Wu")});
  EXPECT_EQ(HanDict().HCSoundInfoList().size(), before);
}
