// The main window's run, storage and export commands connected as the program connects
// them (InstallMainCommands), against the local service in process. The whole road of a
// task: made by the new-task wizard from a student list workbook, divided, its head
// teachers drawn, exported (the workbook read back with xlrd), saved locally, closed,
// opened again from the list, then put on the service, changed, saved there, closed and
// opened from the service; after each round trip the task is the one that was saved. And
// the guards in their order for a limited series in the middle.

#include "app/commandwiring.h"
#include "engine/evo.h"
#include "foundation/randomsource.h"
#include "model/inst.h"
#include "model/instdocument.h"
#include "model/instmanager.h"
#include "model/student.h"
#include "service/clientuser.h"
#include "support/fakewelcomebrowser.h"
#include "support/fixturetask.h"
#include "support/modelglobals.h"
#include "support/scriptedfilechooser.h"
#include "support/scriptedprompter.h"
#include "support/workbookbuilders.h"
#include "support/xlsreadback.h"
#include "ui/commandhoststub.h"
#include "ui/main/maincommands.h"
#include "ui/main/mainform.h"
#include "ui/main/opentaskdialog.h"
#include "ui/opentaskpick.h"
#include "ui/servicesession.h"
#include "ui/widgets/modal.h"
#include "ui/wizard/fmnewtask.h"
#include "ui/wizard/newtaskcreation.h"
#include "ui/wizardtestdata.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The task as its document says it (the form every round trip must keep).
QByteArray documentOf(TInst &inst) {
  return QJsonDocument(TInstDocument::SaveToJosn(inst)).toJson(QJsonDocument::Compact);
}

// Answers the open-task dialog by clicking the row of a place and name, then "确定".
struct PickTask {
  QString picked;
  ModalHookScope hook;
  PickTask(const QString &place, const QString &name)
      : hook([=, this](QDialog &d) {
          auto *dlg = qobject_cast<TfmOpenDialog *>(&d);
          if (!dlg)
            return int(QDialog::Rejected);
          picked = PickInOpenDialog(*dlg, place, name);
          return dlg->result();
        }) {}
};

// What a run sees of the main window: the window and every command action disabled.
Tmainform *gWindow = nullptr;
int gRunsSeen = 0;
int gRunsWithEverythingOff = 0;
void noteWindow(TEVO &) {
  if (!gWindow)
    return;
  ++gRunsSeen;
  bool off = !gWindow->isEnabled();
  for (QAction *a : gWindow->findChildren<QAction *>())
    off = off && !a->isEnabled();
  if (off)
    ++gRunsWithEverythingOff;
}

} // namespace

class TestCommandRoad : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    StartModelWithUsableNormalisers();
    m_session = std::make_unique<ServiceSession>();
    InstallMainCommands();
  }
  void cleanupTestCase() {
    MainCommands() = TMainCommands();
    m_session.reset();
    ModelShutdown();
  }
  void init() {
    m_window = std::make_unique<Tmainform>();
    m_window->DoAfterUserLogin();
    m_window->show();
    gWindow = m_window.get();
    TEVO::AttributeItemsHook = noteWindow;
  }
  void cleanup() {
    TEVO::AttributeItemsHook = nullptr;
    gWindow = nullptr;
    m_window->CloseAllInstTabs();
    m_window.reset();
  }

  void wholeRoad();
  void guardsOfALimitedSeriesInTheMiddle();

private:
  std::unique_ptr<ServiceSession> m_session;
  FakeWelcomeBrowserScope m_browsers;
  std::unique_ptr<Tmainform> m_window;
  QTemporaryDir m_files;
};

void TestCommandRoad::wholeRoad() {
  RandomSource::setSeed(19);
  Tmainform &w = *m_window;
  const QString book = m_files.filePath(u"七年级.xls"_s);
  QVERIFY(wbtest::writeFile(book, wbtest::listXls({{u"名单"_s, 0, wbtest::sampleStudentRows(60)},
                                                   {u"目标班级"_s, 0, kBans},
                                                   {u"班主任"_s, 0, kBzrs}})));
  CaughtUrls urls;
  ScriptedPrompter prompts;

  // The task, made by the wizard as a local task.
  TInst *inst = nullptr;
  {
    ModalHookScope drive([&](QDialog &d) {
      auto *wizard = qobject_cast<NewTaskWizard *>(&d);
      if (!wizard)
        return int(QDialog::Rejected);
      wizard->chooseXLSFile(book);
      wizard->BtnImportClick();
      wizard->ckXingmingYin->setChecked(true);
      wizard->cb存储位置->setCurrentText(u"本地"_s);
      wizard->BtnOKClick();
      return wizard->result();
    });
    inst = MainCommands().ShowNewTaskWizard(&w, 3);
  }
  QVERIFY(inst);
  QCOMPARE(inst->存储位置, QChar(u'地'));
  const QString name = inst->Name;
  w.OpenInstudioTab(inst);
  QVERIFY2(prompts.shown().isEmpty(), qPrintable(texts(prompts).join(u'/')));

  // Divide, then draw the head teachers.
  w.Btn学生分班Click();
  w.btn抽班主任Click();
  QVERIFY2(prompts.shown().isEmpty(), qPrintable(texts(prompts).join(u'/')));
  QCOMPARE(gRunsSeen, 1);
  QCOMPARE(gRunsWithEverythingOff, 1);
  QVERIFY(w.isEnabled());
  QVERIFY(w.acSave->isEnabled());
  QVERIFY(inst->生Execinfo.Executed);
  QVERIFY(inst->师Execinfo.Executed);
  for (const TStudent *s : inst->Students())
    QVERIFY(s->SettledBan);

  // Export.
  const QString workbook = m_files.filePath(u"七年级结果.xls"_s);
  {
    ScriptedFileChooser chooser;
    chooser.saveAnswer = m_files.filePath(u"七年级结果"_s);
    w.btnExportClick();
    QCOMPARE(chooser.proposed, name + u"_分班结果"_s);
  }
  QCOMPARE(texts(prompts), QStringList{u"分班结果已成功导出!"_s});
  QCOMPARE(urls.opened, QStringList{workbook});
  const QStringList dump = xlsDump(workbook);
  QCOMPARE(linesStarting(dump, u"sheet "_s),
           (QStringList{u"sheet 0 \"全体名单\""_s, u"sheet 1 \"1班\""_s, u"sheet 2 \"2班\""_s,
                        u"sheet 3 \"3班\""_s, u"sheet 4 \"分班结果汇总\""_s}));
  // One row per student under the header; 20 students in 1班, as the class list asks.
  QCOMPARE(linesStarting(dump, u"cell 0 60 0 text "_s).size(), 1);
  QVERIFY(linesStarting(dump, u"cell 0 61 "_s).isEmpty());
  QCOMPARE(linesStarting(dump, u"cell 1 20 0 text "_s).size(), 1);
  QCOMPARE(linesStarting(dump, u"cell 1 21 0 text \"全班\""_s).size(), 1);
  prompts.clear();

  // Save locally, close, open from the list.
  w.BtnSaveClick();
  QCOMPARE(texts(prompts), QStringList{u"保存成功！"_s});
  prompts.clear();
  const QByteArray savedLocally = documentOf(*inst);
  w.miCloseClick();
  QCOMPARE(w.pg->count(), 0);
  QCOMPARE(InstManager()->Count(), 0);
  {
    PickTask pick(u"本地"_s, name);
    w.btnOpenClick();
    QCOMPARE(pick.picked, u"本地|"_s + name);
  }
  QVERIFY2(prompts.shown().isEmpty(), qPrintable(texts(prompts).join(u'/')));
  inst = w.ActiveInst();
  QVERIFY(inst);
  QCOMPARE(CurrentInst(), inst);
  QCOMPARE(inst->Name, name);
  QCOMPARE(inst->存储位置, QChar(u'地'));
  QCOMPARE(documentOf(*inst), savedLocally);

  // On the service: registered as a new server task is, then changed (the head-teacher
  // draw undone) and saved through the command.
  QString serverName;
  QVERIFY(RegisterNewInst(*inst, u'网', name, serverName, nullptr));
  inst->Name = serverName;
  inst->Set存储位置(u'网');
  prompts.answer(PromptAnswer::Ok);
  w.mi教师抽班撤销复位Click();
  QVERIFY(!inst->师Execinfo.Executed);
  w.BtnSaveClick();
  QCOMPARE(texts(prompts), (QStringList{u"确定要撤销当前抽班结果吗?"_s, u"班主任抽班已撤销复位！"_s,
                                        u"保存成功！"_s}));
  prompts.clear();
  const QByteArray savedOnService = documentOf(*inst);
  QVERIFY(savedOnService != savedLocally);
  w.miCloseClick();
  {
    PickTask pick(u"网络"_s, serverName);
    w.btnOpenClick();
    QCOMPARE(pick.picked, u"网络|"_s + serverName);
  }
  QVERIFY2(prompts.shown().isEmpty(), qPrintable(texts(prompts).join(u'/')));
  inst = w.ActiveInst();
  QVERIFY(inst);
  QCOMPARE(inst->存储位置, QChar(u'网'));
  QCOMPARE(documentOf(*inst), savedOnService);
  QVERIFY(inst->生Execinfo.Executed);
  QVERIFY(!inst->师Execinfo.Executed);
}

void TestCommandRoad::guardsOfALimitedSeriesInTheMiddle() {
  FixtureTaskOptions o;
  o.divide = false;
  o.drawHeadTeachers = false;
  TInst *inst = MakeFixtureTask(o);
  ClientUser().存储位置 = u'■';
  m_window->OpenInstudioTab(inst);
  inst->生Execinfo.SetllTimesAnd试抽真假(3, 1);
  ScriptedPrompter prompts;
  m_window->Btn学生分班Click();
  QCOMPARE(texts(prompts), QStringList{u"分班操作3-1执行成功！"_s});
  prompts.clear();
  ScriptedFileChooser chooser;
  m_window->BtnSaveClick();
  m_window->btnExportClick();
  // Each command shows its first failing guard and goes no further.
  QCOMPARE(texts(prompts), (QStringList{u"当前任务正在进行中，尚未执行完成，无法进行有关操作！"_s,
                                        u"当前任务尚未执行完成，无法进行有关操作！"_s}));
  QVERIFY(chooser.proposed.isEmpty());
}

QTEST_MAIN(TestCommandRoad)
#include "test_commandroad.moc"
