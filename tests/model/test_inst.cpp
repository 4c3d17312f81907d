/*
 * Checks the task object and its manager: which task is current, and how classes, class groups,
 * head teachers and student keys are built, found and refused. The current task is shared state,
 * and the current evaluation and result-column guide follow it whenever another task is selected,
 * so several tests switch tasks and compare the published pointers. Class lists pass from texts
 * through SetBans into a base group and a name dictionary, and a refused list must leave both
 * empty of classes. Size figures exist after DoAfterStudentsLoaded has run, since they depend on
 * the number of students. The InstCurrent tests make their own manager, while the InstTest ones
 * use the fixture's task.
 */
#include "modelfixture.h"

#include "engine/evo.h"
#include "foundation/kwerror.h"
#include "model/kubject.h"
#include "model/retcolguide.h"

#include <QJsonArray>

TEST(InstCurrent, CreatingMakesCurrentAndSelectingSwitchesBack) {
  TInstManager manager;
  TInst *first = manager.NewTask();
  EXPECT_EQ(CurrentInst(), first);
  // A new task has no class list at all, not an empty one, so code that meets a fresh task has to
  // test Bans() for null.
  EXPECT_EQ(first->Bans(), nullptr);
  TInst *second = manager.NewTask();
  EXPECT_EQ(CurrentInst(), second);
  SetCurrentInst(first);
  EXPECT_EQ(CurrentInst(), first);
  EXPECT_EQ(CurrentEVO(), nullptr);
  EXPECT_EQ(CurrentRetColGuide(), nullptr);
}

// Each task with an evaluation and a result-column guide of its own: selecting a task
// publishes its two objects, a task without them publishes none, and freeing the current
// task's evaluation unpublishes it.
TEST(InstCurrent, SelectingATaskPublishesItsOwnEvaluationAndGuide) {
  TInstManager manager;
  // Builds a task that owns both objects. Classes are set before the evaluation is created for it.
  // The guide comes with its own delete function, by which the task can free an object it was
  // handed from outside.
  auto withObjects = [&] {
    TInst *inst = manager.NewTask();
    inst->SetBans(QStringList{QStringLiteral("1班"), QStringLiteral("2班")});
    CreateObjEV(*inst);
    inst->SetObjRetColGuide(new TRetColGuide(TRetColGuide::TLayout{}),
                            [](TRetColGuide *g) { delete g; });
    return inst;
  };
  TInst *first = withObjects();
  TInst *second = withObjects();
  TInst *bare = manager.NewTask();
  ASSERT_NE(first->ObjEV(), nullptr);
  ASSERT_NE(first->ObjRetColGuide(), nullptr);
  // Distinct pointers are required first, because the comparisons below would otherwise pass even
  // if selecting a task published nothing new.
  ASSERT_NE(second->ObjEV(), first->ObjEV());
  ASSERT_NE(second->ObjRetColGuide(), first->ObjRetColGuide());

  SetCurrentInst(first);
  EXPECT_EQ(CurrentEVO(), first->ObjEV());
  EXPECT_EQ(CurrentRetColGuide(), first->ObjRetColGuide());
  // Selecting a task without these objects has to clear the published pointers; left alone they
  // would still point into the first task.
  SetCurrentInst(bare);
  EXPECT_EQ(CurrentEVO(), nullptr);
  EXPECT_EQ(CurrentRetColGuide(), nullptr);
  SetCurrentInst(second);
  EXPECT_EQ(CurrentEVO(), second->ObjEV());
  EXPECT_EQ(CurrentRetColGuide(), second->ObjRetColGuide());
  {
    // The scope selects first for the length of the block and brings second back on leaving,
    // together with its evaluation and guide.
    TCurrentInstScope scope(first);
    EXPECT_EQ(CurrentEVO(), first->ObjEV());
    EXPECT_EQ(CurrentRetColGuide(), first->ObjRetColGuide());
  }
  EXPECT_EQ(CurrentEVO(), second->ObjEV());
  EXPECT_EQ(CurrentRetColGuide(), second->ObjRetColGuide());
  // The freed objects belong to the current task, so the published pointers must become null at
  // the same moment or they would dangle.
  second->FreeNiObjEV();
  second->FreeNilObjRetColGuide();
  EXPECT_EQ(CurrentEVO(), nullptr);
  EXPECT_EQ(CurrentRetColGuide(), nullptr);
  // The other task's objects are untouched by that and are published again on selection.
  SetCurrentInst(first);
  EXPECT_EQ(CurrentEVO(), first->ObjEV());
  EXPECT_EQ(CurrentRetColGuide(), first->ObjRetColGuide());
}

TEST(InstCurrent, RemovingNonCurrentTaskRaisesAndKeepsIt) {
  TInstManager manager;
  TInst *first = manager.NewTask();
  first->SetBans(QStringList{QStringLiteral("1班")});
  manager.NewTask();
  // The refusal comes before anything is taken apart: both tasks are still counted and the class
  // of first is still there.
  EXPECT_EQ(errorOf([&] { manager.RemoveInst(first); }),
            QStringLiteral("Inst to Destroy must be Current!"));
  EXPECT_EQ(manager.Count(), 2);
  EXPECT_EQ(first->Bans()->Count(), 1);
  SetCurrentInst(first);
  manager.RemoveInst(first);
  EXPECT_EQ(manager.Count(), 1);
  // One task is left in the manager, but it is not selected in place of the removed one. The
  // caller has to choose the next current task.
  EXPECT_EQ(CurrentInst(), nullptr);
}

TEST(InstCurrent, ObjectsKnowTheirOwnTask) {
  TInstManager manager;
  TInst *a = manager.NewTask();
  a->SetBans(QStringList{QStringLiteral("1班"), QStringLiteral("2班")});
  TInst *b = manager.NewTask();
  b->SetBans(QStringList{QStringLiteral("X班")});
  // Here b is current on purpose. The questions to a's classes below must be answered from a,
  // which would fail if they went by the current task.
  ASSERT_EQ(CurrentInst(), b);
  EXPECT_TRUE(a->Bans()->IsBase());
  EXPECT_EQ(a->Bans()->bgk(), TBanGroupKind::bgkAll);
  EXPECT_EQ(a->Bans()->Item(1)->Index(), 1);
  EXPECT_EQ(a->Bans()->Item(1)->Inst(), a);
}

TEST(InstCurrent, ManagerShutdownFreesEveryTask) {
  ModelStartup();
  // These tasks belong to the process-wide manager and are not freed by the test; ModelShutdown
  // has to free them and reset both global pointers.
  InstManager()->NewTask()->SetBans(QStringList{QStringLiteral("1班")});
  InstManager()->NewTask();
  ModelShutdown();
  EXPECT_EQ(InstManager(), nullptr);
  EXPECT_EQ(CurrentInst(), nullptr);
}

using InstTest = ModelFixture;

TEST_F(InstTest, ClassTextsGiveSizesAndWriteBack) {
  // A text is a name with an optional size after a colon. No size and -1 both mean an equal share,
  // so 3班:-1 is written back as plain 3班, while 2班:45 keeps its number.
  bans({QStringLiteral("1班"), QStringLiteral("2班:45"), QStringLiteral("3班:-1")});
  EXPECT_EQ(inst->TrackCount, 3);
  EXPECT_TRUE(ban(QStringLiteral("1班"))->Is均额班());
  EXPECT_EQ(ban(QStringLiteral("2班"))->指定班额(), 45);
  EXPECT_TRUE(ban(QStringLiteral("3班"))->Is均额班());
  const QJsonArray saved = inst->Bans()->SaveToJosnArray();
  EXPECT_EQ(saved,
            (QJsonArray{QStringLiteral("1班"), QStringLiteral("2班:45"), QStringLiteral("3班")}));
  EXPECT_EQ(inst->Bans()->GetText(), QStringLiteral("1班,2班,3班"));
}

TEST_F(InstTest, RefusedClassListsLeaveNoClasses) {
  struct Case {
    QStringList texts;
    const char *why;
  };
  // 128 names, each different, so the refusal can come from their number alone.
  QStringList many;
  for (int i = 0; i < 128; ++i)
    many.append(QStringLiteral("班%1").arg(i));
  const QList<Case> cases = {
      {{}, "no class"},
      {many, "128 classes"},
      {{QStringLiteral("班:a")}, "size not a number"},
      {{QStringLiteral("班:0")}, "size 0"},
      {{QStringLiteral("班:-2")}, "size -2"},
      {{QStringLiteral("A班"), QStringLiteral("a班")}, "names equal ignoring case"},
      {{QStringLiteral("A班"), QStringLiteral("A班")}, "same name twice"},
  };
  // One task serves all cases, so a name left in the dictionary by one refusal would show up in
  // the count after the next.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_THROW(inst->SetBans(c.texts), KwError);
    EXPECT_EQ(inst->Bans(), nullptr);
    EXPECT_EQ(inst->SBBCount(), 0);
    EXPECT_TRUE(inst->BanGroups().isEmpty());
  }
  // This form hands over name and size apart, without reading a text. The colon must still be
  // refused, because 1:2班 would later be read as class 1 with the size 2班.
  EXPECT_THROW(inst->SetBans(QList<TBanPair>{{QStringLiteral("1:2班"), -1}}), KwError);
  EXPECT_EQ(inst->Bans(), nullptr);
}

// The old names must leave the dictionary along with the old group; otherwise 1班 could not be used
// for anything else.
TEST_F(InstTest, SetBansReplacesTheBaseGroup) {
  bans({QStringLiteral("1班"), QStringLiteral("2班")});
  bans({QStringLiteral("A班")});
  EXPECT_EQ(inst->Bans()->Count(), 1);
  EXPECT_EQ(inst->BanGroups().size(), 1);
  EXPECT_FALSE(inst->SBBContains(QStringLiteral("1班")));
  EXPECT_TRUE(inst->SBBContains(QStringLiteral("A班")));
}

// Folding covers A-Z and nothing more: a班 finds A班, but the full-width ｂ does not find Ｂ. General
// case folding would treat those two as equal.
TEST_F(InstTest, NamesAreFoundIgnoringCaseOfLatinLettersOnly) {
  bans({QStringLiteral("A班"), QStringLiteral("Ｂ班")});
  EXPECT_EQ(inst->Bans()->GetBanIndexByName(QStringLiteral("a班")), 0);
  TBan *found = nullptr;
  EXPECT_FALSE(inst->Bans()->FindBanByName(QStringLiteral("ｂ班"), found));
  EXPECT_EQ(errorOf([&] { inst->Bans()->GetBanByName(QStringLiteral("C班")); }),
            QStringLiteral("TBanGroup.GetBanIndexByName(C班)"));
}

TEST_F(InstTest, ClassAndHeadTeacherNamesMayNotClash) {
  bans({QStringLiteral("1班"), QStringLiteral("Wang")});
  // Exactly equal: the name dictionary refuses it.
  EXPECT_THROW(inst->Bzrs().AddItem(QStringLiteral("1班"), QString(), QString()), KwError);
  // Equal once A-Z is folded: refused with a clear message.
  const QString msg =
      errorOf([&] { inst->Bzrs().AddItem(QStringLiteral("WANG"), QString(), QString()); });
  EXPECT_TRUE(msg.contains(QStringLiteral("大小写")));
  EXPECT_EQ(inst->Bzrs().Count(), 0);
  // The clash is found on the folded name, so the exact name WANG must not stay registered after
  // the refusal.
  EXPECT_FALSE(inst->SBBContains(QStringLiteral("WANG")));
}

TEST_F(InstTest, StudentsAreKnownByTheirSequenceNumberAndName) {
  bans({QStringLiteral("1班"), QStringLiteral("2班")});
  for (int i = 1; i <= 12; ++i)
    student(i == 1 ? QStringLiteral("2张三") : QStringLiteral("学生%1").arg(i));
  // Students are entered under number plus name, so 2 classes and 12 students make 14 keys.
  EXPECT_EQ(inst->SBBCount(), 2 + 12);
  EXPECT_TRUE(inst->SBBContains(QStringLiteral("12张三")));   // student 1, "2张三"
  EXPECT_TRUE(inst->SBBContains(QStringLiteral("12学生12"))); // student 12
  EXPECT_TRUE(inst->SBBContains(QStringLiteral("1班")));
  // Near misses: a leading zero, a name without its number, a number past the last student, a
  // full-width digit, and a number with another student's name. 2张三 fails too, since student 2 is
  // called 学生2.
  for (const char *key : {"01张三", "2张三", "13学生13", "１2张三", "学生3", "3学生4"})
    EXPECT_FALSE(inst->SBBContains(QString::fromUtf8(key))) << key;
  // A head teacher may not take a student's key.
  EXPECT_THROW(inst->Bzrs().AddItem(QStringLiteral("3学生3"), QString(), QString()), KwError);
}

// "-" opens a must-not preset item, so a class or head teacher named "-1班" beside "1班"
// would read back as "not 1班": such names are refused where classes and head teachers are
// named; a "-" further inside a name reads back as written.
TEST_F(InstTest, NamesStartingWithAMinusAreRefused) {
  EXPECT_EQ(errorOf([&] {
              bans({QStringLiteral("1班"), QStringLiteral("-1班")});
            }),
            QStringLiteral("班级名称“-1班”不能以“-”开头：预设中“-”表示排除。"));
  EXPECT_EQ(inst->Bans(), nullptr);
  EXPECT_EQ(inst->SBBCount(), 0);
  bans({QStringLiteral("1班"), QStringLiteral("1-班")});
  EXPECT_EQ(errorOf([&] { inst->Bzrs().AddItem(QStringLiteral("-王"), QString(), QString()); }),
            QStringLiteral("班主任名称“-王”不能以“-”开头：预设中“-”表示排除。"));
  EXPECT_EQ(inst->Bzrs().Count(), 0);
  inst->Bzrs().AddItem(QStringLiteral("王-"), QString(), QStringLiteral("1-班"));
  // Just the first minus is the sign: -1-班 reads as "not 1-班", giving -1 below, and the second
  // minus stays part of the name.
  inst->Bzrs().AddItem(QStringLiteral("李"), QString(), QStringLiteral("-1-班"));
  EXPECT_EQ(inst->Bzrs()[0]->预涉Bans.SignOf(ban(QStringLiteral("1-班"))), 1);
  EXPECT_EQ(inst->Bzrs()[1]->预涉Bans.SignOf(ban(QStringLiteral("1-班"))), -1);
  TStudent *s = student(QStringLiteral("甲"), QStringLiteral("1-班,-王-"));
  // The text is written, the presets are cleared, and the same text is read again. Signs must
  // survive, and 1-班 must not be mistaken for 1班, which is no class here.
  const QString text = s->GetTextOf预涉();
  s->预涉Clear(true);
  s->预涉Get(text, true);
  EXPECT_EQ(s->预涉Bans.SignOf(ban(QStringLiteral("1-班"))), 1);
  EXPECT_EQ(s->预涉Bzrs.SignOf(inst->Bzrs()[0]), -1);
  EXPECT_FALSE(s->预涉Bans.Contains(ban(QStringLiteral("1班"))));
}

TEST_F(InstTest, DerivationAfterStudentsLoaded) {
  bans({QStringLiteral("A"), QStringLiteral("B:30"), QStringLiteral("C"), QStringLiteral("D")});
  students(100);
  inst->DoAfterStudentsLoaded();
  // B takes 30 of the 100 students. The 70 left are shared by A, C and D, which gives 70 / 3 each,
  // about 23.33, kept as a fraction and not rounded.
  EXPECT_DOUBLE_EQ(inst->Bans()->均额班总额Ideal, 70);
  EXPECT_DOUBLE_EQ(inst->均额班均额, 70.0 / 3);
  EXPECT_DOUBLE_EQ(ban(QStringLiteral("A"))->目标班额(), 70.0 / 3);
  EXPECT_DOUBLE_EQ(ban(QStringLiteral("B"))->目标班额(), 30);
  // A candidate group {A, B} carries its own totals.
  TBanGroup *g = inst->GetBanGroup({ban(QStringLiteral("A")), ban(QStringLiteral("B"))}, true);
  EXPECT_EQ(g->定额班总额, 30);
  EXPECT_EQ(g->F均额班Count, 1);
  // The group has one equal-share class, A, so its ideal total is one share, 70 / 3, and not the
  // 70 of the whole task.
  EXPECT_DOUBLE_EQ(g->均额班总额Ideal, 70.0 / 3);
  EXPECT_EQ(g->bgk(), TBanGroupKind::bgkN);
}

TEST_F(InstTest, AllSpecifiedSizesKeepTheEqualShare) {
  bans({QStringLiteral("A:10"), QStringLiteral("B:20")});
  students(30);
  inst->DoAfterStudentsLoaded();
  EXPECT_EQ(inst->Bans()->F均额班Count, 0);
  // Without an equal-share class the share would be a division by zero; it keeps the value 0
  // instead.
  EXPECT_EQ(inst->均额班均额, 0);
  EXPECT_TRUE(inst->Bans()->Get最小均额班Array().isEmpty());
}

TEST_F(InstTest, GroupsAreFoundBySet) {
  bans({QStringLiteral("1班"), QStringLiteral("2班"), QStringLiteral("3班")});
  TBan *b1 = ban(QStringLiteral("1班")), *b2 = ban(QStringLiteral("2班")),
       *b3 = ban(QStringLiteral("3班"));
  // The second argument allows a missing group to be made. Classes may come in any order: {b3,b1}
  // and {b1,b3} are one group, and all three classes give the base group itself rather than a
  // copy.
  TBanGroup *g = inst->GetBanGroup({b3, b1}, true);
  EXPECT_FALSE(g->IsBase());
  EXPECT_EQ(inst->GetBanGroup({b1, b3}, false), g);
  EXPECT_EQ(inst->GetBanGroup({b2, b3, b1}, false), inst->Bans());
  EXPECT_EQ(inst->GetBanGroup({b2}, true)->bgk(), TBanGroupKind::bgk1);
  // {b1,b2} was not made before, and with false the lookup raises an error instead of returning
  // null.
  EXPECT_EQ(errorOf([&] {
              inst->GetBanGroup({b1, b2}, false);
            }),
            QStringLiteral("TInst.GetBanGroup"));
  EXPECT_EQ(inst->Get反集BanArrayOf({b2}), (QList<TBan *>{b1, b3}));
}

TEST_F(InstTest, FillRateSelectorsKeepTies) {
  bans({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
        QStringLiteral("E:30"), QStringLiteral("F:60"), QStringLiteral("G:40")});
  place(ban(QStringLiteral("A")), 10);
  place(ban(QStringLiteral("B")), 9);
  place(ban(QStringLiteral("C")), 9);
  place(ban(QStringLiteral("D")), 11);
  place(ban(QStringLiteral("E")), 10);
  place(ban(QStringLiteral("F")), 20);
  place(ban(QStringLiteral("G")), 14);
  // Equal-share classes are compared by head count, and both classes with 9 are returned. Sized
  // classes go by fill rate: E has 10/30 and F 20/60, a tie at one third, while G is above with
  // 14/40 = 0.35.
  EXPECT_EQ(inst->Bans()->Get最小均额班Array(),
            (QList<TBan *>{ban(QStringLiteral("B")), ban(QStringLiteral("C"))}));
  EXPECT_EQ(inst->Bans()->Get定额班中目标班额完成率最小班Array(),
            (QList<TBan *>{ban(QStringLiteral("E")), ban(QStringLiteral("F"))}));
  // The overall rate divides the sums, (10 + 20 + 14) / (30 + 60 + 40) = 44 / 130; it is not the
  // mean of the three rates.
  EXPECT_DOUBLE_EQ(inst->Bans()->Calc定额班总体完成率(), 44.0 / 130);
  for (TBan *b : inst->Bans()->Items())
    b->SettledStudents.clear();
}

TEST_F(InstTest, OneClassBaseGroupIsStillAll) {
  bans({QStringLiteral("1班")});
  // The base group is told apart by its role before its size is looked at: with one class it is
  // still bgkAll, while a candidate group of one class is bgk1.
  EXPECT_EQ(inst->Bans()->bgk(), TBanGroupKind::bgkAll);
}

TEST_F(InstTest, AClassClashingWithAHeadTeacherUndoesTheWholeClassList) {
  bans({QStringLiteral("1班")});
  inst->Bzrs().AddItem(QStringLiteral("王老师"), QString(), QString());
  // A班 is accepted before 王老师 clashes and has to be taken back. The former list with 1班 is gone as
  // well, while the head teacher keeps the name.
  EXPECT_THROW(bans({QStringLiteral("A班"), QStringLiteral("王老师")}), KwError);
  EXPECT_EQ(inst->Bans(), nullptr);
  EXPECT_FALSE(inst->SBBContains(QStringLiteral("A班")));
  EXPECT_TRUE(inst->SBBContains(QStringLiteral("王老师")));
  EXPECT_TRUE(inst->BanGroups().isEmpty());
}

TEST(InstCurrent, ScopeOnTheCurrentTaskLeavesTheCurrentEvaluationAlone) {
  TInstManager manager;
  TInst *a = manager.NewTask();
  a->SetBans(QStringList{QStringLiteral("1班"), QStringLiteral("2班")});
  TInst *b = manager.NewTask();
  // A made-up address that is compared and not followed. It stands for an evaluation no task owns
  // yet, so selecting a task again could not bring it back.
  auto *marker = reinterpret_cast<TEVO *>(0x10);
  SetCurrentEVO(marker); // an aggregate being built, not yet handed to its task
  {
    // b is already current, so the scope must change nothing. Publishing b's own evaluation, which
    // is null, would lose the one being built.
    TCurrentInstScope same(b);
    EXPECT_EQ(CurrentEVO(), marker);
  }
  EXPECT_EQ(CurrentEVO(), marker);
  {
    // A real switch does publish the evaluation of a, which has none.
    TCurrentInstScope other(a);
    EXPECT_EQ(CurrentInst(), a);
    EXPECT_EQ(CurrentEVO(), nullptr);
  }
  EXPECT_EQ(CurrentInst(), b);
  // Takes the made-up pointer out of the shared state before the manager is destroyed.
  SetCurrentEVO(nullptr);
}

TEST_F(InstTest, SexAttributeIsFoundByName) {
  // The lookup goes by name: it gives null when no attribute exists, and finds 性别 although 班干部
  // stands before it.
  EXPECT_EQ(inst->Kubject性别(), nullptr);
  inst->Kubjects->NewItem(QStringLiteral("班干部"));
  TKubject *sex = inst->Kubjects->NewItem(QStringLiteral("性别"));
  EXPECT_EQ(inst->Kubject性别(), sex);
}
