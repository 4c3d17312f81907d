/*
 * Checks how preset texts become signed links between students, classes and head teachers, and how
 * those links decide a student's candidate classes. A leading "-" makes a link negative, and both
 * ends of a link record it. KwingShortListGet turns a student's links into a class group that
 * equal candidate sets share through a use count, and KwingShortListClear gives it up. The fixture
 * supplies four classes and four head teachers, one of them settled.
 */
#include "modelfixture.h"

#include "foundation/kwerror.h"

namespace {
class PresetTest : public ModelFixture {
protected:
  void SetUp() override {
    ModelFixture::SetUp();
    bans({QStringLiteral("1班"), QStringLiteral("2班"), QStringLiteral("3班"),
          QStringLiteral("4班")});
    inst->SetBzrs_When新建任务({{QStringLiteral("王老师"), QString()},
                                {QStringLiteral("张老师"), QString()},
                                {QStringLiteral("李老师"), QString()},
                                {QStringLiteral("赵老师"), QString()}});
    // Only this head teacher gets a class, so a text naming 王老师 stands for 3班 when candidates are
    // worked out.
    wang = inst->Bzrs().GetItemByName(QStringLiteral("王老师"));
    wang->doSettle(ban(QStringLiteral("3班")));
  }
  // Keeps the order of the names, which matters because candidate lists are compared in order.
  QList<TBan *> bansOf(const QStringList &names) const {
    QList<TBan *> result;
    for (const QString &n : names)
      result.append(ban(n));
    return result;
  }
  TBzr *wang = nullptr;
};
} // namespace

// Positive names list the candidates, with a settled head teacher adding his class; negatives
// alone are taken away from the full set. With both, a negative only strikes out what the
// positives gave: "3班,1班,-王老师" leaves 1班, and "-3班,王老师" leaves nothing.
TEST_F(PresetTest, CandidateClassesFollowTheNineCases) {
  struct Case {
    QString text;
    QStringList expected;
  };
  const QList<Case> cases = {
      {QString(), {"1班", "2班", "3班", "4班"}},
      {"2班,1班", {"2班", "1班"}},
      {"-1班,-2班", {"3班", "4班"}},
      {"王老师", {"3班"}},
      {"-王老师", {"1班", "2班", "4班"}},
      {"2班,王老师", {"2班", "3班"}},
      {"3班,1班,-王老师", {"1班"}},
      {"-1班,王老师", {"3班"}},
      {"-1班,-王老师", {"2班", "4班"}},
      {"-3班,王老师", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    TStudent *s = student(QStringLiteral("甲"), c.text);
    // An empty text means no presets and passes here whatever the syntax check says of it.
    EXPECT_TRUE(inst->Try预涉BBText语法Ok(c.text) || c.text.isEmpty());
    s->KwingShortListGet();
    EXPECT_EQ(s->KwingShortList->Items(), bansOf(c.expected));
    // Only the full set of four classes is the base group; a shorter list gets a group of its own.
    EXPECT_EQ(s->KwingShortList->IsBase(), c.expected.size() == 4);
    s->KwingShortListClear();
    EXPECT_EQ(s->KwingShortList, nullptr);
  }
  // Every candidate group made above was freed with its last user.
  EXPECT_EQ(inst->BanGroups().size(), 1);
}

TEST_F(PresetTest, StudentsWithEqualCandidateSetsShareOneGroup) {
  // The two texts name the same classes in a different order and must still lead to one group. The
  // third student has no presets and gets the task's base group.
  TStudent *a = student(QStringLiteral("甲"), QStringLiteral("2班,4班"));
  TStudent *b = student(QStringLiteral("乙"), QStringLiteral("4班,2班"));
  TStudent *c = student(QStringLiteral("丙"));
  a->KwingShortListGet();
  b->KwingShortListGet();
  c->KwingShortListGet();
  ASSERT_EQ(a->KwingShortList, b->KwingShortList);
  EXPECT_EQ(a->KwingShortList->FkwingshortlistReferCount, 2);
  EXPECT_EQ(c->KwingShortList, inst->Bans());
  EXPECT_EQ(inst->BanGroups().size(), 2);
  // Asking again for the same candidates keeps the one group and its count.
  TBanGroup *shared = a->KwingShortList;
  // A student who already holds the group is not counted twice: after b leaves and a asks again,
  // the count is 1.
  a->KwingShortListGet();
  b->KwingShortListClear();
  a->KwingShortListGet();
  EXPECT_EQ(a->KwingShortList, shared);
  EXPECT_EQ(shared->FkwingshortlistReferCount, 1);
  b->KwingShortListGet();
  // The group outlives the student it was first made for and goes when b, its last user, lets go.
  // The base group stays even after its user has cleared.
  a->KwingShortListClear();
  EXPECT_EQ(inst->BanGroups().size(), 2);
  b->KwingShortListClear();
  EXPECT_EQ(inst->BanGroups().size(), 1);
  c->KwingShortListClear();
  EXPECT_EQ(inst->BanGroups().size(), 1);
  EXPECT_NE(inst->Bans(), nullptr);
}

// Odd numbers share the group of 1班 and 2班, even ones the group without 4班, which with the base
// group makes three. They are left uncleared on purpose, so that freeing the task has to deal with
// groups still in use.
TEST_F(PresetTest, TaskWithCandidateGroupsIsFreedCleanly) {
  for (int i = 0; i < 5; ++i)
    student(QStringLiteral("生%1").arg(i),
            i % 2 ? QStringLiteral("1班,2班") : QStringLiteral("-4班"))
        ->KwingShortListGet();
  EXPECT_EQ(inst->BanGroups().size(), 3);
  // The fixture's manager frees the task; the sanitizers report any double free.
}

TEST_F(PresetTest, MirrorsStayEqualOnBothSides) {
  TStudent *s = student(QStringLiteral("甲"), QStringLiteral("-2班,-张老师"));
  TBan *b2 = ban(QStringLiteral("2班"));
  TBzr *zhang = inst->Bzrs().GetItemByName(QStringLiteral("张老师"));
  EXPECT_EQ(b2->预涉Students.SignOf(s), -1);
  EXPECT_EQ(zhang->预涉Students.SignOf(s), -1);
  EXPECT_EQ(s->GetTextOf预涉(), QStringLiteral("-2班,-张老师"));
  EXPECT_EQ(inst->NOS预涉, 0);

  // Changes made from the student's side must show in the class's and head teacher's lists, and
  // the later calls on zhang check the opposite direction.
  s->预涉BanRemove(b2);
  EXPECT_FALSE(b2->预涉Students.Contains(s));
  s->预涉BanAdd(ban(QStringLiteral("1班")), 1);
  EXPECT_EQ(ban(QStringLiteral("1班"))->预涉Students.SignOf(s), 1);
  s->预涉Clear(true);
  EXPECT_FALSE(s->预涉Haved());
  EXPECT_TRUE(ban(QStringLiteral("1班"))->预涉Students.IsNone());
  EXPECT_TRUE(zhang->预涉Students.IsNone());

  zhang->预涉StudentAdd(s, 1, true);
  EXPECT_EQ(s->预涉Bzrs.SignOf(zhang), 1);
  zhang->预涉Clear();
  EXPECT_TRUE(s->预涉Bzrs.IsNone());
  // The link to 2班 was removed above, and removing a class that is not in the list is an error.
  EXPECT_THROW(s->预涉Bans.RemoveItem(b2), KwError);
}

// Classes and head teachers may differ in sign, but within one kind a student's text must keep to
// a single sign. A blank separates names as a comma does, while an empty item, an unknown name or
// a repeated one is refused.
TEST_F(PresetTest, SyntaxCheck) {
  EXPECT_TRUE(inst->Try预涉BBText语法Ok(QStringLiteral("1班,-王老师")));
  EXPECT_TRUE(inst->Try预涉BBText语法Ok(QStringLiteral("1班 2班")));
  EXPECT_FALSE(inst->Try预涉BBText语法Ok(QStringLiteral("1班,-2班")));
  EXPECT_FALSE(inst->Try预涉BBText语法Ok(QStringLiteral("王老师,-张老师")));
  EXPECT_FALSE(inst->Try预涉BBText语法Ok(QStringLiteral("1班,,2班")));
  EXPECT_FALSE(inst->Try预涉BBText语法Ok(QStringLiteral("5班")));
  EXPECT_FALSE(inst->Try预涉BBText语法Ok(QStringLiteral("1班,1班")));
  // Filled beforehand with one pair, so that a failed parse that cleared or extended the output
  // would be noticed.
  QList<T预涉Pair<TBzr>> bzrs{{wang, 1}};
  QList<T预涉Pair<TBan>> bansOut;
  EXPECT_FALSE(inst->Try预涉BBTextToPairArray(QStringLiteral("1班,,2班"), bzrs, bansOut));
  EXPECT_EQ(bzrs.size(), 1); // untouched on failure
  EXPECT_EQ(errorOf([&] { student(QStringLiteral("乙"), QStringLiteral("1班,-2班")); }).isEmpty(),
            false);
  // A student whose preset text is refused must not stay in the task.
  EXPECT_EQ(inst->Students().size(), 0);
}

// 预涉Get fills a student without presets. It refuses one who has some already, and also a name it
// cannot find, with the same message.
TEST_F(PresetTest, PresetGetRefusesAStudentWithPresets) {
  TStudent *s = student(QStringLiteral("甲"), QStringLiteral("1班"));
  EXPECT_EQ(errorOf([&] { s->预涉Get(QStringLiteral("2班"), true); }),
            QStringLiteral("TStudent.预涉Get"));
  EXPECT_EQ(errorOf([&] { student(QStringLiteral("乙"))->预涉Get(QStringLiteral("9班"), true); }),
            QStringLiteral("TStudent.预涉Get"));
  EXPECT_EQ(s->GetTextOf预涉(), QStringLiteral("1班"));
}

// Students are named by sequence number and name together, so the third and twelfth become 3李四 and
// 12张三. Unlike a student's text, this one may mix signs among the students.
TEST_F(PresetTest, HeadTeacherPresetTextListsClassesThenStudentsNegativesFirst) {
  for (int i = 1; i <= 12; ++i)
    student(i == 3    ? QStringLiteral("李四")
            : i == 12 ? QStringLiteral("张三")
                      : QStringLiteral("生%1").arg(i));
  TBzr *zhao = inst->Bzrs().GetItemByName(QStringLiteral("赵老师"));
  zhao->预涉Get(QStringLiteral("12张三,1班,-3李四"));
  // The text is rebuilt in a fixed order and not as typed: the class moves to the front, and the
  // negative student comes before the positive one.
  EXPECT_EQ(zhao->GetTextOf预涉(), QStringLiteral("1班,-3李四,12张三"));
  EXPECT_EQ(inst->Students().at(11)->预涉Bzrs.SignOf(zhao), 1);
  EXPECT_TRUE(inst->Check任务存在生师关联());
  EXPECT_EQ(errorOf([&] { zhao->预涉Get(QStringLiteral("12 张三")); }),
            QStringLiteral("TBzr.预涉Get"));
  EXPECT_EQ(errorOf([&] { zhao->预涉Get(QStringLiteral("012张三")); }),
            QStringLiteral("TBzr.预涉Get"));
}

TEST_F(PresetTest, AClassMayHoldHeadTeachersOfBothSigns) {
  TBzr *zhang = inst->Bzrs().GetItemByName(QStringLiteral("张老师"));
  TBzr *li = inst->Bzrs().GetItemByName(QStringLiteral("李老师"));
  zhang->预涉BanAdd(ban(QStringLiteral("1班")), 1);
  li->预涉BanAdd(ban(QStringLiteral("1班")), -1);
  // The negative head teacher comes first although 张老师 was added earlier.
  EXPECT_EQ(ban(QStringLiteral("1班"))->预涉Bzrs.GetText(), QStringLiteral("-李老师,张老师"));
  EXPECT_EQ(zhang->GetString(), QStringLiteral("张老师(1班)"));
}

TEST(PresetQuoting, NamesWithBlanksCommasAndQuotesReadBack) {
  TInstManager manager;
  TInst *inst = manager.NewTask();
  // Each name holds a character with a meaning in preset text: a blank, a comma or a quote.
  // Written without quoting, "A 班" would split in two when read.
  const QString odd1 = QStringLiteral("A 班"), odd2 = QStringLiteral("B,班"),
                odd3 = QStringLiteral("C\"班");
  inst->SetBans(QList<TBanPair>{{odd1, -1}, {odd2, -1}, {odd3, -1}, {QStringLiteral("D班"), -1}});
  QJsonObject jo{{QStringLiteral("姓名"), QStringLiteral("甲")}};
  TStudent *s = TStudent::CreateFromJosn(jo);
  // One sign for all three, since a student's text with classes of both signs would be refused
  // when read back.
  s->预涉BanAdd(inst->Bans()->Item(0), -1);
  s->预涉BanAdd(inst->Bans()->Item(1), -1);
  s->预涉BanAdd(inst->Bans()->Item(2), -1);
  const QString text = s->GetTextOf预涉();
  QList<T预涉Pair<TBzr>> bzrs;
  QList<T预涉Pair<TBan>> bans;
  ASSERT_TRUE(inst->Try预涉BBTextToPairArray(text, bzrs, bans)) << text.toStdString();
  ASSERT_EQ(bans.size(), 3);
  EXPECT_EQ(bans.at(1).first->Name(), odd2);
  EXPECT_EQ(bans.at(2).first->Name(), odd3);
  EXPECT_EQ(bans.at(0).second, -1);
}
