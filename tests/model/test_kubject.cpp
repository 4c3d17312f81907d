// Category attributes with their balanced values, and note columns.

#include "foundation/kwerror.h"
#include "model/kubject.h"
#include "model/note.h"
#include "model/retcolguide.h"
#include "modelfixture.h"
#include "service/clientuser.h"

#include <cmath>

namespace {

// Tests fill in raw strings through attribute(), then call BuildDIVISs, directly or through a
// wider call, before they look at values, items or student links.
class KubjectTest : public ModelFixture {
protected:
  // A task of classCount classes whose students hold the given values of one attribute
  // ("" = no value), one student per value.
  TKubject *attribute(int classCount, const QStringList &values, const QString &name = "性别") {
    QStringList texts;
    for (int i = 1; i <= classCount; ++i)
      texts.append(QStringLiteral("%1班").arg(i));
    bans(texts);
    students(int(values.size()));
    TKubject *k = inst->Kubjects->NewItem(name);
    // Index() gives the attribute's slot in each student's Kubjects, so the students and the
    // attribute must both exist before this loop. Student i gets values[i], which lets a test work
    // out a student's value from its position.
    for (int i = 0; i < values.size(); ++i)
      inst->Students()[i]->Kubjects[k->Index()].Divistring = values[i];
    return k;
  }
  // count copies of value.
  static QStringList times(int count, const QString &value) {
    QStringList list;
    for (int i = 0; i < count; ++i)
      list.append(value);
    return list;
  }
  // Lists only the values that got an item. Divisinfos() also keeps the values that were left out,
  // so the two sizes can differ.
  static QStringList balanced(const TKubject *k) {
    QStringList list;
    for (const TDivisitem *item : k->Divisitems())
      list.append(item->Divisinfo->Divistring);
    return list;
  }
};

} // namespace

// The threshold is 0.5 x 6 classes = 3 students. The average of 100 / 2 = 50 and both counts reach
// it.
TEST_F(KubjectTest, GenderOfAHundredStudentsIsBalanced) {
  TKubject *k = attribute(6, times(52, "男") + times(48, "女"));
  k->BuildDIVISs(0.5);
  EXPECT_TRUE(k->Enabled());
  ASSERT_EQ(balanced(k), (QStringList{"男", "女"}));
  const TDivisitem *boys = k->Divisitems()[0];
  EXPECT_EQ(boys->NOA, 52);
  EXPECT_DOUBLE_EQ(boys->NOAPercapita, 0.52);
  // Having the value is a yes/no variable with share p = 0.52, so its deviation is sqrt(p(1 - p)),
  // about 0.4996.
  EXPECT_NEAR(boys->SD, std::sqrt(0.52 * 0.48), 1e-12);
  // Every student is linked to its value and its item.
  const TStudentKubject &entry = inst->Students()[60]->Kubjects[0];
  // Index 60 lies past the 52 boys, so this student holds the second value.
  EXPECT_EQ(entry.Divisinfo, k->FindDivisinfo("女"));
  EXPECT_EQ(entry.Divisitem, k->FindDivisinfo("女")->Obj);
  EXPECT_TRUE(k->Is性别());
}

// Two tests apply in turn: students divided by distinct values must reach both T x classes and 2,
// then each value must reach the threshold itself. For {10, 2, 3} the average is 15 / 3 = 5
// against 3, so the attribute qualifies and only v1 with 2 students drops out.
TEST_F(KubjectTest, WhichValuesAreBalanced) {
  struct Case {
    double T;
    int classes;
    QList<int> sizes; // students per value, values "v0", "v1", ...
    QStringList expected;
  };
  const Case cases[] = {
      // T 0.5, 6 classes: the average must reach 3 (and 2), a value needs 3 students.
      {0.5, 6, {10, 2, 3}, {"v0", "v2"}},
      {0.5, 6, {2, 3}, {}}, // average 2.5 < 3: the attribute does not qualify
      // T 0: every value, even one held by one student.
      {0, 6, {10, 2, 1}, {"v0", "v1", "v2"}},
      // 0.28 x 25 classes is 7 students (7.000000000000001 in binary).
      {0.28, 25, {8, 7, 6}, {"v0", "v1"}},
      {0.28, 25, {7, 7, 6}, {}}, // average 6.67 < 7
      // One student is never balanced while T > 0; the average must reach 2 as well.
      {0.01, 2, {1, 1, 4}, {"v2"}},
      {0.01, 2, {1, 2}, {}},
  };
  for (const Case &c : cases) {
    // A fresh task per case keeps the previous case's students and attributes out of the averages
    // and the ignored count.
    inst = manager.NewTask();
    QStringList values;
    for (int v = 0; v < c.sizes.size(); ++v)
      values += times(c.sizes[v], QStringLiteral("v%1").arg(v));
    TKubject *k = attribute(c.classes, values);
    k->BuildDIVISs(c.T);
    EXPECT_EQ(balanced(k), c.expected) << "T " << c.T << " classes " << c.classes;
    EXPECT_EQ(k->Divisinfos().size(), c.sizes.size());
    // A value without an item counts as ignored, also when the whole attribute fails: sizes {2, 3}
    // give 2 ignored values.
    EXPECT_EQ(inst->Kubjects->CalcK小项忽略数(), c.sizes.size() - c.expected.size());
  }
}

TEST_F(KubjectTest, FortyValuesOfAHundredStudentsAreIgnored) {
  QStringList values;
  // Values x0 to x19 get 3 students and x20 to x39 get 2. Half of them would reach the threshold
  // of 3 alone, but the average of 100 / 40 = 2.5 rules out the whole attribute.
  for (int i = 0; i < 100; ++i)
    values.append(QStringLiteral("x%1").arg(i % 40));
  TKubject *k = attribute(6, values, "籍贯");
  inst->Kubjects->NewItem("空"); // no values at all
  inst->Kubjects->BuildDIVISs(0.5);
  EXPECT_FALSE(k->Enabled());
  EXPECT_EQ(inst->Kubjects->CalcK小项总数(), 40);
  EXPECT_EQ(inst->Kubjects->CalcK小项忽略数(), 40);
  // The attribute without values adds nothing to the two value counts above, yet it is counted as
  // disabled.
  EXPECT_EQ(inst->Kubjects->GetDisabledCount(), 2);
  EXPECT_TRUE(inst->Kubjects->GetEnableds().isEmpty());
}

TEST_F(KubjectTest, ValuesAreCaseSensitiveInFirstAppearanceOrderAndEmptyCountsOnlyInN) {
  TKubject *k = attribute(2, {"a", "", "A", "a", "", "A", "b", "b", "A", "b"});
  k->BuildDIVISs(0);
  EXPECT_EQ(balanced(k), (QStringList{"a", "A", "b"}));
  EXPECT_EQ(k->FindDivisinfo("A")->StuCount(), 3);
  // 3 of the task's 10 students, those without a value included.
  EXPECT_DOUBLE_EQ(k->FindDivisinfo("A")->Obj->NOAPercapita, 0.3);
  // An empty string makes no value, so the student's link stays null and code that follows it has
  // to check.
  EXPECT_EQ(inst->Students()[1]->Kubjects[0].Divisinfo, nullptr);
  // The longest value has one character, so the result is not simply the longest length.
  EXPECT_EQ(k->GetMaxLengthOfDivistrings(), 2);
  // Building again gives the same values, not a second copy.
  k->BuildDIVISs(0);
  EXPECT_EQ(k->Divisinfos().size(), 3);
}

TEST_F(KubjectTest, DerivationAfterLoadingReadsTheProfilesThreshold) {
  TKubject *k = attribute(2, times(5, "男") + times(1, "女"));
  TClientUser profile;
  // The average is 6 / 2 = 3, which just reaches the threshold; the value with one student then
  // falls short.
  profile.DivisionThreshold = 1.5; // 3 students per value
  // The profile has to be set before the derivation runs, and is cleared afterwards so that it
  // does not carry over into other tests.
  SetClientUser(profile);
  inst->DoAfterStudentsLoaded();
  ClearClientUser();
  EXPECT_EQ(balanced(k), (QStringList{"男"}));
  EXPECT_EQ(k->Divisinfos().size(), 2);
}

TEST_F(KubjectTest, AttributesGiveStudentsEntriesAndTakeThemBack) {
  students(3);
  TKubjects &list = *inst->Kubjects;
  TKubject *sex = list.NewItem("Sex");
  list.NewItem("班干");
  for (TStudent *s : inst->Students())
    EXPECT_EQ(s->Kubjects.size(), 2);
  // Students made afterwards get their entries too.
  EXPECT_EQ(student("后来")->Kubjects.size(), 2);
  EXPECT_EQ(list.GetText(), "Sex,班干");
  TKubject *found = nullptr;
  // Attribute names are matched without regard to case, unlike the values inside an attribute.
  EXPECT_TRUE(list.FindKubject("sEX", found));
  EXPECT_EQ(found, sex);
  EXPECT_FALSE(list.FindKubject("性别", found));

  inst->Students()[0]->Kubjects[0].Divistring = "m";
  // Building first means the list is cleared while a student still has links to the attribute's
  // value and item.
  sex->BuildDIVISs(0);
  list.ClearItems();
  EXPECT_EQ(list.Count(), 0);
  for (TStudent *s : inst->Students())
    EXPECT_TRUE(s->Kubjects.isEmpty());
}

// --- notes -----------------------------------------------------------------------------------

namespace {

class NoteTest : public ModelFixture {
protected:
  TNote *note(const QStringList &values) {
    students(int(values.size()));
    TNote *n = inst->Notes->NewItem("特长");
    for (int i = 0; i < values.size(); ++i)
      inst->Students()[i]->Notes[n->Index()].Value = values[i];
    return n;
  }
};

// Numbers run from from to from + distinct - 1 and then repeat: marks(100, 40) gives 60 to 99,
// then starts again at 60. All distinct numbers occur only if count is at least distinct.
QStringList marks(int count, int distinct, int from = 60) {
  QStringList list;
  for (int i = 0; i < count; ++i)
    list.append(QString::number(from + i % distinct));
  return list;
}

} // namespace

TEST_F(NoteTest, WhenValuesLookLikeMarks) {
  struct Case {
    QStringList values;
    bool likeM;
  };
  // A note looks like marks when more than 80 % of its values are numbers in range and more than
  // 25 of those differ. With 79 marks, the 21 added values decide: "10" leaves the share at 79 %,
  // "11" lifts it to 100 %.
  const Case cases[] = {
      {marks(100, 40), true},
      {marks(90, 40) + QStringList(10, "好"), true},  // 90 %
      {marks(80, 40) + QStringList(20, "好"), false}, // not more than 80 %
      {marks(100, 26), true},
      {marks(100, 25), false}, // 25 distinct numbers are not enough
      // Only 10 < v < 1000 counts.
      {marks(79, 26) + QStringList(21, "10"), false},
      {marks(79, 26) + QStringList(21, "11"), true},
      {marks(79, 26) + QStringList(21, "1000"), false},
      {marks(79, 26) + QStringList(21, "999.5"), true},
      {QStringList(100, "85.5abc"), false}, // not numbers
  };
  for (const Case &c : cases) {
    inst = manager.NewTask();
    TNote *n = note(c.values);
    n->CalcLikeM();
    EXPECT_EQ(n->LikeM, c.likeM) << c.values.first().toStdString() << " x" << c.values.size();
  }
}

// Without students there is no total to take a share of, so the derivation must cope with zero
// values.
TEST_F(NoteTest, ATaskWithoutStudentsLeavesLikeMFalse) {
  TNote *n = note({});
  inst->DoAfterStudentsLoaded();
  EXPECT_FALSE(n->LikeM);
  EXPECT_EQ(inst->Notes->Calc疑似分值项数(), 0);
}

TEST_F(NoteTest, RemovingANoteShiftsTheStudentsValues) {
  students(2);
  TNotes &list = *inst->Notes;
  TNote *a = list.NewItem("a");
  TNote *b = list.NewItem("b");
  list.NewItem("c");
  TStudent *s = inst->Students()[1];
  s->Notes[0].Value = "A";
  s->Notes[1].Value = "Bbbb";
  s->Notes[2].Value = "C";
  EXPECT_EQ(b->GetMaxLengthOfValues(), 4);
  // The longest value here is "A", so short values are raised to a length of 2, while "Bbbb" above
  // keeps its 4.
  EXPECT_EQ(a->GetMaxLengthOfValues(), 2);
  list.RemoveItem(b);
  ASSERT_EQ(s->Notes.size(), 2);
  // Students' values are found by note index. Removing index 1 moves note c from 2 to 1, and its
  // value must move along in each student.
  EXPECT_EQ(s->Notes[1].Value, "C");
  EXPECT_EQ(list.GetText(), "a,c");
  list.ClearItems();
  EXPECT_TRUE(s->Notes.isEmpty());
}

TEST_F(KubjectTest, TheResultColumnGuideHasABlockPerAttribute) {
  // This attribute also contains 男 and 女, but among other values, so it must not be taken for the
  // gender attribute.
  TKubject *k = attribute(2, {"甲", "男", "乙", "女", "甲", "男", "乙", "女"}, "籍贯");
  TKubject *sex = inst->Kubjects->NewItem("性别");
  for (int i = 0; i < 8; ++i)
    inst->Students()[i]->Kubjects[sex->Index()].Divistring = i % 2 ? "男" : "女";
  inst->Kubjects->BuildDIVISs(0);
  // The guide is created after the build because its blocks have one column per balanced value: 4
  // here and 2 for gender.
  CreateObjRetColGuide(inst);
  const TRetColGuide *guide = inst->ObjRetColGuide();
  ASSERT_NE(guide->Kubject性别, nullptr);
  EXPECT_EQ(guide->Kubject性别->Kubject, sex);
  ASSERT_EQ(guide->Kubjects.size(), 2);
  EXPECT_EQ(guide->Kubjects[0]->Kubject, k);
  EXPECT_EQ(guide->Kubjects[0]->ColumnCount(), 4);
  // The gender block is the same object as the one in the list, not a second copy.
  EXPECT_EQ(guide->Kubjects[1], guide->Kubject性别);
  EXPECT_EQ(guide->Kubject性别->ColumnCount(), 2);
}
