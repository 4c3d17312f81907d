// Automatic segment families: by counting (tie groups reaching multiples of the class
// count) and by simulated value (a random deal into class buckets).

#include "engine/tentativescheme_jishu.h"
#include "engine/tentativescheme_nizhi.h"
#include "foundation/randomsource.h"
#include "model/listlimits.h"
#include "model/mextremeside.h"
#include "model/mubjectmexpr.h"
#include "support/marktask.h"

#include <gtest/gtest.h>

namespace {

// Side tie groups with the given sizes, marks 100, 99, ... and ranks counted from the end.
QList<TSideTieGroup> groupsOf(const QList<int> &sizes) {
  QList<TSideTieGroup> r;
  int rank = 1;
  double mark = 100;
  for (int t : sizes) {
    // Each group keeps its first rank, so sizes {1, 1, 4, 3} give ranks 1, 2, 3 and 7 with marks
    // 100, 99, 98 and 97.
    r.append({mark, rank, t});
    rank += t;
    mark -= 1;
  }
  return r;
}

QStringList titles(const QList<TMexpInfo> &infos) {
  QStringList r;
  for (const TMexpInfo &e : infos)
    r.append(e.SpecifiedTitle);
  return r;
}

// The expected titles hold the cumulative head counts of the cuts. k is the class count and n the
// size of the whole task, which may be larger than the sum of sizes.
QStringList countTitles(const QList<int> &sizes, int k, int n, TMextremeKind side = meH) {
  TTentativeScheme计数 s(groupsOf(sizes), side, k, n, TPBStyle::pbs分值, TPVStyle::pvs计数);
  return titles(s.GetMexpInfos());
}

TEST(AutoSegmentsByCounting, CutsWhereTieGroupsReachMultiplesOfK) {
  // Sixteen single students, 20 in the task: 4 and 8, then 8 is past a quarter.
  EXPECT_EQ(countTitles(QList<int>(16, 1), 4, 20), (QStringList{"前4人", "前8人"}));
  // A quarter of 40 is 10, so the cut at 8 does not end the family here. It ends because ten
  // students never reach rank 12.
  EXPECT_EQ(countTitles(QList<int>(10, 1), 4, 40), (QStringList{"前4人", "前8人"}));
  // Two single students, then a group over ranks 3..6: a supplementary cut before it.
  TTentativeScheme计数 s(groupsOf({1, 1, 4, 3}), meH, 4, 100, TPBStyle::pbs分值, TPVStyle::pvs计数);
  // The group over ranks 3..6 holds rank 4 and the one over 7..9 holds rank 8, so only these two
  // of the four groups become points. The supplementary cut shows up in the infos but not among
  // the points.
  ASSERT_EQ(s.Points().size(), 2);
  EXPECT_EQ(s.Points()[0].起始人序, 3);
  EXPECT_EQ(s.Points()[0].截止人序, 6);
  EXPECT_EQ(s.Points()[0].前小点人数, 2);
  const QList<TMexpInfo> infos = s.GetMexpInfos();
  EXPECT_EQ(titles(infos), (QStringList{"前2人", "前6人", "前9人"}));
  // A cut is bounded by the mark of the last group it takes in: the first two students have 100
  // and 99, and the group ending at rank 6 has 98.
  EXPECT_EQ(infos[0].Interval, TInterval::Create左闭(99));
  EXPECT_EQ(infos[1].Interval, TInterval::Create左闭(98));
  EXPECT_EQ(infos[0].MexpKind, mexpkAutoH);
  EXPECT_EQ(infos[0].顺倒DR, 1);
  EXPECT_FALSE(infos[0].IsAmily);
  // One student before such a group: supplemented only after an overflowing point.
  EXPECT_EQ(countTitles({4, 1, 4}, 4, 100), (QStringList{"前4人", "前9人"}));
  // Here the first group runs one past rank 4, so the single student at rank 6 gets a cut before
  // the group over 7..10. In the line above, the first point ends exactly on 4 and the student at
  // rank 5 gets none.
  EXPECT_EQ(countTitles({5, 1, 4}, 4, 100), (QStringList{"前5人", "前6人", "前10人"}));
  // A point after a short group that spans a block boundary is supplemented as well.
  EXPECT_EQ(countTitles({3, 2, 1, 4}, 4, 100), (QStringList{"前3人", "前5人", "前6人", "前10人"}));
  // A first group already covering rank k.
  EXPECT_EQ(countTitles({5, 1}, 4, 100), (QStringList{"前5人"}));
  // Nothing reaches a multiple of k; no classes; no side.
  EXPECT_TRUE(countTitles({1, 1}, 4, 100).isEmpty());
  EXPECT_TRUE(countTitles({4, 4}, 0, 100).isEmpty());
  EXPECT_TRUE(countTitles({}, 4, 100).isEmpty());
}

// The wizard bounds the result workbook's segment columns before any mark is known: a side's
// family never has more members than AutoSegmentsBound gives for one side.
TEST(AutoSegmentsByCounting, FamiliesStayWithinTheWizardsBound) {
  RandomSource::setSeed(5);
  for (const int n : {40, 400, 4000})
    for (const int k : {2, 3, 8, 30})
      for (int round = 0; round < 20; ++round) {
        QList<int> sizes;
        int side = 0;
        // Group sizes run from 1 to most, and most cycles through 1..6, so rounds 0, 6, 12 and 18
        // have single students only. The last group may carry the side past n / 2 by at most five.
        const int most = 1 + round % 6;
        while (side < n / 2) {
          sizes.append(1 + int(RandomSource::below(std::uint64_t(most))));
          side += sizes.last();
        }
        const int count = countTitles(sizes, k, n).size();
        ASSERT_LE(count, AutoSegmentsBound(n, k, 1)) << n << " " << k << " " << round;
      }
}

TEST(AutoSegmentsByCounting, LowSideAndRankStyle) {
  TTentativeScheme计数 low(groupsOf({2, 2}), meL, 2, 100, TPBStyle::pbs分值, TPVStyle::pvs计数);
  const QList<TMexpInfo> l = low.GetMexpInfos();
  EXPECT_EQ(titles(l), (QStringList{"后2人", "后4人"}));
  // groupsOf lets the marks fall on the low side too, so the second group has mark 99. The low
  // side closes its interval on the right, where the high side closes it on the left.
  EXPECT_EQ(l[1].Interval, TInterval::Create右闭(99));
  EXPECT_EQ(l[1].MexpKind, mexpkAutoL);
  EXPECT_EQ(l[1].顺倒DR, -1);
  TTentativeScheme计数 rank(groupsOf({2, 2}), meL, 2, 100, TPBStyle::pbs名次, TPVStyle::pvs拟值);
  const QList<TMexpInfo> r = rank.GetMexpInfos();
  // In rank style the bound is the group's first rank, which is 3 although the group runs to rank
  // 4.
  EXPECT_EQ(r[1].Interval, TInterval::Create右闭(3));
  // The value style given to the constructor is passed on to the members, even when the cuts
  // themselves come from counting.
  EXPECT_EQ(r[1].PVStyle, TPVStyle::pvs拟值);
}

using Scheme = TTentativeScheme拟值;

// weights and candidates run in parallel, one entry per student, so candidates must be at least as
// long as weights. Candidates are class positions counted from 0.
Scheme::TSimGroup simGroup(double mark, int order, const QList<double> &weights,
                           const QList<QList<int>> &candidates) {
  Scheme::TSimGroup g;
  g.Mark = mark;
  g.OrderMEX = order;
  for (int i = 0; i < weights.size(); ++i)
    g.Students.append({weights[i], candidates[i]});
  return g;
}

// Groups of 1, 2, 3, 1, 2, 3, ... students, each free to enter any of the k classes. Marks fall by
// 1 and weights by 0.1 per group, and order is the group's first rank.
QList<Scheme::TSimGroup> freeSide(int groups, int k) {
  QList<int> all;
  for (int b = 0; b < k; ++b)
    all.append(b);
  QList<Scheme::TSimGroup> r;
  int order = 1;
  for (int g = 0; g < groups; ++g) {
    const int n = 1 + g % 3;
    r.append(simGroup(100 - g, order, QList<double>(n, 3.0 - 0.1 * g), QList<QList<int>>(n, all)));
    order += n;
  }
  return r;
}

int sideSize(const QList<Scheme::TSimGroup> &groups) {
  int n = 0;
  for (const auto &g : groups)
    n += g.Students.size();
  return n;
}

TEST(AutoSegmentsBySimulatedValue, NestedCutsCoverTheSide) {
  const QList<Scheme::TSimGroup> groups = freeSide(15, 3);
  // The deal is random, so the cuts may differ from seed to seed. The checks therefore cover only
  // what must hold for each deal: growing counts, falling marks and a last cut that takes in the
  // whole side.
  for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
    RandomSource::setSeed(seed);
    Scheme s(groups, meH, 3, TPBStyle::pbs分值);
    const QList<TMexpInfo> infos = s.GetMexpInfos();
    // This has to be an ASSERT, because infos.last() below needs a non-empty list.
    ASSERT_FALSE(infos.isEmpty());
    int last = 0;
    double lastMark = 1e9;
    for (const TMexpInfo &e : infos) {
      // Strips the first and last character of the title, so "前12人" gives 12. A title of another
      // form gives 0 and fails the next check.
      const int n = e.SpecifiedTitle.mid(1, e.SpecifiedTitle.size() - 2).toInt();
      EXPECT_GT(n, last);
      EXPECT_LT(e.Interval.lLimit, lastMark);
      EXPECT_EQ(e.PVStyle, TPVStyle::pvs拟值);
      last = n;
      lastMark = e.Interval.lLimit;
    }
    EXPECT_EQ(last, sideSize(groups));
    // Fifteen groups starting at mark 100 end at 100 - 14 = 86.
    EXPECT_EQ(infos.last().Interval, TInterval::Create左闭(86));
    EXPECT_EQ(s.InStudentCount(), sideSize(groups));
  }
}

TEST(AutoSegmentsBySimulatedValue, AllFixedDealIsDeterministic) {
  QList<Scheme::TSimGroup> groups;
  for (int g = 0; g < 8; ++g)
    groups.append(simGroup(90 - g, g + 1, {2.0 - 0.2 * g}, {{g % 2}}));
  // Each student has a single candidate class, so chance has nothing to decide and two different
  // seeds must give the same titles.
  RandomSource::setSeed(7);
  const QStringList a = titles(Scheme(groups, meL, 2, TPBStyle::pbs名次).GetMexpInfos());
  RandomSource::setSeed(99);
  const QStringList b = titles(Scheme(groups, meL, 2, TPBStyle::pbs名次).GetMexpInfos());
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.last(), QStringLiteral("后8人"));
}

TEST(AutoSegmentsBySimulatedValue, FixedStudentsEnterFirstAndStayInTheirClass) {
  QList<Scheme::TSimGroup> groups;
  for (int g = 0; g < 12; ++g)
    groups.append(simGroup(90 - g, 2 * g + 1, {2.0 - 0.1 * g, 1.9 - 0.1 * g},
                           {{g % 3}, {0, 1, 2}})); // one fixed, one free student per group
  RandomSource::setSeed(5);
  Scheme s(groups, meH, 3, TPBStyle::pbs分值);
  const QList<TMexpInfo> infos = s.GetMexpInfos();
  ASSERT_FALSE(infos.isEmpty());
  EXPECT_EQ(infos.last().SpecifiedTitle, QStringLiteral("前24人"));
  int fixed = 0, dealt = 0;
  // Students counts the fixed students as well: 12 fixed and 12 free make the 24 dealt.
  for (const Scheme::TBan &b : s.Bans()) {
    fixed += b.KwingFixedCount;
    dealt += b.Students.size();
  }
  EXPECT_EQ(fixed, 12);
  EXPECT_EQ(dealt, 24);
  // The fixed student of group g sits in class g % 3, so twelve groups put four in each class.
  for (int bi = 0; bi < 3; ++bi)
    EXPECT_EQ(s.Bans()[bi].KwingFixedCount, 4);
}

TEST(AutoSegmentsBySimulatedValue, EvenFirstPhaseIsCutAtOnce) {
  // Two equal students into two classes: the first step leaves the spread at 0.
  const QList<Scheme::TSimGroup> groups = {simGroup(95, 1, {1, 1}, {{0, 1}, {0, 1}}),
                                           simGroup(94, 3, {0.5}, {{0, 1}}),
                                           simGroup(93, 4, {0.4}, {{0, 1}})};
  Scheme s(groups, meH, 2, TPBStyle::pbs分值);
  // Starts at a value other than the expected one, so the check below proves that TryFirst set it.
  Scheme::TTryFirstSDTrack sdt = Scheme::fstEndUp;
  ASSERT_TRUE(s.TryFirst(sdt));
  EXPECT_EQ(sdt, Scheme::fstIsZero);
  EXPECT_EQ(s.InStudentCount(), 2);
  // Each class holds one student of weight 1, so the spread is exactly 0 and needs no tolerance.
  EXPECT_EQ(s.Sd(), 0);
  TMexpInfo info;
  // TryFirst has already dealt two students into s, so building the batch starts from a fresh
  // scheme.
  Scheme s2(groups, meH, 2, TPBStyle::pbs分值);
  ASSERT_TRUE(s2.TryBuildBatch(info));
  EXPECT_EQ(info.SpecifiedTitle, QStringLiteral("前2人"));
}

TEST(AutoSegmentsBySimulatedValue, FamilyOfATaskDuringARun) {
  MarkTask t(3, {QStringLiteral("数学")});
  // The marks are 60..71. Thirty students over twelve values give three students each at 61..66
  // and two at the others, so the side contains ties.
  for (int i = 1; i <= 30; ++i)
    t.addStudent({QString::number(i % 12 + 60)});
  t.derive();
  // The short lists are set up before the family is built and cleared again at the end of the
  // test, as a pair.
  for (TStudent *s : t.inst->Students())
    s->KwingShortListGet();
  TMubjectMexpr &mx = *t.mubject(0)->Mexpr;
  TMexpInfo fam = mx.CreateMexpInfo_Amily(meL);
  fam.PVStyle = TPVStyle::pvs拟值;
  PMexpInfo item = mx.AddFacadeItem(fam, true);
  mx.doObjOfFacadeItem(item);
  const TMexparaList &members = *item->ObjAsMexparaList();
  ASSERT_FALSE(members.isEmpty());
  EXPECT_EQ(members.last()->NOA(), t.mubject(0)->Side(meL)->Students.size());
  for (int i = 1; i < members.size(); ++i)
    EXPECT_GT(members[i]->NOA(), members[i - 1]->NOA());
  // Building the members of a family during a run must not count them as published.
  EXPECT_EQ(mx.PublishedMexparaCount, 0);
  mx.udObjOfFacadeItem(item);
  for (TStudent *s : t.inst->Students())
    s->KwingShortListClear();
}

} // namespace
