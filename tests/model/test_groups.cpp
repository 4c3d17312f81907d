// Same-class bundles and scatter groups: text forms, registration with the task's students
// and classes, and the candidate groups of students whose names sound alike.

#include "foundation/kwerror.h"
#include "model/kun.h"
#include "model/san.h"
#include "modelfixture.h"

#include <functional>

namespace {

class GroupTest : public ModelFixture {
protected:
  void SetUp() override {
    ModelFixture::SetUp();
    bans({"1班", "2班", "3班", "4班"});
    students(20);
  }
  // Turns a student's number, counted from 1, into the zero-based place in the task's list. The
  // number is not range-checked, so callers stay within the 20 students made in SetUp.
  TStudent *sn1(int n) const { return inst->Students()[n - 1]; }
  QList<TStudent *> sn1s(const QList<int> &numbers) const {
    QList<TStudent *> list;
    for (int n : numbers)
      list.append(sn1(n));
    return list;
  }
  TKuns &kuns() { return *inst->Kuns; }
  TSans &sans() { return *inst->Sans; }
};

QStringList fnsOf(const QList<TSan *> &groups) {
  QStringList list;
  for (const TSan *g : groups)
    list.append(g->ToFNS());
  return list;
}

} // namespace

TEST_F(GroupTest, TextFormsListMembersInStudentOrder) {
  // Members are given as 13, 12 and come back as (12,13): the order is that of the students in the
  // task, not that of the call. An empty name leaves just the brackets.
  TKun *unnamed = kuns().Add(QString(), sn1s({13, 12}));
  EXPECT_EQ(unnamed->ToFNS(), "(12,13)");
  TKun *twins = kuns().Add("双胞胎(20,3)");
  EXPECT_EQ(twins->Name, "双胞胎");
  EXPECT_EQ(twins->ToFNS(), "双胞胎(3,20)");
  // Two text forms exist side by side. ToFNS writes bare numbers and is what the document stores;
  // GetText writes number plus name for display, and the list's GetText drops the group's name as
  // well.
  EXPECT_EQ(twins->GetText(), "双胞胎(3学生3,20学生20)");
  EXPECT_EQ(kuns().GetText(), "(12学生12,13学生13),(3学生3,20学生20)");
  EXPECT_EQ(kuns().SaveToJosnArray(), (QJsonArray{"(12,13)", "双胞胎(3,20)"}));
  // The couple is given as zero-based student indexes, so students 3 and 20 appear as 2 and 19.
  EXPECT_EQ(twins->GetStuiCouple(), (TArray01Stui{2, 19}));
  EXPECT_EQ(sans().Add("x(3,1)")->ToFNS(), "x(1,3)");
}

TEST_F(GroupTest, MalformedGroupTextsAreRefused) {
  // Refusals come in two kinds. Broken brackets stop the reader before it looks at members and
  // give its fixed error; a well-formed text with a bad member gives a message that opens with the
  // text itself, so the user can see which group is meant.
  struct Case {
    const char *text;
    bool malformed; // the reader's own error rather than a bad member
  };
  const Case cases[] = {
      {"x(3,1)y", true}, {"x3,1)", true},           {"x(3,1", true},    {")3,1(", true},
      {"", true},        {"x(0)", false},           {"x(21)", false},   {"x(1,1)", false},
      {"x()", false},    {"x(1,,2)", false},        {"x(1, 2)", false}, {"x(+2)", false},
      {"x(a)", false},   {"x(99999999999)", false},
  };
  // Both collections are put through the same texts, since they share one notation and differ just
  // in the prefix of the reader's error. Number 21 fails because the task has 20 students, and
  // 99999999999 because it does not fit a 32-bit integer, let alone the list.
  for (const Case &c : cases) {
    const QString text = QString::fromUtf8(c.text);
    const QString kunError = errorOf([&] { kuns().Add(text); });
    const QString sanError = errorOf([&] { sans().Add(text); });
    if (c.malformed) {
      EXPECT_EQ(kunError, "TKuns.Add") << c.text;
      EXPECT_EQ(sanError, "TSans.Add") << c.text;
    } else {
      EXPECT_TRUE(kunError.startsWith(text)) << kunError.toStdString();
      EXPECT_TRUE(sanError.startsWith(text)) << sanError.toStdString();
    }
  }
  // A refused text must leave no trace: neither a group in the lists nor an entry on a student,
  // even where the first member was good, as in x(1,1).
  EXPECT_EQ(kuns().Count(), 0);
  EXPECT_EQ(sans().Count(), 0);
  for (TStudent *s : inst->Students())
    EXPECT_TRUE(s->Sans_.isEmpty());
}

TEST_F(GroupTest, AStudentBelongsToOneBundleAtMost) {
  TKun *k = kuns().Add("a(1,2)");
  EXPECT_EQ(sn1(1)->Kun, k);
  // Student 2 is already held by bundle a, so b is refused as a whole and student 3, who was free,
  // must not end up pointing to it.
  EXPECT_FALSE(errorOf([&] { kuns().Add("b(2,3)"); }).isEmpty());
  EXPECT_FALSE(errorOf([&] { kuns().Add("b", QList<int>{3, 3}); }).isEmpty());
  // A document with a student in two bundles is refused whole.
  EXPECT_FALSE(errorOf([&] { kuns().LoadFromJosn({"c(5,6)", "d(7,5)"}); }).isEmpty());
  // The two index lists share position 5, which is student 6. The clash shows up in the second
  // bundle, yet the first must not stay behind either, which is why student 5 is checked for a
  // null Kun below.
  EXPECT_FALSE(errorOf([&] { kuns().Adds({"c", "d"}, {{4, 5}, {5, 6}}); }).isEmpty());
  EXPECT_EQ(kuns().Count(), 1);
  EXPECT_EQ(sn1(3)->Kun, nullptr);
  EXPECT_EQ(sn1(5)->Kun, nullptr);

  // Reading adds to what is there: bundle a plus the two read here make 3, and the new ones stand
  // at positions 1 and 2.
  kuns().LoadFromJosn({"c(5,6)", "(8,7,9)"});
  EXPECT_EQ(kuns().Count(), 3);
  EXPECT_EQ(sn1(9)->Kun, kuns().Item(2));

  // Changing members has to undo the old links as well as set new ones: student 1 leaves and is
  // freed, student 4 joins. Removing the bundle then frees its current members, not its first
  // ones.
  k->ChangeMembers(sn1s({2, 4}));
  EXPECT_EQ(sn1(1)->Kun, nullptr);
  EXPECT_EQ(sn1(4)->Kun, k);
  kuns().Remove(k);
  EXPECT_EQ(sn1(4)->Kun, nullptr);
  EXPECT_EQ(kuns().Count(), 2);
}

TEST_F(GroupTest, BundlesMovedTogetherOnlyWhole) {
  kuns().Add("(1,3)");
  // Bundle (1,3) is cut apart by {1,2}, which has 1 without 3. Extra students do no harm, as
  // {1,2,3} shows, and a set without bundled students, the empty one included, passes.
  EXPECT_FALSE(TKun::CheckStuArray_若有捆绑则是否完整包含(sn1s({1, 2})));
  EXPECT_TRUE(TKun::CheckStuArray_若有捆绑则是否完整包含(sn1s({1, 2, 3})));
  EXPECT_TRUE(TKun::CheckStuArray_若有捆绑则是否完整包含(sn1s({2, 4})));
  EXPECT_TRUE(TKun::CheckStuArray_若有捆绑则是否完整包含({}));
}

TEST_F(GroupTest, ScatterGroupsRegisterWithTheirMembersAndEveryClass) {
  TSan *g = sans().Add("g", sn1s({2, 5}));
  for (TBan *b : inst->Bans()->Items())
    EXPECT_TRUE(b->Sans.contains(g));
  for (TStudent *s : inst->Students()) {
    // Only members hold an entry: a task of many groups costs memory by its members.
    const bool member = s == sn1(2) || s == sn1(5);
    EXPECT_EQ(s->Sans_.contains(g), member);
    // For a student outside the group value() finds no entry and returns a default one, whose
    // Agree must be false. Readers may thus ask without testing contains() first.
    EXPECT_EQ(s->Sans_.value(g).Agree, member);
    EXPECT_EQ(s->Sans.contains(g), member);
  }
  EXPECT_EQ(g->NOA(), 2);
  // The share is taken over the whole task: 2 members / 20 students = 0.1. With four members after
  // the change below it becomes 4 / 20 = 0.2, so ChangeMembers must derive it again.
  EXPECT_DOUBLE_EQ(g->NOAPercapita, 0.1);
  EXPECT_NEAR(g->SD, 0.3, 1e-12); // sqrt(0.1 x 0.9)

  // Student 5 is in both the old and the new member list and must hold g once, not twice; student
  // 2 drops out and loses it.
  g->ChangeMembers(sn1s({5, 6, 7, 8}));
  EXPECT_FALSE(sn1(2)->Sans_.value(g).Agree);
  EXPECT_TRUE(sn1(2)->Sans.isEmpty());
  EXPECT_TRUE(sn1(8)->Sans_.value(g).Agree);
  EXPECT_EQ(sn1(5)->Sans, QList<TSan *>{g});
  EXPECT_DOUBLE_EQ(g->NOAPercapita, 0.2);

  // Unlike bundles, scatter groups may overlap: student 5 now holds g and h, in the order they
  // were added.
  TSan *h = sans().Add("(5)");
  EXPECT_EQ(sn1(5)->Sans, (QList<TSan *>{g, h}));
  // After the removal g serves just as a value to search for. Classes and students must have
  // forgotten it, while h stays on student 5.
  sans().Remove(g);
  for (TBan *b : inst->Bans()->Items())
    EXPECT_FALSE(b->Sans.contains(g));
  for (TStudent *s : inst->Students())
    EXPECT_FALSE(s->Sans_.contains(g));
  EXPECT_EQ(sn1(5)->Sans, QList<TSan *>{h});
}

TEST_F(GroupTest, ManyScatterGroupsCostTheirMembersOnly) {
  // 20 000 pairs among the students: the entries the students hold are the memberships,
  // not every group for every student.
  const int pairs = 20000;
  const int n = int(inst->Students().size());
  QStringList texts;
  // With n = 20 the pairs run (1,2), (2,3) up to (20,1) and start again, so the two members differ
  // in each text. That gives 2 x 20000 = 40000 entries, against 400000 if each student held each
  // group.
  for (int i = 0; i < pairs; ++i)
    texts << QStringLiteral("g%1(%2,%3)").arg(i).arg(1 + i % n).arg(1 + (i + 1) % n);
  QJsonArray ja;
  for (const QString &t : texts)
    ja.append(t);
  sans().LoadFromJosn(ja);
  // An ASSERT is used because the count of entries below means nothing unless all groups were
  // read.
  ASSERT_EQ(sans().Count(), pairs);
  qsizetype entries = 0;
  for (const TStudent *s : inst->Students())
    entries += s->Sans_.size();
  EXPECT_EQ(entries, 2 * pairs);
}

TEST_F(GroupTest, AddsKeepsArrayOrderAtTheInsertPosition) {
  sans().Add("(1,2)");
  sans().Add("(3,4)");
  // Inserting one by one at position 0 would turn the order round; the new groups must stand as
  // (5), (6), (7) ahead of the old ones.
  const QList<TSan *> added = sans().Adds({sn1s({5}), sn1s({6}), sn1s({7})}, 0);
  EXPECT_EQ(fnsOf(added), (QStringList{"(5)", "(6)", "(7)"}));
  EXPECT_EQ(fnsOf(sans().ToList()), (QStringList{"(5)", "(6)", "(7)", "(1,2)", "(3,4)"}));
  // Position 4 is where (3,4) stands, so a and b go before it. The lists hold indexes: 8 and 9
  // become students 9 and 10 in the text.
  sans().Adds({"a", "b"}, {{8}, {9}}, 4);
  EXPECT_EQ(fnsOf(sans().ToList()),
            (QStringList{"(5)", "(6)", "(7)", "(1,2)", "a(9)", "b(10)", "(3,4)"}));

  const QList<TKun *> bundles = kuns().Adds({"x", "y"}, {{0, 1}, {2, 3}}, -1);
  EXPECT_EQ(bundles.size(), 2);
  const QList<TKun *> first = kuns().Adds({"z"}, {{4, 5}}, 0);
  EXPECT_EQ(first.front(), kuns().Item(0));

  TSan *found = nullptr;
  // Members are compared as a set, so {2,1} finds (1,2), now at position 3. A part of a group is
  // no match: {1} finds nothing.
  EXPECT_TRUE(sans().Find(sn1s({2, 1}), found));
  EXPECT_EQ(found, sans().Item(3));
  EXPECT_FALSE(sans().Find(sn1s({1})));
  EXPECT_EQ(sans().SaveToJosnArray().size(), 7);
}

// A name with "(" would be written 组(甲(1,2), which no reading accepts: every way of naming a
// group refuses it, nothing is added, and the names that are allowed read back as written.
TEST_F(GroupTest, NamesWithAnOpeningBracketAreRefused) {
  const QString kunError = errorOf([&] { kuns().Add(QStringLiteral("组(甲"), sn1s({1, 2})); });
  EXPECT_EQ(kunError, QStringLiteral("同班捆绑名称“组(甲”不能包含“(”。"));
  EXPECT_FALSE(errorOf([&] { kuns().Add(QStringLiteral("组(甲"), QList<int>{0, 1}); }).isEmpty());
  // The good name comes first on purpose: the refusal of the second must also keep the first from
  // being added.
  EXPECT_FALSE(errorOf([&] { kuns().Adds({"好", "组(甲"}, {{0, 1}, {2, 3}}); }).isEmpty());
  const QString sanError = errorOf([&] { sans().Add(QStringLiteral("同音(1"), sn1s({1, 2})); });
  EXPECT_EQ(sanError, QStringLiteral("互斥分散组名称“同音(1”不能包含“(”。"));
  EXPECT_FALSE(errorOf([&] { sans().Adds({"同音(1"}, {{0, 1}}); }).isEmpty());
  EXPECT_EQ(kuns().Count(), 0);
  EXPECT_EQ(sans().Count(), 0);
  EXPECT_FALSE(sn1(1)->Kun);
  EXPECT_TRUE(sn1(1)->Sans.isEmpty());
  EXPECT_FALSE(IsValidName(TNameKind::Kun, QStringLiteral("组(甲")));
  EXPECT_TRUE(IsValidName(TNameKind::San, QStringLiteral("组)甲")));

  // Names that are allowed, odd ones included, read back from the document form.
  kuns().Add(QStringLiteral("组)甲,乙"), sn1s({1, 2}));
  sans().Add(QStringLiteral(" 同音）"), sn1s({3, 4}));
  const QJsonArray kunTexts = kuns().SaveToJosnArray();
  const QJsonArray sanTexts = sans().SaveToJosnArray();
  // The lists are emptied before reading, since reading adds to them and students 1 and 2 cannot
  // be in a second bundle.
  kuns().ClearItems();
  sans().ClearItems();
  kuns().LoadFromJosn(kunTexts);
  sans().LoadFromJosn(sanTexts);
  EXPECT_EQ(kuns().Item(0)->Name, QStringLiteral("组)甲,乙"));
  EXPECT_EQ(sans().Item(0)->Name, QStringLiteral(" 同音）"));
}

// A group without members would be written 组(), which no reading accepts (the task could
// no longer be opened): every way of making or changing a group refuses it, nothing changes.
TEST_F(GroupTest, GroupsWithoutMembersAreRefused) {
  const TKun *kun = kuns().Add(QStringLiteral("组"), sn1s({1, 2}));
  TSan *san = sans().Add(QStringLiteral("组"), sn1s({3, 4}));
  // The calls are kept as closures so that one loop can run them against the same starting state.
  // In the Adds cases a good group precedes the empty one, to show that no half of a batch
  // remains.
  const QList<std::function<void()>> refusals{
      [&] { kuns().Add(QStringLiteral("空"), QList<TStudent *>()); },
      [&] { kuns().Add(QStringLiteral("空"), QList<int>()); },
      [&] {
        kuns().Adds({"甲", "空"}, {{5, 6}, {}});
      },
      [&] { kuns().Item(0)->ChangeMembers({}); },
      [&] { sans().Add(QStringLiteral("空"), QList<TStudent *>()); },
      [&] { sans().Add(QStringLiteral("空"), QList<int>()); },
      [&] {
        sans().Adds({"甲", "空"}, {{5, 6}, {}});
      },
      [&] {
        sans().Adds({sn1s({5, 6}), {}});
      },
      [&] { san->ChangeMembers({}); },
  };
  for (qsizetype i = 0; i < refusals.size(); ++i)
    EXPECT_TRUE(errorOf(refusals[i]).contains(QStringLiteral("至少需要一名学生"))) << i;
  // The two groups made at the start must be written exactly as before, which also shows that the
  // refused ChangeMembers calls did not clear the members first.
  EXPECT_EQ(kuns().SaveToJosnArray(), (QJsonArray{"组(1,2)"}));
  EXPECT_EQ(sans().SaveToJosnArray(), (QJsonArray{"组(3,4)"}));
  EXPECT_EQ(kun->Members.Count(), 2);
  EXPECT_EQ(san->NOA(), 2);
  EXPECT_FALSE(sn1(5)->Kun);
  EXPECT_TRUE(sn1(5)->Sans.isEmpty());
  // A group of one reads back.
  kuns().Add(QStringLiteral("独"), sn1s({7}));
  const QJsonArray texts = kuns().SaveToJosnArray();
  kuns().ClearItems();
  kuns().LoadFromJosn(texts);
  EXPECT_EQ(kuns().SaveToJosnArray(), texts);
}

// The first text is good and the second lacks its closing bracket; the count of 0 shows that the
// first was taken back when the second failed.
TEST_F(GroupTest, DocumentGroupsReadAllOrNothing) {
  EXPECT_EQ(errorOf([&] { sans().LoadFromJosn({"(1,2)", "(3"}); }), "TSans.Add");
  EXPECT_EQ(sans().Count(), 0);
  sans().LoadFromJosn({"(1,2)", "n(3,1)"});
  EXPECT_EQ(fnsOf(sans().ToList()), (QStringList{"(1,2)", "n(1,3)"}));
}

// --- candidate same-sound groups --------------------------------------------------------------

namespace {

class SameSoundTest : public ModelFixture {
protected:
  void SetUp() override {
    ModelFixture::SetUp();
    bans({"1班", "2班"});
  }
  // The returned student is not needed: creation puts it into the task's list, so the order of the
  // calls sets the numbers 1, 2, 3 that the tests expect.
  void named(const QString &name, const QString &reading) {
    TStudent::CreateFromJosn(QJsonObject{{"姓名", name}, {"读音", reading}});
  }
  // Turns the proposed groups into student numbers, so that a failed comparison prints something
  // readable instead of pointers.
  QList<QList<int>> candidateSN1s() const {
    QList<QList<int>> groups;
    for (const QList<TStudent *> &g : inst->Sans->Get可以新增的易混读音组胚胎()) {
      QList<int> numbers;
      for (const TStudent *s : g)
        numbers.append(s->SN1());
      groups.append(numbers);
    }
    return groups;
  }
};

} // namespace

TEST_F(SameSoundTest, CandidatesAreTheAlikeNamesWithoutExistingGroups) {
  named("张三", "ZHang San");
  named("李明", "Li Ming");
  named("Tom", "");
  named("张珊", "ZHang SHan");
  named("倪明", "Ni Ming");
  named("Tim", "");
  named("王五", "Wang Wu");
  // ZHang San and ZHang SHan differ in S against SH, Li Ming and Ni Ming in L against N, which
  // count as alike. Tom and Tim have no reading and are not matched by spelling; 王五 has no partner
  // and gives no group.
  EXPECT_EQ(candidateSN1s(), (QList<QList<int>>{{1, 4}, {2, 5}}));
  // A group with the same members, in any order, is not proposed again.
  inst->Sans->Add(QString(), QList<TStudent *>{inst->Students()[4], inst->Students()[1]});
  EXPECT_EQ(candidateSN1s(), (QList<QList<int>>{{1, 4}}));
  // Asking for candidates makes no groups: the one counted here is the one added by hand.
  EXPECT_EQ(inst->Sans->Count(), 1);
}

// Sorts bundles by whether the first member in student order is tied to one class. A preset
// further back does not count: 己 wants 3班, but the trio is headed by 丙, who has none, and so is
// not fixed.
TEST(GroupKwing, BundlesByTheirFirstMembersCandidateClasses) {
  TInstManager manager;
  TInst *inst = manager.NewTask();
  inst->SetBans(QStringList{"1班", "2班", "3班"});
  auto student = [](const QString &name, const QString &preset) {
    QJsonObject jo{{"姓名", name}};
    if (!preset.isEmpty())
      jo.insert("预涉", preset);
    return TStudent::CreateFromJosn(jo);
  };
  student("甲", "1班");
  student("乙", "");
  student("丙", "");
  student("丁", "-2班");
  student("戊", "");
  student("己", "3班");
  student("庚", "");
  // The candidate lists the queries rely on are built from the presets here, before the first
  // query, and are cleared again at the end.
  for (TStudent *s : inst->Students())
    s->KwingShortListGet();
  TKun *fixedPair = inst->Kuns->Add("(1,2)"); // 甲 must go to 1班
  TKun *freePair = inst->Kuns->Add("(4,5)");  // 丁 may go to 1班 or 3班
  TKun *trio = inst->Kuns->Add("(6,7,3)");    // sorted: 丙 first, no preset
  EXPECT_EQ(inst->Kuns->GetKunArray_Kwing固定死(-1), QList<TKun *>{fixedPair});
  // Excluding one class is not the same as being fixed: 丁 with -2班 still has two of three classes
  // open, so this pair stands among the free bundles.
  EXPECT_EQ(inst->Kuns->GetKunArray_Kwing非定死(-1), (QList<TKun *>{freePair, trio}));
  EXPECT_EQ(inst->Kuns->GetKunArray_Kwing非定死(2), QList<TKun *>{freePair});
  EXPECT_TRUE(inst->Kuns->GetKunArray_Kwing固定死(3).isEmpty());
  for (TStudent *s : inst->Students())
    s->KwingShortListClear();
}
