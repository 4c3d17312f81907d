/*
 * Checks the small text, name and path helpers of the service code, mostly with tables of input
 * and expected output. Splitting and joining are tested as a pair, as are the conversions between
 * enumeration values and their Chinese titles. The path tests need a temporary program folder, and
 * a task path also needs a current account, which is state shared by the process and is cleared
 * again after use.
 */
#include "foundation/kwerror.h"
#include "service/cuclasses.h"
#include "service/currentaccount.h"
#include "service/scunit.h"
#include "service/stvieldkind.h"
#include "support/testenv.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct SplitCase {
  const char *text;
  char delimiter;
  QStringList items;
};

TEST(SplitDelimited, Table) {
  // Blanks next to a delimiter belong to it, so "a ," gives two items and not three; a blank
  // elsewhere is a separator itself. A delimiter at the end opens one more, empty item, while a
  // text of blanks alone has no item at all. Inside quotes a doubled quote stands for one, and the
  // closing quote ends the item, so "ab"cd gives ab and cd.
  const SplitCase cases[] = {
      SplitCase{"", ',', {}},
      SplitCase{"   ", ',', {}},
      SplitCase{"a,b,c", ',', {"a", "b", "c"}},
      SplitCase{"一班, 二班 ,三班", ',', {"一班", "二班", "三班"}},
      SplitCase{"a b,c", ',', {"a", "b", "c"}},  // a blank separates
      SplitCase{"\"a b\",c", ',', {"a b", "c"}}, // unless quoted
      SplitCase{"\"a,b\"", ',', {"a,b"}},        // quotes group
      SplitCase{"\"say \"\"hi\"\"\"", ',', {"say \"hi\""}},
      SplitCase{"\"ab\"cd,e", ',', {"ab", "cd", "e"}},
      SplitCase{"\"open", ',', {"open"}},     // unclosed quote
      SplitCase{"a,,b", ',', {"a", "", "b"}}, // empty items kept
      SplitCase{",a", ',', {"", "a"}},
      SplitCase{"a,", ',', {"a", ""}},
      SplitCase{"a, ", ',', {"a", ""}},
      SplitCase{"a ,", ',', {"a", ""}},
      SplitCase{",", ',', {"", ""}},
      SplitCase{"\"\"", ',', {""}},
      SplitCase{"\t1\t,\t2", ',', {"1", "2"}},
      SplitCase{"-一班,-二班", ',', {"-一班", "-二班"}},
      SplitCase{"a;b,c", ';', {"a", "b,c"}},
      SplitCase{"张　三,李四", ',', {"张　三", "李四"}}}; // U+3000 is no blank
  for (const SplitCase &c : cases)
    EXPECT_EQ(SplitDelimitedText(QString::fromUtf8(c.text), QLatin1Char(c.delimiter)), c.items)
        << c.text;
}

TEST(JoinDelimited, QuotesOnlyWhatNeedsItAndReadsBack) {
  // The list without items and the list with one empty item must not be written alike: the first
  // becomes an empty text, the second a pair of quotes. The tab is here because the reader takes
  // it for a blank, so it has to be quoted.
  const QList<QStringList> lists = {
      {},       {""},   {"a"},    {"a", "b"}, {"a b", "c,d", "say \"hi\"", "", "张三"},
      {"", ""}, {"\t"}, {"x", ""}};
  for (const QStringList &items : lists)
    EXPECT_EQ(SplitDelimitedText(JoinDelimitedText(items, QLatin1Char(',')), QLatin1Char(',')),
              items)
        << JoinDelimitedText(items, QLatin1Char(',')).toStdString();
  // A blank, the delimiter or a quote in an item brings quotes around it, and an inner quote is
  // doubled: e"f becomes "e""f".
  EXPECT_EQ(JoinDelimitedText({"一班", "a b", "c,d", "e\"f"}, QLatin1Char(',')),
            QStringLiteral("一班,\"a b\",\"c,d\",\"e\"\"f\""));
  EXPECT_EQ(JoinDelimitedText({""}, QLatin1Char(',')), QStringLiteral("\"\""));
  EXPECT_EQ(JoinDelimitedText({}, QLatin1Char(',')), QString());
}

TEST(StorageTag, Characters) {
  EXPECT_EQ(StorageTag(QLatin1Char('-')), QStringLiteral("@--"));
  EXPECT_EQ(StorageTag(QChar(u'地')), QStringLiteral("@本地"));
  EXPECT_EQ(StorageTag(QChar(u'网')), QStringLiteral("@网络"));
  // ■ means both places, so there is no single place to name and the tag is empty.
  EXPECT_EQ(StorageTag(QChar(u'■')), QString());
}

struct UniqueCase {
  QStringList existing;
  const char *expected;
};

TEST(UniqueName, SmallestFreeNumber) {
  // The bare name counts as number 1, so numbering starts at 2 and takes the first gap: with 成绩
  // and 成绩(3) in use the answer is 成绩(2). If the bare name is free it is used, even when 成绩(2)
  // exists. Endings such as (x), (0), (-2) or () are not numbers and take no place.
  const UniqueCase cases[] = {
      UniqueCase{{}, "成绩"},
      UniqueCase{{"成绩"}, "成绩(2)"},
      UniqueCase{{"成绩", "成绩(2)", "成绩(3)"}, "成绩(4)"},
      UniqueCase{{"成绩(2)"}, "成绩"},
      UniqueCase{{"成绩", "成绩(3)"}, "成绩(2)"},
      UniqueCase{{"成绩", "成绩(x)", "成绩(0)", "成绩(-2)", "成绩()"}, "成绩(2)"},
      UniqueCase{{"成绩", "成绩(1)"}, "成绩(2)"},
      UniqueCase{{"成绩1", "成绩 (2)", "数学"}, "成绩"}};
  for (const UniqueCase &c : cases)
    EXPECT_EQ(MakeUniqueName(c.existing, QStringLiteral("成绩")), QString::fromUtf8(c.expected))
        << c.existing.join(QLatin1Char('|')).toStdString();
}

TEST(UniqueName, LatinCaseCountsAsTheBase) {
  // "ABC" takes number 1 and "abc(2)" number 2, so 3 is free. The result keeps the spelling that
  // was asked for.
  EXPECT_EQ(MakeUniqueName({"ABC", "abc(2)"}, QStringLiteral("aBc")), QStringLiteral("aBc(3)"));
  int n = 0;
  EXPECT_TRUE(ParseNumberedName(QStringLiteral("Task(12)"), QStringLiteral("TASK"), n));
  EXPECT_EQ(n, 12);
  EXPECT_FALSE(ParseNumberedName(QStringLiteral("Task)1("), QStringLiteral("Task"), n));
  // 99999999999 does not fit an int, whose largest value is 2147483647; it is refused, not wrapped
  // round to another number.
  EXPECT_FALSE(ParseNumberedName(QStringLiteral("Task(99999999999)"), QStringLiteral("Task"), n));
}

// The place is named only when the account stores in both, since with one place the label would
// tell nothing. The "-" mark is put in front whatever the account uses, and an unknown place or
// account setting gives an empty text.
TEST(InstXName, ByStorageAndAccount) {
  const QString name = QStringLiteral("高一分班");
  const QChar both(u'■'), local(u'地'), server(u'网');
  EXPECT_EQ(InstXName(QLatin1Char('-'), name, both), QStringLiteral("-高一分班"));
  EXPECT_EQ(InstXName(QLatin1Char('-'), name, server), QStringLiteral("-高一分班"));
  EXPECT_EQ(InstXName(server, name, both), QStringLiteral("【网络】高一分班"));
  EXPECT_EQ(InstXName(local, name, both), QStringLiteral("【本地】高一分班"));
  EXPECT_EQ(InstXName(server, name, server), name);
  EXPECT_EQ(InstXName(local, name, local), name);
  EXPECT_EQ(InstXName(QLatin1Char('x'), name, both), QString());
  EXPECT_EQ(InstXName(server, name, QChar()), QString());
}

TEST(RemoveBlanks, OnlyU0020) {
  // The tab and the wide blank U+3000 stay.
  EXPECT_EQ(RemoveBlanks(QStringLiteral(" ab c\t　d ")), QStringLiteral("abc\t　d"));
}

TEST(FileMD5Hex, UpperCaseDigest) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.jsz"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("abc");
  // Closing flushes the buffered bytes; a digest taken earlier could miss them.
  f.close();
  EXPECT_EQ(FileMD5Hex(path), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.close();
  // A file without content has a digest too, the well-known MD5 of no bytes, so empty and missing
  // files can be told apart.
  EXPECT_EQ(FileMD5Hex(path), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
  EXPECT_THROW(FileMD5Hex(dir.filePath(QStringLiteral("missing"))), KwError);
}

TEST(StyleHelpers, ExactTexts) {
  EXPECT_EQ(TPBStyleHelper::StrTo(QStringLiteral("分值")), TPBStyle::pbs分值);
  EXPECT_EQ(TPBStyleHelper::StrTo(QStringLiteral("名次")), TPBStyle::pbs名次);
  EXPECT_EQ(TPBStyleHelper::ToStr(TPBStyle::pbs名次), QStringLiteral("名次"));
  EXPECT_EQ(TPVStyleHelper::StrTo(QStringLiteral("计数")), TPVStyle::pvs计数);
  EXPECT_EQ(TPVStyleHelper::StrTo(QStringLiteral("拟值")), TPVStyle::pvs拟值);
  EXPECT_EQ(TPVStyleHelper::ToStr(TPVStyle::pvs计数), QStringLiteral("计数"));
  try {
    // The blank at the end is enough for a refusal: the text is not trimmed first.
    TPBStyleHelper::StrTo(QStringLiteral("分值 "));
    ADD_FAILURE();
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("TPBStyleHelper.StrTo"));
  }
  try {
    TPVStyleHelper::StrTo(QString());
    ADD_FAILURE();
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("TPVStyleHelper.StrTo"));
  }
}

TEST(StvieldKind, TitlesInMemberOrder) {
  const QStringList titles = {"序号",     "姓名", "读音", "录取班级", "预设班级", "分值",
                              "自动分值", "分类", "备注", "同班捆绑", "互斥分散"};
  // The position in the list is cast to the enumeration, so this pins the members' order from 0 to
  // 10. A new member in the middle would shift the later ones and fail here.
  for (int i = 0; i < titles.size(); ++i) {
    EXPECT_EQ(TStvieldKindHelper::ToString(TStvieldKind(i)), titles.at(i));
    EXPECT_EQ(TStvieldKindHelper::StringTo(titles.at(i)), TStvieldKind(i));
  }
  EXPECT_EQ(TStvieldKindHelper::ToString(TStvieldKind::sk互斥分散), QStringLiteral("互斥分散"));
  TStvieldKind k = TStvieldKind::skSN1;
  // "SN1" is part of the member's name in the code, not a title. The Try form reports this with
  // false, where StringTo raises.
  EXPECT_FALSE(TStvieldKindHelper::TryStringTo(QStringLiteral("SN1"), k));
  EXPECT_EQ(k, TStvieldKind::skSN1);
  try {
    TStvieldKindHelper::StringTo(QStringLiteral("学号"));
    ADD_FAILURE();
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("TStvieldKindHelper.StringTo(学号)"));
  }
}

TEST(TaskFilePath, PlainNamesUnderTheAccountsTaskFolderOthersRefused) {
  TempProgramFolder folder;
  // The account's name becomes a folder below datas, so it must be set before a task path is asked
  // for. Shared files lie in datas itself and carry no account.
  SetCurrentAccount(QStringLiteral("demo"), QStringLiteral("pw"));
  EXPECT_EQ(TaskFilePath(QStringLiteral("高一分班(2)")),
            folder.path() + QStringLiteral("datas/demo/高一分班(2).jsz"));
  EXPECT_EQ(TaskFilePath(QStringLiteral("G1a")),
            folder.path() + QStringLiteral("datas/demo/G1a.jsz"));
  EXPECT_EQ(SharedTaskFilePath(QStringLiteral("G1a")),
            folder.path() + QStringLiteral("datas/G1a.jsz"));
  // Only plain names pass, so a name cannot lead out of its folder or bring its own extension.
  // ASCII brackets are allowed, as MakeUniqueName adds them, while full-width ones are not. Both
  // path functions must refuse what IsTaskFileName refuses.
  for (const QString &bad :
       {QString(), QStringLiteral(".."), QStringLiteral("../x"), QStringLiteral("a/b"),
        QStringLiteral("a\\b"), QStringLiteral("a.b"), QStringLiteral("高一 分班"),
        QStringLiteral("a:b"), QStringLiteral("（全角）"), QStringLiteral("é")}) {
    EXPECT_FALSE(IsTaskFileName(bad)) << bad.toStdString();
    EXPECT_THROW(TaskFilePath(bad), KwError) << bad.toStdString();
    EXPECT_THROW(SharedTaskFilePath(bad), KwError) << bad.toStdString();
  }
  ClearCurrentAccount();
  EXPECT_THROW(TaskFilePath(QStringLiteral("G1a")), KwError) << "no account, no folder";
}

TEST(TaskFilePath, OneFolderPerAccountThatStaysInsideTheTaskFolder) {
  TempProgramFolder folder;
  const QString datas = folder.path() + QStringLiteral("datas/");
  // Unlike a task name, a user code is not refused for odd characters: they are written as % and
  // the hex value of each UTF-8 byte, so é becomes %C3%A9. The dot is encoded too, which keeps
  // ".." from meaning the parent folder. Encoding % itself as %25 keeps different codes in
  // different folders.
  const struct {
    const char *userCode;
    const char *folder;
  } cases[] = {
      {"demo", "demo/"},
      {"Demo", "Demo/"},
      {"张三_2-b", "张三_2-b/"},
      {"..", "%2E%2E/"},
      {"a/b", "a%2Fb/"},
      {"a\\b", "a%5Cb/"},
      {"a b", "a%20b/"},
      {"a%2Fb", "a%252Fb/"}, // never the folder of "a/b"
      {"13800138000", "13800138000/"},
      {"é", "%C3%A9/"},
      {"\xF0\x9F\x98\x80", "%F0%9F%98%80/"},
  };
  QSet<QString> seen;
  for (const auto &c : cases) {
    const QString made = AccountTaskFolder(QString::fromUtf8(c.userCode));
    EXPECT_EQ(made, datas + QString::fromUtf8(c.folder)) << c.userCode;
    // Two codes that led to the same folder would share their tasks. The comparison minds case, so
    // "demo" and "Demo" count as two.
    EXPECT_FALSE(seen.contains(made)) << c.userCode;
    seen.insert(made);
  }
  // An empty code would give the path of datas itself, where the shared files are.
  EXPECT_THROW(AccountTaskFolder(QString()), KwError);
}

} // namespace
