// The task's table columns: kinds and titles, names and text forms, the special references,
// building the columns with their subjects, attributes and notes, and the columns, bundles
// and scatter groups in the task document.

#include "foundation/kwerror.h"
#include "model/instdocument.h"
#include "model/kubject.h"
#include "model/kun.h"
#include "model/mubject.h"
#include "model/mubjects.h"
#include "model/note.h"
#include "model/san.h"
#include "model/stvield.h"
#include "modelfixture.h"

namespace {

// Tests work on the column list of the fixture's own inst, so whatever columns() adds,
// doStvieldsAndMKNObjs and the saved document see too.
class StvieldTest : public ModelFixture {
protected:
  TStvields &columns() { return *inst->Stvields; }
  // Gives the columns' text forms in list order, so one comparison checks kinds, linked names and
  // positions together.
  QStringList texts() const {
    QStringList list;
    for (const TStvield *c : inst->Stvields->ToList())
      list.append(c->ToFNS());
    return list;
  }
};

} // namespace

TEST(StvieldKind, TitlesBothWays) {
  using K = TStvieldKind;
  for (K kind :
       {K::skSN1, K::skXingming, K::skXingmingYin, K::skSettledBan, K::sk预涉, K::skDMubject,
        K::skXMubject, K::skKubject, K::skNote, K::sk同班捆绑, K::sk互斥分散}) {
    // For skSN1 the start value already equals the expected one, so there only the returned true
    // shows that the title was recognised.
    K back = K::skSN1;
    ASSERT_TRUE(TStvieldKindHelper::TryStringTo(TStvieldKindHelper::ToString(kind), back));
    EXPECT_EQ(back, kind);
  }
  K kind = K::skSN1;
  EXPECT_TRUE(TStvieldKindHelper::TryStringTo("分值", kind));
  EXPECT_EQ(kind, K::skDMubject);
  EXPECT_FALSE(TStvieldKindHelper::TryStringTo("分数", kind));
  // TryStringTo answers false for an unknown title, while StringTo raises an error that quotes the
  // rejected text.
  EXPECT_EQ(errorOf([] { TStvieldKindHelper::StringTo("分数"); }),
            "TStvieldKindHelper.StringTo(分数)");
}

TEST_F(StvieldTest, NamesTextFormsAndLookUps) {
  TKubject *sex = inst->Kubjects->NewItem("性别");
  TStvield *sexColumn = columns().AddItem(TStvieldKind::skKubject, sex);
  EXPECT_EQ(sexColumn->Name(), "性别");
  EXPECT_EQ(sexColumn->ToFNS(), "分类:性别");
  EXPECT_EQ(sexColumn->LinkedObjectAsKubject(), sex);
  EXPECT_EQ(sexColumn->LinkedObjectAsNote(), nullptr);
  TStvield *settled = columns().AddItem(TStvieldKind::skSettledBan);
  EXPECT_EQ(settled->Name(), "录取班级");
  EXPECT_EQ(settled->ToFNS(), "录取班级");
  EXPECT_EQ(columns().SettledBanItem, settled);
  // A linked column is given an object that already exists, so the subject is made first and then
  // passed in.
  TStvield *math =
      columns().AddItem(TStvieldKind::skDMubject, TMubjects::Of(inst).NewItemDM("Math"));
  TStvield *found = nullptr;
  // The lookup ignores case: "math" finds the column named "Math".
  EXPECT_TRUE(columns().FindItemByName("math", found));
  EXPECT_EQ(found, math);
  EXPECT_EQ(columns().GetItemByName("录取班级"), settled);
  EXPECT_EQ(errorOf([&] { columns().GetItemByName("特长"); }), "TStvields.GetItemByName(特长)");
  // Kinds with a linked object save as title:name, the others as the title alone, in column order.
  EXPECT_EQ(columns().SaveToJosnArray(), (QJsonArray{"分类:性别", "录取班级", "分值:Math"}));
}

TEST_F(StvieldTest, TheSpecialReferenceIsTheLastColumnOfItsKind) {
  TStvield *first = columns().AddItem(TStvieldKind::skSN1);
  EXPECT_EQ(columns().SN1Item, first);
  // Inserted at index 0, this column stands before the first one yet takes over the reference: the
  // last one added counts, not the rightmost.
  TStvield *second = columns().InsertItem(0, TStvieldKind::skSN1);
  EXPECT_EQ(columns().SN1Item, second);
  EXPECT_EQ(columns().Item(0), second);
  columns().RemoveItem(second);
  // The first skSN1 column is still in the list, but the reference does not fall back to it.
  EXPECT_EQ(columns().SN1Item, nullptr);
  EXPECT_EQ(columns().XingmingItem, nullptr);
  columns().AddItem(TStvieldKind::sk互斥分散);
  EXPECT_NE(columns().互斥分散Item, nullptr);
  columns().ClearItems();
  EXPECT_EQ(columns().互斥分散Item, nullptr);
}

TEST_F(StvieldTest, BuildingFromTextsMakesSubjectsAttributesAndNotes) {
  // The composite column comes before the two subjects its formula uses, so building must cope
  // with parts that are named later.
  const QStringList input = {"序号",      "姓名",      "自动分值:总分=1*语文+1*数学",
                             "分值:语文", "分值:数学", "分类:性别",
                             "预设标识",  "备注:特长", "同班捆绑"};
  inst->doStvieldsAndMKNObjs(input);
  // The composite subject ends up after its parts in the subject list, although its column keeps
  // its place ahead of theirs.
  EXPECT_EQ(inst->Mubjects->GetText(), "语文,数学,总分");
  EXPECT_TRUE(inst->Mubjects->Item(2)->IsXM());
  EXPECT_EQ(texts(), (QStringList{"序号", "姓名", "自动分值:总分=1*语文+1*数学", "分值:语文",
                                  "分值:数学", "分类:性别", "备注:特长", "同班捆绑"}));
  EXPECT_EQ(columns().Item(2)->LinkedObjectAsMubject(), inst->Mubjects->Item(2));
  EXPECT_EQ(inst->Kubjects->GetText(), "性别");
  // The older preset marker stays a note, without a column.
  EXPECT_EQ(inst->Notes->GetText(), "预设标识,特长");
  EXPECT_NE(columns().同班捆绑Item, nullptr);
  EXPECT_EQ(inst->StudentLayout().KubjectNames, QStringList{"性别"});
}

TEST_F(StvieldTest, AnUnknownTitleStopsTheBuilding) {
  EXPECT_EQ(errorOf([&] {
              inst->doStvieldsAndMKNObjs({"序号", "分数:语文", "姓名"});
            }),
            "TStvieldKindHelper.StringTo(分数)");
  // Texts are handled in order without rollback: the column before the bad title stays, and the
  // one after it is never made.
  EXPECT_EQ(texts(), QStringList{"序号"});
}

TEST_F(StvieldTest, ColumnsBundlesAndGroupsTravelInTheTaskDocument) {
  bans({"1班", "2班"});
  inst->doStvieldsAndMKNObjs({"序号", "姓名", "分类:性别", "同班捆绑", "互斥分散"});
  // Even i gives 女 and odd i gives 男, so the attribute has the two values counted after loading.
  for (int i = 0; i < 6; ++i)
    TStudent::CreateFromJosn(
        QJsonObject{{"姓名", QStringLiteral("学生%1").arg(i + 1)}, {"性别", i % 2 ? "男" : "女"}});
  inst->DoAfterStudentsLoaded();
  // The numbers in bundle and group texts count students from 1, so 2 is Students()[1] and 5 is
  // Students()[4] in the checks below.
  inst->Kuns->Add("双胞胎(1,2)");
  inst->Sans->Add("(3,5,6)");
  const QJsonObject jo = TInstDocument::SaveToJosn(*inst);
  EXPECT_EQ(jo.value("Stvields").toArray(),
            (QJsonArray{"序号", "姓名", "分类:性别", "同班捆绑", "互斥分散"}));

  // Loading makes a second inst beside the first, so the checks on back cannot be met by the
  // objects that were saved.
  TInst *back = TInstDocument::LoadInstFromJosn(manager, jo, QChar(u'地'), "副本", true);
  EXPECT_EQ(back->Stvields->Count(), 5);
  EXPECT_EQ(back->Kubjects->Item(0)->Divisitems().size(), 2);
  ASSERT_EQ(back->Kuns->Count(), 1);
  EXPECT_EQ(back->Kuns->Item(0)->ToFNS(), "双胞胎(1,2)");
  EXPECT_EQ(back->Students()[1]->Kun, back->Kuns->Item(0));
  ASSERT_EQ(back->Sans->Count(), 1);
  EXPECT_TRUE(back->Students()[4]->Sans_.value(back->Sans->Item(0)).Agree);
  // Group membership is checked from both sides, in the student's own entry and in the second
  // class's set.
  EXPECT_TRUE(back->Bans()->Item(1)->Sans.contains(back->Sans->Item(0)));
}

TEST_F(StvieldTest, TwoColumnsOfOneNameAreRefusedBeforeAnythingIsMade) {
  // Names are told apart ignoring A-Z case, across subjects, attributes and notes, and a
  // composite subject's name is the part before "=".
  const QStringList clashes[] = {
      {"序号", "分值:语文", "分值:语文"},
      {"序号", "分值:English", "备注:ENGLISH"},
      {"序号", "分类:性别", "分值:性别"},
      {"序号", "分值:语文", "自动分值:语文=1*语文"},
  };
  for (const QStringList &input : clashes) {
    EXPECT_TRUE(errorOf([&] { inst->doStvieldsAndMKNObjs(input); }).startsWith("列名重复："))
        << input.join(u',').toStdString();
    // Even the valid 序号 ahead of the clash is absent, so names are compared before the first
    // column is made. This also leaves the list empty for the next input in the loop.
    EXPECT_TRUE(texts().isEmpty());
  }
}
