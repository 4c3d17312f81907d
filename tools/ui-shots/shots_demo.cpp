// The pictures of the demonstration program (tools/make-demo-pictures puts them into
// resources/demo): the main window before a task, after the fixture school's task was
// created and after its division, the new-task wizard before and after the import of that
// school's list, and the exported result workbook read back through the workbook reader,
// at the sizes the demonstration's windows show them.

#include "shotwindows.h"
#include "uishot.h"

#include "engine/exportfigures.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/kwexports.h"
#include "model/rawworkbook.h"
#include "model/student.h"
#include "service/brandinfo.h"
#include "support/fixturetask.h"
#include "support/workbookbuilders.h"
#include "ui/main/mainform.h"
#include "ui/wizard/fmnewtask.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QSize kMainPicture(930, 496);
constexpr QSize kNewTaskPicture(686, 424);
constexpr QSize kWorkbookPicture(1046, 710);

// The fixture school from a divided task that is freed again: its read-out for the export,
// each student's preset text and the head teachers with their class presets, so that the
// list the wizard imports carries what the created task shows.
struct FixtureSchool {
  TExportData exportData;
  QStringList presets;                         // per student, in the task's order
  QList<std::pair<QString, QString>> teachers; // name, class presets
};

const FixtureSchool &fixtureSchool() {
  static const FixtureSchool school = [] {
    TInst *inst = MakeFixtureTask();
    FixtureSchool s;
    ReadExportData(*inst, s.exportData);
    for (const TStudent *st : inst->Students())
      s.presets.append(st->GetTextOf预涉());
    for (const TBzr *b : inst->Bzrs().Items())
      s.teachers.append({b->Name(), b->预涉Bans.GetText()});
    SetCurrentInst(inst);
    InstManager()->RemoveInst(inst);
    return s;
  }();
  return school;
}

const TExportData &fixtureExport() {
  return fixtureSchool().exportData;
}

QString numberText(const std::optional<double> &v) {
  return v ? QString::number(*v, 'g', 15) : QString();
}

// The fixture school's student list, as a school sends it: its students with their presets,
// marks, values and notes, the four target classes and the head teachers.
QString fixtureSchoolWorkbook() {
  static QTemporaryDir dir;
  const QString path = dir.filePath(u"示例任务.xlsx"_s);
  if (QFile::exists(path))
    return path;
  const FixtureSchool &school = fixtureSchool();
  const TExportData &d = school.exportData;
  QList<QString> header{d.nameTitle, u"预设班级"_s};
  header += d.categoryNames;
  QList<int> direct; // the subjects of the list: those with a mark of their own
  for (int s = 0; s < d.subjects.size(); ++s)
    if (d.subjects[s].name != u"总分"_s) {
      direct.append(s);
      header.append(d.subjects[s].name);
    }
  header += d.noteNames;
  QList<QList<QString>> rows{header};
  for (int i = 0; i < d.students.size(); ++i) {
    const TExportStudent &st = d.students[i];
    QList<QString> row{st.name, school.presets.value(i)};
    row += st.categoryValues;
    for (int s : direct)
      row.append(numberText(st.marks.value(s)));
    row += st.notes;
    rows.append(row);
  }
  QList<QList<QString>> bans{{u"名称"_s, u"班额指定"_s}};
  for (const QString &b : d.banNames)
    bans.append({b});
  QList<QList<QString>> teachers{{u"名称"_s, u"预设班级"_s}};
  for (const auto &[name, presets] : school.teachers)
    teachers.append({name, presets});
  wbtest::writeFile(
      path, wbtest::listXlsx(
                {{u"新生名单"_s, 0, rows}, {u"目标班级"_s, 0, bans}, {u"班主任"_s, 0, teachers}}));
  return path;
}

// The brand texts of the pictures: no development notes in the footer.
void demoBrand() {
  TBrandInfo &b = BrandInfo();
  b.MFM_leftLower1 = u"服务热线：400-000-0000"_s;
  b.MFM_leftLower2 = u"均衡分班 · 一键导出"_s;
}

QWidget *mainWindow(TInst *task) {
  auto *w = loggedInMainWindow(THV::H, task, demoBrand);
  w->setMinimumSize(0, 0);
  return w;
}

UiShot startShot("demo-main-start", kMainPicture, [] { return mainWindow(nullptr); });

UiShot taskShot("demo-main-task", kMainPicture, [] {
  FixtureTaskOptions o;
  o.divide = false;
  return mainWindow(MakeFixtureTask(o));
});

UiShot dividedShot("demo-main-divided", kMainPicture, [] { return mainWindow(MakeFixtureTask()); });

QList<std::pair<QString, QWidget *>> wizardButtons(QWidget *w) {
  auto *wizard = static_cast<NewTaskWizard *>(w);
  return {{u"import"_s, static_cast<QWidget *>(wizard->BtnImport)},
          {u"clear"_s, wizard->BtnClear},
          {u"ok"_s, wizard->BtnOK},
          {u"cancel"_s, wizard->BtnCancel}};
}

QWidget *wizard(const QString &workbook) {
  NewTaskWizard *w = newTaskWizardShot(workbook);
  // The file's name without the temporary folder, the same in every picture.
  if (!workbook.isEmpty())
    w->edXLSFile->setText(QFileInfo(workbook).fileName());
  w->setMinimumSize(0, 0);
  w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  return w;
}

UiShot newTaskEmptyShot(
    "demo-newtask-empty", kNewTaskPicture, [] { return wizard(QString()); }, wizardButtons);

UiShot newTaskImportedShot(
    "demo-newtask-imported", kNewTaskPicture, [] { return wizard(fixtureSchoolWorkbook()); },
    wizardButtons);

// A spreadsheet program's window over a workbook read back through our reader: title band,
// menu words, formula bar, the active sheet's cells under column letters and row numbers,
// the sheet tabs and the status line.
class WorkbookView : public QWidget {
public:
  WorkbookView(const QString &fileName, const RawWorkbook &book, int activeSheet) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setObjectName(u"WorkbookView"_s);
    setStyleSheet(u"#WorkbookView { background: #f3f3f3; }"
                  "#title { background: #217346; color: white; }"
                  "#titleButton { color: white; }"
                  "#menu { background: #217346; color: #e8f3ec; }"
                  "QLineEdit { background: white; border: 1px solid #c6c6c6; }"
                  "QTableWidget { background: white; gridline-color: #d4d4d4;"
                  "  border: 1px solid #c6c6c6; selection-background-color: #e1efe6;"
                  "  selection-color: black; }"
                  "QHeaderView::section { background: #f0f0f0; color: #444;"
                  "  border: 0; border-right: 1px solid #d4d4d4;"
                  "  border-bottom: 1px solid #d4d4d4; padding: 0 4px; }"
                  "QTabBar::tab { background: #f3f3f3; color: #444; padding: 3px 14px;"
                  "  border: 1px solid #d0d0d0; border-top: 0; }"
                  "QTabBar::tab:selected { background: white; color: #217346;"
                  "  font-weight: bold; border-bottom: 2px solid #217346; }"
                  "#status { color: #555; }"_s);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    auto *titleBand = new QWidget;
    titleBand->setObjectName(u"title"_s);
    titleBand->setAttribute(Qt::WA_StyledBackground);
    titleBand->setFixedHeight(32);
    auto *titleRow = new QHBoxLayout(titleBand);
    titleRow->setContentsMargins(12, 0, 0, 0);
    auto *title = new QLabel(fileName + u" - 电子表格"_s);
    title->setObjectName(u"title"_s);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    titleRow->addWidget(title);
    titleRow->addStretch();
    for (const QString &glyph : {u"—"_s, u"☐"_s, u"✕"_s}) {
      auto *b = new QLabel(glyph);
      b->setObjectName(u"titleButton"_s);
      b->setAlignment(Qt::AlignCenter);
      b->setFixedSize(46, 32);
      titleRow->addWidget(b);
      closeMark = b;
    }
    box->addWidget(titleBand);

    auto *menu =
        new QLabel(u"   文件     开始     插入     页面布局     公式     数据     审阅     视图"_s);
    menu->setObjectName(u"menu"_s);
    menu->setAttribute(Qt::WA_StyledBackground);
    menu->setFixedHeight(26);
    box->addWidget(menu);

    const RawSheet sheet = book.readSheet(activeSheet);
    auto *formulaRow = new QHBoxLayout;
    formulaRow->setContentsMargins(6, 6, 6, 6);
    auto *nameBox = new QLineEdit(u"A1"_s);
    nameBox->setFixedWidth(80);
    auto *fx = new QLabel(u"  fx  "_s);
    auto *formula = new QLineEdit(sheet.cell(0, 0));
    nameBox->setFocusPolicy(Qt::NoFocus);
    formula->setFocusPolicy(Qt::NoFocus);
    formulaRow->addWidget(nameBox);
    formulaRow->addWidget(fx);
    formulaRow->addWidget(formula, 1);
    box->addLayout(formulaRow);

    const int rows = std::max(sheet.rowCount() + 3, 40);
    const int columns = std::max(sheet.columnCount() + 2, 16);
    auto *grid = new QTableWidget(rows, columns);
    grid->setFrameShape(QFrame::NoFrame);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid->horizontalHeader()->setFixedHeight(22);
    QStringList letters;
    for (int c = 0; c < columns; ++c)
      letters.append(columnLetters(c));
    grid->setHorizontalHeaderLabels(letters);
    const QFontMetrics fm(grid->font());
    for (int c = 0; c < columns; ++c) {
      int width = 64;
      for (int r = 0; r < sheet.rowCount(); ++r) {
        const QString text = sheet.cell(r, c);
        if (text.isEmpty())
          continue;
        auto *item = new QTableWidgetItem(text);
        bool number = false;
        text.toDouble(&number);
        item->setTextAlignment(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
        grid->setItem(r, c, item);
        width = std::max(width, std::min(fm.horizontalAdvance(text) + 14, 170));
      }
      grid->setColumnWidth(c, width);
    }
    grid->setCurrentCell(0, 0);
    box->addWidget(grid, 1);

    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(6, 0, 6, 0);
    tabRow->setSpacing(0);
    auto *tabs = new QTabBar;
    tabs->setShape(QTabBar::RoundedSouth);
    tabs->setDrawBase(false);
    tabs->setExpanding(false);
    for (const RawSheetInfo &info : book.sheets())
      tabs->addTab(info.name);
    tabs->setCurrentIndex(activeSheet);
    tabRow->addWidget(tabs);
    tabRow->addStretch();
    box->addLayout(tabRow);

    auto *status = new QLabel(u"  就绪"_s);
    status->setObjectName(u"status"_s);
    status->setFixedHeight(24);
    box->addWidget(status);
  }

  QWidget *closeMark = nullptr;

private:
  static QString columnLetters(int c) {
    QString s;
    for (++c; c > 0; c = (c - 1) / 26)
      s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
  }
};

UiShot workbookShot(
    "demo-result-workbook", kWorkbookPicture,
    [] {
      static QTemporaryDir dir;
      const QString file = dir.filePath(u"示例任务分班结果.xls"_s);
      QString error;
      if (!ExportDivisionResultToXLS(fixtureExport(), file, &error))
        qFatal("demo-result-workbook: %s", qPrintable(error));
      const std::unique_ptr<RawWorkbook> book = openRawWorkbook(file);
      return static_cast<QWidget *>(new WorkbookView(QFileInfo(file).fileName(), *book, 0));
    },
    [](QWidget *w) {
      return QList<std::pair<QString, QWidget *>>{
          {u"close"_s, static_cast<WorkbookView *>(w)->closeMark}};
    });

} // namespace
