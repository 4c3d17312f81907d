// The names that go into stored text (classes, head teachers, bundles, scatter groups, task
// names): what the rules refuse, where the task refuses it, how preset texts look names up,
// and a task written with every hard name that reads back identical.

#include "foundation/kwerror.h"
#include "foundation/namerules.h"
#include "model/instdocument.h"
#include "model/kun.h"
#include "model/san.h"
#include "modelfixture.h"
#include "service/attachmentcodec.h"
#include "service/clientuser.h"
#include "service/cuclasses.h"
#include "service/currentaccount.h"
#include "service/scunit.h"
#include "support/modelglobals.h"
#include "support/testenv.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace {

const QString kLongest = QString(99, QChar(u'长')) + QStringLiteral("名");
const QString kLongestTask = QString(79, QChar(u'长')) + QStringLiteral("1");

// --- the rules ------------------------------------------------------------------------------

struct NameCase {
  TNameKind kind;
  QString name;
  bool accepted;
};

TEST(NameRules, WhatEachKindOfNameMayHold) {
  const QString tooLong = kLongest + QStringLiteral("x");
  const QList<NameCase> cases{
      // Classes: not empty, no ":", no leading "-".
      {TNameKind::Ban, QStringLiteral("高一(1)班"), true},
      {TNameKind::Ban, QStringLiteral("\"甲\" 班,1-2"), true},
      {TNameKind::Ban, kLongest, true},
      {TNameKind::Ban, QString(), false},
      {TNameKind::Ban, QStringLiteral("1:班"), false},
      {TNameKind::Ban, QStringLiteral("-1班"), false},
      {TNameKind::Ban, tooLong, false},
      // Head teachers: not empty, no leading "-"; ":" is no part of their text form.
      {TNameKind::Bzr, QStringLiteral("王(老师):1"), true},
      {TNameKind::Bzr, QString(), false},
      {TNameKind::Bzr, QStringLiteral("-王"), false},
      {TNameKind::Bzr, tooLong, false},
      // Groups: may be empty (unnamed); no "(".
      {TNameKind::Kun, QString(), true},
      {TNameKind::Kun, QStringLiteral("-双\",胞 胎)"), true},
      {TNameKind::Kun, QStringLiteral("双(胞"), false},
      {TNameKind::San, kLongest, true},
      {TNameKind::San, QStringLiteral("同(音"), false},
      {TNameKind::San, tooLong, false},
      // Tasks: a file name of word characters and brackets.
      {TNameKind::Task, QStringLiteral("一年级Ab(2)"), true},
      {TNameKind::Task, kLongestTask, true},
      {TNameKind::Task, kLongestTask + QStringLiteral("1"), false},
      {TNameKind::Task, QString(), false},
      {TNameKind::Task, QStringLiteral("一 年级"), false},
      {TNameKind::Task, QStringLiteral("../x"), false},
  };
  for (const NameCase &c : cases) {
    const QString problem = NameProblem(c.kind, c.name);
    EXPECT_EQ(problem.isEmpty(), c.accepted) << int(c.kind) << " " << c.name.toStdString();
    if (!c.accepted) {
      EXPECT_TRUE(problem.contains(NameKindTitle(c.kind))) << problem.toStdString();
    }
  }
  EXPECT_EQ(NameProblem(TNameKind::Ban, QString()), QStringLiteral("班级名称不能为空。"));
  EXPECT_EQ(NameProblem(TNameKind::Bzr, QString()), QStringLiteral("班主任名称不能为空。"));
  EXPECT_EQ(IsTaskFileName(kLongestTask), true);
  // The limit guards new names; a stored task's longer name still makes its file name, as
  // long as that fits in 255 bytes.
  EXPECT_FALSE(IsValidName(TNameKind::Task, kLongestTask + QStringLiteral("1")));
  EXPECT_TRUE(IsTaskFileName(kLongestTask + QStringLiteral("1")));
  EXPECT_TRUE(IsTaskFileName(QString(83, QChar(u'班'))));
  EXPECT_FALSE(IsTaskFileName(QString(84, QChar(u'班'))));
  {
    TStoredNamesScope stored;
    EXPECT_EQ(NameProblem(TNameKind::Ban, QString(101, QChar(u'班'))), QString());
    EXPECT_FALSE(NameProblem(TNameKind::Ban, QStringLiteral("-1班")).isEmpty());
  }
  EXPECT_FALSE(NameProblem(TNameKind::Ban, QString(101, QChar(u'班'))).isEmpty());
}

// --- refusals in the task -------------------------------------------------------------------

class NameRefusalTest : public ModelFixture {};

// An empty class name was taken from the sheet "目标班级": its head teacher lost the class
// when the task was read back (an empty "SettledBan" means none) while its students kept it.
TEST_F(NameRefusalTest, EmptyClassAndHeadTeacherNamesAreRefusedWhereverTheyComeIn) {
  EXPECT_EQ(errorOf([&] {
              inst->SetBans(QList<TBanPair>{{"1班", -1}, {"", 5}, {"3班", -1}});
            }),
            QStringLiteral("班级名称不能为空。"));
  EXPECT_EQ(inst->Bans(), nullptr);
  EXPECT_EQ(errorOf([&] {
              inst->SetBans(QStringList{"1班", ":5", "3班"});
            }),
            QStringLiteral("班级名称不能为空。"));
  bans({"1班", "2班"});
  EXPECT_EQ(
      errorOf([&] {
        inst->SetBzrs_When新建任务({{QStringLiteral("王"), QString()}, {QString(), QString()}});
      }),
      QStringLiteral("班主任名称不能为空。"));
  EXPECT_EQ(errorOf([&] {
              TBzr::CreateFromJosn(QJsonObject{{"Name", ""}, {"SettledBan", "1班"}});
            }),
            QStringLiteral("班主任名称不能为空。"));
  EXPECT_EQ(inst->Bzrs().Count(), 1) << "the one made before the refusal";
  EXPECT_EQ(ban(QStringLiteral("1班"))->SettledBzr, nullptr);
}

// A head teacher's preset text names classes and students (by SN1Xingming, exactly). Class
// "1a" beside the student "1A": the text 1a,-1A must read back, so the trial-run restore
// gives back the presets it kept.
TEST_F(NameRefusalTest, PresetTextsFindNamesAsTheyWereAccepted) {
  bans({"1a", "2班"});
  TBzr *wang = inst->Bzrs().AddItem(QStringLiteral("Wang"), QString(), QStringLiteral("1a"));
  inst->Bzrs().AddItem(QStringLiteral("Li"), QString(), QString());
  TStudent *a = student(QStringLiteral("A"), QStringLiteral("-Wang"));
  ASSERT_EQ(a->SN1Xingming(), QStringLiteral("1A"));
  EXPECT_EQ(wang->GetTextOf预涉(), QStringLiteral("1a,-1A"));

  wang->预涉BackupAndthenClear();
  EXPECT_FALSE(a->预涉Haved());
  wang->预涉Restore();
  EXPECT_EQ(wang->GetTextOf预涉(), QStringLiteral("1a,-1A"));
  EXPECT_EQ(a->GetTextOf预涉(), QStringLiteral("-Wang"));

  // Each item finds what it was written from; a typed text still finds a class by folded
  // letters when no name matches exactly.
  T生师班 kind{};
  void *obj = nullptr;
  ASSERT_TRUE(inst->Find生班ObjByName(QStringLiteral("1A"), kind, obj));
  EXPECT_EQ(obj, a);
  ASSERT_TRUE(inst->Find生班ObjByName(QStringLiteral("1a"), kind, obj));
  EXPECT_EQ(obj, ban(QStringLiteral("1a")));
  ASSERT_TRUE(inst->Find师班ObjByName(QStringLiteral("1A"), kind, obj));
  EXPECT_EQ(obj, ban(QStringLiteral("1a")));
  ASSERT_TRUE(inst->Find师班ObjByName(QStringLiteral("wANG"), kind, obj));
  EXPECT_EQ(obj, wang);
  EXPECT_EQ(inst->Bans()->GetBanByName(QStringLiteral("2班")), ban(QStringLiteral("2班")));
}

// --- hard names read back -------------------------------------------------------------------

class HardNamesTest : public ::testing::Test {
protected:
  void SetUp() override { StartModelWithUsableNormalisers(); }
  void TearDown() override {
    ClearClientUser();
    ModelShutdown();
  }
  TInstManager manager;
};

// One row per class: its name, its head teacher, the head teacher's class presets and the
// student placed in it with the student's presets (names joined as a preset text is).
struct HardRow {
  QString ban;
  QString bzr;
  QStringList bzrBans;
  QString student;
  QStringList studentPresets;
};

QString presetText(const QStringList &items) {
  return JoinDelimitedText(items, u',');
}

QStringList namesOf(const QJsonArray &array, const QString &key = QString()) {
  QStringList names;
  for (const QJsonValue &v : array)
    names.append(key.isEmpty() ? v.toString() : v.toObject().value(key).toString());
  return names;
}

TEST_F(HardNamesTest, ATaskWithEveryHardNameReadsBackIdentical) {
  // Quotes, commas, blanks, "-" and "(" where allowed, letter case (the class 1a beside the
  // student key 1A), the longest names allowed.
  const QList<HardRow> rows{
      {"\"甲\"班", "王\"老\"师", {"\"甲\"班"}, "甲", {"\"甲\"班", "王\"老\"师"}},
      {"1,2班", "李,老师", {"-高 一 3班", "-1a"}, "A", {"1,2班", "-Wang"}},
      {"高 一 3班", "张 老师", {}, "丙", {"-1,2班", "-\"甲\"班"}},
      {"高一-4班", "赵-老师", {}, "丁", {"高一-4班"}},
      {"高一(5)班", "钱(老师)", {"高一(5)班"}, "戊", {"钱(老师)"}},
      {"1a", "Wang", {"1a"}, "己", {"1a", "-李,老师"}},
      {kLongest, kLongest.left(99) + "师", {}, kLongest.left(20), {kLongest}},
  };
  QJsonArray bans, bzrs, students;
  for (const HardRow &r : rows) {
    bans.append(r.ban == "\"甲\"班" ? r.ban + ":1" : r.ban);
    QJsonObject bzr{{"Name", r.bzr}, {"SettledBan", r.ban}};
    if (!r.bzrBans.isEmpty())
      bzr.insert("预涉Bans", presetText(r.bzrBans));
    bzrs.append(bzr);
  }
  // Students in sequence order (the student named A is 1A); each placed in its row's class.
  QList<HardRow> bySN = rows;
  std::swap(bySN[0], bySN[1]);
  for (const HardRow &r : bySN)
    students.append(QJsonObject{{"姓名", r.student},
                                {"读音", ""},
                                {"数学", "80"},
                                {"预涉", presetText(r.studentPresets)},
                                {"SettledBan", r.ban}});
  const QString longGroup = kLongest;
  const QJsonObject document{
      {"TrackCount", int(rows.size())},
      {"PBStyle", "分值"},
      {"PVStyleOM", "计数"},
      {"生Execinfo", QJsonObject{{"llTimes", -1}, {"试抽真假", 0}, {"Executed", true}}},
      {"师Execinfo", QJsonObject{{"llTimes", -1}, {"试抽真假", 0}, {"Executed", true}}},
      {"PC0EBook", QJsonObject{{"Maverage", 1}, {"MexpPreDefined", QJsonArray()}}},
      {"Bans", bans},
      {"Bzrs", bzrs},
      {"Stvields", QJsonArray{"序号", "姓名", "读音", "预设班级", "录取班级", "分值:数学"}},
      {"Students", students},
      {"Kuns", QJsonArray{"-双\",胞 胎)(3)", longGroup + "(7)"}},
      {"Sans", QJsonArray{"同\"音\",组 -)(1,2)", longGroup + "(6,7)", "(2,4)"}},
  };

  TInst *first = manager.LoadInstFromJosn(document, QChar(u'地'), "任务", false);
  const QJsonObject saved = TInstDocument::SaveToJosn(*first);
  // Every name stands in the written document as it was given.
  QStringList banNames, bzrNames;
  for (const HardRow &r : rows) {
    banNames << r.ban;
    bzrNames << r.bzr;
  }
  EXPECT_EQ(namesOf(saved.value("Bans").toArray()), namesOf(bans));
  EXPECT_EQ(namesOf(saved.value("Bzrs").toArray(), "Name"), bzrNames);
  EXPECT_EQ(namesOf(saved.value("Bzrs").toArray(), "SettledBan"), banNames);
  EXPECT_EQ(saved.value("Bzrs"), bzrs);
  EXPECT_EQ(saved.value("Kuns"), document.value("Kuns"));
  EXPECT_EQ(saved.value("Sans"), document.value("Sans"));
  for (qsizetype i = 0; i < bySN.size(); ++i) {
    const QJsonObject s = saved.value("Students").toArray().at(i).toObject();
    EXPECT_EQ(s.value("SettledBan").toString(), bySN[i].ban);
    EXPECT_EQ(s.value("预涉").toString(), presetText(bySN[i].studentPresets)) << i;
  }
  EXPECT_EQ(first->Bzrs().Item(5)->GetTextOf预涉(), QStringLiteral("1a,-1A"));

  // Read back from the task file under the longest task name: identical again, and the
  // trial-run backups of the head teachers' presets (students named by SN1Xingming) restore.
  TempProgramFolder folder;
  SetCurrentAccount(QStringLiteral("demo"), QStringLiteral("x"));
  const QString datas = MakeAccountTaskFolder();
  first->SaveJSZFileToDisk(TaskFilePath(kLongestTask));
  const QStringList files = QDir(datas).entryList({"*.jsz"}, QDir::Files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(QFileInfo(files.first()).completeBaseName(), kLongestTask);
  TInst *second =
      manager.LoadInstFromJosn(LoadCompressedJsonFile(TaskFilePath(kLongestTask)).object(),
                               QChar(u'地'), kLongestTask, false);
  EXPECT_EQ(TInstDocument::SaveToJosn(*second), saved);
  TCurrentInstScope scope(second);
  QStringList before;
  for (TBzr *z : second->Bzrs().Items())
    before << z->GetTextOf预涉();
  for (TBzr *z : second->Bzrs().Items())
    z->预涉BackupAndthenClear();
  for (TBzr *z : second->Bzrs().Items())
    z->预涉Restore();
  QStringList after;
  for (TBzr *z : second->Bzrs().Items())
    after << z->GetTextOf预涉();
  EXPECT_EQ(after, before);
  EXPECT_EQ(TInstDocument::SaveToJosn(*second), saved);
}

} // namespace
