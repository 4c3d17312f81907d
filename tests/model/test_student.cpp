/*
 * Creates students from stored JSON objects, from rows of text and from an import table, and
 * checks the marks, presets and records that result, along with number lookups and preset backup.
 * The fixture sets the layout hook, then builds a task with two classes, two entered subjects, a
 * composite of both and two teachers. A created student joins the task's list, and its SN1 is its
 * place there, counted from 1. Input that is refused must leave that list as it was, and the
 * refusal tests compare the task before and after.
 */
#include "modelfixture.h"

#include "foundation/kwerror.h"
#include "model/mubjects.h"
#include "model/stimb.h"
#include "model/xmformula.h"

#include <QJsonArray>

namespace {
// Attributes and notes of the rows (their units are not called by the task yet).
void layoutForTests(const TInst &, TStudentLayout &l) {
  // Subjects are not named here, as SetUp adds them through TMubjects.
  l.KubjectNames = {QStringLiteral("性别")};
  l.NoteNames = {QStringLiteral("备注")};
}

class StudentTest : public ModelFixture {
protected:
  // The hook is set before the base fixture sets up the task. The order of the subjects matters
  // too: the formula can refer to 语文 and 数学 only once they exist, and the tests use their places,
  // 0 and 1, with 总分 at 2.
  void SetUp() override {
    previous = TInst::StudentLayoutHook;
    TInst::StudentLayoutHook = layoutForTests;
    ModelFixture::SetUp();
    bans({QStringLiteral("1班"), QStringLiteral("2班")});
    TMubjects &subjects = TMubjects::Of(inst);
    subjects.NewItemDM(QStringLiteral("语文"));
    subjects.NewItemDM(QStringLiteral("数学"));
    subjects.NewItemXM(QStringLiteral("总分"),
                       TXMFormulaHelper::StringTo(subjects, QStringLiteral("1*语文+1*数学")));
    inst->SetBzrs_When新建任务(
        {{QStringLiteral("王老师"), QString()}, {QStringLiteral("张老师"), QString()}});
  }
  void TearDown() override { TInst::StudentLayoutHook = previous; }
  void (*previous)(const TInst &, TStudentLayout &) = nullptr;
};

// Builds an object whose values are all texts, marks and Visible included, as in the stored form.
// A repeated key would keep its last value.
QJsonObject obj(std::initializer_list<std::pair<const char *, const char *>> members) {
  QJsonObject jo;
  for (const auto &[k, v] : members)
    jo.insert(QString::fromUtf8(k), QString::fromUtf8(v));
  return jo;
}
} // namespace

TEST_F(StudentTest, DocumentObjectRoundTrip) {
  // The second object has no 预涉 key, so it also covers a student without a preset.
  const QJsonArray stored{
      obj({{"姓名", "张三"},
           {"读音", "ZHang San"},
           {"语文", "80"},
           {"数学", "89.5"},
           {"性别", "男"},
           {"备注", "x"},
           {"Visible", "1"},
           {"预涉", "1班,-王老师"}}),
      obj({{"姓名", "李四"},
           {"读音", "Li Si"},
           {"语文", ""},
           {"数学", "0"},
           {"性别", "女"},
           {"备注", ""},
           {"Visible", "0"}}),
  };
  inst->Students().LoadFromJosn(stored);
  ASSERT_EQ(inst->Students().size(), 2);
  TStudent *a = inst->Students().at(0);
  TStudent *b = inst->Students().at(1);
  EXPECT_EQ(a->SN1Xingming(), QStringLiteral("1张三"));
  // One initial per word of the reading: counting capitals in ZHang San would give ZHS.
  EXPECT_EQ(a->PYM(), QStringLiteral("ZS"));
  EXPECT_DOUBLE_EQ(a->Mubjects[1].MarkValue, 89.5);
  EXPECT_TRUE(b->Mubjects[0].MarkIsNull);
  EXPECT_FALSE(b->Mubjects[1].MarkIsNull); // a stored 0 is a mark
  EXPECT_FALSE(b->Visible);
  EXPECT_EQ(a->Kubjects[0].Divistring, QStringLiteral("男"));

  // Composite marks and the preset count come from this call, not from the load. 80 + 89.5 gives
  // 169.5; the second student lacks 语文, so the total is missing, not 0.
  inst->DoAfterStudentsLoaded();
  EXPECT_DOUBLE_EQ(a->Mubjects[2].MarkValue, 169.5);
  EXPECT_TRUE(b->Mubjects[2].MarkIsNull);
  EXPECT_EQ(inst->NOS预涉, 1);

  // Composite marks are written too; a missing mark is an empty text.
  const QJsonArray saved = inst->Students().SaveToJosnArray();
  QJsonObject expectA = stored.at(0).toObject();
  expectA.insert(QStringLiteral("总分"), QStringLiteral("169.5"));
  EXPECT_EQ(saved.at(0).toObject(), expectA);
  // The comparison covers the whole object, so it also fails if an empty 预涉 were written for this
  // student.
  QJsonObject expectB = stored.at(1).toObject();
  expectB.insert(QStringLiteral("总分"), QString());
  EXPECT_EQ(saved.at(1).toObject(), expectB);

  TViewRecord record;
  a->ViewRecord_全纪录填写(record, true);
  EXPECT_EQ(record.value(QStringLiteral("数学|Mark")).toDouble(), 89.5);
  // 89.5 ranks first in 数学, ahead of the other student's 0.
  EXPECT_EQ(record.value(QStringLiteral("数学|OrderHL")).toInt(), 1);
  EXPECT_EQ(record.value(QStringLiteral("性别")).toString(), QStringLiteral("男"));
  EXPECT_EQ(record.value(QStringLiteral("预涉")).toString(), QStringLiteral("1班,-王老师"));
  // The same record is filled again, and the values of the first student must be gone from it: a
  // missing mark or preset has no entry at all.
  b->ViewRecord_全纪录填写(record, true);
  EXPECT_FALSE(record.contains(QStringLiteral("语文|Mark")));
  EXPECT_FALSE(record.contains(QStringLiteral("预涉")));
  EXPECT_TRUE(inst->TryDecideOMubject());
  EXPECT_EQ(inst->OMubject, TMubjects::Of(inst).Item(2));
}

TEST_F(StudentTest, OlderPresetKeyAndVisibility) {
  // 预设班级 is read as the preset when 预涉 is absent; with both keys present, 预涉 wins. A missing
  // Visible means visible.
  TStudent *old = TStudent::CreateFromJosn(obj({{"姓名", "甲"}, {"预设班级", "2班"}}));
  EXPECT_EQ(old->GetTextOf预涉(), QStringLiteral("2班"));
  EXPECT_TRUE(old->Visible);
  TStudent *both =
      TStudent::CreateFromJosn(obj({{"姓名", "乙"}, {"预设班级", "2班"}, {"预涉", "1班"}}));
  EXPECT_EQ(both->GetTextOf预涉(), QStringLiteral("1班"));
  TStudent *hidden = TStudent::CreateFromJosn(obj({{"姓名", "丙"}, {"Visible", "0"}}));
  TViewDataSet view;
  inst->Students().ViewDataSet_全纪录填写(view, true);
  // Three students exist, but the hidden one is left out of the view.
  ASSERT_EQ(view.size(), 2);
  EXPECT_EQ(view.at(0).value(QStringLiteral("预涉")).toString(), QStringLiteral("2班"));
  EXPECT_EQ(view.at(1).value(QStringLiteral("SN1")).toInt(), 2);
  // A student without a class or a mark gets no entry for it, instead of an empty one.
  EXPECT_FALSE(view.at(1).contains(QStringLiteral("SettledBan")));
  EXPECT_FALSE(view.at(0).contains(QStringLiteral("语文|Mark")));
  EXPECT_NE(hidden, nullptr);
}

TEST_F(StudentTest, RefusedObjectsLeaveTheTaskUnchanged) {
  TStudent::CreateFromJosn(obj({{"姓名", "甲"}}));
  // Taken after one valid student, so that each refusal below can be compared with it.
  const int dict = inst->SBBCount();
  // In order: a flag other than 0 or 1, a mark that is no number, a mark too large for a double,
  // an unknown class, and twice a wanted name mixed with an excluded one of the same kind. Signs
  // may differ between the kinds: 1班,-王老师 is accepted in the first test.
  const QList<QJsonObject> bad = {
      obj({{"姓名", "乙"}, {"Visible", "2"}}),
      obj({{"姓名", "乙"}, {"语文", "八十"}}),
      obj({{"姓名", "乙"}, {"语文", "1e999"}}),
      obj({{"姓名", "乙"}, {"预涉", "9班"}}),
      obj({{"姓名", "乙"}, {"预涉", "1班,-2班"}}),
      obj({{"姓名", "乙"}, {"预涉", "王老师,-张老师"}}),
  };
  for (const QJsonObject &jo : bad) {
    EXPECT_THROW(TStudent::CreateFromJosn(jo), KwError);
    EXPECT_EQ(inst->Students().size(), 1);
    EXPECT_EQ(inst->SBBCount(), dict);
    // 1班,-2班 names a valid class before the part that fails, so nothing may stay registered at 1班.
    EXPECT_TRUE(ban(QStringLiteral("1班"))->预涉Students.IsNone());
  }
  EXPECT_EQ(errorOf([&] { TStudent::CreateFromJosn(bad.at(0)); }),
            QStringLiteral("Char01ToBoolean"));
  // A failing array is refused as a whole.
  EXPECT_THROW(inst->Students().LoadFromJosn(QJsonArray{obj({{"姓名", "丁"}}), bad.at(1)}),
               KwError);
  // 丁 alone would be valid, but is not kept, and the student from before the load is still there.
  EXPECT_EQ(inst->Students().size(), 1);
}

TEST_F(StudentTest, ImportedMarksAndTheZeroOption) {
  struct Case {
    QString text;
    bool zeroNeglect;
    bool isNull;
  };
  // With the option on, zero is judged by value, so 0.0 is missing as well and 0.5 is kept. An
  // empty text is missing either way.
  const QList<Case> cases = {{"0", true, true},    {"0.0", true, true}, {"", true, true},
                             {"0.5", true, false}, {"0", false, false}, {"", false, true}};
  for (const Case &c : cases) {
    TStudent::TRow row;
    row.Xingming = QStringLiteral("甲");
    // One text per entered subject, in subject order; the composite gets none.
    row.DMarks = {c.text, QStringLiteral("90")};
    TStudent *s = TStudent::CreateFromRow(row, c.zeroNeglect);
    EXPECT_EQ(s->Mubjects[0].MarkIsNull, c.isNull) << c.text.toStdString() << c.zeroNeglect;
    EXPECT_DOUBLE_EQ(s->Mubjects[1].MarkValue, 90);
  }
}

TEST_F(StudentTest, LookupsAndConversions) {
  // 张三 comes twelfth, which gives a number of two digits in front of the name.
  for (int i = 1; i <= 12; ++i)
    student(i == 12 ? QStringLiteral("张三") : QStringLiteral("生%1").arg(i));
  const TStudents &all = inst->Students();
  EXPECT_EQ(all.GetBySN1Xingming(QStringLiteral("12张三"))->SN1(), 12);
  TStudent *found = nullptr;
  // The text must match exactly: neither a blank after the number nor a leading zero is accepted.
  // The Find method reports this by its result, whereas the Get methods throw.
  EXPECT_FALSE(all.FindBySN1Xingming(QStringLiteral("12 张三"), found));
  EXPECT_FALSE(all.FindBySN1Xingming(QStringLiteral("012张三"), found));
  EXPECT_EQ(errorOf([&] { all.GetBySN1(13); }), QStringLiteral("TStudentList.GetBySN1"));
  EXPECT_EQ(errorOf([&] { all.GetBySN1Xingming(QStringLiteral("x")); }),
            QStringLiteral("TStudentList.GetBySN1Xingming"));
  // The students come in the order of the text, not sorted, and number 3 is index 2. An empty
  // part, a number past the last student and 0 are refused.
  EXPECT_EQ(SN1TextToStudents(QStringLiteral("3,1")), (QList<TStudent *>{all.at(2), all.at(0)}));
  EXPECT_THROW(SN1TextToStudents(QStringLiteral("3,,1")), KwError);
  EXPECT_THROW(SN1TextToStudents(QStringLiteral("13")), KwError);
  EXPECT_THROW(SN1TextToStudents(QStringLiteral("0")), KwError);
  EXPECT_EQ(StudentsToSN1Text({all.at(2), all.at(0)}), QStringLiteral("3,1"));
  EXPECT_EQ(StudentsToSN1XingmingText({all.at(11)}), QStringLiteral("12张三"));
  // No students count as agreeing. Below, one student has a class and the other has none, which
  // counts as a difference.
  EXPECT_TRUE(SameSettledBan({}));
  all.at(0)->SetBan(ban(QStringLiteral("1班")));
  EXPECT_FALSE(SameSettledBan({all.at(0), all.at(1)}));
}

// The backup holds the preset as text. Restoring first removes the preset set in between, then
// reads the text again and empties it.
TEST_F(StudentTest, PresetBackupRestoresTheExactText) {
  TStudent *s = student(QStringLiteral("甲"), QStringLiteral("-1班,-王老师"));
  s->预涉Backup();
  s->预涉Clear(true);
  s->预涉Get(QStringLiteral("2班,张老师"), true);
  s->预涉ClearAndthenRestore();
  EXPECT_EQ(s->GetTextOf预涉(), QStringLiteral("-1班,-王老师"));
  EXPECT_TRUE(s->预涉TextBak.isEmpty());
  // The teachers keep their own record of presets, so it has to follow: 张老师 loses the student, and
  // 王老师 has the sign -1 again, for the excluded name.
  EXPECT_TRUE(inst->Bzrs().GetItemByName(QStringLiteral("张老师"))->预涉Students.IsNone());
  EXPECT_EQ(inst->Bzrs().GetItemByName(QStringLiteral("王老师"))->预涉Students.SignOf(s), -1);
}

TEST(StudentLimits, MoreThan32767StudentsAreRefused) {
  TInstManager manager;
  TInst *inst = manager.NewTask();
  inst->SetBans(QStringList{QStringLiteral("1班")});
  QJsonArray many;
  // One student over the limit of 32767. The repeated name is no obstacle, and the refused load
  // leaves the list empty.
  for (int i = 0; i < 32768; ++i)
    many.append(QJsonObject{{QStringLiteral("姓名"), QStringLiteral("生")}});
  EXPECT_THROW(inst->Students().LoadFromJosn(many), KwError);
  EXPECT_EQ(inst->Students().size(), 0);
}

namespace {
QList<TStimbColumn> stimbColumns(const TInst &) {
  using K = TStvieldKind;
  return {{K::skXingming, QStringLiteral("姓名")}, {K::sk预涉, QStringLiteral("预设班级")},
          {K::skDMubject, QStringLiteral("语文")}, {K::skDMubject, QStringLiteral("数学")},
          {K::skKubject, QStringLiteral("性别")},  {K::skNote, QStringLiteral("备注")}};
}
} // namespace

TEST_F(StudentTest, ImportedRowsBecomeVisibleStudents) {
  // The inner block ends the table's life before the hook is put back.
  auto previousColumns = TStimb::ColumnsHook;
  TStimb::ColumnsHook = stimbColumns;
  {
    TStimb stimb(inst);
    // Fields are enough here, with no header map, because the cells are written by field name
    // instead of being imported from a sheet.
    stimb.BuildFields();
    const QList<QStringList> rows = {{"张三", "1班", "0", "90", "男", "x"},
                                     {"李四", "", "", "0.5", "女", ""}};
    const QStringList names = {"姓名", "预设班级", "语文", "数学", "性别", "备注"};
    for (const QStringList &r : rows) {
      // Append makes the new row current, and SetFieldText then writes to that row.
      stimb.Append();
      for (int c = 0; c < names.size(); ++c)
        stimb.SetFieldText(names.at(c), r.at(c));
    }
    inst->Students().LoadFromStimb(stimb, true);
    ASSERT_EQ(inst->Students().size(), 2);
    TStudent *a = inst->Students().at(0);
    EXPECT_TRUE(a->Mubjects[0].MarkIsNull); // 0 counts as missing with the zero-mark option
    EXPECT_DOUBLE_EQ(a->Mubjects[1].MarkValue, 90);
    EXPECT_EQ(a->GetTextOf预涉(), QStringLiteral("1班"));
    EXPECT_EQ(a->Kubjects[0].Divistring, QStringLiteral("男"));
    EXPECT_EQ(a->Notes[0].Value, QStringLiteral("x"));
    EXPECT_TRUE(inst->Students().at(1)->Visible);
    EXPECT_DOUBLE_EQ(inst->Students().at(1)->Mubjects[1].MarkValue, 0.5);

    // A row that cannot be made refuses the whole table.
    stimb.Append();
    // The two valid rows are still in the table, so a partial load would add students. The size
    // must stay 2, with the earlier students kept.
    stimb.SetFieldText(QStringLiteral("姓名"), QStringLiteral("王五"));
    stimb.SetFieldText(QStringLiteral("数学"), QStringLiteral("九十"));
    EXPECT_THROW(inst->Students().LoadFromStimb(stimb, false), KwError);
    EXPECT_EQ(inst->Students().size(), 2);
  }
  TStimb::ColumnsHook = previousColumns;
}
