/*
 * Fills the import table TStimb from small sheets and checks what comes out: the stored texts, the
 * mark statistics, the state of a cell, and the error lines and groups that TXMDataChecker draws
 * from the filled table. The fixture first sets two static hooks that describe the columns and the
 * student layout, then builds fields, statistics records and the header map, and an import depends
 * on all of these. Statistics are computed after an import by a separate call. The hooks outlive a
 * test, so the fixture puts the former ones back.
 */
#include "model/inst.h"
#include "model/stimb.h"
#include "model/xmdatachecker.h"
#include "modelfixture.h"

#include <gtest/gtest.h>

namespace {

QString u(const char *s) {
  return QString::fromUtf8(s);
}

// Eleven columns, of which nine become fields: FieldsMapAndImport expects 总分 and 录取班级 to be absent
// from FieldNames(). 序号 is a field, yet no header feeds it.
QList<TStimbColumn> testColumns(const TInst &) {
  using K = TStvieldKind;
  return {{K::skSN1, u("序号")},
          {K::skXingming, u("姓名")},
          {K::sk预涉, u("预设班级")},
          {K::skDMubject, u("数学")},
          {K::skDMubject, u("语文")},
          {K::skXMubject, u("总分")},
          {K::skKubject, u("性别")},
          {K::skNote, u("特长")},
          {K::skSettledBan, u("录取班级")},
          {K::sk同班捆绑, u("同班捆绑")},
          {K::sk互斥分散, u("互斥分散")}};
}

// The test's task has no subject list: the hook gives the whole row.
void testLayout(const TInst &, TStudentLayout &l) {
  // MubjectComposite runs parallel to MubjectNames, so a subject added to one needs its entry in
  // the other. Here the third flag marks 总分 as composite.
  l.MubjectNames = {u("数学"), u("语文"), u("总分")};
  l.MubjectComposite = {false, false, true};
  l.KubjectNames = {u("性别")};
  l.NoteNames = {u("特长")};
}

// The headers of the test sheet and the task column each one feeds.
const QStringList kHeaders = {u("姓名"), u("预设班级"), u("数学"),     u("语文"),
                              u("性别"), u("特长"),     u("同班捆绑"), u("互斥分散")};

// The header row is put in front, so RowCount is one more than the number of data rows. Rows may
// differ in length: ColCount takes the widest, at least the eight headers, and nine when a test
// row has a cell beyond them.
TSheetData sheetOf(const TStringAArray &rows) {
  TSheetData d;
  d.CellAArray = TStringAArray{kHeaders} + rows;
  d.RowCount = int(d.CellAArray.size());
  for (const QStringList &r : d.CellAArray)
    d.ColCount = std::max(d.ColCount, int(r.size()));
  return d;
}

// The cordons are factors of a subject's average, not marks: 0.9 with an average of 50 gives a low
// line of 45.
TXingmingMarkWarningSetting warning(bool low, double lowCordon, bool high, double highCordon) {
  TXingmingMarkWarningSetting w;
  w.LowMarkWarning = low;
  w.LowMarkCordon = lowCordon;
  w.HighMarkWarning = high;
  w.HighMarkCordon = highCordon;
  return w;
}

} // namespace

class StimbTest : public ModelFixture {
protected:
  // Both hooks are in place before the table is made and build() runs, since the fields must
  // follow the test columns. The former hooks are saved first, or TearDown would have nothing to
  // restore.
  void SetUp() override {
    ModelFixture::SetUp();
    FColumnsBefore = TStimb::ColumnsHook;
    FLayoutBefore = TInst::StudentLayoutHook;
    TStimb::ColumnsHook = testColumns;
    TInst::StudentLayoutHook = testLayout;
    bans({u("1班"), u("2班")});
    stimb = std::make_unique<TStimb>(inst);
    build();
  }
  // Fields, statistics records and the map, as the wizard builds them after the mapping.
  void build() {
    // Headers are matched to columns by equal name, so the map gets eight pairs. A header spelled
    // differently from its column would be left out silently.
    stimb->BuildFields();
    stimb->BuildDMubjectAbouts();
    const QList<TStimbColumn> cols = testColumns(*inst);
    for (const QString &h : kHeaders) {
      for (const TStimbColumn &c : cols) {
        if (c.Name == h)
          stimb->Map.AddItem(h, c);
      }
    }
  }
  // The table goes first, while the hooks it was built with are still set.
  void TearDown() override {
    stimb.reset();
    TStimb::ColumnsHook = FColumnsBefore;
    TInst::StudentLayoutHook = FLayoutBefore;
  }

  // Imports rows of (name, preset, math, chinese, sex, note, bundle, scatter).
  void import(const TStringAArray &rows) { stimb->ImportFromXLS(sheetOf(rows)); }
  // Returns the checker's lines for freshly imported rows. The optional keep hands the checker to
  // the caller, for tests that go on to ask it for the groups.
  QStringList errorsOf(const TStringAArray &rows, bool *ok = nullptr,
                       std::unique_ptr<TXMDataChecker> *keep = nullptr) {
    import(rows);
    // The two names are the classes a preset may use, the same as in SetUp, so 3班 counts as out of
    // range. The checker works on the table, hence the import before it.
    auto checker = std::make_unique<TXMDataChecker>(QStringList{u("1班"), u("2班")}, *stimb);
    if (ok)
      *ok = checker->Ok();
    // Read before the move below, which leaves the local pointer empty.
    const QStringList lines = checker->ErrorText();
    if (keep)
      *keep = std::move(checker);
    return lines;
  }

  std::unique_ptr<TStimb> stimb;

private:
  QList<TStimbColumn> (*FColumnsBefore)(const TInst &) = nullptr;
  void (*FLayoutBefore)(const TInst &, TStudentLayout &) = nullptr;
};

// ---- the table ----------------------------------------------------------------------------

TEST_F(StimbTest, FieldsMapAndImport) {
  EXPECT_EQ(stimb->FieldNames(),
            QStringList({u("序号"), u("姓名"), u("预设班级"), u("数学"), u("语文"), u("性别"),
                         u("特长"), u("同班捆绑"), u("互斥分散")}));
  EXPECT_EQ(stimb->DMubjectAbouts.size(), 2);
  EXPECT_EQ(stimb->Map.XingmingColumn, u("姓名"));
  EXPECT_EQ(stimb->Map.DMubjectColumns, QStringList({u("数学"), u("语文")}));
  EXPECT_EQ(stimb->Map.互斥分散Column, u("互斥分散"));

  import({{u(" 张 三\t"), u("1班， 2班"), u("  90 "), u("80")},
          {u("李四"), {}, {}, {}, {}, {}, {}, u("A ，B")},
          {{}, {}, {}, {}, {}, {}, {}, {}, u("beyond the mapped columns")},
          { u("王五") }});
  ASSERT_EQ(stimb->RecordCount(), 2); // the third row is empty in every mapped column
  stimb->First();
  EXPECT_EQ(stimb->SN1AsString(), u("1"));
  EXPECT_EQ(stimb->XingmingAsString(), u("张 三")); // trimmed, inner blank kept
  // The full-width comma becomes a plain one and the blank after it goes.
  EXPECT_EQ(stimb->预涉AsString(), u("1班,2班"));
  EXPECT_EQ(stimb->DMubjectMarkAsString(0), u("90"));
  EXPECT_EQ(stimb->DMubjectMarkAsString(1), u("80"));
  stimb->Next();
  EXPECT_EQ(stimb->SN1(), 2);
  EXPECT_EQ(stimb->互斥分散AsString(), u("A,B"));
  stimb->Next();
  // 王五 stands below the empty row and is not imported, so the table ends after two records.
  EXPECT_TRUE(stimb->Eof());

  QString edited = u("1班 ，2班");
  bool use = false;
  // The edit hook needs no table: it rewrites the text in place to the form an import would store,
  // and sets use, which starts false here.
  TStimb::DoOnFieldValueUpdate_预涉(edited, use);
  EXPECT_TRUE(use);
  EXPECT_EQ(edited, u("1班,2班"));
}

// One row over MaxRows. The message has to name the limit, and no part of the list may remain in
// the table.
TEST_F(StimbTest, TooManyRowsImportNothing) {
  TStringAArray rows(TStimb::MaxRows + 1, QStringList{u("某")});
  EXPECT_TRUE(errorOf([&] { import(rows); }).contains(u("32767")));
  EXPECT_EQ(stimb->RecordCount(), 0);
}

// What the whole road cannot take is refused before anything is copied: a name too long,
// more cells than the bound, more students than the division of the table's subjects and
// attributes takes in time, too much text.
TEST_F(StimbTest, ListsBeyondTheRoadsBoundsImportNothing) {
  // 总分 counts for the division although no cell is imported for it, while the note column does not
  // count. The assertion keeps the cases apart: were the cell bound the lower one, it would refuse
  // the list first, with another message.
  const qint64 columns = testColumns(*inst).size();
  const qint64 balanced = 4; // 数学, 语文, 总分, 性别
  ASSERT_LT(MaxBalancedStudents(balanced), MaxListStudents(columns));
  const QString longName(kMaxStudentNameChars + 1, QChar(u'张'));
  struct Case {
    const char *name;
    TStringAArray rows;
    QString says;
  };
  // Record numbers in messages leave out the header, so the long name is record 2. The text case
  // has just nine rows, each with a note of 1,048,576 characters, about 9.4 million in total, so
  // no row bound can be what refuses it.
  const Case cases[] = {
      {"a long name", {{u("李四")}, {longName}}, u("第 2 条的姓名有 101 个字符")},
      {"students beyond the division",
       TStringAArray(int(MaxBalancedStudents(balanced)) + 1, QStringList{u("某")}),
       QString::number(MaxBalancedStudents(balanced))},
      {"text beyond",
       TStringAArray(9, QStringList{u("某"), {}, {}, {}, {}, QString(1 << 20, QChar(u'注'))}),
       u("名单文字过多")},
  };
  // The cases share one table, which works because a refused import leaves it empty.
  for (const Case &c : cases) {
    EXPECT_TRUE(errorOf([&] { import(c.rows); }).contains(c.says)) << c.name;
    EXPECT_EQ(stimb->RecordCount(), 0) << c.name;
  }
  import(TStringAArray(int(MaxBalancedStudents(balanced)), QStringList{u("某")}));
  // The bound itself is still accepted; one more student was refused above.
  EXPECT_EQ(stimb->RecordCount(), MaxBalancedStudents(balanced));
}

TEST_F(StimbTest, MarkStateAgainstTheLines) {
  import({{u("甲"), {}, u("40")}, {u("乙"), {}, u("60")}, { u("丙"), {}, u("缺考") }});
  // 缺考 is not a number and stays out of the statistics: (40 + 60) / 2 = 50, so the lines are 50 *
  // 0.9 = 45 and 50 * 1.5 = 75.
  stimb->MarkWarning = warning(true, 0.9, true, 1.5);
  stimb->导入后初步统计分值();
  const TStimbDMubjectAbout &math = stimb->DMubjectAbouts[0];
  EXPECT_EQ(math.ValidCount, 2);
  EXPECT_DOUBLE_EQ(math.LowLine, 45);
  EXPECT_DOUBLE_EQ(math.HighLine, 75);
  EXPECT_EQ(stimb->DMubjectAbouts[1].ValidCount, 0); // no marks: no division by zero

  // A mark equal to a line already warns. Text that is no number is an error, while an empty cell
  // is accepted.
  struct Case {
    const char *mark;
    bool warningsOn;
    TStimbFieldCRET expected;
  } cases[] = {
      {"45", true, TStimbFieldCRET::rkWarning}, {"45.5", true, TStimbFieldCRET::rkOK},
      {"75", true, TStimbFieldCRET::rkWarning}, {"74.9", true, TStimbFieldCRET::rkOK},
      {"10", false, TStimbFieldCRET::rkOK},     {"缺考", true, TStimbFieldCRET::rkError},
      {"", true, TStimbFieldCRET::rkOK},
  };
  // The cases overwrite the first row's mark, and SetFieldText leaves the statistics alone. If it
  // did not, 45.5 would raise the average to 52.75 and the low line to 47.475, and that case would
  // warn.
  stimb->First();
  for (const Case &c : cases) {
    stimb->MarkWarning.LowMarkWarning = c.warningsOn;
    stimb->MarkWarning.HighMarkWarning = c.warningsOn;
    stimb->SetFieldText(u("数学"), u(c.mark));
    EXPECT_EQ(stimb->CheckDMubject(0), c.expected) << c.mark;
  }
}

TEST_F(StimbTest, IncrementalStatistics) {
  import({{u("甲"), {}, u("80")}, {u("乙"), {}, u("缺考")}, { u("丙"), {}, u("60") }});
  stimb->MarkWarning = warning(true, 0.5, true, 2);
  stimb->导入后初步统计分值();
  TStimbDMubjectAbout &a = stimb->DMubjectAbouts[0];
  // The statistics hook gets just the new text, so it must run while the row still holds the old
  // one. After SetFieldText the old mark could no longer be taken out of the sum.
  auto change = [&](int row, const char *text) {
    stimb->SetRecNo(row);
    stimb->DoOnDMubjectDataUpdate(0, u(text));
    stimb->SetFieldText(u("数学"), u(text));
  };
  // 80 leaves the sum of 140, so 60 is both sum and average, and the low line is 60 * 0.5 = 30.
  change(0, ""); // numeric -> empty
  EXPECT_EQ(a.ValidCount, 1);
  EXPECT_DOUBLE_EQ(a.SUM, 60);
  EXPECT_DOUBLE_EQ(a.LowLine, 30);
  change(1, ""); // not numeric -> empty: nothing
  EXPECT_EQ(a.ValidCount, 1);
  EXPECT_DOUBLE_EQ(a.SUM, 60);
  // The sum becomes 60 + 100 = 160 over two marks.
  change(1, "100"); // empty -> numeric
  EXPECT_EQ(a.ValidCount, 2);
  EXPECT_DOUBLE_EQ(a.AVG, 80);
  change(2, "70"); // numeric -> numeric
  EXPECT_EQ(a.ValidCount, 2);
  EXPECT_DOUBLE_EQ(a.SUM, 170);
  EXPECT_DOUBLE_EQ(a.HighLine, 170);
}

TEST_F(StimbTest, NoteLikeMarksNeedsMoreThan25DistinctValues) {
  EXPECT_FALSE(stimb->CheckNoteLikeM(0)); // no rows
  // The first 27 rows give 11 to 35 and then 11 and 12 again with 25, or 11 to 36 and then 11 with
  // 26. The share of numbers is the same in both runs, so the distinct values alone decide.
  for (int distinct : {25, 26}) {
    stimb->ClearImport();
    build();
    TStringAArray rows;
    for (int i = 0; i < 30; ++i) {
      // 27 of 30 rows (90 %) numeric in (10, 10000); the last three not.
      const QString note = i < 27 ? QString::number(11 + i % distinct) : u("特长");
      rows << QStringList{u("某"), {}, {}, {}, {}, note};
    }
    import(rows);
    EXPECT_EQ(stimb->CheckNoteLikeM(0), distinct == 26) << distinct;
  }
}

// ---- the checks ---------------------------------------------------------------------------

TEST_F(StimbTest, RowLinesNameTheFailingCells) {
  bool ok = true;
  const QStringList lines = errorsOf({{u("甲"), u("1班"), u("90")},
                                      {u("乙"), u("3班"), u("80")},
                                      {{}, {}, u("九十"), {}, u("男")},
                                      {u("丁"), {}, {}, {}, {}, {}, u("A-1")},
                                      {u("戊"), {}, {}, {}, {}, {}, {}, u("X,X")}},
                                     &ok);
  EXPECT_FALSE(ok);
  // A row gives one line, with its failing columns joined by a blank, and a row without faults
  // gives none. A-1 has a character a group name may not have, and X,X names one group twice.
  EXPECT_EQ(lines, QStringList({u("第2条: 预设班级(注意不要超出范围)"), u("第3条: 姓名 数学"),
                                u("第4条: 同班捆绑"), u("第5条: 互斥分散")}));
}

TEST_F(StimbTest, BundlesAndScatterGroupsInFirstAppearanceOrder) {
  bool ok = true;
  std::unique_ptr<TXMDataChecker> checker;
  const QStringList lines = errorsOf({{u("甲"), u("1班"), {}, {}, {}, {}, u("A"), u("Y,X,")},
                                      {u("乙"), {}, {}, {}, {}, {}, u("A"), u("X")},
                                      {u("丙"), {}, {}, {}, {}, {}, u("B"), u("Y,,Z")},
                                      {u("丁"), {}, {}, {}, {}, {}, u("C"), {}},
                                      {u("戊"), {}, {}, {}, {}, {}, u("C"), {}}},
                                     &ok, &checker);
  EXPECT_FALSE(ok);
  // Bundle A fails because 甲 has preset 1班 and 乙 has none; C has two members and equal presets, so
  // it passes. Size faults come before preset faults, and bundles before scatter groups.
  EXPECT_EQ(lines,
            QStringList({u("必须2人以上才能构成同班捆绑:B"), u("同班捆绑的预设班级必须一致:A"),
                         u("必须2人以上才能构成互斥分散:Z")}));
  QStringList names;
  QList<QList<int>> rows;
  checker->Get同班捆绑embryos(names, rows);
  EXPECT_EQ(names, QStringList({u("A"), u("B"), u("C")}));
  // Rows count from 0 here, unlike the error lines.
  EXPECT_EQ(rows, (QList<QList<int>>{{0, 1}, {2}, {3, 4}}));
  checker->Get互斥分散embryos(names, rows);
  // Empty parts between or after commas are skipped: Y,X, gives Y and X, and Y,,Z gives Y and Z.
  EXPECT_EQ(names, QStringList({u("Y"), u("X"), u("Z")}));
  EXPECT_EQ(rows, (QList<QList<int>>{{0, 2}, {0, 1}, {2}}));
}

// Both columns have one bad cell, A- and X,X. The well-formed A and X in the other rows then form
// no group either.
TEST_F(StimbTest, AMalformedGroupCellBuildsNoGroups) {
  std::unique_ptr<TXMDataChecker> checker;
  errorsOf({{u("甲"), {}, {}, {}, {}, {}, u("A"), u("X,X")},
            {u("乙"), {}, {}, {}, {}, {}, u("A-"), u("X")}},
           nullptr, &checker);
  QStringList names;
  QList<QList<int>> rows;
  checker->Get同班捆绑embryos(names, rows);
  EXPECT_TRUE(names.isEmpty());
  checker->Get互斥分散embryos(names, rows);
  EXPECT_TRUE(names.isEmpty());
  EXPECT_TRUE(rows.isEmpty());
}

// The sheet has just its header row. ok starts false, so the checker has to report success itself.
TEST_F(StimbTest, AnEmptyTablePasses) {
  bool ok = false;
  EXPECT_TRUE(errorsOf({}, &ok).isEmpty());
  EXPECT_TRUE(ok);
}

// The table takes the settings over when it is constructed: the profile is cleared before they are
// read, and they still hold.
TEST_F(StimbTest, WarningSettingsComeFromTheProfile) {
  TClientUser profile;
  profile.XingmingMarkWarningSetting = warning(true, 0.6, false, 1.4);
  SetClientUser(profile);
  const TStimb table(inst);
  ClearClientUser();
  EXPECT_TRUE(table.MarkWarning.LowMarkWarning);
  EXPECT_DOUBLE_EQ(table.MarkWarning.LowMarkCordon, 0.6);
  EXPECT_FALSE(table.MarkWarning.HighMarkWarning);
}
