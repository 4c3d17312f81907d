// What the new-task wizard does besides its windows: the mapping proposal, the field list,
// the import into the new task and its undoing, the creation check list with its rollbacks,
// the storage places and the registration with the local service.

#include "app/clientprogram.h"
#include "engine/divisionops.h"
#include "engine/exportfigures.h"
#include "foundation/apppaths.h"
#include "foundation/basics.h"
#include "foundation/kwerror.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "model/instdocument.h"
#include "model/instmanager.h"
#include "model/kwexports.h"
#include "model/mubject.h"
#include "model/mubjects.h"
#include "model/stimb.h"
#include "model/student.h"
#include "model/stvield.h"
#include "service/attachmentcodec.h"
#include "service/cuclasses.h"
#include "service/currentaccount.h"
#include "service/fnmrulebook.h"
#include "service/installsettings.h"
#include "service/localtaskcommit.h"
#include "service/soaperror.h"
#include "support/modelglobals.h"
#include "support/scriptedprompter.h"
#include "ui/servicesession.h"
#include "ui/wizard/newtaskcreation.h"
#include "ui/wizardtestdata.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

TSheetData sheet(const QList<QStringList> &rows) {
  TSheetData d;
  d.CellAArray = rows;
  d.RowCount = int(rows.size());
  for (const QStringList &r : rows)
    d.ColCount = std::max(d.ColCount, int(r.size()));
  return d;
}

// A sheet of n students: 姓名, 语文, 数学, 性别.
TSheetData school(int n) {
  QList<QStringList> rows{{u"姓名"_s, u"语文"_s, u"数学"_s, u"性别"_s}};
  for (int i = 0; i < n; ++i)
    rows.append({u"学生%1"_s.arg(i + 1), QString::number(60 + i % 40), QString::number(50 + i % 50),
                 i % 2 ? u"男"_s : u"女"_s});
  return sheet(rows);
}

// A new task of the manager with the imported rows of a sheet.
struct Imported {
  explicit Imported(const TSheetData &data,
                    const TMColumns &columns =
                        mapping(u"姓名:姓名:姓名;语文:分值:语文;数学:分值:数学;性别:分类:性别"_s)) {
    inst = InstManager()->NewTask();
    stimb = std::make_unique<TStimb>(inst);
    ImportRowsIntoNewInst(*inst, *stimb, columns, data);
  }
  ~Imported() {
    stimb.reset();
    SetCurrentInst(inst);
    InstManager()->RemoveInst(inst);
  }
  TInst *inst = nullptr;
  std::unique_ptr<TStimb> stimb;
};

} // namespace

class WizardCreationTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { StartModelWithUsableNormalisers(); }
  void cleanupTestCase() { ModelShutdown(); }

  void fieldList_data();
  void fieldList();
  void mappingProposal();
  void seededRulesTakeSchoolSubjectsAsScores();
  void importAndUndo();
  void aTaskAtItsLimitOpensAgain();
  void resultTooWideIsRefused();
  void classStep_data();
  void classStep();
  void classRefusedByTheTask();
  void headTeacherPresets_data();
  void headTeacherPresets();
  void headTeacherStep();
  void checkListRollsBack();
  void storagePlaces();

  void registration();
  void localFileOnlyWhenAccepted();
  void serverRetriedThenRefused();
  void userCodeTooLongForAFolderIsToldSo();
};

void WizardCreationTest::fieldList_data() {
  QTest::addColumn<QString>("columns");
  QTest::addColumn<bool>("autoZK");
  QTest::addColumn<QString>("fields"); // empty: raises
  const QString example = u"姓名:姓名:姓名;语文:分值:语文;数学:分值:数学;性别:分类:性别"_s;
  QTest::newRow("example") << example << true
                           << u"序号|姓名|预设班级|录取班级|读音|自动分值:总分=1*语文+1*数学|"
                              u"分值:语文|分值:数学|分类:性别"_s;
  QTest::newRow("automatic total off")
      << example << false << u"序号|姓名|预设班级|录取班级|读音|分值:语文|分值:数学|分类:性别"_s;
  QTest::newRow("one subject") << u"性别:分类:性别;姓名:姓名:姓名;数学:分值:数学"_s << true
                               << u"序号|分类:性别|姓名|预设班级|录取班级|读音|分值:数学"_s;
  QTest::newRow("a 总分 column") << u"姓名:姓名:姓名;总分:分值:总分;数学:分值:数学"_s << true
                                 << u"序号|姓名|预设班级|录取班级|读音|分值:总分|分值:数学"_s;
  QTest::newRow("three subjects after a note")
      << u"姓名:姓名:姓名;特长:备注:特长;a:分值:语文;b:分值:数学;c:分值:英语"_s << true
      << u"序号|姓名|预设班级|录取班级|读音|备注:特长|自动分值:总分=1*语文+1*数学+1*英语|"
         u"分值:语文|分值:数学|分值:英语"_s;
  QTest::newRow("mapped preset and groups")
      << u"姓名:姓名:姓名;数学:分值:数学;班:预设班级:预设班级;捆:同班捆绑:同班捆绑;散:互斥分散:互斥分散"_s
      << true << u"序号|姓名|读音|分值:数学|预设班级|录取班级|同班捆绑|互斥分散"_s;
  QTest::newRow("kind 序号") << u"姓名:姓名:姓名;学号:序号:序号"_s << true << QString();
  QTest::newRow("kind 读音") << u"姓名:姓名:姓名;拼音:读音:拼音"_s << true << QString();
  QTest::newRow("kind 录取班级") << u"姓名:姓名:姓名;班:录取班级:录取班级"_s << true << QString();
}

void WizardCreationTest::fieldList() {
  QFETCH(QString, columns);
  QFETCH(bool, autoZK);
  QFETCH(QString, fields);
  try {
    const QStringList list = GetStvieldFNSArray(mapping(columns), autoZK);
    QCOMPARE(list.join(u'|'), fields);
  } catch (const KwError &e) {
    QVERIFY2(fields.isEmpty(), qPrintable(e.message()));
    QCOMPARE(e.message(), u"TfmNewTask.GetStvieldFNSArray"_s);
  }
}

void WizardCreationTest::mappingProposal() {
  TFNMRuleBook book;
  TFNMRule::Create(&book, true, false, TStvieldKind::skXingming, TFNMRuleFlagPos::fpSameToFlag,
                   u"名字"_s);
  TFNMRule::Create(&book, true, true, TStvieldKind::skDMubject, TFNMRuleFlagPos::fpEndsAsFlag,
                   u"成绩"_s);
  TFNMRule::Create(&book, true, false, TStvieldKind::sk预涉, TFNMRuleFlagPos::fpContainsFlag,
                   u"预设"_s);
  TFNMRule::Create(&book, false, false, TStvieldKind::skKubject, TFNMRuleFlagPos::fpSameToFlag,
                   u"性别"_s);
  // A header row with an empty cell: only the headers before it are mapped.
  QStringList headers;
  sheet({{u"名字"_s, u"语文成绩"_s, u"预设的班"_s, u"性别"_s, QString(), u"备注"_s}})
      .TryGetColumnsHonest(headers);
  const TMColumns cols = FillMColumns(headers, book);
  QCOMPARE(cols.size(), 4);
  const QString expected =
      u"名字:姓名:姓名;语文成绩:分值:语文;预设的班:预设班级:预设班级;性别:备注:性别"_s;
  QStringList got;
  for (const TMColumnsRow &r : cols)
    got.append(r.XLSColumnName + u':' + r.StvieldKindAsString + u':' + r.StvieldName);
  QCOMPARE(got.join(u';'), expected);
}

void WizardCreationTest::seededRulesTakeSchoolSubjectsAsScores() {
  // The rules a fresh local service seeds: every subject of primary and secondary schools
  // is a score, so all of them are balanced and summed into the automatic total.
  ServiceSession session;
  const QStringList subjects{u"语文"_s, u"数学"_s,       u"英语"_s, u"物理"_s,
                             u"化学"_s, u"生物"_s,       u"历史"_s, u"地理"_s,
                             u"政治"_s, u"道德与法治"_s, u"科学"_s, u"信息技术"_s,
                             u"体育"_s, u"音乐"_s,       u"美术"_s, u"综合"_s};
  QList<QStringList> rows{QStringList{u"姓名"_s} + subjects + QStringList{u"性别"_s}};
  for (int i = 0; i < 4; ++i) {
    QStringList row{u"学生%1"_s.arg(i + 1)};
    for (qsizetype j = 0; j < subjects.size(); ++j)
      row.append(QString::number(60 + i + j));
    rows.append(row + QStringList{i % 2 ? u"男"_s : u"女"_s});
  }
  QStringList headers;
  sheet(rows).TryGetColumnsHonest(headers);
  const TMColumns cols = FillMColumns(headers, FNMRuleBook());
  for (const TMColumnsRow &r : cols.mid(1, subjects.size())) {
    QCOMPARE(r.StvieldKindAsString, u"分值"_s);
    QCOMPARE(r.StvieldName, r.XLSColumnName);
  }
  QCOMPARE(cols.last().StvieldKindAsString, u"分类"_s);
  Imported a(sheet(rows), cols);
  QCOMPARE(a.inst->Mubjects->Count(), int(subjects.size()) + 1);
  QCOMPARE(a.inst->OMubject->Name, u"总分"_s);
  QCOMPARE(a.inst->Stvields->GetItemByName(u"总分"_s)->StvieldKind, TStvieldKind::skXMubject);

  // The usual score titles: totals become the score 总分 (no automatic total beside them),
  // a subject before 成绩, 分数, (分) or （分） is a score named after the subject.
  const QStringList titles{u"总成绩"_s,   u"总分数"_s,     u"生物成绩"_s, u"历史分数"_s,
                           u"地理(分)"_s, u"美术（分）"_s, u"成绩"_s,     u"班主任评语"_s};
  QStringList got;
  for (const TMColumnsRow &r : FillMColumns(titles, FNMRuleBook()))
    got.append(r.StvieldKindAsString + u':' + r.StvieldName);
  QCOMPARE(got,
           (QStringList{u"分值:总分"_s, u"分值:总分"_s, u"分值:生物"_s, u"分值:历史"_s,
                        u"分值:地理"_s, u"分值:美术"_s, u"分值:成绩"_s, u"备注:班主任评语"_s}));
  QStringList scores;
  GetStvieldFNSArray(mapping(u"姓名:姓名:姓名;总成绩:分值:总分;语文:分值:语文;数学:分值:数学"_s),
                     true, &scores);
  QCOMPARE(scores, (QStringList{u"总分"_s, u"语文"_s, u"数学"_s}));
  QVERIFY(!GetStvieldFNSArray(mapping(u"姓名:姓名:姓名;总成绩:分值:总分;语文:分值:语文"_s), true)
               .join(u'|')
               .contains(u"自动分值"_s));
}

void WizardCreationTest::importAndUndo() {
  // Only the mapped columns are imported; the readings are the names' default readings.
  Imported a(sheet({{u"姓名"_s, u"数学"_s, QString(), u"备注"_s},
                    {u"张三"_s, u"90"_s, u"x"_s, u"y"_s},
                    {u" 李四"_s, u"80"_s},
                    {u"王𠀋"_s, u"70"_s}}),
             mapping(u"姓名:姓名:姓名;数学:分值:数学"_s));
  QCOMPARE(a.stimb->RecordCount(), 3);
  QCOMPARE(a.stimb->FieldIndex(u"备注"_s), -1);
  a.stimb->First();
  QCOMPARE(a.stimb->XingmingYinAsString(), u"ZHang San"_s);
  a.stimb->Next();
  QCOMPARE(a.stimb->XingmingAsString(), u"李四"_s);
  QCOMPARE(a.stimb->XingmingYinAsString(), u"Li Si"_s);
  a.stimb->Next(); // a character outside the table: no reading
  QCOMPARE(a.stimb->XingmingYinAsString(), QString());
  QVERIFY(a.inst->Stvields->Count() > 0);

  // Undone: a second import on the same task starts from nothing.
  ClearNewInstImport(*a.inst, *a.stimb);
  QCOMPARE(a.inst->Stvields->Count(), 0);
  QCOMPARE(a.stimb->RecordCount(), 0);
  QVERIFY(!a.inst->OMubject);
  ImportRowsIntoNewInst(*a.inst, *a.stimb, mapping(u"姓名:姓名:姓名;数学:分值:语文"_s),
                        sheet({{u"姓名"_s, u"数学"_s}, {u"张三"_s, u"90"_s}}));
  QCOMPARE(a.stimb->RecordCount(), 1);
  a.stimb->First();
  QCOMPARE(a.stimb->DMubjectMarkAsString(0), u"90"_s);
}

void WizardCreationTest::aTaskAtItsLimitOpensAgain() {
  // 姓名, two scores, a category and 240 notes: the list the wizard takes at most (its
  // cells) is refused one student beyond it, with the bound and the most students in the
  // message, and imported, checked, created, divided, exported, written and read back at
  // it.
  QString columns = u"姓名:姓名:姓名;语文:分值:语文;数学:分值:数学;性别:分类:性别"_s;
  QStringList header{u"姓名"_s, u"语文"_s, u"数学"_s, u"性别"_s};
  for (int k = 1; k <= 240; ++k) {
    columns += u";备注%1:备注:备注%1"_s.arg(k);
    header << u"备注%1"_s.arg(k);
  }
  const TMColumns map = mapping(columns);
  const auto list = [&](qint64 students) {
    QList<QStringList> rows{header};
    QStringList row = header;
    for (qint64 i = 0; i < students; ++i) {
      row[0] = u"学生%1"_s.arg(i + 1);
      row[1] = QString::number(60 + i % 40);
      row[2] = QString::number(50 + i % 50);
      row[3] = i % 2 ? u"男"_s : u"女"_s;
      for (int k = 4; k < row.size(); ++k)
        row[k] = u"备"_s;
      rows.append(row);
    }
    return sheet(rows);
  };
  int taskColumns = 0;
  {
    Imported probe(list(1), map);
    taskColumns = probe.inst->Stvields->Count();
  }
  const qint64 capacity = MaxListStudents(taskColumns);
  QVERIFY(capacity > 1000 && capacity < TaskStudentCapacity(taskColumns));

  {
    TInst *inst = InstManager()->NewTask();
    TStimb stimb(inst);
    QString refusal;
    try {
      ImportRowsIntoNewInst(*inst, stimb, map, list(capacity + 1));
    } catch (const TStimbImportRefusal &e) {
      refusal = e.message();
    }
    QVERIFY2(refusal.contains(QString::number(kMaxListCells)) &&
                 refusal.contains(QString::number(capacity)),
             qPrintable(refusal));
    QCOMPARE(stimb.RecordCount(), 0);
    SetCurrentInst(inst);
    InstManager()->RemoveInst(inst);
  }

  Imported a(list(capacity), map);
  QCOMPARE(a.stimb->RecordCount(), int(capacity));
  TImportedGroups groups;
  QVERIFY(RunNewTaskChecks(*a.inst, *a.stimb, InitialBansVarnData(8), {}, groups,
                           [](const QStringList &lines) { QFAIL(qPrintable(lines.join('\n'))); }));
  BuildNewInstFromStimb(*a.inst, *a.stimb, groups, false, u'-');
  SetCurrentInst(a.inst);
  ExecuteStudentDivision(false);
  TExportData exported;
  ReadExportData(*a.inst, exported);
  QTemporaryDir folder;
  QString exportError;
  QVERIFY2(ExportDivisionResultToXLS(exported, folder.filePath(u"limit.xls"_s), &exportError),
           qPrintable(exportError));
  const QJsonDocument doc = AttachmentToJson(JsonToAttachment(TInstDocument::SaveToJosn(*a.inst)));
  QVERIFY(doc.isObject());
  std::unique_ptr<TInst> opened =
      TInstDocument::CreateFromJosn(doc.object(), u'-', u"limit"_s, false);
  QCOMPARE(qint64(opened->Students().size()), capacity);
  QVERIFY(opened->生Execinfo.Executed);
  opened.reset();
  SetCurrentInst(a.inst);
}

void WizardCreationTest::resultTooWideIsRefused() {
  // Marks hidden, every attribute value balanced: the summary has the class, the size, one
  // column per value, the head teacher with head teachers and the frame.
  const TClientUser before = ClientUser();
  TClientUser profile = before;
  profile.cuv.iv_M = false;
  profile.DivisionThreshold = 0;
  SetClientUser(profile);
  const auto refusalOf = [](const TMColumns &map, const TSheetData &data) {
    TInst *inst = InstManager()->NewTask();
    TStimb stimb(inst);
    QString refusal;
    try {
      ImportRowsIntoNewInst(*inst, stimb, map, data);
    } catch (const TStimbImportRefusal &e) {
      refusal = e.message();
    }
    const int imported = stimb.RecordCount();
    SetCurrentInst(inst);
    InstManager()->RemoveInst(inst);
    return imported == 0 ? refusal : u"imported"_s;
  };
  // 255 notes: the whole list would have 257 columns.
  QString columns = u"姓名:姓名:姓名"_s;
  QStringList header{u"姓名"_s}, row{u"张三"_s};
  for (int k = 1; k <= 255; ++k) {
    columns += u";注%1:备注:注%1"_s.arg(k);
    header << u"注%1"_s.arg(k);
    row << u"x"_s;
  }
  QString refusal = refusalOf(mapping(columns), sheet({header, row}));
  QVERIFY2(refusal.contains(u"全体名单"_s) && refusal.contains(u"257"_s) &&
               refusal.contains(u"254"_s),
           qPrintable(refusal));
  // One attribute: 253 values are too many for the summary, 252 fit without head teachers.
  const TMColumns schoolMap = mapping(u"姓名:姓名:姓名;毕业学校:分类:毕业学校"_s);
  const auto schools = [](int values) {
    QList<QStringList> rows{{u"姓名"_s, u"毕业学校"_s}};
    for (int i = 0; i < values; ++i)
      rows.append({u"学生%1"_s.arg(i), u"学校%1"_s.arg(i)});
    return sheet(rows);
  };
  refusal = refusalOf(schoolMap, schools(253));
  QVERIFY2(refusal.contains(u"分班结果汇总"_s) && refusal.contains(u"257"_s), qPrintable(refusal));
  {
    Imported a(schools(252), schoolMap);
    QCOMPARE(a.stimb->RecordCount(), 252);
    // Head teachers named after the import add their column: refused at creation.
    ScriptedPrompter prompts;
    TImportedGroups groups;
    const auto noLines = [](const QStringList &lines) { QFAIL(qPrintable(lines.join('\n'))); };
    QVERIFY(!RunNewTaskChecks(*a.inst, *a.stimb, InitialBansVarnData(2), table(u"张|;李|"_s),
                              groups, noLines));
    QVERIFY(!prompts.shown().isEmpty() && prompts.shown().last().text.contains(u"分班结果汇总"_s));
    QVERIFY(RunNewTaskChecks(*a.inst, *a.stimb, InitialBansVarnData(2), {}, groups, noLines));
  }
  SetClientUser(before);
}

void WizardCreationTest::classStep_data() {
  QTest::addColumn<QString>("bans");
  QTest::addColumn<int>("rows");
  QTest::addColumn<QString>("messages"); // empty: passes
  QTest::newRow("one class") << u"1班|"_s << 121 << u"班级数过少!;请正确设置目标班级!"_s;
  QTest::newRow("40/40/40 for 121")
      << u"1|40;2|40;3|40"_s << 121 << u"班额指定有误!;请正确设置目标班级!"_s;
  QTest::newRow("40/-/- for 121") << u"1|40;2|;3|"_s << 121 << QString();
  QTest::newRow("40/41/40 for 121") << u"1|40;2|41;3|40"_s << 121 << QString();
  QTest::newRow("122/-/- for 121")
      << u"1|122;2|;3|"_s << 121 << u"班额指定有误!;请正确设置目标班级!"_s;
  QTest::newRow("size with letters")
      << u"1|4a;2|"_s << 10 << u"班额指定有误!;请正确设置目标班级!"_s;
  QTest::newRow("size with sign") << u"1|+4;2|"_s << 10 << u"班额指定有误!;请正确设置目标班级!"_s;
  QTest::newRow("size 0") << u"1|0;2|"_s << 10 << u"班额指定有误!;请正确设置目标班级!"_s;
  QTest::newRow("no sizes") << u"1班|;2班|"_s << 10 << QString();
  // A sheet row with a size and no name (the editor would refuse it, the sheet does not).
  QTest::newRow("empty name from the sheet")
      << u"1班|;|5;3班|"_s << 10 << u"目标班级第2行：班级名称不能为空。;请正确设置目标班级!"_s;
  QTest::newRow("must-not mark in front")
      << u"1班|;2班|;-3班|"_s << 10
      << u"目标班级第3行：班级名称“-3班”不能以“-”开头：预设中“-”表示排除。;请正确设置目标班级!"_s;
}

void WizardCreationTest::classStep() {
  QFETCH(QString, bans);
  QFETCH(int, rows);
  QFETCH(QString, messages);
  ScriptedPrompter prompts;
  TInstManager manager;
  TInst *inst = manager.NewTask();
  const bool ok = CheckBansStep(*inst, table(bans), rows);
  QCOMPARE(ok, messages.isEmpty());
  QCOMPARE(texts(prompts), messages.isEmpty() ? QStringList() : messages.split(u';'));
  QCOMPARE(inst->Bans() != nullptr, ok);
  if (ok)
    QCOMPARE(inst->TrackCount, int(table(bans).aa.size()));
}

void WizardCreationTest::classRefusedByTheTask() {
  // Names from the sheet "目标班级" are not checked by the editor: the task refuses them and
  // its reason is shown before the request.
  ScriptedPrompter prompts;
  TInstManager manager;
  TInst *inst = manager.NewTask();
  QVERIFY(!CheckBansStep(*inst, table(u"1:班|;2班|"_s), 10));
  QCOMPARE(prompts.shown().size(), 2);
  QVERIFY(prompts.shown().first().text.contains(u"1:班"_s));
  QCOMPARE(prompts.lastText(), u"请正确设置目标班级!"_s);
  QVERIFY(!inst->Bans());
  QCOMPARE(inst->TrackCount, 0);
}

void WizardCreationTest::headTeacherPresets_data() {
  QTest::addColumn<QString>("cell");
  QTest::addColumn<bool>("valid");
  QTest::newRow("one negated, one not") << u"-1班,2班"_s << false;
  QTest::newRow("both negated") << u"-1班,-2班"_s << true;
  QTest::newRow("both plain") << u"1班,2班"_s << true;
  QTest::newRow("no such class") << u"3班"_s << false;
  QTest::newRow("named twice") << u"1班,1班"_s << false;
  QTest::newRow("named twice with sign") << u"-1班,1班"_s << false;
  QTest::newRow("blanks around items") << u"1班 , 2班"_s << true;
  QTest::newRow("case differs") << u"1A"_s << false;
}

void WizardCreationTest::headTeacherPresets() {
  QFETCH(QString, cell);
  QFETCH(bool, valid);
  QCOMPARE(IsBzrPresetCellValid(cell, {u"1班"_s, u"2班"_s, u"1a"_s}), valid);
}

void WizardCreationTest::headTeacherStep() {
  ScriptedPrompter prompts;
  TInstManager manager;
  TInst *inst = manager.NewTask();
  const TVarnData bans = table(u"1班|;2班|;3班|"_s);
  QVERIFY(CheckBansStep(*inst, bans, 30));
  QVERIFY(!CheckBzrsStep(*inst, table(u"张|;李|"_s), bans));
  QCOMPARE(texts(prompts), (QStringList{u"班主任数量须与班级数一致!"_s, u"请正确设置班主任!"_s}));
  prompts.clear();
  QVERIFY(!CheckBzrsStep(*inst, table(u"张|1班;李|-1班,2班;王|"_s), bans));
  QCOMPARE(texts(prompts), (QStringList{u"班主任预设班级非法!"_s, u"请正确设置班主任!"_s}));
  QCOMPARE(inst->Bzrs().Count(), 0);
  prompts.clear();
  // A sheet row with presets and no name: refused, the row named.
  QVERIFY(!CheckBzrsStep(*inst, table(u"张|;|1班;王|"_s), bans));
  QCOMPARE(texts(prompts),
           (QStringList{u"班主任第2行：班主任名称不能为空。"_s, u"请正确设置班主任!"_s}));
  QCOMPARE(inst->Bzrs().Count(), 0);
  prompts.clear();
  // A head teacher named like a class is refused by the task: its reason, then the request.
  QVERIFY(!CheckBzrsStep(*inst, table(u"张|;1班|;王|"_s), bans));
  QCOMPARE(prompts.shown().size(), 2);
  QCOMPARE(prompts.lastText(), u"请正确设置班主任!"_s);
  QCOMPARE(inst->Bzrs().Count(), 0);
  prompts.clear();
  QVERIFY(CheckBzrsStep(*inst, table(u"张|1班;李|-1班,-3班;王|"_s), bans));
  QVERIFY(prompts.shown().isEmpty());
  QCOMPARE(inst->Bzrs().Count(), 3);
  RollbackBzrsStep(*inst);
  QCOMPARE(inst->Bzrs().Count(), 0);
  QVERIFY(CheckBzrsStep(*inst, TVarnData(), bans)); // no head teachers
}

void WizardCreationTest::checkListRollsBack() {
  ScriptedPrompter prompts;
  Imported a(school(6));
  TImportedGroups groups;
  QStringList problems;
  auto show = [&](const QStringList &lines) { problems = lines; };

  // Three classes and two head teachers: the classes just set are freed again.
  QVERIFY(!RunNewTaskChecks(*a.inst, *a.stimb, table(u"1班|;2班|;3班|"_s), table(u"张|;李|"_s),
                            groups, show));
  QCOMPARE(texts(prompts), (QStringList{u"班主任数量须与班级数一致!"_s, u"请正确设置班主任!"_s}));
  QVERIFY(!a.inst->Bans());
  QCOMPARE(a.inst->TrackCount, 0);

  // A bad mark fails the rows: head teachers and classes are undone, the lines shown.
  a.stimb->SetRecNo(2);
  a.stimb->SetFieldText(u"数学"_s, u"缺考"_s);
  prompts.clear();
  QVERIFY(!RunNewTaskChecks(*a.inst, *a.stimb, table(u"1班|;2班|"_s), table(u"张|1班;李|"_s),
                            groups, show));
  QCOMPARE(problems, QStringList{u"第3条: 数学"_s});
  QVERIFY(!a.inst->Bans());
  QCOMPARE(a.inst->Bzrs().Count(), 0);
  QCOMPARE(a.stimb->RecNo(), 0);

  // Mended: every step passes and the task holds its classes and head teachers.
  a.stimb->SetRecNo(2);
  a.stimb->SetFieldText(u"数学"_s, u"77"_s);
  QVERIFY(RunNewTaskChecks(*a.inst, *a.stimb, table(u"1班|;2班|"_s), table(u"张|1班;李|"_s), groups,
                           show));
  QCOMPARE(a.inst->TrackCount, 2);
  QCOMPARE(a.inst->Bzrs().Count(), 2);
}

void WizardCreationTest::storagePlaces() {
  TClientUser p;
  p.存储位置 = u'地';
  p.新建任务存储模式 = 0;
  QCOMPARE(StoragePlaceTexts(p), (QStringList{u"不存储"_s, u"本地"_s}));
  p.新建任务存储模式 = -1;
  QCOMPARE(StoragePlaceTexts(p), QStringList{u"不存储"_s});
  p.存储位置 = u'■';
  p.新建任务存储模式 = 1;
  QCOMPARE(StoragePlaceTexts(p), (QStringList{u"网络"_s, u"本地"_s}));
  QCOMPARE(StorageCharOf(u"不存储"_s), QChar(u'-'));
  QCOMPARE(StorageCharOf(u"网络"_s), QChar(u'网'));
  QCOMPARE(StorageCharOf(u"本地"_s), QChar(u'地'));
  try {
    StorageCharOf(QString());
    QFAIL("no exception");
  } catch (const KwError &e) {
    QCOMPARE(e.message(), u"TfmNewTask.Get存储位"_s);
  }
}

void WizardCreationTest::registration() {
  ServiceSession session;
  ScriptedPrompter prompts;
  QStringList names;
  for (int i = 0; i < 2; ++i) {
    Imported a(school(5));
    QVERIFY(CheckBansStep(*a.inst, table(u"1班|;2班|"_s), 5));
    QString used;
    QVERIFY(RegisterNewInst(*a.inst, u'-', u"一年级"_s, used, nullptr));
    names.append(used);
  }
  QCOMPARE(names, (QStringList{u"一年级"_s, u"一年级(2)"_s}));
  QVERIFY(prompts.shown().isEmpty());

  // An empty name is passed on unchanged.
  Imported b(school(5));
  TImportedGroups groups;
  QVERIFY(RunNewTaskChecks(*b.inst, *b.stimb, table(u"1班|;2班|"_s), {}, groups,
                           [](const QStringList &) {}));
  BuildNewInstFromStimb(*b.inst, *b.stimb, groups, false, u'网');
  QString used = u"x"_s;
  QVERIFY(RegisterNewInst(*b.inst, u'-', QString(), used, nullptr));
  QCOMPARE(used, QString());

  // On the server: the document can be loaded back.
  QVERIFY(RegisterNewInst(*b.inst, u'网', u"二年级"_s, used, nullptr));
  QByteArray attachment;
  QVERIFY(
      session.isr().LoadInstSvr(ClientUser().UserCode, ClientUser().PW, u"二年级"_s, attachment));
  QCOMPARE(AttachmentToJson(attachment).object().value(u"Students"_s).toArray().size(), 5);
  QVERIFY(prompts.shown().isEmpty());
}

void WizardCreationTest::localFileOnlyWhenAccepted() {
  ServiceSession session;
  ScriptedPrompter prompts;
  Imported a(school(5));
  QVERIFY(CheckBansStep(*a.inst, table(u"1班|;2班|"_s), 5));
  const QString datas = AccountTaskFolder(CurrentUserCode());

  session.service().injectFault(u"NewInstLocal"_s, FaultKind::Refuse);
  QString used;
  QVERIFY(!RegisterNewInst(*a.inst, u'地', u"三年级"_s, used, nullptr));
  QCOMPARE(texts(prompts), QStringList{u"创建任务失败！"_s});
  QCOMPARE(prompts.shown().last().icon, PromptIcon::Error);
  QCOMPARE(QDir(datas).entryList(QDir::Files | QDir::Hidden), QStringList());

  // The service may have taken the digest before the connection failed: the new file is
  // settled at once, gone when the service does not know the task ...
  session.service().injectFault(u"NewInstLocal"_s, FaultKind::Http503);
  prompts.clear();
  QVERIFY(!RegisterNewInst(*a.inst, u'地', u"三年级"_s, used, nullptr));
  QCOMPARE(texts(prompts), (QStringList{kTransportFailureText, u"创建任务失败！"_s}));
  QCOMPARE(QDir(datas).entryList(QDir::Files | QDir::Hidden), QStringList());

  // ... and in place when it does (only the reply was lost): the task is made.
  // (Twice: the transport itself may send it again once.)
  session.service().injectFault(u"NewInstLocal"_s, FaultKind::LoseReply, 2);
  prompts.clear();
  QVERIFY(RegisterNewInst(*a.inst, u'地', u"三年级"_s, used, nullptr));
  session.service().clearFaults();
  QCOMPARE(used, u"三年级"_s);
  QVERIFY(!texts(prompts).contains(u"创建任务失败！"_s));
  const QString file = TaskFilePath(used);
  QCOMPARE(QDir(datas).entryList(QDir::Files | QDir::Hidden), QStringList{u"三年级.jsz"_s});
  // The service knows the file by its digest and its time.
  QVERIFY(session.isr().LoadInstLocalTry(ClientUser().UserCode, ClientUser().PW, used,
                                         FileMD5Hex(file), GetFileTimeText(file, 2)));

  // A name that cannot be a file name is refused before anything is written.
  prompts.clear();
  QVERIFY(!RegisterNewInst(*a.inst, u'地', QString(), used, nullptr));
  QCOMPARE(prompts.shown().size(), 1);
  QCOMPARE(QDir(datas).entryList(QDir::Files | QDir::Hidden), QStringList{u"三年级.jsz"_s});

  // Registered, but the file cannot be put in place (a folder holds its name): said as a
  // failure, and the new file waits for the next start, which puts it in place.
  QVERIFY(QDir().mkpath(datas + u"五年级.jsz"_s));
  prompts.clear();
  QVERIFY(!RegisterNewInst(*a.inst, u'地', u"五年级"_s, used, nullptr));
  QCOMPARE(prompts.shown().size(), 1);
  QVERIFY2(prompts.lastText().startsWith(u"创建任务失败！\n"_s), qPrintable(prompts.lastText()));
  QCOMPARE(QDir(datas).entryList(QDir::Files | QDir::Hidden).size(), 3);
  QVERIFY(QDir().rmdir(datas + u"五年级.jsz"_s));
  QCOMPARE(SettlePendingFiles(session.isr()), QStringList());
  QCOMPARE(QDir(datas).entryList(QDir::Files | QDir::Hidden),
           (QStringList{u"三年级.jsz"_s, u"五年级.jsz"_s}));
}

void WizardCreationTest::serverRetriedThenRefused() {
  ServiceSession session;
  ScriptedPrompter prompts;
  InstallSettings settings = installSettings();
  const InstallSettings before = settings;
  settings.retryCount = 3;
  setInstallSettings(settings);
  Imported a(school(5));
  QVERIFY(CheckBansStep(*a.inst, table(u"1班|;2班|"_s), 5));

  session.service().injectFault(u"NewInstSvr"_s, FaultKind::Http503, 3);
  QString used;
  QVERIFY(!RegisterNewInst(*a.inst, u'网', u"四年级"_s, used, nullptr));
  QCOMPARE(texts(prompts), (QStringList{kTransportFailureText, kTransportFailureText,
                                        kTransportFailureText, UnconfirmedTaskText(u"四年级"_s)}));

  // Two failures, then the third attempt goes through.
  session.service().injectFault(u"NewInstSvr"_s, FaultKind::Http503, 2);
  prompts.clear();
  QVERIFY(RegisterNewInst(*a.inst, u'网', u"四年级"_s, used, nullptr));
  QCOMPARE(used, u"四年级"_s);
  QCOMPARE(prompts.shown().size(), 2);

  // Replies lost (the service made the task each time it was asked): whatever is lost, one
  // task at most, and the wizard says what happened.
  // (The transport itself may send a request again once its reply was lost.)
  for (const int lost : {1, 2, 10}) {
    const QString name = u"五年级%1"_s.arg(lost);
    session.service().injectFault(u"NewInstSvr"_s, FaultKind::LoseReply, lost);
    prompts.clear();
    const bool made = RegisterNewInst(*a.inst, u'网', name, used, nullptr);
    QCOMPARE(session.isr().QueryInstNamesLike(CurrentUserCode(), CurrentPassword(), u'网', name),
             QStringList{name});
    if (lost == 10) {
      QVERIFY(!made);
      QCOMPARE(prompts.lastText(), UnconfirmedTaskText(name));
    } else {
      QVERIFY(made);
      QCOMPARE(used, name);
    }
    session.service().clearFaults();
  }
  setInstallSettings(before);
}

void WizardCreationTest::userCodeTooLongForAFolderIsToldSo() {
  ServiceSession session;
  ScriptedPrompter prompts;
  // 86 characters of three UTF-8 bytes each, written as "%XX%XX%XX": 774 bytes of name.
  const QString longCode(86, u'·');
  QVERIFY(!UserCodeFitsFolder(longCode));
  QVERIFY(UserCodeFitsFolder(QString(255, u'a')));
  QVERIFY(!UserCodeFitsFolder(QString(256, u'a')));
  const QString demo = CurrentUserCode();
  SetCurrentAccount(longCode, CurrentPassword());
  QVERIFY(!CheckNewTaskName(u'地', u"一年级"_s));
  QCOMPARE(texts(prompts), QStringList{kUserCodeTooLongText});
  QVERIFY(CheckNewTaskName(u'网', u"一年级"_s));
  // Such an account has no local tasks: the start finds no save waiting and says nothing.
  prompts.clear();
  QVERIFY(TClientProgram::SettleLeftPendingFiles().isEmpty());
  QVERIFY(prompts.shown().isEmpty());
  SetCurrentAccount(demo, CurrentPassword());
  // A name over today's limit is told as such, not as one that makes no file name.
  QVERIFY(!CheckNewTaskName(u'地', QString(81, u'甲')));
  QVERIFY(prompts.lastText().contains(u"过长"_s));
}

QTEST_MAIN(WizardCreationTest)
#include "test_wizard_creation.moc"
