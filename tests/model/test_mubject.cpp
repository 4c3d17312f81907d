// Subjects, mark items, sides, cut points and composite formulas.

#include "foundation/kwerror.h"
#include "model/mextremeside.h"
#include "model/xmformula.h"
#include "service/clientuser.h"
#include "support/marktask.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Keeps the order of the items, so comparing its result also checks that the marks are sorted from
// high to low.
QList<double> marksOf(const TMarkItems &items) {
  QList<double> r;
  for (TMarkItem *mi : items.ToList())
    r.append(mi->Mark);
  return r;
}

TEST(Mubject, SixStudentFixture) {
  MarkTask t(2, {QStringLiteral("数学")});
  // The sum is 505 and the average 505 / 6, about 84.17, so 85 falls just on the high side.
  t.addMarks({90, 90, 85, 80, 80, 80});
  t.derive();
  TMubject *m = t.mubject(0);
  ASSERT_EQ(m->MarkItems.Count(), 3);
  EXPECT_EQ(marksOf(m->MarkItems), (QList<double>{90, 85, 80}));
  // A rank is one more than the number of students beyond the mark, and tied students share it.
  // From the top 85 has two above it and is 3rd; from the bottom it has three below it and is 4th.
  const int tied[] = {2, 1, 3}, hl[] = {1, 3, 4}, lh[] = {5, 4, 1};
  const TMextremeKind kinds[] = {meH, meH, meL};
  for (int i = 0; i < 3; ++i) {
    TMarkItem *mi = m->MarkItems.Item(i);
    EXPECT_EQ(mi->TiedCount(), tied[i]);
    EXPECT_EQ(mi->OrderHL(), hl[i]);
    EXPECT_EQ(mi->OrderLH(), lh[i]);
    EXPECT_EQ(mi->MextremeKind, kinds[i]);
  }
  EXPECT_EQ(m->NOS(), 6);
  EXPECT_DOUBLE_EQ(m->MarkSUM, 505);
  EXPECT_DOUBLE_EQ(m->Maverage, 505.0 / 6);
  // The squared deviations add up to about 120.83. Divided by all 6 students, not by 5, the root
  // is 4.4876.
  EXPECT_NEAR(m->MarkSd, 4.4876, 1e-4);
  EXPECT_EQ(m->Side(meH)->Students.size(), 3);
  EXPECT_EQ(m->Side(meL)->Students.size(), 3);
  // The side's sum adds the distance of each student, so the 90 counts twice: 2 * 5.83 + 0.83 =
  // 12.5. On the low side the distances are negative.
  EXPECT_DOUBLE_EQ(m->Side(meH)->MextremeSUM, 2 * (90 - 505.0 / 6) + (85 - 505.0 / 6));
  EXPECT_DOUBLE_EQ(m->Side(meL)->MextremeAVG, 80 - 505.0 / 6);
  // The cut point of the high side is its item nearest the average, 85 and not 90.
  EXPECT_EQ(m->CalcMextreme截止分点(meH)->Mark, 85);
  EXPECT_EQ(m->CalcMextreme截止分点(meL)->Mark, 80);
  // This rank counts from the item's own end: 85 is 3rd from the top, while 80 is 1st from the
  // bottom.
  EXPECT_EQ(m->MarkItems.Item(1)->OrderMEX(), 3);
  EXPECT_EQ(m->MarkItems.Item(2)->OrderMEX(), 1);
  // Every student is linked to its item, tied students in student order.
  const TStudent *first = t.inst->Students().at(0);
  EXPECT_EQ(first->Mubjects[0].MarkItem, m->MarkItems.Item(0));
  // Tied students keep the order in which they were added, so results can be repeated.
  EXPECT_EQ(m->MarkItems.Item(0)->TiedItems.first(), first);
  // me0 stands for marks at the average, which form no side and so have no cut point.
  EXPECT_THROW(m->CalcMextreme截止分点(me0), KwError);
  // The students' view records carry the mark and its rank from the top.
  TViewRecord rec;
  // The list holds subject indices, and the field names are built from the subject's name.
  t.inst->Students().at(2)->ViewDBRecord_局部字段填写_分值(rec, {0});
  EXPECT_EQ(rec.value(QStringLiteral("数学|Mark")).toDouble(), 85);
  EXPECT_EQ(rec.value(QStringLiteral("数学|OrderHL")).toInt(), 3);
}

TEST(Mubject, MissingAndZeroMarks) {
  MarkTask t(2, {QStringLiteral("语文")});
  t.addStudent({QStringLiteral("")});
  t.addStudent({QStringLiteral("0")}, true); // zero counts as missing with the option on
  t.addStudent({QStringLiteral("0")});
  t.addStudent({QStringLiteral("70")});
  t.derive();
  TMubject *m = t.mubject(0);
  // The first two students are left without an item, but a plain 0 is a real mark. It pulls the
  // average to (70 + 0) / 2 = 35; left out, the average would be 70.
  EXPECT_EQ(m->NOS(), 2);
  EXPECT_EQ(marksOf(m->MarkItems), (QList<double>{70, 0}));
  EXPECT_EQ(t.inst->Students().at(0)->Mubjects[0].MarkItem, nullptr);
  EXPECT_EQ(t.inst->Students().at(1)->Mubjects[0].MarkItem, nullptr);
  EXPECT_DOUBLE_EQ(m->Maverage, 35);
}

TEST(Mubject, EqualMarksSitExactlyAtTheAverage) {
  MarkTask t(2, {QStringLiteral("数学")});
  t.addMarks(QList<double>(10, 89.7));
  t.derive();
  TMubject *m = t.mubject(0);
  ASSERT_EQ(m->MarkItems.Count(), 1);
  // Compared exactly on purpose. Adding 89.7 ten times can leave a tiny rounding error, and an
  // average off by that much would put all ten students on one side instead of at me0.
  EXPECT_EQ(m->Maverage, 89.7);
  EXPECT_EQ(m->MarkItems.First()->MextremeKind, me0);
  EXPECT_TRUE(m->Side(meH)->Students.isEmpty());
  // An empty side has NaN as its average, so callers must test for it before using the value. NaN
  // equals nothing, not even itself, hence isnan.
  EXPECT_TRUE(std::isnan(m->Side(meH)->MextremeAVG));
  EXPECT_TRUE(std::isnan(m->Side(meL)->MextremeAVG));
  // Callers should ask this first, because fetching the cut point of a subject without sides
  // throws.
  EXPECT_FALSE(m->HasMextreme截止分点());
  EXPECT_THROW(m->CalcMextreme截止分点(meH), KwError);
  EXPECT_THROW(m->MarkItems.First()->OrderMEX(), KwError);
}

TEST(Mubject, NoMarksAndCloseMarks) {
  MarkTask t(2, {QStringLiteral("甲"), QStringLiteral("乙")});
  t.addStudent({QStringLiteral(""), QStringLiteral("89.5")});
  t.addStudent({QStringLiteral(""), QStringLiteral("89.50000001")});
  t.derive();
  EXPECT_EQ(t.mubject(0)->MarkItems.Count(), 0);
  // Without marks the average is 0, so nothing is divided by a count of 0.
  EXPECT_EQ(t.mubject(0)->Maverage, 0);
  EXPECT_THROW(t.mubject(0)->CalcMextreme截止分点(meL), KwError);
  // Marks that differ by 0.00000001 remain two items; such small differences are not merged into a
  // tie.
  EXPECT_EQ(t.mubject(1)->MarkItems.Count(), 2);
}

TEST(MarkItems, FindItemReportsTheInsertionPoint) {
  MarkTask t(1, {QStringLiteral("数学")});
  TMarkItems &items = t.mubject(0)->MarkItems;
  TMarkItem *mi = nullptr;
  int pos = -1;
  // The starting value -1 shows that the position is set even when nothing is found; in an empty
  // list it is 0.
  EXPECT_FALSE(items.FindItem(50, mi, pos));
  EXPECT_EQ(pos, 0);
  // With true, GetItem adds a missing mark at its sorted place, so adding 90, 70, 80 still gives
  // 90, 80, 70.
  items.GetItem(90, true);
  items.GetItem(70, true);
  items.GetItem(80, true);
  EXPECT_EQ(marksOf(items), (QList<double>{90, 80, 70}));
  EXPECT_TRUE(items.FindItem(80, mi, pos));
  EXPECT_EQ(mi->Mark, 80);
  // In the descending list 90, 80, 70 the mark 75 belongs before 70, at position 2. A mark below
  // all gives the length of the list, 3, and one above all gives 0.
  EXPECT_FALSE(items.FindItem(75, mi, pos));
  EXPECT_EQ(pos, 2);
  EXPECT_FALSE(items.FindItem(60, mi, pos));
  EXPECT_EQ(pos, 3);
  EXPECT_FALSE(items.FindItem(95, mi, pos));
  EXPECT_EQ(pos, 0);
  try {
    // With false a missing mark is an error and nothing is added. FAIL leaves the test if no
    // exception comes.
    items.GetItem(75.5, false);
    FAIL();
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("TMarkItems.GetItem(75.5)"));
  }
}

TEST(Mubjects, ListOperations) {
  MarkTask t(1, {QStringLiteral("Math"), QStringLiteral("语文")});
  TMubject *m = nullptr;
  // Names match without regard to case, but a blank inside a name makes it a different one.
  EXPECT_TRUE(t.mubjects().FindMubject(QStringLiteral("math"), m));
  EXPECT_EQ(m, t.mubject(0));
  EXPECT_FALSE(t.mubjects().FindMubject(QStringLiteral("语 文"), m));
  try {
    t.mubjects().GetMubject(QStringLiteral("英语"));
    FAIL();
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("TMubjects.GetMubject(英语)"));
  }
  // A composite subject needs a formula and a direct one must not have any. The count of 2 below
  // shows that a refused subject is not left in the list.
  EXPECT_THROW(t.mubjects().AddItem(QStringLiteral("总分"), mkXM, {}), KwError);
  EXPECT_THROW(t.mubjects().AddItem(QStringLiteral("总分"), mkDM, {{1, t.mubject(0)}}), KwError);
  EXPECT_EQ(t.mubjects().Count(), 2);
  EXPECT_EQ(t.mubjects().GetText(), QStringLiteral("Math,语文"));
  EXPECT_EQ(t.mubject(1)->Index(), 1);
  // The setting is shared by the whole process, so it is saved here and put back at the end;
  // otherwise later tests would run with a changed value.
  const bool shown = ClientUser().cuv.iv_M;
  ClientUser().cuv.iv_M = false;
  EXPECT_EQ(t.mubjects().Count显示数(), 0);
  ClientUser().cuv.iv_M = true;
  EXPECT_EQ(t.mubjects().Count显示数(), 2);
  ClientUser().cuv.iv_M = shown;
}

TEST(Mubjects, OrderingSubject) {
  MarkTask none(1, {});
  // No subject leaves nothing to order by, and a single one is taken at once. Two ordinary
  // subjects leave the choice open until 总分 is added, which then wins.
  EXPECT_FALSE(TMubjects::TryDecideOMubject(*none.inst));
  MarkTask one(1, {QStringLiteral("数学")});
  EXPECT_TRUE(TMubjects::TryDecideOMubject(*one.inst));
  EXPECT_TRUE(one.mubject(0)->IsOM());
  MarkTask two(1, {QStringLiteral("语文"), QStringLiteral("数学")});
  EXPECT_FALSE(TMubjects::TryDecideOMubject(*two.inst));
  two.mubjects().NewItemDM(QStringLiteral("总分"));
  EXPECT_TRUE(TMubjects::TryDecideOMubject(*two.inst));
  EXPECT_EQ(two.inst->OMubject, two.mubject(2));
  EXPECT_FALSE(two.mubject(0)->IsOM());
}

TEST(XMFormula, ParseTable) {
  MarkTask t(1, {QStringLiteral("数学"), QStringLiteral("语文")});
  TMubject *math = t.mubject(0), *chinese = t.mubject(1);
  TXMFormula f;
  // A term without a factor counts once, and the terms keep the order of the text. Writing a
  // formula back spells the factor 1 out.
  ASSERT_TRUE(TXMFormulaHelper::TryStringTo(t.mubjects(), QStringLiteral("2*数学+语文"), f));
  EXPECT_EQ(f, (TXMFormula{{2, math}, {1, chinese}}));
  ASSERT_TRUE(TXMFormulaHelper::TryStringTo(t.mubjects(), QStringLiteral("1*数学+0.5*语文"), f));
  EXPECT_EQ(TXMFormulaHelper::ToString(f), QStringLiteral("1*数学+0.5*语文"));
  // Refused are a subject used twice, a missing factor or name, a factor that is zero, negative or
  // no number, a doubled star, an unknown subject and a plus with nothing after it.
  for (const char *bad : {"数学+数学", "*数学", "数学*", "0*数学", "-1*数学", "", "1**数学",
                          "x*数学", "英语", "1*数学+"}) {
    TXMFormula g;
    // The two readers accept the same texts and differ in how they refuse: this one returns false,
    // StringTo throws.
    EXPECT_FALSE(TXMFormulaHelper::TryStringTo(t.mubjects(), QString::fromUtf8(bad), g)) << bad;
    EXPECT_THROW(TXMFormulaHelper::StringTo(t.mubjects(), QString::fromUtf8(bad)), KwError);
  }
}

TEST(XMFormula, CompositeMarksAreWeightedAndDependentsKept) {
  MarkTask t(1, {QStringLiteral("数学"), QStringLiteral("语文")});
  TMubject *math = t.mubject(0), *chinese = t.mubject(1);
  TMubject *total = t.mubjects().NewItemXM(QStringLiteral("总分"), {{2, math}, {1, chinese}});
  // A base subject keeps a list of the composites built on it. It has to follow every change of
  // formula and every removal, or it would point to a subject that no longer uses it.
  EXPECT_EQ(math->XMsDirectBasedMe, QList<TMubject *>{total});
  t.addStudent({QStringLiteral("90"), QStringLiteral("80")});
  t.addStudent({QStringLiteral(""), QStringLiteral("80")});
  t.derive();
  EXPECT_EQ(total->NOS(), 1);
  // 2 * 90 + 1 * 80 = 260. The second student lacks 数学 and gets no total at all, rather than one
  // from 语文 alone.
  EXPECT_EQ(total->MarkItems.First()->Mark, 260);
  EXPECT_TRUE(t.inst->Students().at(1)->Mubjects[2].MarkIsNull);
  // The new formula drops 数学, so its link goes, while 语文 keeps exactly one link and not a second.
  total->SetXMFormula({{1, chinese}});
  EXPECT_TRUE(math->XMsDirectBasedMe.isEmpty());
  EXPECT_EQ(chinese->XMsDirectBasedMe, QList<TMubject *>{total});
  // Removal clears the link in 语文 and also takes the subject's entry out of each student, so the
  // indices into Mubjects keep matching the subject list. total must not be used after this.
  t.mubjects().RemoveItem(total);
  EXPECT_TRUE(chinese->XMsDirectBasedMe.isEmpty());
  EXPECT_EQ(t.inst->Students().at(0)->Mubjects.size(), 2);
}

} // namespace
