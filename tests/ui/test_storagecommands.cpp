// The storage commands of the main window against the local service in process: saving by
// storage place, the export with its name rule, overwrite question and usage record, and an
// open the service refuses.

#include "foundation/apppaths.h"
#include "foundation/basics.h"
#include "localservice/sqlitedb.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "service/attachmentcodec.h"
#include "service/clientuser.h"
#include "service/cuclasses.h"
#include "service/currentaccount.h"
#include "service/isr.h"
#include "service/localtaskcommit.h"
#include "support/fixturetask.h"
#include "support/scriptedfilechooser.h"
#include "support/scriptedprompter.h"
#include "support/workbookbuilders.h"
#include "support/xlsreadback.h"
#include "ui/commandhoststub.h"
#include "ui/main/opentaskdialog.h"
#include "ui/main/storagecommands.h"
#include "ui/servicesession.h"
#include "ui/widgets/fmmessage.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/shadowlabel.h"
#include "ui/wizard/newtaskcreation.h"
#include "ui/wizardtestdata.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Works the open-task dialog: the place and the name typed, then "确定"; other dialogs are
// cancelled.
ModalHook openDialogChoosing(const QString &place, const QString &name) {
  return [place, name](QDialog &d) {
    auto *dlg = qobject_cast<TfmOpenDialog *>(&d);
    if (!dlg)
      return int(QDialog::Rejected);
    dlg->cb打开位置->setCurrentText(place);
    dlg->edTargetInstName->setText(name);
    dlg->BtnOkClick();
    return dlg->result();
  };
}

// The permission bits of a file or folder.
int fileMode(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Files in a folder whose names start with "." (pending files left behind).
QStringList pendingFiles(const QString &folder) {
  return QDir(folder).entryList({u".*"_s}, QDir::Files | QDir::Hidden);
}

} // namespace

class TestStorageCommands : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { m_session = std::make_unique<ServiceSession>(); }
  void cleanupTestCase() { m_session.reset(); }
  void init() { m_host = std::make_unique<CommandHostStub>(); }
  void cleanup() {
    m_host.reset();
    ModelShutdown();
  }

  void saveNotStored();
  void saveLocalAccepted();
  void saveLocalRefusedKeepsTheOldFile();
  void saveServer();
  void exportFileNames_data();
  void exportFileNames();
  void exportKeepsAnExistingWorkbookOnNo();
  void exportWithAFailedRecordLeavesTheOldWorkbook_data();
  void exportWithAFailedRecordLeavesTheOldWorkbook();
  void exportWritesOpensAndRecords();
  void openRefused();
  void openRefusedCallerSaysWhy();
  void storedNamesBeyondTheLimitsOpenAndSave();
  void twoAccountsKeepTheirLocalTasksApart();

private:
  // A divided fixture task registered with the service under storage (its name made
  // unique), on the active page.
  TInst *openRegistered(QChar storage, const QString &wanted = QString()) {
    TInst *inst = MakeFixtureTask();
    ClientUser().存储位置 = u'■';
    QString name;
    {
      ScriptedPrompter quiet;
      if (!RegisterNewInst(*inst, storage, wanted.isEmpty() ? inst->Name : wanted, name, nullptr))
        return nullptr;
    }
    inst->Name = name;
    inst->Set存储位置(storage);
    m_host->OpenInstudioTab(inst);
    return inst;
  }
  bool approved(const TInst &inst) {
    const QString path = TaskFilePath(inst.Name);
    return m_session->isr().LoadInstLocalTry(CurrentUserCode(), CurrentPassword(), inst.Name,
                                             FileMD5Hex(path), GetFileTimeText(path, 2));
  }
  QString exportFolder() { return m_session->program().path() + u"导出/"_s; }
  std::unique_ptr<ServiceSession> m_session;
  std::unique_ptr<CommandHostStub> m_host;
};

void TestStorageCommands::saveNotStored() {
  TInst *inst = MakeFixtureTask();
  inst->Set存储位置(u'-');
  m_host->OpenInstudioTab(inst);
  ScriptedPrompter prompts;
  SaveActiveTask(*m_host);
  QCOMPARE(prompts.shown().size(), 1);
  QCOMPARE(prompts.lastText(), u"当前不支持存储！"_s);
  QCOMPARE(prompts.shown().first().caption, u"提示"_s);
  QCOMPARE(prompts.shown().first().icon, PromptIcon::Error);
}

void TestStorageCommands::saveLocalAccepted() {
  TInst *inst = openRegistered(u'地');
  QVERIFY(inst);
  const QString path = TaskFilePath(inst->Name);
  const QByteArray before = readAll(path);
  QVERIFY(approved(*inst));
  // The task file and its folders are the owner's alone, also when an earlier version left
  // them readable by everyone.
  QCOMPARE(fileMode(path), 0600);
  QCOMPARE(fileMode(AccountTaskFolder(CurrentUserCode())), 0700);
  QCOMPARE(fileMode(AppPaths::datasFolder()), 0700);
  for (const auto &[file, mode] : {std::pair{path, 0644},
                                   {AppPaths::datasFolder(), 0755},
                                   {AccountTaskFolder(CurrentUserCode()), 0755}})
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode), 0);
  // A change that the file must carry: the students and head teachers drawn together.
  inst->生师ExecTogether = true;
  ScriptedPrompter prompts;
  SaveActiveTask(*m_host);
  QCOMPARE(texts(prompts), QStringList{u"保存成功！"_s});
  QCOMPARE(prompts.shown().first().icon, PromptIcon::Information);
  QVERIFY(readAll(path) != before);
  QCOMPARE(fileMode(path), 0600);
  QCOMPARE(fileMode(AccountTaskFolder(CurrentUserCode())), 0700);
  QCOMPARE(fileMode(AppPaths::datasFolder()), 0700);
  // The file's last-write time is the one the service returned with the new digest.
  QVERIFY(approved(*inst));
  QVERIFY(pendingFiles(AccountTaskFolder(CurrentUserCode())).isEmpty());
}

void TestStorageCommands::saveLocalRefusedKeepsTheOldFile() {
  TInst *inst = openRegistered(u'地');
  QVERIFY(inst);
  const QString path = TaskFilePath(inst->Name);
  const QByteArray before = readAll(path);
  inst->生师ExecTogether = true;
  m_session->service().injectFault(u"SaveInstLocal"_s, FaultKind::Refuse);
  ScriptedPrompter prompts;
  SaveActiveTask(*m_host);
  QCOMPARE(texts(prompts), QStringList{u"保存失败！"_s});
  QCOMPARE(prompts.shown().first().caption, u"错误"_s);
  QCOMPARE(prompts.shown().first().icon, PromptIcon::Error);
  // The old file and the digest the service knows still go together.
  QCOMPARE(readAll(path), before);
  QVERIFY(approved(*inst));
  QVERIFY(pendingFiles(AccountTaskFolder(CurrentUserCode())).isEmpty());
}

void TestStorageCommands::saveServer() {
  TInst *inst = openRegistered(u'网');
  QVERIFY(inst);
  {
    ScriptedPrompter prompts;
    SaveActiveTask(*m_host);
    QCOMPARE(texts(prompts), QStringList{u"保存成功！"_s});
  }
  m_session->service().injectFault(u"SaveInstSvr"_s, FaultKind::Refuse);
  ScriptedPrompter prompts;
  SaveActiveTask(*m_host);
  // The service's own error text.
  QCOMPARE(texts(prompts), QStringList{u"服务拒绝，请稍后重试！"_s});
  QCOMPARE(prompts.shown().first().caption, u"错误"_s);
  QCOMPARE(prompts.shown().first().icon, PromptIcon::Error);
}

void TestStorageCommands::exportFileNames_data() {
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<QString>("file");
  QTest::newRow("no extension") << u"/d/a"_s << u"/d/a.xls"_s;
  QTest::newRow("upper case") << u"/d/a.XLS"_s << u"/d/a.XLS"_s;
  QTest::newRow("xlsx") << u"/d/a.xlsx"_s << u"/d/a.xlsx.xls"_s;
  QTest::newRow("ends in xls without dot") << u"/d/axls"_s << u"/d/axls"_s;
  QTest::newRow("mixed case") << u"/d/结果.Xls"_s << u"/d/结果.Xls"_s;
}

void TestStorageCommands::exportFileNames() {
  QFETCH(QString, chosen);
  QFETCH(QString, file);
  QCOMPARE(ExportFileName(chosen), file);
}

void TestStorageCommands::exportKeepsAnExistingWorkbookOnNo() {
  TInst *inst = MakeFixtureTask();
  m_host->OpenInstudioTab(inst);
  QDir().mkpath(exportFolder());
  const QString file = exportFolder() + u"旧结果.xls"_s;
  QVERIFY(wbtest::writeFile(file, "old"));
  ScriptedFileChooser chooser;
  chooser.saveAnswer = exportFolder() + u"旧结果"_s;
  const int records = int(m_session->service().isr().usageLog(u"usage"_s).size());
  ScriptedPrompter prompts;
  prompts.answer(PromptAnswer::No);
  ExportActiveResult(*m_host);
  QCOMPARE(chooser.proposed, inst->Name + u"_分班结果"_s);
  QCOMPARE(chooser.filter, u"Microsoft Excel Workbook (*.xls)|*.XLS"_s);
  QCOMPARE(texts(prompts), QStringList{u"已存在同名文件,继续执行将导致原文件被删除！是否继续?"_s});
  QCOMPARE(prompts.shown().first().buttons, PromptButtons::YesNo);
  QCOMPARE(readAll(file), QByteArray("old"));
  QCOMPARE(m_session->service().isr().usageLog(u"usage"_s).size(), records);
}

void TestStorageCommands::exportWithAFailedRecordLeavesTheOldWorkbook_data() {
  // A transport failure, or the service refusing the record: the operator is told why.
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("told");
  QTest::newRow("connection") << int(FaultKind::Http503) << u"服务连接失败，请检查网络"_s;
  QTest::newRow("refusal") << int(FaultKind::SoapFault) << u"injected fault"_s;
}

void TestStorageCommands::exportWithAFailedRecordLeavesTheOldWorkbook() {
  QFETCH(int, kind);
  QFETCH(QString, told);
  TInst *inst = MakeFixtureTask();
  m_host->OpenInstudioTab(inst);
  QDir().mkpath(exportFolder());
  const QString file = exportFolder() + u"结果.xls"_s;
  QVERIFY(wbtest::writeFile(file, "old"));
  ScriptedFileChooser chooser;
  chooser.saveAnswer = file;
  CaughtUrls urls;
  m_session->service().injectFault(u"WriteUserLog"_s, FaultKind(kind));
  ScriptedPrompter prompts;
  prompts.answer(PromptAnswer::Yes);
  ExportActiveResult(*m_host);
  QCOMPARE(texts(prompts),
           (QStringList{u"已存在同名文件,继续执行将导致原文件被删除！是否继续?"_s, told}));
  QCOMPARE(readAll(file), QByteArray("old"));
  QVERIFY(pendingFiles(exportFolder()).isEmpty());
  QVERIFY(urls.opened.isEmpty());
  QVERIFY(m_host->allEnabled());
}

void TestStorageCommands::exportWritesOpensAndRecords() {
  TInst *inst = MakeFixtureTask();
  m_host->OpenInstudioTab(inst);
  ClientUser().TipInfo.ExportAfterMessage = u"导出完成，请妥善保管名单"_s;
  ClientUser().TipInfo.ExportAfterPage = u"https://example.com/export"_s;
  QDir().mkpath(exportFolder());
  const QString file = exportFolder() + u"新结果.xls"_s;
  QVERIFY(wbtest::writeFile(file, "old"));
  ScriptedFileChooser chooser;
  chooser.saveAnswer = exportFolder() + u"新结果.xls"_s;
  QStringList notices;
  CaughtUrls urls;
  ModalHookScope modal([&](QDialog &d) {
    if (auto *m = qobject_cast<TFMMessage *>(&d))
      notices.append(m->lbText->text());
    return int(QDialog::Accepted);
  });
  ScriptedPrompter prompts;
  prompts.answer(PromptAnswer::Yes);
  ExportActiveResult(*m_host);
  QCOMPARE(texts(prompts), (QStringList{u"已存在同名文件,继续执行将导致原文件被删除！是否继续?"_s,
                                        u"分班结果已成功导出!"_s}));
  QCOMPARE(notices, QStringList{u"导出完成，请妥善保管名单"_s});
  QCOMPARE(urls.opened, (QStringList{u"https://example.com/export"_s, file}));
  QCOMPARE(m_session->service().isr().usageLog(u"usage"_s).last(),
           u"导出结果@本地\t"_s + inst->Name);
  const QStringList sheets = linesStarting(xlsDump(file), u"sheet "_s);
  QCOMPARE(sheets, (QStringList{u"sheet 0 \"全体名单\""_s, u"sheet 1 \"1班\""_s,
                                u"sheet 2 \"2班\""_s, u"sheet 3 \"3班\""_s, u"sheet 4 \"4班\""_s,
                                u"sheet 5 \"分班结果汇总\""_s}));
  QVERIFY(pendingFiles(exportFolder()).isEmpty());
  // The workbook is the operator's document: the folder's usual rules (the umask) apply.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  QCOMPARE(fileMode(file), int(0666 & ~mask));

  // No program opens the workbook: the operator is told where it is.
  urls.opens = false;
  urls.opened.clear();
  prompts.clear();
  prompts.answer(PromptAnswer::Yes);
  ExportActiveResult(*m_host);
  QCOMPARE(urls.opened.last(), file);
  QCOMPARE(texts(prompts), (QStringList{u"已存在同名文件,继续执行将导致原文件被删除！是否继续?"_s,
                                        u"分班结果已成功导出!"_s,
                                        u"没有能打开导出文件的程序，导出的文件保存在：\n"_s +
                                            QDir::toNativeSeparators(file)}));
}

void TestStorageCommands::openRefused() {
  TInst *inst = openRegistered(u'网');
  QVERIFY(inst);
  const QString name = inst->Name;
  // The page closed and the task gone: only the service has it.
  m_host.reset();
  m_host = std::make_unique<CommandHostStub>();
  SetCurrentInst(inst);
  InstManager()->RemoveInst(inst);
  const int open = InstManager()->Count();
  m_session->service().injectFault(u"LoadInstSvr"_s, FaultKind::Refuse);
  ModalHookScope choose(openDialogChoosing(u"网络"_s, name));
  ScriptedPrompter prompts;
  OpenStoredTask(*m_host);
  QCOMPARE(texts(prompts), QStringList{u"打开失败！"_s});
  QCOMPARE(prompts.shown().first().caption, u"提示"_s);
  QCOMPARE(prompts.shown().first().icon, PromptIcon::Error);
  QCOMPARE(InstManager()->Count(), open);
  QCOMPARE(m_host->pg->count(), 0);
  QVERIFY(m_host->allEnabled());
}

void TestStorageCommands::openRefusedCallerSaysWhy() {
  TInst *inst = openRegistered(u'地');
  QVERIFY(inst);
  const QString name = inst->Name;
  const QByteArray before = readAll(TaskFilePath(name));
  m_host.reset();
  m_host = std::make_unique<CommandHostStub>();
  SetCurrentInst(inst);
  InstManager()->RemoveInst(inst);
  // The service refuses the caller (not the file): the open fails with the service's reason,
  // and the task file stays as it was.
  m_session->service().injectFault(u"LoadInstLocalTry"_s, FaultKind::SoapFault);
  ModalHookScope choose(openDialogChoosing(u"本地"_s, name));
  {
    ScriptedPrompter prompts;
    OpenStoredTask(*m_host);
    QCOMPARE(prompts.shown().size(), 1);
    QVERIFY2(prompts.lastText().startsWith(u"打开失败！\n"_s), qPrintable(prompts.lastText()));
    QCOMPARE(m_host->pg->count(), 0);
  }
  QCOMPARE(readAll(TaskFilePath(name)), before);
  ScriptedPrompter prompts;
  OpenStoredTask(*m_host);
  QVERIFY2(prompts.shown().isEmpty(), qPrintable(prompts.lastText()));
  QCOMPARE(m_host->pg->count(), 1);
}

void TestStorageCommands::storedNamesBeyondTheLimitsOpenAndSave() {
  // A task stored before the name limits: a class name of 101 characters, a task name of 81.
  const QString longClass = QString(100, QChar(u'甲')) + u"4"_s;
  const QString name = QString(80, QChar(u'乙')) + u"1"_s;
  TInst *made = MakeFixtureTask();
  QByteArray text = QJsonDocument(made->SaveToJosn()).toJson();
  text.replace("\"4班", "\"" + longClass.toUtf8());
  const QJsonDocument doc = QJsonDocument::fromJson(text);
  QVERIFY(doc.isObject());
  SetCurrentInst(made);
  InstManager()->RemoveInst(made);
  std::unique_ptr<ISr> isr = GetISr();
  QCOMPARE(CommitLocalTaskFile(
               *isr, name, [&](const QString &path) { SaveCompressedJsonFile(path, doc); },
               [&](const QString &digest, QString &time) {
                 return isr->NewInstLocal(CurrentUserCode(), CurrentPassword(), name, digest, 4,
                                          120, time);
               }),
           TLocalCommit::Done);

  auto open = [&] {
    m_host.reset();
    m_host = std::make_unique<CommandHostStub>();
    ModalHookScope choose(openDialogChoosing(u"本地"_s, name));
    ScriptedPrompter prompts;
    OpenStoredTask(*m_host);
    if (!prompts.shown().isEmpty())
      qWarning() << prompts.lastText();
    return m_host->ActiveInst();
  };
  TInst *opened = open();
  QVERIFY(opened);
  QCOMPARE(opened->Bans()->Items().at(3)->Name(), longClass);
  opened->生师ExecTogether = !opened->生师ExecTogether;
  const bool changed = opened->生师ExecTogether;
  {
    ScriptedPrompter prompts;
    SaveActiveTask(*m_host);
    QCOMPARE(texts(prompts), QStringList{u"保存成功！"_s});
  }
  m_host.reset();
  SetCurrentInst(opened);
  InstManager()->RemoveInst(opened);
  TInst *again = open();
  QVERIFY(again);
  QCOMPARE(again->Bans()->Items().at(3)->Name(), longClass);
  QCOMPARE(again->生师ExecTogether, changed);
}

void TestStorageCommands::twoAccountsKeepTheirLocalTasksApart() {
  // A second account of the brand, with the demonstration account's password.
  SqliteDb(m_session->dataFolder() + u"/localservice.sqlite"_s)
      .exec("INSERT INTO accounts(usercode, brand, mp, salt, hash, iterations, profile) "
            "SELECT 'second', brand, '13900139000', salt, hash, iterations, profile "
            "FROM accounts WHERE usercode = 'demo'");
  const QString demoPassword = CurrentPassword();
  TInst *first = openRegistered(u'地');
  QVERIFY(first);
  const QString name = first->Name;
  const QByteArray firstBytes = readAll(TaskFilePath(name));

  // The second account, on the same installation, makes a task of the same name and saves it.
  SetCurrentAccount(u"second"_s, u"pelsa-demo"_s);
  TInst *second = openRegistered(u'地', name);
  QVERIFY(second);
  QCOMPARE(second->Name, name);
  second->生师ExecTogether = true;
  {
    ScriptedPrompter prompts;
    SaveActiveTask(*m_host);
    QCOMPARE(texts(prompts), QStringList{u"保存成功！"_s});
  }
  QVERIFY(approved(*second));

  // The first account's file is as it was and still opens.
  SetCurrentAccount(u"demo"_s, demoPassword);
  QCOMPARE(readAll(TaskFilePath(name)), firstBytes);
  QVERIFY(approved(*first));
  // How often the account's local list holds the task, and whether it holds the stranger.
  const QString stranger = u"别人的任务"_s;
  auto listed = [&] {
    QStringList names;
    for (const TInstXInfo &i : AccountLocalInstXInfos(u'■'))
      names.append(i.Name);
    return std::pair{int(names.count(name)), names.contains(stranger)};
  };
  QCOMPARE(listed(), std::pair(1, false));

  // An earlier version kept the file in the task folder itself, beside a file the account
  // never registered: the account lists and opens its own, and saves it into its folder.
  const QString shared = SharedTaskFilePath(name);
  QVERIFY(QFile::rename(TaskFilePath(name), shared));
  QVERIFY(wbtest::writeFile(SharedTaskFilePath(stranger), firstBytes));
  QCOMPARE(listed(), std::pair(1, false));
  m_host.reset();
  m_host = std::make_unique<CommandHostStub>();
  for (TInst *inst : {first, second}) {
    SetCurrentInst(inst);
    InstManager()->RemoveInst(inst);
  }
  ModalHookScope choose(openDialogChoosing(u"本地"_s, name));
  {
    ScriptedPrompter prompts;
    OpenStoredTask(*m_host);
    QVERIFY2(prompts.shown().isEmpty(), qPrintable(prompts.lastText()));
  }
  TInst *opened = m_host->ActiveInst();
  QVERIFY(opened);
  QCOMPARE(opened->Name, name);
  ScriptedPrompter prompts;
  SaveActiveTask(*m_host);
  QCOMPARE(texts(prompts), QStringList{u"保存成功！"_s});
  QVERIFY(QFile::exists(TaskFilePath(name)));
  QVERIFY(approved(*opened));
  // The shared file is left as it was.
  QCOMPARE(readAll(shared), firstBytes);
  QCOMPARE(listed(), std::pair(1, false));
}

QTEST_MAIN(TestStorageCommands)
#include "test_storagecommands.moc"
