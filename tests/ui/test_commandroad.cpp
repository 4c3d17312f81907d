// The main window's run, storage and export commands connected as the program connects
// them (InstallMainCommands), against the local service in process. The whole road of a
// task: made by the new-task wizard from a student list workbook, divided, its head
// teachers drawn, exported (the workbook read back with xlrd), saved locally, closed,
// opened again from the list, then put on the service, changed, saved there, closed and
// opened from the service; after each round trip the task is the one that was saved. The
// guards in their order for a limited series in the middle. And the window's command
// actions after every command that waits for the service or runs: as the window's rules
// make them, whatever was shown or hidden while the command was busy.

#include "app/commandwiring.h"
#include "app/instancelock.h"
#include "app/programstate.h"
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

#include <QAction>
#include <QElapsedTimer>
#include <QFile>

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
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
  for (QAction *a : gWindow->CommandActions())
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
  void commandsFollowTheRulesAfterABusyCommand_data();
  void commandsFollowTheRulesAfterABusyCommand();
  void restartEndsThisCopyWithoutAQuestion();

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

void TestCommandRoad::commandsFollowTheRulesAfterABusyCommand_data() {
  QTest::addColumn<QString>("page");
  QTest::addColumn<QString>("command");
  for (const QString page : {u"none"_s, u"plain"_s, u"divided"_s})
    for (const QString command : {u"打开任务 cancelled"_s, u"打开任务 done"_s, u"保存任务"_s,
                                  u"导出结果"_s, u"自动分班"_s, u"joint run, then 分开进行"_s})
      QTest::newRow(qPrintable(page + u" / "_s + command)) << page << command;
}

// (no page, a page, a divided page) x (the commands that disable the window's actions while
// they wait or run): afterwards every action is enabled, also one that was hidden meanwhile
// and shows later, and the head-teacher and undo commands are shown as the active page says.
void TestCommandRoad::commandsFollowTheRulesAfterABusyCommand() {
  QFETCH(QString, page);
  QFETCH(QString, command);
  Tmainform &w = *m_window;
  ScriptedPrompter prompts;

  // The fixture tasks are built under their own profile; the account's comes back after.
  const TClientUser account = ClientUser();
  const auto fixtureTask = [&account](const FixtureTaskOptions &o) {
    TInst *inst = MakeFixtureTask(o);
    SetClientUser(account);
    return inst;
  };
  // A stored local task whose head teachers are not drawn, for "打开任务".
  FixtureTaskOptions stored;
  stored.drawHeadTeachers = false;
  TInst *toStore = fixtureTask(stored);
  QString storedName;
  QVERIFY(RegisterNewInst(*toStore, u'地', u"存档任务"_s, storedName, nullptr));
  InstManager()->RemoveInst(toStore);
  if (page != u"none"_s) {
    FixtureTaskOptions o;
    o.divide = page == u"divided"_s;
    TInst *inst = fixtureTask(o);
    QString name;
    QVERIFY(RegisterNewInst(*inst, u'地', u"当前任务"_s, name, nullptr));
    inst->SetName(name);
    w.OpenInstudioTab(inst);
  }
  // Open a page of a task, the head-teacher commands with it, for a moment: a rule shows
  // and hides commands at any time.
  if (page == u"none"_s) {
    QVERIFY(!w.ac抽班主任->isVisible());
  } else {
    QVERIFY(w.ac抽班主任->isVisible());
    QVERIFY(w.ac抽班主任->isEnabled());
  }

  for (int i = 0; i < 12; ++i)
    prompts.answer(PromptAnswer::Yes);
  if (command == u"打开任务 cancelled"_s) {
    ModalHookScope cancel([](QDialog &) { return int(QDialog::Rejected); });
    w.btnOpenClick();
  } else if (command == u"打开任务 done"_s) {
    PickTask pick(u"本地"_s, storedName);
    w.btnOpenClick();
    QCOMPARE(pick.picked, u"本地|"_s + storedName);
    QCOMPARE(w.ActiveInst()->Name, storedName);
  } else if (command == u"保存任务"_s) {
    w.BtnSaveClick();
  } else if (command == u"导出结果"_s) {
    ScriptedFileChooser chooser;
    chooser.saveAnswer = m_files.filePath(u"结果_"_s + page);
    w.btnExportClick();
  } else if (command == u"自动分班"_s) {
    w.Btn学生分班Click();
  } else {
    w.ac生师合抽->trigger();
    w.Btn学生分班Click();
    w.ac生师分抽->trigger();
  }

  QVERIFY(w.isEnabled());
  TInst *active = w.ActiveInst();
  const bool apart = active && !active->生师ExecTogether;
  QCOMPARE(w.ac抽班主任->isVisible(), apart);
  QCOMPARE(w.acMtn抽班主任->isVisible(), apart);
  QCOMPARE(w.ac学生分班撤销复位->isVisible(), active && active->生Execinfo.llTimes != -1);
  QCOMPARE(w.ac教师抽班撤销复位->isVisible(), active && active->师Execinfo.llTimes != -1);
  for (QAction *a : w.CommandActions()) {
    const QString name = a->text().isEmpty() ? a->objectName() : a->text();
    if (a->isVisible()) {
      QVERIFY2(a->isEnabled(), qPrintable(u"shown but disabled: "_s + name));
      continue;
    }
    // Hidden actions read as disabled: shown for a moment, each must be enabled.
    a->setVisible(true);
    const bool enabled = a->isEnabled();
    a->setVisible(false);
    QVERIFY2(enabled, qPrintable(u"disabled once shown: "_s + name));
  }
  // The case first seen: a task opened with no page open, its head teachers not drawn, is
  // finished with the tool bar's "抽班主任" and exported.
  if (page == u"none"_s && command == u"打开任务 done"_s) {
    prompts.clear();
    w.ac抽班主任->trigger();
    QVERIFY(active->师Execinfo.Executed);
    ScriptedFileChooser chooser;
    chooser.saveAnswer = m_files.filePath(u"存档任务结果"_s);
    CaughtUrls urls;
    w.acExport->trigger();
    QCOMPARE(prompts.lastText(), u"分班结果已成功导出!"_s);
    QCOMPARE(urls.opened.size(), 1);
  }
}

// "重新登录" with a prompter that answers 否 to everything: the pages close, this copy's event
// loop ends without a question (and so without a logout), the lock is given back and the
// program file is started with "/restart".
void TestCommandRoad::restartEndsThisCopyWithoutAQuestion() {
  Tmainform &w = *m_window;
  const QString program = m_files.filePath(u"PelsaClient"_s);
  const QString started = m_files.filePath(u"started.txt"_s);
  QVERIFY(wbtest::writeFile(program,
                            "#!/bin/sh\necho \"$#\" \"$@\" > \"$(dirname \"$0\")/started.txt\"\n"));
  QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
  ProgramState().ProgramFilePath = program;
  QVERIFY(ProgramInstanceLock().acquire(m_files.path(), u"PelsaClient"_s));
  FixtureTaskOptions o;
  o.divide = false;
  w.OpenInstudioTab(MakeFixtureTask(o));
  ScriptedPrompter prompts;
  for (int i = 0; i < 8; ++i)
    prompts.answer(PromptAnswer::No);

  // The program's event loop, as main runs it.
  QTimer::singleShot(0, &w, [&w] { w.ac重启程序->trigger(); });
  QTimer stillRunning;
  stillRunning.setSingleShot(true);
  connect(&stillRunning, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  stillRunning.start(10000);
  const int code = QCoreApplication::exec();
  ProgramState().ProgramFilePath.clear();
  QCOMPARE(code, 0);
  QVERIFY2(prompts.shown().isEmpty(), qPrintable(texts(prompts).join(u'/')));
  QCOMPARE(w.pg->count(), 0);
  QVERIFY(w.isVisible()); // never closed: the program frees it as it ends
  QVERIFY(!ProgramInstanceLock().held());
  QByteArray text;
  QElapsedTimer t;
  t.start();
  while (!text.endsWith('\n') && t.elapsed() < 10000) {
    QTest::qWait(20);
    QFile f(started);
    if (f.open(QIODevice::ReadOnly))
      text = f.readAll();
  }
  QCOMPARE(text, QByteArray("1 /restart\n"));
}

QTEST_MAIN(TestCommandRoad)
#include "test_commandroad.moc"
