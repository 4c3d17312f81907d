/*
 * Checks the head teachers of a task: how many there may be, how they are found by name, and how
 * they are loaded, saved, set aside and removed. A link to a class or student can be read from
 * both ends, so the tests change one end and look at the other. Each test starts from a new task
 * with four classes, and the expected counts and class names rest on that.
 */
#include "modelfixture.h"

#include "foundation/kwerror.h"

#include <QJsonArray>

namespace {
class BzrTest : public ModelFixture {
protected:
  // The base must run first, since it creates the task that bans() fills.
  void SetUp() override {
    ModelFixture::SetUp();
    bans({QStringLiteral("1班"), QStringLiteral("2班"), QStringLiteral("3班"),
          QStringLiteral("4班")});
  }
  // The preset key is left out when there are none, while SettledBan is written even when empty.
  // The round trip compares whole objects, so this must match what saving produces.
  QJsonObject bzr(const QString &name, const QString &settled, const QString &presets = QString()) {
    QJsonObject jo{{QStringLiteral("Name"), name}, {QStringLiteral("SettledBan"), settled}};
    if (!presets.isEmpty())
      jo.insert(QStringLiteral("预涉Bans"), presets);
    return jo;
  }
};
} // namespace

TEST_F(BzrTest, CountMustBeZeroOrOnePerClass) {
  EXPECT_FALSE(inst->Bzrs().Haved());
  EXPECT_TRUE(inst->Bzrs().IsNone());
  EXPECT_FALSE(inst->BzrsHaved());
  for (const char *n : {"甲", "乙", "丙"})
    inst->Bzrs().AddItem(QString::fromUtf8(n), QString(), QString());
  // Three teachers for four classes is neither none nor one each, so even the questions raise an
  // error. With the fourth they answer again.
  EXPECT_EQ(errorOf([&] { inst->Bzrs().Haved(); }), QStringLiteral("TBzrs.Haved"));
  EXPECT_EQ(errorOf([&] { inst->Bzrs().IsNone(); }), QStringLiteral("TBzrs.IsNone"));
  EXPECT_EQ(errorOf([&] { inst->BzrsHaved(); }), QStringLiteral("TInst.GetBzrsHaved"));
  inst->Bzrs().AddItem(QStringLiteral("丁"), QString(), QString());
  EXPECT_TRUE(inst->Bzrs().Haved());
  EXPECT_FALSE(inst->Bzrs().IsNone());
}

TEST_F(BzrTest, DisplayTextAndLookup) {
  inst->Bzrs().AddItem(QStringLiteral("王老师"), QString(), QStringLiteral("-1班,-2班"));
  inst->Bzrs().AddItem(QStringLiteral("Li"), QString(), QString());
  EXPECT_EQ(inst->Bzrs().GetText(), QStringLiteral("王老师(-1班,-2班),Li"));
  // Lookup ignores case, so LI finds Li, but a space inside the name makes it a different name.
  EXPECT_EQ(inst->Bzrs().GetItemIndexByName(QStringLiteral("LI")), 1);
  EXPECT_EQ(errorOf([&] { inst->Bzrs().GetItemByName(QStringLiteral("王 老师")); }),
            QStringLiteral("TBzrs.GetItemIndexByName(王 老师)"));
  // The minus in "-1班" arrives on the class's side as sign -1.
  EXPECT_EQ(ban(QStringLiteral("1班"))->预涉Bzrs.SignOf(inst->Bzrs()[0]), -1);
}

TEST_F(BzrTest, DocumentRoundTrip) {
  const QJsonArray stored{
      bzr(QStringLiteral("甲"), QStringLiteral("2班"), QStringLiteral("1班,2班")),
      bzr(QStringLiteral("乙"), QString()), bzr(QStringLiteral("丙"), QStringLiteral("1班")),
      bzr(QStringLiteral("丁"), QString(), QStringLiteral("-3班"))};
  inst->Bzrs().LoadFromJosn(stored);
  TBzr *jia = inst->Bzrs()[0];
  EXPECT_EQ(jia->SettledBan, ban(QStringLiteral("2班")));
  EXPECT_EQ(ban(QStringLiteral("2班"))->SettledBzr, jia);
  EXPECT_EQ(inst->Bzrs()[1]->SettledBan, nullptr);
  // Also covers the order of the array and of the presets within each text.
  EXPECT_EQ(inst->Bzrs().SaveToJosnArray(), stored);
  // Student presets come back through the students' own texts.
  TStudent *s = student(QStringLiteral("张三"), QStringLiteral("-乙"));
  EXPECT_EQ(inst->Bzrs()[1]->GetTextOf预涉(), QStringLiteral("-1张三"));
  EXPECT_EQ(inst->Bzrs().GetArray_生预涉Haved(), (QList<TBzr *>{inst->Bzrs()[1]}));
  EXPECT_EQ(s->预涉Bzrs.SignOf(inst->Bzrs()[1]), -1);
}

TEST_F(BzrTest, RefusedArraysAreReadAsAWhole) {
  struct Case {
    QJsonArray array;
    const char *why;
  };
  // The first three teachers are acceptable and bring the count to four, so a refusal can be put
  // down to the last one.
  auto four = [&](const QJsonObject &last) {
    return QJsonArray{bzr("甲", ""), bzr("乙", ""), bzr("丙", ""), last};
  };
  const QList<Case> cases = {
      {QJsonArray{bzr("甲", ""), bzr("乙", "")}, "two head teachers for four classes"},
      {QJsonArray{bzr("甲", "1班"), bzr("乙", "1班"), bzr("丙", ""), bzr("丁", "")},
       "two in one class"},
      {four(bzr("丁", "", "1班,-2班")), "class presets of both signs"},
      {four(bzr("丁", "", "1班,1班")), "a class twice"},
      {four(bzr("丁", "9班")), "no such class"},
      {four(bzr("丁", "", "9班")), "no such preset class"},
      {four(bzr("甲", "")), "same name twice"},
      {four(bzr("1班", "")), "a class's name"},
  };
  // The cases share one task, so a refused load must leave it as before: no teachers, no links in
  // the classes, and a name count of 4 for the classes alone.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_THROW(inst->Bzrs().LoadFromJosn(c.array), KwError);
    EXPECT_EQ(inst->Bzrs().Count(), 0);
    EXPECT_EQ(inst->SBBCount(), 4);
    for (TBan *b : inst->Bans()->Items()) {
      EXPECT_EQ(b->SettledBzr, nullptr);
      EXPECT_TRUE(b->预涉Bzrs.IsNone());
    }
  }
}

TEST_F(BzrTest, TrialBackupsRestoreClassAndPresets) {
  TBzr *wang = inst->Bzrs().AddItem(QStringLiteral("王老师"), QStringLiteral("3班"),
                                    QStringLiteral("3班,4班"));
  TStudent *s = student(QStringLiteral("甲"), QStringLiteral("王老师"));
  // Moves the class into SettledBanBak and unlinks both ends. Restoring empties the backup, which
  // is why a second restore changes nothing.
  wang->SettledBanBackupAndthenUdSettle();
  EXPECT_EQ(wang->SettledBan, nullptr);
  EXPECT_EQ(ban(QStringLiteral("3班"))->SettledBzr, nullptr);
  wang->SettledBanRestore();
  EXPECT_EQ(wang->SettledBan, ban(QStringLiteral("3班")));
  EXPECT_EQ(ban(QStringLiteral("3班"))->SettledBzr, wang);
  EXPECT_EQ(wang->SettledBanBak, nullptr);
  wang->SettledBanRestore(); // nothing kept: nothing happens
  EXPECT_EQ(wang->SettledBan, ban(QStringLiteral("3班")));

  wang->预涉BackupAndthenClear();
  // One text keeps class and student presets together, in order, and restoring reads it back into
  // the classes and students.
  EXPECT_EQ(wang->预涉TextBak, QStringLiteral("3班,4班,1甲"));
  EXPECT_FALSE(s->预涉Haved());
  EXPECT_TRUE(ban(QStringLiteral("4班"))->预涉Bzrs.IsNone());
  wang->预涉Restore();
  EXPECT_EQ(wang->GetTextOf预涉(), QStringLiteral("3班,4班,1甲"));
  EXPECT_EQ(s->GetTextOf预涉(), QStringLiteral("王老师"));
  EXPECT_TRUE(wang->预涉TextBak.isEmpty());
}

TEST_F(BzrTest, ClearingHeadTeachersUnlinksEverySide) {
  TBzr *wang =
      inst->Bzrs().AddItem(QStringLiteral("王老师"), QStringLiteral("1班"), QStringLiteral("-2班"));
  TStudent *s = student(QStringLiteral("甲"), QStringLiteral("王老师"));
  inst->Bzrs().ClearItems();
  // The student's preset came from the student's own text, yet it goes too, and the teacher's name
  // is free again.
  EXPECT_EQ(ban(QStringLiteral("1班"))->SettledBzr, nullptr);
  EXPECT_TRUE(ban(QStringLiteral("2班"))->预涉Bzrs.IsNone());
  EXPECT_TRUE(s->预涉Bzrs.IsNone());
  EXPECT_FALSE(inst->SBBContains(QStringLiteral("王老师")));
  (void)wang;
}

TEST_F(BzrTest, ReplacedClassesLeaveNoDanglingLinks) {
  TBzr *wang =
      inst->Bzrs().AddItem(QStringLiteral("王老师"), QStringLiteral("1班"), QStringLiteral("-2班"));
  // Replacing the classes keeps the teacher but drops the settled class and the presets, so
  // GetString is down to the bare name.
  bans({QStringLiteral("甲班"), QStringLiteral("乙班")});
  EXPECT_EQ(wang->SettledBan, nullptr);
  EXPECT_TRUE(wang->预涉Bans.IsNone());
  EXPECT_EQ(wang->GetString(), QStringLiteral("王老师"));
}
