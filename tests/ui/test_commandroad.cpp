// The whole road of a task through the main window's commands against the local service:
// a task made by the new-task wizard from a student list workbook, divided, its head
// teachers drawn, exported (the workbook read back with xlrd), saved locally, closed,
// opened again from the list, then put on the service, changed, saved there, closed and
// opened from the service. After each round trip the task is the one that was saved.

#include "foundation/randomsource.h"
#include "model/inst.h"
#include "model/instdocument.h"
#include "model/instmanager.h"
#include "model/student.h"
#include "service/clientuser.h"
#include "service/cuclasses.h"
#include "support/modelglobals.h"
#include "support/scriptedfilechooser.h"
#include "support/scriptedprompter.h"
#include "support/workbookbuilders.h"
#include "support/xlsreadback.h"
#include "ui/commandhoststub.h"
#include "ui/main/opentaskdialog.h"
#include "ui/main/runcommands.h"
#include "ui/main/storagecommands.h"
#include "ui/servicesession.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/shellopen.h"
#include "ui/wizard/fmnewtask.h"
#include "ui/wizard/newtaskcreation.h"
#include "ui/wizardtestdata.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

using Rows = QList<QList<QString>>;
const Rows kBans{{u"名称"_s, u"班额指定"_s}, {u"1班"_s, u"20"_s}, {u"2班"_s, u"20"_s}, {u"3班"_s}};
const Rows kBzrs{{u"名称"_s, u"预设班级"_s},
                 {u"王老师"_s, u"1班"_s},
                 {u"李老师"_s},
                 {u"张老师"_s, u"-1班,-2班"_s}};

// The task as its document says it (the form every round trip must keep).
QByteArray documentOf(TInst &inst) {
  return QJsonDocument(TInstDocument::SaveToJosn(inst)).toJson(QJsonDocument::Compact);
}

// Answers the open-task dialog with the task of a place and name, picked from its row.
struct PickTask {
  QString picked;
  ModalHookScope hook;
  PickTask(const QString &place, const QString &name)
      : hook([=, this](QDialog &d) {
          auto *dlg = qobject_cast<TfmOpenDialog *>(&d);
          if (!dlg)
            return int(QDialog::Rejected);
          for (int i = 0; i < dlg->lv->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = dlg->lv->topLevelItem(i);
            if (item->text(0) == u"【"_s + place + u"】"_s + name) {
              dlg->lv->setCurrentItem(item);
              dlg->lvClick();
              picked = dlg->cb打开位置->currentText() + u'|' + dlg->edTargetInstName->text();
              dlg->BtnOkClick();
            }
          }
          return dlg->result();
        }) {}
};

// Closes the active page and frees its task, as the main window's close command does.
void closeActive(CommandHostStub &host) {
  TInstudioTab *tab = host.ActiveInstudioTab();
  TInst *inst = tab->Inst();
  tab->Destroy();
  SetCurrentInst(inst);
  InstManager()->RemoveInst(inst);
}

} // namespace

class TestCommandRoad : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    StartModelWithUsableNormalisers();
    m_session = std::make_unique<ServiceSession>();
  }
  void cleanupTestCase() {
    m_session.reset();
    ModelShutdown();
  }
  void wholeRoad();

private:
  std::unique_ptr<ServiceSession> m_session;
  QTemporaryDir m_files;
};

void TestCommandRoad::wholeRoad() {
  RandomSource::setSeed(19);
  const QString book = m_files.filePath(u"七年级.xls"_s);
  QVERIFY(wbtest::writeFile(book, wbtest::listXls({{u"名单"_s, 0, wbtest::sampleStudentRows(60)},
                                                   {u"目标班级"_s, 0, kBans},
                                                   {u"班主任"_s, 0, kBzrs}})));
  CommandHostStub host;
  QStringList opened;
  setShellOpener([&](const QUrl &url) { opened.append(url.toLocalFile()); });
  ScriptedPrompter prompts;

  // The task, made by the wizard as a local task.
  TInst *inst = nullptr;
  {
    ModalHookScope drive([&](QDialog &d) {
      auto *w = qobject_cast<NewTaskWizard *>(&d);
      if (!w)
        return int(QDialog::Rejected);
      w->chooseXLSFile(book);
      w->BtnImportClick();
      w->ckXingmingYin->setChecked(true);
      w->cb存储位置->setCurrentText(u"本地"_s);
      w->BtnOKClick();
      return w->result();
    });
    inst = ShowNewTaskWizard(host.window.get(), 3);
  }
  QVERIFY(inst);
  QCOMPARE(inst->存储位置, QChar(u'地'));
  const QString name = inst->Name;
  host.OpenInstudioTab(inst);
  QVERIFY2(prompts.shown().isEmpty(), qPrintable(texts(prompts).join(u'/')));

  // Divide, then draw the head teachers.
  Do执行学生分班(host);
  Do执行教师抽班(host);
  QVERIFY2(prompts.shown().isEmpty(), qPrintable(texts(prompts).join(u'/')));
  QVERIFY(inst->生Execinfo.Executed);
  QVERIFY(inst->师Execinfo.Executed);
  for (const TStudent *s : inst->Students())
    QVERIFY(s->SettledBan);

  // Export.
  const QString workbook = m_files.filePath(u"七年级结果.xls"_s);
  {
    ScriptedFileChooser chooser;
    chooser.saveAnswer = m_files.filePath(u"七年级结果"_s);
    ExportActiveResult(host);
  }
  QCOMPARE(texts(prompts), QStringList{u"分班结果已成功导出!"_s});
  QCOMPARE(opened, QStringList{workbook});
  const QStringList dump = xlsDump(workbook);
  QCOMPARE(linesStarting(dump, u"sheet "_s),
           (QStringList{u"sheet 0 \"全体名单\""_s, u"sheet 1 \"1班\""_s, u"sheet 2 \"2班\""_s,
                        u"sheet 3 \"3班\""_s, u"sheet 4 \"分班结果汇总\""_s}));
  // One row per student under the header, each with its class; 20 in 1班 as asked.
  QCOMPARE(linesStarting(dump, u"cell 0 60 0 text "_s).size(), 1);
  QVERIFY(linesStarting(dump, u"cell 0 61 "_s).isEmpty());
  QCOMPARE(linesStarting(dump, u"cell 1 20 0 text "_s).size(), 1);
  QVERIFY(linesStarting(dump, u"cell 1 21 0 text "_s).isEmpty() ||
          linesStarting(dump, u"cell 1 21 0 text \"全班\""_s).size() == 1);
  prompts.clear();

  // Save locally, close, open from the list.
  SaveActiveTask(host);
  QCOMPARE(texts(prompts), QStringList{u"保存成功！"_s});
  prompts.clear();
  const QByteArray savedLocally = documentOf(*inst);
  closeActive(host);
  QCOMPARE(host.pg->count(), 0);
  {
    PickTask pick(u"本地"_s, name);
    OpenStoredTask(host);
    QCOMPARE(pick.picked, u"本地|"_s + name);
  }
  QVERIFY2(prompts.shown().isEmpty(), qPrintable(texts(prompts).join(u'/')));
  inst = host.ActiveInst();
  QVERIFY(inst);
  QCOMPARE(inst->Name, name);
  QCOMPARE(inst->存储位置, QChar(u'地'));
  QCOMPARE(documentOf(*inst), savedLocally);

  // On the service: registered as a new server task is, then changed (the head-teacher draw
  // undone) and saved through the command.
  QString serverName;
  QVERIFY(RegisterNewInst(*inst, u'网', name, serverName, nullptr));
  inst->Name = serverName;
  inst->Set存储位置(u'网');
  prompts.answer(PromptAnswer::Ok);
  Do教师抽班撤销复位(host);
  QVERIFY(!inst->师Execinfo.Executed);
  SaveActiveTask(host);
  QCOMPARE(texts(prompts), (QStringList{u"确定要撤销当前抽班结果吗?"_s, u"班主任抽班已撤销复位！"_s,
                                        u"保存成功！"_s}));
  prompts.clear();
  const QByteArray savedOnService = documentOf(*inst);
  QVERIFY(savedOnService != savedLocally);
  closeActive(host);
  {
    PickTask pick(u"网络"_s, serverName);
    OpenStoredTask(host);
    QCOMPARE(pick.picked, u"网络|"_s + serverName);
  }
  QVERIFY2(prompts.shown().isEmpty(), qPrintable(texts(prompts).join(u'/')));
  inst = host.ActiveInst();
  QVERIFY(inst);
  QCOMPARE(inst->存储位置, QChar(u'网'));
  QCOMPARE(documentOf(*inst), savedOnService);
  QVERIFY(inst->生Execinfo.Executed);
  QVERIFY(!inst->师Execinfo.Executed);

  setShellOpener({});
  closeActive(host);
}

QTEST_MAIN(TestCommandRoad)
#include "test_commandroad.moc"
