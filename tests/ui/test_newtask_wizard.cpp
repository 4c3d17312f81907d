// The new-task wizard window against the local service, logged in as the demonstration
// account: workbooks generated as .xls and .xlsx, the sheet list, the automatic name, the
// mapping and its dialog, the import (and a failed one), the grid, clearing, the balance
// mode, and tasks created through ShowNewTaskWizard with each storage place.

#include "foundation/apppaths.h"
#include "foundation/basics.h"
#include "model/bzr.h"
#include "model/instmanager.h"
#include "model/listlimits.h"
#include "model/san.h"
#include "model/stimb.h"
#include "model/stvield.h"
#include "service/cuclasses.h"
#include "service/installsettings.h"
#include "support/modelglobals.h"
#include "support/scriptedprompter.h"
#include "support/workbookbuilders.h"
#include "ui/grid/gridview.h"
#include "ui/servicesession.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/stringsform.h"
#include "ui/wizard/balancemodewarning.h"
#include "ui/wizard/cuimportfields.h"
#include "ui/wizard/fmaastrsinput.h"
#include "ui/wizard/fmnewtask.h"
#include "ui/wizardtestdata.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using wbtest::ListSheet;

namespace {

using Rows = QList<QList<QString>>;

// A wizard over a new task of the manager, freed with the task.
struct Wizard {
  // With no argument the wizard starts from four classes, which importedGridAndClearing sees as
  // "4个班——1,2,3,4" before a file is loaded. A test that needs too few classes passes 1.
  explicit Wizard(int classes = 4) {
    inst = InstManager()->NewTask();
    w = std::make_unique<NewTaskWizard>(nullptr, inst, classes);
    w->show();
  }
  // The window goes first because it was built over inst and must not outlive it. The task is then
  // made current and removed by the manager, so no task is left for the next test to count.
  ~Wizard() {
    w.reset();
    SetCurrentInst(inst);
    InstManager()->RemoveInst(inst);
  }
  // Lets a test write w->member for the window and w.inst for the task underneath, so both sides
  // of one change can be compared.
  NewTaskWizard *operator->() const { return w.get(); }
  TInst *inst;
  std::unique_ptr<NewTaskWizard> w;
};

} // namespace

// Qt Test runs the slots in the order of declaration between initTestCase and cleanupTestCase. All
// of them share one model, one service session and one temporary folder, so a test has to remove
// the tasks it makes. The workbook names differ from test to test, and only the data rows of
// createdWithEachStoragePlace write the same name again.
class NewTaskWizardTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();

  void hiddenFirstSheetIsNotListed();
  void oneSheetIsLoadedAtOnce();
  void automaticNameStopsAfterAKey();
  void emptyHeaderEndsTheMapping();
  void importNeedsFileSheetAndMapping();
  void refusedWorkbookShowsTheReadersReason();
  void longListSizedFromASample();
  void failedImportUndoesItself();
  void importedGridAndClearing();
  void balanceModeFollowsTheWarning();
  void failedChecksKeepTheWizardOpen();
  // Qt Test pairs this slot with createdWithEachStoragePlace by the _data suffix and runs that
  // test once for each row added here.
  void createdWithEachStoragePlace_data();
  void createdWithEachStoragePlace();
  void serverRetriedThenCancelled();
  void emptyLocalNameKeepsTheWizardsWork();

private:
  // Returns the full path, so a call can be passed straight to chooseXLSFile.
  QString write(const QString &name, const QByteArray &bytes);

  // Held by pointer so that its life can be set by hand: it begins after the model has started and
  // ends before the model shuts down.
  std::unique_ptr<ServiceSession> m_session;
  // The folder and the generated workbooks are deleted with the test object.
  QTemporaryDir m_files;
};

void NewTaskWizardTest::initTestCase() {
  StartModelWithUsableNormalisers();
  m_session = std::make_unique<ServiceSession>();
}

// The reverse order of initTestCase: the session is released while the model is still up.
void NewTaskWizardTest::cleanupTestCase() {
  m_session.reset();
  ModelShutdown();
}

QString NewTaskWizardTest::write(const QString &name, const QByteArray &bytes) {
  const QString path = m_files.filePath(name);
  wbtest::writeFile(path, bytes);
  return path;
}

// The number after a sheet's name is its visibility: 0 is shown, 1 is hidden. With the first of
// three sheets hidden, a position in the box and a position in the workbook differ by one, so item
// 0 has to lead to sheet 1.
void NewTaskWizardTest::hiddenFirstSheetIsNotListed() {
  const QString file =
      write(u"hidden.xls"_s, wbtest::listXls({{u"旧名单"_s, 1, {{u"学号"_s}, {u"1"_s}}},
                                              {u"名单"_s, 0, wbtest::sampleStudentRows(5)},
                                              {u"说明"_s, 0, {{u"备注"_s}}}}));
  Wizard w;
  w->chooseXLSFile(file);
  QCOMPARE(w->edXlsSheet->count(), 2);
  QCOMPARE(w->edXlsSheet->itemText(0), u"名单"_s);
  QVERIFY(w->edXlsSheet->isEnabled());
  QCOMPARE(w->SelectedXLSWorkSheetIndex(), 0);
  QCOMPARE(w->SheetIndexOfItem(0), 1); // the workbook's position 1 was loaded
  QCOMPARE(w->MColumns().size(), 7);
  QCOMPARE(w->MColumns().first().XLSColumnName, u"姓名"_s);

  // The handler is called directly after the index is set. The mapping must be rebuilt from the
  // new sheet and not added to: 说明 has one header, so seven rows become one.
  w->edXlsSheet->setCurrentIndex(1);
  w->edXlsSheetChange();
  QCOMPARE(w->MColumns().size(), 1);
  QCOMPARE(w->MColumns().first().StvieldKindAsString, u"备注"_s);
}

void NewTaskWizardTest::oneSheetIsLoadedAtOnce() {
  // The second sheet is hidden, so just one can be chosen. It is loaded without a selection and
  // the box is disabled.
  const QString file = write(
      u"one.xlsx"_s,
      wbtest::listXlsx({{u"名单"_s, 0, wbtest::sampleStudentRows(5)}, {u"目标班级"_s, 1, kBans}}));
  Wizard w;
  w->chooseXLSFile(file);
  QCOMPARE(w->edXlsSheet->count(), 1);
  QVERIFY(!w->edXlsSheet->isEnabled());
  QCOMPARE(w->MColumns().size(), 7);
  // The seed rules: 姓名, 性别 and 毕业学校 as categories, the three subjects as scores.
  QStringList kinds;
  for (const TMColumnsRow &r : w->MColumns())
    kinds.append(r.StvieldKindAsString);
  QCOMPARE(kinds, (QStringList{u"姓名"_s, u"分类"_s, u"分值"_s, u"分值"_s, u"分值"_s, u"分类"_s,
                               u"备注"_s}));
}

// The automatic name is the file name without its extension and without the brackets and the
// space: "初一(3)名单 2025.xls" gives "初一3名单2025". Each new file replaces it until the user types a
// name.
void NewTaskWizardTest::automaticNameStopsAfterAKey() {
  const QString a = write(u"初一(3)名单 2025.xls"_s,
                          wbtest::listXls({{u"名单"_s, 0, wbtest::sampleStudentRows(3)}}));
  const QString b =
      write(u"初二.xlsx"_s, wbtest::listXlsx({{u"名单"_s, 0, wbtest::sampleStudentRows(3)}}));
  Wizard w;
  w->chooseXLSFile(a);
  QCOMPARE(w->TaskDescrip(), u"初一3名单2025"_s);
  QCOMPARE(w.inst->Name, u"初一3名单2025"_s);
  w->chooseXLSFile(b);
  QCOMPARE(w->TaskDescrip(), u"初二"_s);

  // Typed: filtered as it is typed, and the name stays with it.
  w->edInstNameNative->setFocus();
  // The cursor goes to the end so that the keys are added to "初二". Of the typed "/..B2" the slash
  // and the dots are dropped, which leaves "初二B2".
  w->edInstNameNative->end(false);
  QTest::keyClicks(w->edInstNameNative, u"/..B2"_s);
  QCOMPARE(w->TaskDescrip(), u"初二B2"_s);
  QCOMPARE(w.inst->Name, u"初二B2"_s);
  QVERIFY(!w->AutoInstNameNative());
  // Choosing the first file again would bring back "初一3名单2025" if the name were still automatic.
  w->chooseXLSFile(a);
  QCOMPARE(w->TaskDescrip(), u"初二B2"_s);
}

// The third header is empty, so the mapping stops at 姓名 and 数学, and 备注 to the right of the gap is
// not imported although it has data. The second student's row has two cells only and still counts
// as a record.
void NewTaskWizardTest::emptyHeaderEndsTheMapping() {
  const QString file =
      write(u"gap.xlsx"_s, wbtest::listXlsx({{u"名单"_s,
                                              0,
                                              {{u"姓名"_s, u"数学"_s, QString(), u"备注"_s},
                                               {u"张三"_s, u"90"_s, u"x"_s, u"班长"_s},
                                               {u"李四"_s, u"80"_s}}}}));
  Wizard w;
  w->chooseXLSFile(file);
  QCOMPARE(w->MColumns().size(), 2);
  w->BtnImportClick();
  QVERIFY(w->Imported());
  QCOMPARE(w->Stimb().RecordCount(), 2);
  QCOMPARE(w->Stimb().FieldIndex(u"备注"_s), -1);
  QCOMPARE(w->Grid->model().rowCount(), 2);
}

// Three presses of the import button: without a file, with a mapping that fails its check and a
// dialog that is cancelled, and with the same mapping mended in the dialog.
void NewTaskWizardTest::importNeedsFileSheetAndMapping() {
  ScriptedPrompter prompts;
  Wizard w;
  w->BtnImportClick();
  QCOMPARE(texts(prompts), QStringList{u"请正确选择欲导入的Excel文件"_s});
  QCOMPARE(prompts.shown().last().caption, u"提示"_s);

  // A sheet whose names column is not recognised: the check fails, the dialog opens.
  const QString file = write(
      u"noname.xlsx"_s,
      wbtest::listXlsx(
          {{u"名单"_s, 0, {{u"学生"_s, u"数学"_s}, {u"张三"_s, u"90"_s}, {u"李四"_s, u"80"_s}}}}));
  w->chooseXLSFile(file);
  prompts.clear();
  // The expected dialog adds 1 and a different one adds 100, so a total of 1 proves that exactly
  // one dialog opened and that it was the mapping dialog.
  int dialogs = 0;
  {
    // The inner block ends this hook before the one that mends the mapping is installed.
    ModalHookScope cancel([&](QDialog &d) {
      dialogs += qobject_cast<TCuFormImportFields *>(&d) ? 1 : 100;
      return int(QDialog::Rejected);
    });
    w->BtnImportClick();
  }
  QCOMPARE(dialogs, 1);
  QCOMPARE(texts(prompts), QStringList{u"请确定姓名字段！"_s});
  QVERIFY(!w->Imported());

  // Gives column 0, headed 学生, the name kind and accepts. The import then goes on within the same
  // press, with no second click needed.
  ModalHookScope fix([&](QDialog &d) {
    auto *f = qobject_cast<TCuFormImportFields *>(&d);
    f->setKind(0, u"姓名"_s);
    f->BtnOkClick();
    return f->result();
  });
  w->BtnImportClick();
  QVERIFY(w->Imported());
  QCOMPARE(w->MColumns().first().StvieldName, u"姓名"_s);
  QCOMPARE(w->Stimb().RecordCount(), 2);
}

// One file is no workbook at all, and the other is a valid one whose single cell lies in row
// 40000, past the limit of 32768 rows. Each must give one message containing its own reason.
void NewTaskWizardTest::refusedWorkbookShowsTheReadersReason() {
  struct Case {
    QString file;
    QByteArray bytes;
    QString reason;
  };
  const QList<Case> cases{{u"text.xls"_s, "name,math\n", u"不是 Excel 工作簿"_s},
                          {u"beyond.xlsx"_s,
                           wbtest::xlsxFile({{u"名单"_s,
                                              {},
                                              R"(<row r="40000"><c r="A40000" t="inlineStr">)"
                                              R"(<is><t>x</t></is></c></row>)"}}),
                           u"最多 32768 行"_s}};
  for (const Case &c : cases) {
    // A new prompter and wizard for each case keep the message counts apart.
    ScriptedPrompter prompts;
    Wizard w;
    w->chooseXLSFile(write(c.file, c.bytes));
    QCOMPARE(prompts.shown().size(), 1);
    QVERIFY2(prompts.shown().first().text.contains(c.reason), qPrintable(texts(prompts).join('|')));
    // Importing never blames the name column of a list that could not be read.
    prompts.clear();
    w->BtnImportClick();
    QVERIFY(!texts(prompts).contains(u"请确定姓名字段！"_s));
    QCOMPARE(prompts.shown().size(), 1);
    QVERIFY(!w->Imported());
  }
}

void NewTaskWizardTest::longListSizedFromASample() {
  // Which rows are measured: the first ones, then spread evenly, ascending, all inside.
  QCOMPARE(ImportWidthSampleRows(3), (QList<int>{0, 1, 2}));
  const QList<int> sample = ImportWidthSampleRows(100000);
  QCOMPARE(sample.size(), kImportWidthSampleRows);
  // The first half of the sample is rows 0, 1, 2 and so on without a gap, so the last place of
  // that half holds its own index.
  QCOMPARE(sample.at(kImportWidthSampleRows / 2 - 1), kImportWidthSampleRows / 2 - 1);
  QVERIFY(std::is_sorted(sample.cbegin(), sample.cend()));
  // In a sorted list equal values are neighbours, so finding no equal pair proves that no row is
  // measured twice.
  QVERIFY(std::adjacent_find(sample.cbegin(), sample.cend()) == sample.cend());
  // The spread part must reach the last thousand rows, or the end of a long list would have no say
  // in the widths.
  QVERIFY(sample.last() < 100000 && sample.last() > 99000);

  // Names of the longest a name may be give the widest column there is; a long note in a row
  // that is not measured leaves its column as narrow as its neighbour's.
  const int n = 1000;
  Rows rows{{u"姓名"_s, u"备注"_s, u"特长"_s}};
  // The number makes the names distinct and keeps them within the limit: row 999 has
  // kMaxStudentNameChars - 4 + 3 characters, one below the maximum.
  for (int i = 0; i < n; ++i)
    rows.append(
        {QString(kMaxStudentNameChars - 4, QChar(u'名')) + QString::number(i), u"x"_s, u"x"_s});
  const QList<int> measured = ImportWidthSampleRows(n);
  // Finds the first data row that the sample leaves out. This relies on the sample being smaller
  // than n.
  int unmeasured = 0;
  while (measured.contains(unmeasured))
    ++unmeasured;
  // The header is rows[0], so data row k is rows[k + 1]. Index 1 is the 备注 column.
  rows[unmeasured + 1][1] = QString(200, QChar(u'长'));
  const QString file = write(u"long.xlsx"_s, wbtest::listXlsx({{u"名单"_s, 0, rows}}));
  Wizard w;
  w->chooseXLSFile(file);
  w->BtnImportClick();
  QVERIFY(w->Imported());
  const GridModel &m = w->Grid->model();
  QCOMPARE(m.rowCount(), n);
  const int name = m.columnOfField(u"姓名"_s);
  QCOMPARE(m.column(name).width, kImportMaxColumnWidth);
  // Every other cell in both columns is "x", so equal widths show that the 200-character note was
  // not measured.
  QCOMPARE(m.column(m.columnOfField(u"备注"_s)).width, m.column(m.columnOfField(u"特长"_s)).width);
}

// The import fails after the mapping has been accepted, so the fields and columns made up to that
// point have to be taken back. No message is shown, and the import button stays usable.
void NewTaskWizardTest::failedImportUndoesItself() {
  // The seed rules map a header containing "拼音" to the reading kind, which passes the
  // mapping checks but is no column the wizard imports.
  const QString file = write(u"yin.xlsx"_s, wbtest::listXlsx({{u"名单"_s,
                                                               0,
                                                               {{u"姓名"_s, u"数学"_s, u"拼音"_s},
                                                                {u"张三"_s, u"90"_s, u"zs"_s},
                                                                {u"李四"_s, u"80"_s, u"ls"_s}}}}));
  ScriptedPrompter prompts;
  Wizard w;
  w->chooseXLSFile(file);
  QCOMPARE(w->MColumns().at(2).StvieldKindAsString, u"读音"_s);
  w->BtnImportClick();
  QVERIFY(!w->Imported());
  QVERIFY(prompts.shown().isEmpty());
  QCOMPARE(w.inst->Stvields->Count(), 0);
  QCOMPARE(w->Stimb().FieldNames().size(), 0);
  QCOMPARE(w->Stimb().Map.Columns.size(), 0);
  QVERIFY(w->BtnImport->isEnabled());

  // The mapping is as it was; mended, the next import starts from nothing.
  QCOMPARE(w->MColumns().size(), 3);
  w->MColumns()[2].StvieldKindAsString = u"备注"_s;
  w->BtnImportClick();
  QVERIFY(w->Imported());
  // Exactly three columns: anything left over from the failed attempt would raise the number.
  QCOMPARE(w->Stimb().Map.Columns.size(), 3);
}

void NewTaskWizardTest::importedGridAndClearing() {
  Rows rows = wbtest::sampleStudentRows(12);
  // A text in a score column. With the header at rows[0], rows[2] is grid row 1, where the error
  // mark is looked for below.
  rows[2][3] = u"缺考"_s;
  const QString file = write(
      u"grid.xls"_s,
      wbtest::listXls({{u"名单"_s, 0, rows}, {u"目标班级"_s, 0, kBans}, {u"班主任"_s, 2, kBzrs}}));
  Wizard w;
  QCOMPARE(w->edBans->text(), u"4个班——1,2,3,4"_s);
  w->chooseXLSFile(file);
  w->BtnImportClick();
  QVERIFY(w->Imported());
  // After an import the source is locked: the file, the sheet and the import button are disabled
  // until the list is cleared, while creating and clearing become possible.
  QVERIFY(!w->BtnImport->isEnabled());
  QVERIFY(w->BtnOK->isEnabled() && w->BtnClear->isEnabled());
  QVERIFY(!w->edXlsSheet->isEnabled() && !w->edXLSFile->isEnabled());
  QVERIFY(w->Grid->isVisible() && !w->Image1->isVisible());
  // The optional sheets (a very hidden one included) replaced both tables.
  QCOMPARE(w->edBans->text(), u"3个班——1班,2班,3班"_s);
  QCOMPARE(w->edBzrs->text(), u"王老师,李老师,张老师"_s);
  QCOMPARE(w->BansVarnData().aa.at(0), (QStringList{u"1班"_s, u"20"_s}));

  GridModel &m = w->Grid->model();
  QCOMPARE(m.rowCount(), 12);
  // Columns are looked up by field name, so the checks do not depend on the order of the grid's
  // columns.
  const int sn1 = m.columnOfField(u"序号"_s);
  const int yin = m.columnOfField(u"读音"_s);
  const int math = m.columnOfField(u"数学"_s);
  QVERIFY(m.column(sn1).readOnly);
  QVERIFY(!m.column(yin).visible);
  QVERIFY(m.column(m.columnOfField(u"预设班级"_s)).visible); // the profile shows presets
  QVERIFY(!m.column(math).readOnly);
  QCOMPARE(m.data(m.index(1, math), Qt::BackgroundRole).value<QColor>(),
           gridMarkColor(GridMark::Error));
  QCOMPARE(w->Grid->currentRow(), 0);

  // Typed into the grid: the imported rows take the value, the mark goes.
  QVERIFY(m.setData(m.index(1, math), u"77"_s, Qt::EditRole));
  // Grid rows and record numbers both start at 0, so record 1 is the row just edited.
  w->Stimb().SetRecNo(1);
  QCOMPARE(w->Stimb().FieldText(u"数学"_s), u"77"_s);
  QVERIFY(m.data(m.index(1, math), Qt::BackgroundRole).value<QColor>() !=
          gridMarkColor(GridMark::Error));
  const int preset = m.columnOfField(u"预设班级"_s);
  // The full-width comma and the space are normalised on entry. The record and the cell must both
  // show "1班,2班", or the grid would differ from what is stored.
  QVERIFY(m.setData(m.index(0, preset), u"1班， 2班"_s, Qt::EditRole));
  w->Stimb().SetRecNo(0);
  QCOMPARE(w->Stimb().预涉AsString(), u"1班,2班"_s);
  QCOMPARE(m.cellText(0, preset), u"1班,2班"_s);

  w->BtnClearClick();
  QVERIFY(!w->Imported());
  QVERIFY(w->BtnImport->isEnabled() && !w->BtnOK->isEnabled());
  QCOMPARE(w.inst->Stvields->Count(), 0);
  QCOMPARE(w->Stimb().RecordCount(), 0);
  QCOMPARE(w->edBans->text(), u"3个班——1班,2班,3班"_s); // the tables stay
  // No file is chosen again: the workbook and its mapping survive the clearing. Twelve records,
  // not 24, show that the rows were really emptied.
  w->BtnImportClick();
  QVERIFY(w->Imported());
  QCOMPARE(w->Stimb().RecordCount(), 12);
}

void NewTaskWizardTest::balanceModeFollowsTheWarning() {
  Wizard w;
  // Selects the second mode as a user would and answers the warning through the given function.
  // The hook returns Rejected whatever the answer was, so the different outcomes below come from
  // the form and not from this value.
  auto choose = [&](std::function<void(TFM超强逐点均衡启用警示 &)> answer) {
    ModalHookScope hook([&](QDialog &d) {
      answer(*qobject_cast<TFM超强逐点均衡启用警示 *>(&d));
      return int(QDialog::Rejected);
    });
    w->edPVS->setCurrentIndex(1);
    w->edPVSChange(1);
  };
  // Return alone must not switch the mode on. When the warning is declined or closed, the box goes
  // back to item 0 and the task keeps pvs计数.
  choose([](TFM超强逐点均衡启用警示 &f) { QTest::keyClick(&f, Qt::Key_Return); }); // 放弃: 2
  QCOMPARE(w->edPVS->currentIndex(), 0);
  QCOMPARE(w.inst->PVStyleZK, TPVStyle::pvs计数);
  choose([](TFM超强逐点均衡启用警示 &f) { f.close(); }); // 7
  QCOMPARE(w->edPVS->currentIndex(), 0);
  choose([](TFM超强逐点均衡启用警示 &f) { f.BtnOK->click(); }); // 6
  QCOMPARE(w->edPVS->currentIndex(), 1);
  QCOMPARE(w.inst->PVStyleZK, TPVStyle::pvs拟值);
  // Going back to the first mode is done without a hook, as no warning has to be answered.
  w->edPVS->setCurrentIndex(0);
  w->edPVSChange(0);
  QCOMPARE(w.inst->PVStyleZK, TPVStyle::pvs计数);
}

void NewTaskWizardTest::failedChecksKeepTheWizardOpen() {
  Rows rows = wbtest::sampleStudentRows(8);
  rows[3][0].clear(); // a row without a name
  const QString file = write(u"checks.xlsx"_s, wbtest::listXlsx({{u"名单"_s, 0, rows}}));
  ScriptedPrompter prompts;
  // One class is too few, so the first press of OK stops at the class checks and does not get as
  // far as the student rows.
  Wizard w(1);
  w->chooseXLSFile(file);
  w->BtnImportClick();
  QVERIFY(w->Imported());

  w->BtnOKClick();
  // Both messages come from one press, in this order. The wizard stays open with its grid and OK
  // button enabled, so the user can correct the classes and press again.
  QCOMPARE(texts(prompts), (QStringList{u"班级数过少!"_s, u"请正确设置目标班级!"_s}));
  QVERIFY(w->isVisible());
  QVERIFY(w->BtnOK->isEnabled());
  QVERIFY(w->Grid->isEnabled());

  // Classes edited in the row-grid editor; the rows then fail and are listed.
  {
    ModalHookScope edit([](QDialog &d) {
      auto *f = qobject_cast<TfmAAStrsInput *>(&d);
      // Renames the one class already there, then adds a second row and fills it. The text of
      // edBans afterwards is built from the table: the count 2, then both names.
      f->advsgd->item(0, 0)->setText(u"甲班"_s);
      f->btnAddClick();
      f->advsgd->item(1, 0)->setText(u"乙班"_s);
      f->btnOKClick();
      return f->result();
    });
    w->edBansDblClick();
  }
  QCOMPARE(w->edBans->text(), u"2个班——甲班,乙班"_s);
  QStringList listed;
  QString topic;
  // Cleared so that the check after the second press does not see the two class messages of the
  // first.
  prompts.clear();
  {
    // The rows that fail are reported in a list window and not as a prompt, so its title and lines
    // are copied out here while the form still exists.
    ModalHookScope browse([&](QDialog &d) {
      auto *f = qobject_cast<TStringsForm *>(&d);
      topic = f->Topic->title();
      for (int i = 0; i < f->ListBox1->count(); ++i)
        listed.append(f->ListBox1->item(i)->text());
      return int(QDialog::Rejected);
    });
    w->BtnOKClick();
  }
  QCOMPARE(topic, u"请检查以下信息："_s);
  // Records are counted from 1 in this list: rows[3] comes after the header and two good rows, so
  // it is the third student.
  QCOMPARE(listed, QStringList{u"第3条: 姓名"_s});
  QVERIFY(prompts.shown().isEmpty());
  QVERIFY(w->isVisible());
  QVERIFY(!w.inst->Bans()); // rolled back
  QVERIFY(w->BtnOK->isEnabled());
}

// Two formats times three storage places give six rows, so each place is tried with each format.
void NewTaskWizardTest::createdWithEachStoragePlace_data() {
  QTest::addColumn<QString>("format");
  QTest::addColumn<QString>("place");
  QTest::newRow("xls, not stored") << u"xls"_s << u"不存储"_s;
  QTest::newRow("xlsx, local file") << u"xlsx"_s << u"本地"_s;
  QTest::newRow("xls, server") << u"xls"_s << u"网络"_s;
  QTest::newRow("xlsx, not stored") << u"xlsx"_s << u"不存储"_s;
  QTest::newRow("xls, local file") << u"xls"_s << u"本地"_s;
  QTest::newRow("xlsx, server") << u"xlsx"_s << u"网络"_s;
}

void NewTaskWizardTest::createdWithEachStoragePlace() {
  QFETCH(QString, format);
  QFETCH(QString, place);
  // The hidden cover comes first, so the list is not at workbook position 0. The classes and head
  // teachers come from the last two sheets.
  const QList<ListSheet> sheets{{u"封面"_s, 1, {{u"说明"_s}}},
                                {u"名单"_s, 0, wbtest::sampleStudentRows(60)},
                                {u"目标班级"_s, 0, kBans},
                                {u"班主任"_s, 0, kBzrs}};
  const QString file =
      write(u"七年级新生."_s + format,
            format == u"xls"_s ? wbtest::listXls(sheets) : wbtest::listXlsx(sheets));
  ScriptedPrompter prompts;
  TInst *before = CurrentInst();
  const int open = InstManager()->Count();

  // ShowNewTaskWizard runs the wizard as a modal dialog and returns only when it is closed, so all
  // the input has to be given from inside this hook. Any other dialog is rejected and does not
  // block the run.
  ModalHookScope drive([&](QDialog &d) {
    auto *w = qobject_cast<NewTaskWizard *>(&d);
    if (!w)
      return int(QDialog::Rejected);
    w->chooseXLSFile(file);
    w->BtnImportClick();
    w->ckXingmingYin->setChecked(true);
    // The reading option and the storage place are set before OK, because that press creates and
    // stores the task.
    w->cb存储位置->setCurrentText(place);
    w->BtnOKClick();
    return w->result();
  });
  TInst *inst = ShowNewTaskWizard(nullptr, 2);
  QVERIFY(inst);
  QVERIFY2(prompts.shown().isEmpty(), qPrintable(texts(prompts).join(u'/')));
  QCOMPARE(CurrentInst(), inst);
  QCOMPARE(InstManager()->Count(), open + 1);
  // Three comes from the three classes in the workbook and replaces the 2 passed above.
  QCOMPARE(inst->TrackCount, 3);
  QCOMPARE(int(inst->Students().size()), 60);
  QCOMPARE(inst->Bzrs().Count(), 3);
  QCOMPARE(inst->存储位置, StorageCharOf(place));
  // Only the start is compared, so the name may carry an addition after the file's name.
  QVERIFY(inst->Name.startsWith(u"七年级新生"_s));
  QVERIFY(inst->ObjRetColGuide());

  ISr &isr = m_session->isr();
  const QString uc = ClientUser().UserCode;
  const QString pw = ClientUser().PW;
  // A local task must exist as a file, and the service must accept that file's MD5 and time. A
  // server task must be loadable from the service. The name query after this block covers all
  // three places, the one that is not stored included.
  if (place == u"本地"_s) {
    const QString path = TaskFilePath(inst->Name);
    QVERIFY(QFile::exists(path));
    QVERIFY(isr.LoadInstLocalTry(uc, pw, inst->Name, FileMD5Hex(path), GetFileTimeText(path, 2)));
  } else if (place == u"网络"_s) {
    QByteArray attachment;
    QVERIFY(isr.LoadInstSvr(uc, pw, inst->Name, attachment));
  }
  QVERIFY(isr.QueryInstNamesLike(uc, pw, inst->存储位置, u"七年级新生"_s).contains(inst->Name));
  // The same order as in the Wizard helper: make the task current, remove it, then put back the
  // task that was current before.
  SetCurrentInst(inst);
  InstManager()->RemoveInst(inst);
  SetCurrentInst(before);
}

void NewTaskWizardTest::serverRetriedThenCancelled() {
  const QString file =
      write(u"retry.xlsx"_s, wbtest::listXlsx({{u"名单"_s, 0, wbtest::sampleStudentRows(10)}}));
  const int attempts = installSettings().retryCount;
  // There are as many faults as the client makes attempts, so every attempt gets a 503 and the
  // call fails in the end.
  m_session->service().injectFault(u"NewInstSvr"_s, FaultKind::Http503, attempts);
  ScriptedPrompter prompts;
  TInst *before = CurrentInst();
  const int open = InstManager()->Count();
  ModalHookScope drive([&](QDialog &d) {
    auto *w = qobject_cast<NewTaskWizard *>(&d);
    w->chooseXLSFile(file);
    w->BtnImportClick();
    w->cb存储位置->setCurrentText(u"网络"_s);
    w->BtnOKClick();
    return w->result();
  });
  QVERIFY(!ShowNewTaskWizard(nullptr, 2));
  // One connection message for each attempt, then the text about the unconfirmed task, then the
  // refusal. A retry count of 3 would give 3 + 2 = 5 messages in this order.
  QStringList expected;
  for (int i = 0; i < attempts; ++i)
    expected.append(u"服务连接失败，请检查网络"_s);
  expected << UnconfirmedTaskText(u"retry"_s) << u"当前网络保护，服务被拒绝，请重新尝试!！"_s;
  QCOMPARE(texts(prompts), expected);
  // The failed creation must leave no half-made task in the manager and must not change the
  // current one.
  QCOMPARE(InstManager()->Count(), open);
  QCOMPARE(CurrentInst(), before);
}

// A local task needs a name (its file name): an empty one is refused before anything is
// made, and the wizard keeps its import, classes and head teachers for the next press.
void NewTaskWizardTest::emptyLocalNameKeepsTheWizardsWork() {
  const QString file =
      write(u"无名.xls"_s, wbtest::listXls({{u"名单"_s, 0, wbtest::sampleStudentRows(60)},
                                            {u"目标班级"_s, 0, kBans},
                                            {u"班主任"_s, 0, kBzrs}}));
  ScriptedPrompter prompts;
  TInst *before = CurrentInst();
  const int open = InstManager()->Count();
  // Every file under the task folder, the accounts' folders and hidden pending files included.
  const auto taskFiles = [] {
    QStringList files;
    QDirIterator it(AppPaths::datasFolder(), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
      files << it.next();
    files.sort();
    return files;
  };
  const QStringList filesBefore = taskFiles();
  QStringList firstPress;
  bool keptItsWork = false;
  // Both presses of OK happen within one run of the wizard. What the first one left is stored in
  // firstPress and keptItsWork and checked after the wizard has closed.
  ModalHookScope drive([&](QDialog &d) {
    auto *w = qobject_cast<NewTaskWizard *>(&d);
    if (!w)
      return int(QDialog::Rejected);
    w->chooseXLSFile(file);
    w->BtnImportClick();
    w->cb存储位置->setCurrentText(u"本地"_s);
    // The name is cleared after the file is chosen, because choosing fills it in automatically.
    w->edInstNameNative->clear();
    w->BtnOK->click();
    firstPress = texts(prompts);
    // Three classes, three head teachers, 60 rows and an unchanged file listing: the refused press
    // has neither dropped any input nor written to the task folder.
    keptItsWork = w->Imported() && w->BansVarnData().aa.size() == 3 &&
                  w->BzrsVarnData().aa.size() == 3 && w->BtnOK->isEnabled() &&
                  w->Grid->model().rowCount() == 60 && taskFiles() == filesBefore;
    // The first message is already copied, so the later check that there are no prompts applies to
    // the second press alone.
    prompts.clear();
    w->edInstNameNative->setText(u"七年级"_s);
    w->BtnOK->click();
    return w->result();
  });
  TInst *inst = ShowNewTaskWizard(nullptr, 2);
  QCOMPARE(firstPress, QStringList{u"请输入任务名称"_s});
  QVERIFY(keptItsWork);
  QVERIFY(inst);
  QVERIFY2(prompts.shown().isEmpty(), qPrintable(texts(prompts).join(u'/')));
  QVERIFY(inst->Name.startsWith(u"七年级"_s));
  QCOMPARE(inst->TrackCount, 3);
  QCOMPARE(inst->Bzrs().Count(), 3);
  QVERIFY(QFile::exists(TaskFilePath(inst->Name)));
  SetCurrentInst(inst);
  InstManager()->RemoveInst(inst);
  SetCurrentInst(before);
  // Ends at the starting count: the two presses made one task, and it has been removed.
  QCOMPARE(InstManager()->Count(), open);
}

// Supplies main() with the application object that the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(NewTaskWizardTest)
#include "test_newtask_wizard.moc"
