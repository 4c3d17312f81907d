/*
 * Checks the rule book that proposes a field kind and a name for a title. A rule joins a flag
 * text, the position where it must stand and a kind; the first enabled rule that matches decides.
 * It gives its kind, and a name that is the title, the title without the flag or a fixed text,
 * except for kinds that leave the caller's name alone. Rules enter a book from a JSON array or
 * through TFNMRule::Create, and the book keeps a full list and a list of the enabled ones, which
 * must agree.
 */
#include "foundation/kwerror.h"
#include "service/fnmrulebook.h"

#include <gtest/gtest.h>

namespace {

// The two switches stand side by side and swapping them compiles without a word: noFlag comes
// first, then enabled.
QJsonObject rule(const QString &flag, const QString &pos, const QString &kind, bool noFlag,
                 bool enabled) {
  return {{QStringLiteral("Flag"), flag},
          {QStringLiteral("FlagPos"), pos},
          {QStringLiteral("DefaultFieldKind"), kind},
          {QStringLiteral("NoFlagWhenNotXBWB"), noFlag},
          {QStringLiteral("Enabled"), enabled}};
}

struct Proposal {
  bool found;
  TStvieldKind kind;
  QString name;
};

// The lookup writes through references, so kind and name start with marker values. A "<caller>" in
// the result means that the book left the name untouched, which can happen on a match as well as
// on a miss.
Proposal propose(const TFNMRuleBook &book, const QString &title) {
  Proposal p{false, TStvieldKind::skSN1, QStringLiteral("<caller>")};
  p.found = book.TryGetMappingResult(title, p.kind, p.name);
  return p;
}

} // namespace

TEST(FNMRuleBook, OrderDisabledRulesAndNoFlagSwitch) {
  TFNMRuleBook book;
  book.LoadFromJosnArray({
      rule(QStringLiteral("(分)"), QStringLiteral("包含"), QStringLiteral("备注"), false, false),
      rule(QStringLiteral("(分)"), QStringLiteral("包含"), QStringLiteral("分值"), true, true),
      rule(QStringLiteral("(分)"), QStringLiteral("结尾为"), QStringLiteral("分类"), false, true),
      rule(QStringLiteral("文"), QStringLiteral("结尾为"), QStringLiteral("分值"), false, true),
  });
  // A disabled rule stays in the full list and is missing only from the enabled one.
  ASSERT_EQ(book.FRules().size(), 4u);
  EXPECT_EQ(book.FEnabledRules().size(), 3);

  // The disabled first rule is passed over; the earlier of two enabled matches wins.
  Proposal p = propose(book, QStringLiteral("语文(分)"));
  EXPECT_TRUE(p.found);
  EXPECT_EQ(p.kind, TStvieldKind::skDMubject);
  // The second rule wins with its flag switch on, so "(分)" is cut from the title. Had the third
  // won, the kind would be 分类.
  EXPECT_EQ(p.name, QStringLiteral("语文"));
  TFNMRule *first = nullptr;
  // With false as its last argument this search also looks at disabled rules, so the same title
  // finds the first rule here and the second one above.
  ASSERT_TRUE(book.FindFirstRuleByWaitString(QStringLiteral("语文(分)"), first, false));
  EXPECT_EQ(first, book.FRules()[0].get());

  // The same rule with the switch off keeps the title.
  book.FRules()[1]->FNoFlagWhenNotXBWB = false;
  // The switch was changed on the rule itself, and the next lookup sees it without a reload.
  EXPECT_EQ(propose(book, QStringLiteral("语文(分)")).name, QStringLiteral("语文(分)"));

  p = propose(book, QStringLiteral("语文"));
  EXPECT_TRUE(p.found);
  // The fourth rule matches at the end, but its switch is off, so 文 stays in the name.
  EXPECT_EQ(p.name, QStringLiteral("语文"));

  // No match: false, the caller's values untouched.
  p = propose(book, QStringLiteral("数学"));
  EXPECT_FALSE(p.found);
  EXPECT_EQ(p.kind, TStvieldKind::skSN1);
  EXPECT_EQ(p.name, QStringLiteral("<caller>"));
}

TEST(FNMRuleBook, FlagRemovalFoldsLatinLettersAndTakesEveryOccurrence) {
  TFNMRuleBook book;
  TFNMRule::Create(&book, true, true, TStvieldKind::skKubject, TFNMRuleFlagPos::fpContainsFlag,
                   QStringLiteral("kb"));
  // The flag "kb" is found as "KB" at the start and as "Kb" at the end; both are cut and 性别 is
  // left.
  const Proposal p = propose(book, QStringLiteral("KB性别Kb"));
  EXPECT_TRUE(p.found);
  EXPECT_EQ(p.kind, TStvieldKind::skKubject);
  EXPECT_EQ(p.name, QStringLiteral("性别"));
}

// A rule's optional "FieldName" names the field whatever the title (总成绩 is the score
// 总分); the kinds with fixed names still keep the caller's name.
TEST(FNMRuleBook, AFixedFieldNameReplacesTheTitle) {
  // The flag equals the whole title and the switch is on, so cutting it would leave an empty name.
  // FieldName takes precedence over that.
  QJsonObject total =
      rule(QStringLiteral("总成绩"), QStringLiteral("等于"), QStringLiteral("分值"), true, true);
  total.insert(QStringLiteral("FieldName"), QStringLiteral("总分"));
  QJsonObject name =
      rule(QStringLiteral("名"), QStringLiteral("包含"), QStringLiteral("姓名"), false, true);
  name.insert(QStringLiteral("FieldName"), QStringLiteral("别名"));
  TFNMRuleBook book;
  book.LoadFromJosnArray({total, name});
  const Proposal p = propose(book, QStringLiteral("总成绩"));
  EXPECT_TRUE(p.found);
  EXPECT_EQ(p.kind, TStvieldKind::skDMubject);
  EXPECT_EQ(p.name, QStringLiteral("总分"));
  // 姓名 is a kind with a fixed name, so even the rule's own FieldName 别名 is not handed out.
  EXPECT_EQ(propose(book, QStringLiteral("姓名")).name, QStringLiteral("<caller>"));
}

TEST(FNMRuleBook, FixedNameKindsLeaveTheNameAlone) {
  const TStvieldKind fixed[] = {TStvieldKind::skXingming, TStvieldKind::skSettledBan,
                                TStvieldKind::sk预涉, TStvieldKind::sk同班捆绑,
                                TStvieldKind::sk互斥分散};
  // A fresh book for each kind: in a shared one the first rule would match 姓名 every time and the
  // later kinds would go untested. The flag switch is on, so a name that was written by mistake
  // would read 名.
  for (TStvieldKind kind : fixed) {
    TFNMRuleBook book;
    TFNMRule::Create(&book, true, true, kind, TFNMRuleFlagPos::fpStartsAsFlag,
                     QStringLiteral("姓"));
    const Proposal p = propose(book, QStringLiteral("姓名"));
    EXPECT_TRUE(p.found);
    EXPECT_EQ(p.kind, kind);
    EXPECT_EQ(p.name, QStringLiteral("<caller>"));
  }
}

// The table holds the edges of the four positions. An empty flag equals an empty title but is
// contained in nothing, unlike QString::contains, which finds an empty text anywhere. A flag
// longer than the title does not match.
TEST(FNMRuleBook, PositionTests) {
  const struct {
    TFNMRuleFlagPos pos;
    const char *flag;
    const char *title;
    bool match;
  } cases[] = {
      {TFNMRuleFlagPos::fpSameToFlag, "sn", "SN", true},
      {TFNMRuleFlagPos::fpSameToFlag, "", "", true},
      {TFNMRuleFlagPos::fpSameToFlag, "sn", "SN1", false},
      {TFNMRuleFlagPos::fpSameToFlag, "ä", "Ä", false}, // only A-Z fold
      {TFNMRuleFlagPos::fpStartsAsFlag, "no", "No.学号", true},
      {TFNMRuleFlagPos::fpStartsAsFlag, "学号x", "学号", false},
      {TFNMRuleFlagPos::fpEndsAsFlag, "(A)", "语文(a)", true},
      {TFNMRuleFlagPos::fpEndsAsFlag, "(A)", "(a)语文", false},
      {TFNMRuleFlagPos::fpContainsFlag, "ab", "xAbx", true},
      {TFNMRuleFlagPos::fpContainsFlag, "", "任何", false},
      {TFNMRuleFlagPos::fpContainsFlag, "分", "语文", false},
  };
  for (const auto &c : cases) {
    TFNMRuleBook book;
    // The rule belongs to the book, so the pointer is good only while the book lives. The rule is
    // asked directly, without the book's order or its enabled list playing a part.
    TFNMRule *r = TFNMRule::Create(&book, true, false, TStvieldKind::skNote, c.pos,
                                   QString::fromUtf8(c.flag));
    EXPECT_EQ(r->CheckWaitStrIs敏感(QString::fromUtf8(c.title)), c.match)
        << TFNMRuleFlagPosHelper::ToStr(c.pos).toStdString() << " " << c.flag << " / " << c.title;
  }
}

TEST(FNMRuleBook, BadElementsRaiseAndKeepEarlierRules) {
  TFNMRuleBook book;
  try {
    // Loading is not all or nothing: "a" is added, "b" raises on its position text, and "c" is
    // never reached. A caller that wants a clean book after an error must clear it.
    book.LoadFromJosnArray(
        {rule(QStringLiteral("a"), QStringLiteral("等于"), QStringLiteral("姓名"), false, true),
         rule(QStringLiteral("b"), QStringLiteral("在中间"), QStringLiteral("姓名"), false, true),
         rule(QStringLiteral("c"), QStringLiteral("等于"), QStringLiteral("姓名"), false, true)});
    ADD_FAILURE() << "no error";
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("TFNMRuleFlagPosHelper(在中间)"));
  }
  EXPECT_EQ(book.FRules().size(), 1u);
  try {
    book.LoadFromJosnArray(
        {rule(QStringLiteral("d"), QStringLiteral("包含"), QStringLiteral("身高"), false, true)});
    ADD_FAILURE() << "no error";
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("TStvieldKindHelper.StringTo(身高)"));
  }
  // The rule "a" is still there, so a load appends to the book and does not empty it first.
  EXPECT_EQ(book.FRules().size(), 1u);
  // The FlagPos texts are exact; the kind titles fold A-Z.
  EXPECT_THROW(TFNMRuleFlagPosHelper::StrTo(QStringLiteral(" 等于")), KwError);
}

TEST(FNMRuleBook, ClearAndDeleteKeepBothListsInStep) {
  TFNMRuleBook book;
  TFNMRule *a = TFNMRule::Create(&book, true, false, TStvieldKind::skNote,
                                 TFNMRuleFlagPos::fpSameToFlag, QStringLiteral("a"));
  TFNMRule::Create(&book, false, false, TStvieldKind::skNote, TFNMRuleFlagPos::fpSameToFlag,
                   QStringLiteral("b"));
  // Only "a" was enabled, so the enabled list must become empty while "b" stays in the full one.
  // The pointer must not be used after this call.
  book.DeleteRule(a);
  EXPECT_EQ(book.FRules().size(), 1u);
  EXPECT_TRUE(book.FEnabledRules().isEmpty());
  book.Clear();
  EXPECT_TRUE(book.FRules().empty());
  // A second login's rules replace the first one's when the book is cleared first.
  book.LoadFromJosnArray(
      {rule(QStringLiteral("x"), QStringLiteral("等于"), QStringLiteral("备注"), false, true)});
  book.Clear();
  book.LoadFromJosnArray(
      {rule(QStringLiteral("x"), QStringLiteral("等于"), QStringLiteral("分类"), false, true)});
  // Both loads use the flag "x" and the earlier rule wins, so a rule left over from the first load
  // would answer 备注 here.
  EXPECT_EQ(propose(book, QStringLiteral("X")).kind, TStvieldKind::skKubject);
}
