// The task's part of the result workbook's read-out.

#include "model/ban.h"
#include "model/bzr.h"
#include "model/exportreadout.h"
#include "model/inst.h"
#include "model/student.h"
#include "modelfixture.h"
#include "service/clientuser.h"
#include "support/marktask.h"

namespace {

// Group texts and sn1s() count students from 1, while the integer lists given to Adds hold
// zero-based positions, so {8} there means student 9. Keep the two apart when adding cases.
class ExportReadoutTest : public ModelFixture {};

// Class positions are zero-based: 张三 sits in 二班, the second class, so ban is 1; 李四 in 一班 gets 0,
// and 王五, left unplaced, gets -1 instead of being dropped from the list.
TEST_F(ExportReadoutTest, ClassesHeadTeachersAndStudentsInTaskOrder) {
  bans({QStringLiteral("一班"), QStringLiteral("二班"), QStringLiteral("三班")});
  TStudent *a = student(QStringLiteral("张三"));
  TStudent *b = student(QStringLiteral("李四"));
  student(QStringLiteral("王五")); // not placed
  a->SetBan(ban(QStringLiteral("二班")));
  b->SetBan(ban(QStringLiteral("一班")));
  a->Kubjects = {{QStringLiteral("男"), nullptr, nullptr}};
  a->Notes = {{QStringLiteral("走读")}};

  TExportData d;
  ReadExportTask(*inst, d);
  EXPECT_EQ(d.banNames,
            (QStringList{QStringLiteral("一班"), QStringLiteral("二班"), QStringLiteral("三班")}));
  EXPECT_FALSE(d.bzrsHaved);
  EXPECT_TRUE(d.bzrNames.isEmpty());
  ASSERT_EQ(d.students.size(), 3);
  EXPECT_EQ(d.students[0].name, QStringLiteral("张三"));
  EXPECT_EQ(d.students[0].ban, 1);
  EXPECT_EQ(d.students[0].categoryValues, QStringList{QStringLiteral("男")});
  EXPECT_EQ(d.students[0].notes, QStringList{QStringLiteral("走读")});
  EXPECT_EQ(d.students[1].ban, 0);
  EXPECT_EQ(d.students[2].ban, -1);

  // One head teacher per class, one of them not drawn yet.
  inst->Bzrs().AddItem(QStringLiteral("王老师"), QStringLiteral("三班"), QString());
  inst->Bzrs().AddItem(QStringLiteral("李老师"), QStringLiteral("一班"), QString());
  inst->Bzrs().AddItem(QStringLiteral("赵老师"), QString(), QString());
  // The second read goes into the same d, so the flag has to turn from false to true. Names follow
  // the classes and not the order of adding: 李老师 was added second but heads 一班 and comes first, 二班
  // keeps an empty text so that 王老师 stays at index 2, and 赵老师, who has no class, is left out.
  ReadExportTask(*inst, d);
  EXPECT_TRUE(d.bzrsHaved);
  EXPECT_EQ(d.bzrNames,
            (QStringList{QStringLiteral("李老师"), QString(), QStringLiteral("王老师")}));
}

TEST(ExportReadout, SubjectsAndMarks) {
  MarkTask t(2, {QStringLiteral("语文"), QStringLiteral("数学")});
  // An empty mark counts as no mark, not as zero: 数学 averages 60 / 1 = 60.0 rather than (0 + 60) /
  // 2 = 30, while 语文 gives (90 + 70) / 2 = 80.0.
  t.addStudent({QStringLiteral("90"), QStringLiteral("")});
  t.addStudent({QStringLiteral("70"), QStringLiteral("60")});
  t.derive();
  t.inst->Students().at(1)->SetBan(t.inst->Bans()->Item(1));
  // The profile outlives the test and a failed ASSERT returns early, so a destructor clears it;
  // otherwise later tests could run with the marks hidden.
  struct ResetProfile {
    ~ResetProfile() { ClearClientUser(); }
  } reset;

  for (const bool shown : {true, false}) {
    ClientUser().cuv.iv_M = shown;
    TExportData d;
    ReadExportTask(*t.inst, d);
    ReadExportSubjects(*t.inst, d);
    EXPECT_EQ(d.marksShown, shown);
    // Hiding the marks changes the number of subjects shown, 0 against 2, while names, averages
    // and marks are still read into d in both passes.
    EXPECT_EQ(d.subjectsShown(), shown ? 2 : 0);
    ASSERT_EQ(d.subjects.size(), 2);
    EXPECT_EQ(d.subjects[0].name, QStringLiteral("语文"));
    EXPECT_EQ(d.subjects[0].average, 80.0);
    EXPECT_EQ(d.subjects[1].average, 60.0);
    ASSERT_EQ(d.students.size(), 2);
    EXPECT_EQ(d.students[0].marks, (QList<std::optional<double>>{90.0, std::nullopt}));
    EXPECT_EQ(d.students[1].marks, (QList<std::optional<double>>{70.0, 60.0}));
    EXPECT_EQ(d.students[1].ban, 1);
    // The evaluation's figures are not read yet: the read-out is refused, not written wrong.
    EXPECT_FALSE(d.problem().isEmpty());
  }
}

} // namespace
