// The built-in pinyin table, the dictionary's readings and the reading manager.

#include "engine/handict.h"
#include "engine/hanyin.h"
#include "engine/ziyinmanager.h"
#include "foundation/kwerror.h"
#include "foundation/textrules.h"
#include "support/scriptedprompter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Each call starts from a fresh list, so an empty result means GetYinsOfHW found no reading, not
// that an earlier call left something behind.
QStringList yinsOf(const QString &hw) {
  QStringList yins;
  HanDict().GetYinsOfHW(hw, yins);
  return yins;
}

} // namespace

// The order is part of the contract, because the dictionary refers to initials and finals by list
// position: N is 6, L is 7 and R is 17.
TEST(HanYinTable, InitialsAndFinalsInTableOrder) {
  EXPECT_EQ(HanYin::initials().join(QLatin1Char(',')),
            QStringLiteral("B,P,M,F,D,T,N,L,G,K,H,J,Q,X,ZH,CH,SH,R,Z,C,S,Y,W"));
  EXPECT_EQ(HanYin::finals().join(QLatin1Char(',')),
            QStringLiteral("a,o,e,i,u,v,ai,ei,ui,ao,ou,iu,ie,ve,er,an,en,in,un,vn,ang,eng,ing,"
                           "ong,uan,van,n,ng,iang,ian,iao,ua,ia,uang,uai,uo,iong"));
}

TEST(HanYinTable, EverySyllableSplitsAndIsWrittenInTheReadingForm) {
  // Stops the test early on a short or empty table, where the loop below would check little or
  // nothing.
  ASSERT_GT(HanYin::syllableCount(), 400);
  for (int j = 0; j < HanYin::syllableCount(); ++j) {
    const QStringView yin = HanYin::syllable(j);
    // Either half may be empty, but not both: ZHang gives ZH and ang, while an has no initial.
    const auto [sm, ym] = HanYin::splitSyllable(yin);
    SCOPED_TRACE(yin.toString().toStdString());
    EXPECT_FALSE(sm.isEmpty() && ym.isEmpty());
    EXPECT_TRUE(sm.isEmpty() || HanYin::initials().contains(sm));
    EXPECT_TRUE(ym.isEmpty() || HanYin::finals().contains(ym));
    // Only the syllable M goes without a final.
    EXPECT_TRUE(!ym.isEmpty() || yin == u"M");
    // u-umlaut is v after J, Q, X and Y: no Ju, Juan, Jue, Jun.
    if (sm == u"J" || sm == u"Q" || sm == u"X" || sm == u"Y") {
      EXPECT_FALSE(ym.startsWith(u'u'));
    }
    // The strict comparison of folded neighbours also rules out duplicates and two syllables that
    // differ only in case.
    if (j > 0) {
      EXPECT_LT(foldAZ(HanYin::syllable(j - 1).toString()), foldAZ(yin.toString()))
          << "sorted ignoring case";
    }
  }
}

TEST(HanYinTable, CharactersAreCjkOncePerSyllableAndInCodePointOrder) {
  for (int j = 0; j < HanYin::syllableCount(); ++j) {
    const QStringView chars = HanYin::characters(j);
    ASSERT_FALSE(chars.isEmpty()) << HanYin::syllable(j).toString().toStdString();
    for (qsizetype i = 0; i < chars.size(); ++i) {
      // Characters in this range take one UTF-16 unit each, so stepping through the view by QChar
      // visits whole characters.
      EXPECT_TRUE(chars[i] >= QChar(0x4E00) && chars[i] <= QChar(0x9FA5));
      // Strictly rising order means no character repeats within one syllable. It may still appear
      // under another, as 乐 does under Le and Yve.
      if (i > 0) {
        EXPECT_LT(chars[i - 1], chars[i]);
      }
    }
  }
  EXPECT_THROW(HanYin::syllable(HanYin::syllableCount()), KwError);
}

TEST(HanDict, ListsAgreeWithTheTable) {
  const THanDict &d = HanDict();
  // The loop below indexes the info list by the same j, so a wrong size must end the test here.
  ASSERT_EQ(d.HCYinList().size(), HanYin::syllableCount());
  qsizetype entries = 0;
  for (int j = 0; j < d.HCYinList().size(); ++j) {
    const THCYinInfo &info = d.HCYinInfoList()[j];
    const auto [sm, ym] = HanYin::splitSyllable(d.HCYinList()[j]);
    // An index of -1 marks an absent half: the final of M, for example, or the initial of an.
    EXPECT_EQ(info.SMYinIndex, sm.isEmpty() ? -1 : d.SMYinList().indexOf(sm));
    EXPECT_EQ(info.YMYinIndex, ym.isEmpty() ? -1 : d.YMYinList().indexOf(ym));
    entries += info.HCIndexes.size();
  }
  // Counts the same links from the other side. A character with two readings adds 2 here and 1 to
  // each of two syllables above, so the totals must agree.
  qsizetype fromCharacters = 0;
  for (int i = 0; i < d.HCList().size(); ++i) {
    const QList<int> &yins = d.HCInfoList()[i].YinIndexes;
    ASSERT_FALSE(yins.isEmpty());
    for (qsizetype k = 1; k < yins.size(); ++k)
      EXPECT_LT(yins[k - 1], yins[k]) << "a character's readings are in table order";
    fromCharacters += yins.size();
  }
  EXPECT_EQ(entries, fromCharacters);
  // The set drops repeats, so equal sizes mean that each character is listed once.
  EXPECT_EQ(QSet<QChar>(d.HCList().cbegin(), d.HCList().cend()).size(), d.HCList().size());
}

TEST(HanDict, KnownCharacters) {
  struct Case {
    const char16_t *hc;
    QStringList yins;
  };
  // Expected readings follow table order, which ignores case, so ou comes before Qv.
  const Case cases[] = {
      {u"张", {QStringLiteral("ZHang")}},
      {u"乐", {QStringLiteral("Le"), QStringLiteral("Yve")}},
      {u"绿", {QStringLiteral("Lu"), QStringLiteral("Lv")}},
      {u"居", {QStringLiteral("Jv")}},
      {u"嗯", {QStringLiteral("n"), QStringLiteral("ng")}},
      {u"呣", {QStringLiteral("M")}},
      {u"区", {QStringLiteral("ou"), QStringLiteral("Qv")}},
      {u"行", {QStringLiteral("Hang"), QStringLiteral("Heng"), QStringLiteral("Xing")}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(yinsOf(QString::fromUtf16(c.hc)), c.yins) << QString::fromUtf16(c.hc).toStdString();
}

// The result is the full product, here 2 x 3 = 6 readings. With Yve at 1 and Heng at 1, "Yve Heng"
// lands at index 1 + 2 * 1 = 3.
TEST(HanDict, ReadingsOfAWordVaryTheEarlierCharactersFastest) {
  // 乐: Le, Yve; 行: Hang, Heng, Xing.
  EXPECT_EQ(yinsOf(QStringLiteral("乐行")),
            (QStringList{QStringLiteral("Le Hang"), QStringLiteral("Yve Hang"),
                         QStringLiteral("Le Heng"), QStringLiteral("Yve Heng"),
                         QStringLiteral("Le Xing"), QStringLiteral("Yve Xing")}));
  // A character outside the table is skipped; none known gives nothing.
  EXPECT_EQ(yinsOf(QStringLiteral("A乐")),
            (QStringList{QStringLiteral("Le"), QStringLiteral("Yve")}));
  // The list itself is empty; it does not hold one empty reading.
  EXPECT_TRUE(yinsOf(QStringLiteral("Tom ·")).isEmpty());
}

TEST(HanDict, MakeupOfReadings) {
  const THanDict &d = HanDict();
  QList<int> makeup;
  // Leading, doubled and trailing blanks add no entries, and converting back yields single blanks.
  d.GetMakeupOfHWYin(QStringLiteral(" ZHang  San "), makeup);
  ASSERT_EQ(makeup.size(), 2);
  EXPECT_EQ(d.HCYinList()[makeup[0]], QStringLiteral("ZHang"));
  EXPECT_EQ(d.MakeupToHWYin(makeup), QStringLiteral("ZHang San"));

  // An unknown syllable keeps its place as -1, so the makeup still has one entry per syllable, but
  // it can no longer be turned back into text.
  QList<int> lower;
  d.GetMakeupOfHWYin(QStringLiteral("zhang san"), lower);
  EXPECT_EQ(lower, (QList<int>{-1, -1})) << "syllable texts are case-sensitive";
  EXPECT_THROW(d.MakeupToHWYin(lower), KwError);

  // This overload reads characters instead of syllables. The blank and the A leave no entry, not
  // even -1, so four characters give two.
  QList<int> word;
  d.GetMakeupOfHW(QStringLiteral("张 A三"), word);
  EXPECT_EQ(word.size(), 2);
}

// The letter keeps its case, so a syllable without an initial gives a lower-case one, and ZH
// counts as Z alone.
TEST(HanDict, PYMIsTheFirstLetterOfEachSyllable) {
  EXPECT_EQ(HWYinToPYM(QStringLiteral("ZHang San")), QStringLiteral("ZS"));
  EXPECT_EQ(HWYinToPYM(QStringLiteral("an  Lv ")), QStringLiteral("aL"));
  EXPECT_EQ(HWYinToPYM(QString()), QString());
}

TEST(ZiYinManager, ReadingsPerCharacterMatchTheDictionary) {
  const T字音Manager m;
  const THanDict &d = HanDict();
  ASSERT_EQ(m.HC_Yins.size(), d.HCList().size());
  int polyphonic = 0;
  for (int i = 0; i < d.HCList().size(); ++i) {
    QStringList yins;
    for (int j : d.HCInfoList()[i].YinIndexes)
      yins.append(d.HCYinList()[j]);
    EXPECT_EQ(m.HC_Yins.value(d.HCList()[i]), yins);
    // The comparison adds 1 for a character with several readings and 0 otherwise.
    polyphonic += yins.size() > 1;
  }
  EXPECT_EQ(m.多音字_常用音.size(), polyphonic);
  EXPECT_TRUE(m.多音字_常用音.value(QChar(u'单')).作姓常用音.isEmpty());
}

TEST(ZiYinManager, DefaultReadingOfNames) {
  T字音Manager m;
  // Until the usual readings are loaded a polyphonic character gives nothing.
  EXPECT_EQ(m.Get姓名默认读音(QStringLiteral("单小明")), QStringLiteral("Xiao Ming"));

  QJsonArray ja;
  ja.append(QJsonObject{{QStringLiteral("HC"), QStringLiteral("单")},
                        {QStringLiteral("作姓常用音"), QStringLiteral("SHan")},
                        {QStringLiteral("作名常用音"), QStringLiteral("Dan")}});
  // An HC of two characters is accepted and sets the reading of 乐. The missing surname key leaves
  // that reading empty.
  ja.append(QJsonObject{{QStringLiteral("HC"), QStringLiteral("乐乐")},
                        {QStringLiteral("作名常用音"), QStringLiteral("Le")}});
  m.Load多音字常用音FromJoArray(ja);
  EXPECT_EQ(m.Get姓名默认读音(QStringLiteral("单小明")), QStringLiteral("SHan Xiao Ming"));
  // Position decides: 单 is read Dan here because it is not the first character.
  EXPECT_EQ(m.Get姓名默认读音(QStringLiteral("王单明")), QStringLiteral("Wang Dan Ming"));
  // Without a surname reading the first character takes the given-name reading.
  EXPECT_EQ(m.Get姓名默认读音(QStringLiteral("乐明")), QStringLiteral("Le Ming"));
  // Blanks, Latin letters and characters outside the table are skipped.
  EXPECT_EQ(m.Get姓名默认读音(QStringLiteral("王 A·明")), QStringLiteral("Wang Ming"));
}

TEST(ZiYinManager, LoadingStopsAtAnElementThatNamesNoPolyphonicCharacter) {
  // The three cases are an empty HC, a character with a single reading and one outside the table.
  for (const QString &bad : {QString(), QStringLiteral("王"), QStringLiteral("X")}) {
    T字音Manager m;
    QJsonArray ja;
    ja.append(QJsonObject{{QStringLiteral("HC"), QStringLiteral("单")},
                          {QStringLiteral("作姓常用音"), QStringLiteral("SHan")}});
    ja.append(QJsonObject{{QStringLiteral("HC"), bad}});
    // This valid element comes after the bad one and shows whether loading went on.
    ja.append(QJsonObject{{QStringLiteral("HC"), QStringLiteral("乐")},
                          {QStringLiteral("作名常用音"), QStringLiteral("Le")}});
    try {
      m.Load多音字常用音FromJoArray(ja);
      ADD_FAILURE() << "no exception for " << bad.toStdString();
    } catch (const KwError &e) {
      EXPECT_EQ(e.message(),
                QStringLiteral("T字音Manager.Load多音字常用音FromJoArray(%1)").arg(bad));
    }
    // Elements before the bad one stay applied; nothing is rolled back, so a caller that catches
    // the error holds a partly loaded manager.
    EXPECT_EQ(m.多音字_常用音.value(QChar(u'单')).作姓常用音, QStringLiteral("SHan"));
    EXPECT_TRUE(m.多音字_常用音.value(QChar(u'乐')).作名常用音.isEmpty());
  }
}

TEST(ZiYinManager, BuiltInUsualReadingsLoadAndUseTheTableSyllables) {
  const QJsonArray ja = HanYin::usualReadingsJson();
  T字音Manager m;
  ASSERT_EQ(ja.size(), m.多音字_常用音.size());
  for (const QJsonValue &v : ja) {
    const QJsonObject o = v.toObject();
    const QStringList yins = m.HC_Yins.value(o.value(QStringLiteral("HC")).toString().front());
    // A usual reading must match one of the character's own syllables exactly, so an empty one
    // fails too.
    EXPECT_TRUE(yins.contains(o.value(QStringLiteral("作姓常用音")).toString()));
    EXPECT_TRUE(yins.contains(o.value(QStringLiteral("作名常用音")).toString()));
  }
  m.Load多音字常用音FromJoArray(ja);
  EXPECT_EQ(m.Get姓名默认读音(QStringLiteral("单单")), QStringLiteral("SHan Dan"));
  // 行 has Hang, Heng and Xing in table order, so Xing shows that the loaded reading is used and
  // not simply the first.
  EXPECT_EQ(m.Get姓名默认读音(QStringLiteral("曾行")), QStringLiteral("Zeng Xing"));
}
