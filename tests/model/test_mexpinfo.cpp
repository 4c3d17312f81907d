// Segment descriptions: text form, titles, ranges over mark items, enabling rules, the
// single-limit access of predefined items, and the parameters that realise them.

#include "foundation/kwerror.h"
#include "model/mexpara.h"
#include "model/mexpinfo.h"
#include "support/marktask.h"

#include <gtest/gtest.h>

namespace {

// FNSTo looks predefined names up here and stores a pointer to the entry, not a copy. The list
// must therefore outlive the items read with it and must not be changed meanwhile.
const QList<TMexpPreDefinedInfo> kDefs = {
    {QStringLiteral("尖子生"), QChar(0x2191), QStringLiteral("分值"), QStringLiteral("计数")},
    {QStringLiteral("后进生"), QChar(0x2193), QString(), QString()},
};

// Builds an item the way a user would define one. By default the interval is over marks, counted
// from the top, in the plain counting mode.
TMexpInfo userItem(const TInterval &iv, TPBStyle pbs = TPBStyle::pbs分值, int dr = 1,
                   TPVStyle pvs = TPVStyle::pvs计数) {
  TMexpInfo e;
  e.MexpKind = mexpkUserDefined;
  e.Interval = iv;
  e.PBStyle = pbs;
  e.顺倒DR = dr;
  e.PVStyle = pvs;
  return e;
}

TEST(MexpInfo, TextFormRoundTrips) {
  struct Case {
    const char *text;
    bool fromFacade;
    TMexpKind kind;
    bool family;
    TPBStyle pbs;
    int dr;
  };
  // A text has three parts: the kind with the title, the basis with the interval, and the mode.
  // The lead character gives the kind: ~ user-defined, ↑ and ↓ automatic, a dot predefined. 分
  // means marks, 顺 ranks from the top and 倒 ranks from the bottom, the one case where 顺倒DR is -1.
  // A round bracket leaves its limit out, and a missing number leaves that side open.
  const Case cases[] = {
      {"~尖子|分[90-100]|计数", true, mexpkUserDefined, false, TPBStyle::pbs分值, 1},
      {"↑|分(82.5-|计数", true, mexpkAutoH, true, TPBStyle::pbs分值, 1},
      {"↓|倒-12]|拟值", true, mexpkAutoL, true, TPBStyle::pbs名次, -1},
      {"↑前8人|顺-8]|计数", false, mexpkAutoH, false, TPBStyle::pbs名次, 1},
      {".尖子生|分[-|计数", true, mexpkPreDefined, false, TPBStyle::pbs分值, 1},
      {".后进生|倒[3-|拟值", true, mexpkPreDefined, false, TPBStyle::pbs名次, -1},
      {"~|顺[1-50]|计数", true, mexpkUserDefined, false, TPBStyle::pbs名次, 1},
      {"~负|分[-5-0)|计数", true, mexpkUserDefined, false, TPBStyle::pbs分值, 1},
  };
  for (const Case &c : cases) {
    const QString text = QString::fromUtf8(c.text);
    const TMexpInfo e = TMexpInfo::FNSTo(text, c.fromFacade, kDefs);
    EXPECT_EQ(e.MexpKind, c.kind) << c.text;
    // An automatic item is a family when it has no title and is read from a facade list; "↑前8人"
    // has a title and is read outside one.
    EXPECT_EQ(e.IsAmily, c.family) << c.text;
    EXPECT_EQ(e.PBStyle, c.pbs) << c.text;
    EXPECT_EQ(e.顺倒DR, c.dr) << c.text;
    // The writer must reproduce the text character for character, including which bracket or
    // number was absent.
    EXPECT_EQ(e.ToFNS(), text) << c.text;
    EXPECT_FALSE(e.HasObj());
  }
  const TMexpInfo pre = TMexpInfo::FNSTo(QStringLiteral(".后进生|倒[3-|拟值"), true, kDefs);
  // Compares addresses: the item has to refer to the very entry in kDefs.
  EXPECT_EQ(pre.Predinfo, &kDefs[1]);
  EXPECT_EQ(pre.PVStyle, TPVStyle::pvs拟值);
  EXPECT_EQ(pre.Interval, TInterval::Create左闭(3));
  // A negative limit reads back.
  const TMexpInfo neg = TMexpInfo::FNSTo(QStringLiteral("~负|分[-5-0)|计数"), true, kDefs);
  // In "-5-0" the first minus is a sign and the second separates the limits, giving -5 and 0.
  EXPECT_EQ(neg.Interval.lLimit, -5);
  EXPECT_EQ(neg.Interval.rLimit, 0);
  // A family's text read outside a facade list is a single automatic item without title.
  const TMexpInfo single = TMexpInfo::FNSTo(QStringLiteral("↑|分(82.5-|计数"), false, kDefs);
  EXPECT_FALSE(single.IsAmily);
  EXPECT_TRUE(single.SpecifiedTitle.isEmpty());
  // A family has no title of its own, so one set by hand is dropped on writing. Written out, it
  // would read back as a single item.
  TMexpInfo fam = TMexpInfo::FNSTo(QStringLiteral("↑|分(82.5-|计数"), true, kDefs);
  fam.SpecifiedTitle = QStringLiteral("x");
  EXPECT_EQ(fam.ToFNS(), QStringLiteral("↑|分(82.5-|计数"));
}

TEST(MexpInfo, UnreadableTextsAreRefused) {
  // Each text breaks one rule: a missing third part, an unknown lead character, an unknown basis,
  // an unknown mode, a predefined name not in kDefs, an unquoted blank in the title, an interval
  // without brackets, and an empty middle part.
  for (const char *bad :
       {"~尖子|分[90-100]", "#尖子|分[90-100]|计数", "~尖子|名[1-2]|计数", "~尖子|分[90-100]|精细",
        ".未知|分[90-|计数", "~尖 子|分[90-100]|计数", "~尖子|分90-100|计数", "~尖子||计数"}) {
    EXPECT_THROW(TMexpInfo::FNSTo(QString::fromUtf8(bad), true, kDefs), KwError) << bad;
  }
}

TEST(MexpInfo, Titles) {
  TMexpInfo e = userItem(TInterval::Create左闭右闭(90, 100));
  // Without a specified title CalcTitle falls back to the native one, which is built from the
  // basis and the interval.
  EXPECT_EQ(e.CalcNativeTitle(), QStringLiteral("分值[90-100]"));
  EXPECT_EQ(e.CalcTitle(), QStringLiteral("分值[90-100]"));
  EXPECT_EQ(e.CalcStr均衡模式(), QStringLiteral("常规"));
  EXPECT_EQ(e.CalcStr均衡范围(), QStringLiteral("分值[90-100]"));
  e.SpecifiedTitle = QStringLiteral("尖子");
  EXPECT_EQ(e.CalcTitle(), QStringLiteral("尖子"));

  // For ranks the unit 名 goes after the last number and before the closing bracket. It stays when
  // the right side is open, as in "[1-名".
  EXPECT_EQ(userItem(TInterval::Create左闭右闭(1, 50), TPBStyle::pbs名次).CalcNativeTitle(),
            QStringLiteral("顺数[1-50名]"));
  EXPECT_EQ(userItem(TInterval::Create左闭(1), TPBStyle::pbs名次, -1).CalcNativeTitle(),
            QStringLiteral("倒数[1-名"));
  EXPECT_EQ(userItem(TInterval::Create右开(8), TPBStyle::pbs名次).CalcNativeTitle(),
            QStringLiteral("顺数-8名)"));

  TMexpInfo fam = userItem(TInterval::Create左开(82.5), TPBStyle::pbs分值, 1, TPVStyle::pvs拟值);
  fam.MexpKind = mexpkAutoH;
  fam.IsAmily = true;
  // A family's title comes from its direction alone. Its interval of 82.5 shows up neither there
  // nor in the range, which is a row of dashes.
  EXPECT_EQ(fam.CalcTitle(), QStringLiteral("高优方向自动均衡"));
  EXPECT_EQ(fam.CalcStr均衡模式(), QStringLiteral("逐点"));
  EXPECT_EQ(fam.CalcStr均衡范围(), QStringLiteral("---------"));
  fam.MexpKind = mexpkAutoL;
  EXPECT_EQ(fam.CalcTitle(), QStringLiteral("低差方向自动均衡"));
  // The same item as a single one takes its own title with the arrow of its kind in front. The
  // mode text goes 常规 for a user item, 逐点 for a family and 精细 for a single automatic item.
  fam.IsAmily = false;
  fam.SpecifiedTitle = QStringLiteral("后6人");
  EXPECT_EQ(fam.CalcTitle(), QStringLiteral("↓后6人"));
  EXPECT_EQ(fam.CalcStr均衡模式(), QStringLiteral("精细"));

  // Completeness of the range.
  EXPECT_EQ(userItem(TInterval::Create左闭(60)).CalcStr均衡范围(), QStringLiteral("分值[60-"));
  // A limit of -1 stands for one not entered yet. [60, -1] is therefore incomplete and asks to be
  // set, while an interval that has just a left limit, as above, is complete.
  TInterval half = TInterval::Create左闭右闭(60, -1);
  EXPECT_EQ(userItem(half).CalcStr均衡范围(), QStringLiteral("?\?(双击设置)"));
  EXPECT_EQ(userItem(TInterval{}).CalcStr均衡范围(), QStringLiteral("?\?(双击设置)"));
}

TEST(MexpInfo, RankTextsAndSingleLimitAccess) {
  // The fraction in 2.5 is dropped in the rank text, giving 第2名, and the unset -1 prints as a
  // question mark. An interval without the limit asked for throws instead.
  TMexpInfo e = userItem(TInterval::Create左闭右闭(2.5, -1), TPBStyle::pbs名次, -1);
  EXPECT_EQ(e.lLimitTo第名(), QStringLiteral("第2名"));
  EXPECT_EQ(e.rLimitTo第名(), QStringLiteral("第?名"));
  EXPECT_EQ(e.lLimitTo顺倒第名(), QStringLiteral("倒数第2名"));
  EXPECT_THROW(userItem(TInterval{}).lLimitTo第名(), KwError);
  EXPECT_THROW(userItem(TInterval{}).rLimitTo顺倒第名(), KwError);

  // "↓" with ranks from the top edits the left limit; with marks the right one.
  const TMexpPreDefinedInfo down{QStringLiteral("后进"), QChar(0x2193), {}, {}};
  // Ranked from the top, the weakest students have the largest ranks, so "from rank 40 on" needs
  // the left limit.
  TMexpInfo p = userItem(TInterval::Create左闭(-1), TPBStyle::pbs名次, 1);
  p.MexpKind = mexpkPreDefined;
  p.Predinfo = &down;
  p.LimitSet_WhenPreDefinedUpDown(40);
  EXPECT_EQ(p.Interval.lLimit, 40);
  EXPECT_EQ(p.LimitGet_WhenPreDefinedUpDown(), 40);
  EXPECT_EQ(p.LimitGetTo第名_WhenPreDefinedUpDown(), QStringLiteral("第40名"));
  // By marks the weakest are those up to a value, so the limit changes sides. The reset replaces
  // the whole interval, and the earlier left limit of 40 must not survive it.
  p.PBStyle = TPBStyle::pbs分值;
  p.IntervalReset_WhenPreDefinedUpDown(60);
  EXPECT_EQ(p.Interval, TInterval::Create右闭(60));
  // "↑" with ranks from the top: (unbounded, value].
  const TMexpPreDefinedInfo up{QStringLiteral("尖子"), QChar(0x2191), {}, {}};
  p.Predinfo = &up;
  p.PBStyle = TPBStyle::pbs名次;
  p.IntervalReset_WhenPreDefinedUpDown(50);
  EXPECT_EQ(p.Interval, TInterval::Create右闭(50));
  // Counted from the bottom, the best students have the largest ranks, so ↑ now needs the left
  // limit: [30, open).
  p.顺倒DR = -1;
  p.IntervalReset_WhenPreDefinedUpDown(30);
  EXPECT_EQ(p.Interval, TInterval::Create左闭(30));
  const TMexpPreDefinedInfo both{QStringLiteral("中段"), QChar(0x2195), {}, {}};
  p.Predinfo = &both;
  // ↕ has no single limit to edit, and reading it gives 0 rather than an error.
  EXPECT_EQ(p.LimitGet_WhenPreDefinedUpDown(), 0);
}

class MexpInfoOnMarks : public ::testing::Test {
protected:
  // The marks must all be in before derive, which builds the items and averages the tests read.
  // The average is (95 + 90 + 90 + 80) / 4 = 88.75. m points into t and is valid as long as t is.
  MexpInfoOnMarks() : t(2, {QStringLiteral("数学")}) {
    t.addMarks({95, 90, 90, 80});
    t.derive();
    m = t.mubject(0);
  }
  MarkTask t;
  TMubject *m = nullptr;
};

TEST_F(MexpInfoOnMarks, ParametersCollectWholeTieGroups) {
  TMexpInfo byMark = userItem(TInterval::Create左闭右闭(90, 100));
  // 95 is rank 1 and both 90s share rank 2, so ranks 1 to 2 take three students, the same ones as
  // marks from 90 to 100.
  TMexpInfo byRank = userItem(TInterval::Create左闭右闭(1, 2), TPBStyle::pbs名次);
  for (TMexpInfo *e : {&byMark, &byRank}) {
    // The parameter enters itself in the mark items it covers and leaves them when it is destroyed
    // at the end of the round. That is why each round finds itself alone there, and the list is
    // empty after the loop.
    TMexpara p(m, e, false);
    ASSERT_EQ(p.MarkItems.size(), 2);
    EXPECT_EQ(p.MarkItems[0]->Mark, 95);
    EXPECT_EQ(p.MarkItems[1]->Mark, 90);
    EXPECT_EQ(p.NOA(), 3);
    EXPECT_DOUBLE_EQ(p.符涉Ratio, 0.75);
    // The distances from the average add up to 6.25 + 2 * 1.25 = 8.75, each tied student counting
    // separately.
    EXPECT_DOUBLE_EQ(p.MextremeSUM, (95 - 88.75) + 2 * (90 - 88.75));
    EXPECT_DOUBLE_EQ(p.MextremeAVG, p.MextremeSUM / 3);
    EXPECT_EQ(p.IndexInAmily, -1);
    EXPECT_EQ(m->MarkItems.Item(1)->Mexparas, QList<TMexpara *>{&p});
  }
  EXPECT_TRUE(m->MarkItems.Item(1)->Mexparas.isEmpty());
  TMexpInfo none = userItem(TInterval::Create左闭右闭(0, 10));
  TMexpara empty(m, &none, false);
  EXPECT_EQ(empty.NOA(), 0);
  // With no students in range the average is 0, not the result of a division by zero.
  EXPECT_EQ(empty.MextremeAVG, 0);
  // Ranks from the bottom: 80 is 1st, the two 90s 2nd.
  TMexpInfo bottom = userItem(TInterval::Create左闭右闭(1, 2), TPBStyle::pbs名次, -1);
  TMexpara b(m, &bottom, false);
  EXPECT_EQ(b.NOA(), 3);
  // Items run from the highest mark down, so 90 comes first; 95 is fourth from the bottom and
  // falls outside.
  EXPECT_EQ(b.MarkItems.first()->Mark, 90);
}

TEST_F(MexpInfoOnMarks, CheckCanEnable) {
  EXPECT_TRUE(userItem(TInterval::Create左闭右闭(80, 95)).CheckCanEnable(m));
  // The same range that may be counted is refused in this mode because it lies on both sides of
  // the average 88.75. From 90 to 95 it stays on one side and is accepted.
  EXPECT_FALSE(userItem(TInterval::Create左闭右闭(80, 95), TPBStyle::pbs分值, 1, TPVStyle::pvs拟值)
                   .CheckCanEnable(m));
  EXPECT_TRUE(userItem(TInterval::Create左闭右闭(90, 95), TPBStyle::pbs分值, 1, TPVStyle::pvs拟值)
                  .CheckCanEnable(m));
  // Three ranges that cannot be enabled in any case: one that no student reaches, one with a limit
  // still unset, and one with its limits reversed.
  EXPECT_FALSE(userItem(TInterval::Create左闭右闭(96, 100)).CheckCanEnable(m));
  EXPECT_FALSE(userItem(TInterval::Create左闭右闭(80, -1)).CheckCanEnable(m));
  EXPECT_FALSE(userItem(TInterval::Create左闭右闭(95, 80)).CheckCanEnable(m));
  // The open left limit at the average keeps the family wholly on the high side, with students at
  // the average excluded.
  TMexpInfo fam =
      userItem(TInterval::Create左开(m->Maverage), TPBStyle::pbs分值, 1, TPVStyle::pvs拟值);
  fam.MexpKind = mexpkAutoH;
  fam.IsAmily = true;
  EXPECT_TRUE(fam.CheckCanEnable(m));
}

TEST(MexpInfo, SegmentTitles) {
  // The writer quotes a title the reader would split, so even such a title reads back.
  TMexpInfo odd = userItem(TInterval::Create左闭右闭(1, 2));
  odd.SpecifiedTitle = QStringLiteral("尖 子|甲");
  EXPECT_EQ(TMexpInfo::FNSTo(odd.ToFNS(), true, kDefs).SpecifiedTitle, odd.SpecifiedTitle);
  EXPECT_TRUE(IsValidSegmentTitle(QStringLiteral("尖子")));
  EXPECT_TRUE(IsValidSegmentTitle(QString()));
  // Blanks, bars and quotes are what the reader splits or quotes by, so they are not valid in a
  // title even though the writer could quote them.
  for (const char *bad : {"尖 子", "a|b", "a\"b", "\t"})
    EXPECT_FALSE(IsValidSegmentTitle(QString::fromUtf8(bad))) << bad;
  // A predefined definition whose name is no valid title is refused where it is read.
  EXPECT_THROW(TMexpPreDefinedInfo::CreateFromFNS(QStringLiteral("尖 子,↑,,")), KwError);
  // Definitions are separated by semicolons, and one bad name refuses the whole array although the
  // first entry is fine.
  EXPECT_THROW(TMexpPreDefinedInfo::CreateArrayFromFNS(QStringLiteral("甲,↑,,;a|b,↓,,")), KwError);
  EXPECT_EQ(TMexpPreDefinedInfo::CreateFromFNS(QStringLiteral("尖子,↑,,")).Name,
            QStringLiteral("尖子"));
}

} // namespace
