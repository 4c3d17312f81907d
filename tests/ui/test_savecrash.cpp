// A save or export killed at a chosen moment: a child process (this program started with
// "--child") saves or exports a task against the local service of the test, and kills itself
// with SIGKILL at a commit point (before the service call, after it, after the rename). The
// next start (TClientProgram's settling) must then leave no pending file, and the task must
// open as it was before the save or as it is after it.
//
// The same program, started with "--kill-loop N [save|export [CLOCK-SECS]]", is the kill loop
// of tools/save-kill-loop: it kills a child that saves (or exports) over and over at N random
// moments, with the service's clock CLOCK-SECS off the client's, and prints what each next
// start found.

#include "app/clientprogram.h"
#include "foundation/apppaths.h"
#include "foundation/basics.h"
#include "foundation/kwerror.h"
#include "foundation/wholefile.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/rawworkbook.h"
#include "service/clientuser.h"
#include "service/cuclasses.h"
#include "service/currentaccount.h"
#include "service/installsettings.h"
#include "support/fixturetask.h"
#include "support/scriptedfilechooser.h"
#include "support/scriptedprompter.h"
#include "support/workbookbuilders.h"
#include "ui/commandhoststub.h"
#include "ui/main/storagecommands.h"
#include "ui/opentaskpick.h"
#include "ui/servicesession.h"
#include "ui/widgets/modal.h"
#include "ui/wizard/newtaskcreation.h"
#include "ui/wizardtestdata.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList kPointNames{u"BeforeConfirm"_s, u"AfterConfirm"_s, u"AfterPutInPlace"_s};

QString pointName(TCommitPoint p) {
  return kPointNames.at(int(p));
}

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The logged-in account's task folder, where its pending task files and all the records are.
QString taskFolder() {
  return AccountTaskFolder(CurrentUserCode());
}

// Hidden files in a folder: pending files and their records.
QStringList pendingFiles(const QString &folder) {
  return QDir(folder).entryList({u".*"_s}, QDir::Files | QDir::Hidden);
}

QString exportFolder() {
  return AppPaths::programFolder() + u"导出/"_s;
}

// Every pending file in the task folder and the export folder.
QStringList allPendingFiles() {
  return pendingFiles(taskFolder()) + pendingFiles(exportFolder());
}

// --- the child ------------------------------------------------------------------------

// --child save|export ENDPOINT PROGRAM-FOLDER PLACE NAME POINT|loop EXPORT-FILE
// With a point: changes the task, saves or exports it once, dying at that point (exit code
// 3 when the point never came). With "loop": prints "ready" and saves or exports, the task
// changed each time, until it is killed.
int runChild(const QStringList &a) {
  if (a.size() != 9)
    return 2;
  const bool exporting = a[2] == u"export"_s;
  AppPaths::setProgramFolder(a[4]);
  InstallSettings settings;
  settings.endpoint = a[3];
  setInstallSettings(settings);
  ServiceSession::LogInAsDemo(a[3]);
  TInst *inst = MakeFixtureTask();
  inst->Name = a[6];
  inst->Set存储位置(a[5].at(0));
  auto host = std::make_unique<CommandHostStub>();
  host->OpenInstudioTab(inst);
  ScriptedPrompter prompts;
  ScriptedFileChooser chooser;
  chooser.saveAnswer = a[8];
  CaughtUrls urls;
  ModalHookScope modal([](QDialog &) { return int(QDialog::Accepted); });
  auto act = [&] {
    if (!exporting)
      return SaveActiveTask(*host);
    prompts.clear();
    prompts.answer(PromptAnswer::Yes); // the overwrite question
    ExportActiveResult(*host);
  };
  if (a[7] == u"loop"_s) {
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
      inst->生师ExecTogether = !inst->生师ExecTogether;
      act();
    }
  }
  const int point = kPointNames.indexOf(a[7]);
  if (point < 0)
    return 2;
  setCommitPointHook([point](TCommitPoint p) {
    if (int(p) == point)
      std::raise(SIGKILL);
  });
  inst->生师ExecTogether = true;
  act();
  setCommitPointHook({});
  host.reset();
  ModelShutdown();
  return 3;
}

// Starts the child; empty when it would not start.
std::unique_ptr<QProcess> startChild(ServiceSession &session, const QString &action, QChar place,
                                     const QString &name, const QString &point,
                                     const QString &exportFile) {
  auto child = std::make_unique<QProcess>();
  child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child->start(QCoreApplication::applicationFilePath(),
               {u"--child"_s, action, session.service().endpoint(), session.program().path(),
                QString(place), name, point, exportFile});
  if (!child->waitForStarted(30000))
    return {};
  return child;
}

// A fixture task registered with the service under place (its name made unique); the task
// itself is closed again, so that only the file or the service holds it.
QString registerTask(QChar place) {
  TInst *inst = MakeFixtureTask();
  ClientUser().存储位置 = u'■';
  QString name;
  {
    ScriptedPrompter quiet;
    if (!RegisterNewInst(*inst, place, inst->Name, name, nullptr))
      return {};
  }
  SetCurrentInst(inst);
  InstManager()->RemoveInst(inst);
  return name;
}

// Opens the task through the open command as the operator does: the task opened, or null
// (the messages shown in *shown).
TInst *openTask(CommandHostStub &host, QChar place, const QString &name, QStringList *shown) {
  ModalHookScope choose([&](QDialog &d) {
    auto *dlg = qobject_cast<TfmOpenDialog *>(&d);
    if (!dlg)
      return int(QDialog::Rejected);
    PickInOpenDialog(*dlg, place == u'地' ? u"本地"_s : u"网络"_s, name);
    return dlg->result();
  });
  ScriptedPrompter prompts;
  OpenStoredTask(host);
  if (shown)
    *shown = texts(prompts);
  return host.pg->count() > 0 ? host.ActiveInst() : nullptr;
}

// Closes the pages of host and frees their tasks.
void closeAll(std::unique_ptr<CommandHostStub> &host) {
  QList<TInst *> tasks;
  for (int i = 0; i < host->pg->count(); ++i)
    tasks.append(static_cast<TInstudioTab *>(host->pg->widget(i))->Inst());
  host.reset();
  for (TInst *inst : tasks) {
    SetCurrentInst(inst);
    InstManager()->RemoveInst(inst);
  }
}

// --- the kill loop ----------------------------------------------------------------------

bool readableWorkbook(const QString &file) {
  try {
    return openRawWorkbook(file) != nullptr;
  } catch (const KwError &) {
    return false;
  }
}

qint64 median(QList<qint64> v) {
  if (v.isEmpty())
    return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

qint64 longest(const QList<qint64> &v) {
  return v.isEmpty() ? 0 : *std::max_element(v.begin(), v.end());
}

// --kill-loop N [save|export [CLOCK-SECS]]: N kills at random moments of a child that saves
// (exports) over and over, each followed by a next start; prints the figures, exit code 1 when a
// task could not be opened or a pending file stayed.
int runKillLoop(const QStringList &a) {
  const int rounds = a.size() > 2 ? a[2].toInt() : 200;
  const QString action = a.size() > 3 ? a[3] : u"save"_s;
  // The service's clock this many seconds off the client's (ahead when positive).
  const qint64 clockOffset = a.size() > 4 ? a[4].toLongLong() : 0;
  ServiceSession session;
  session.advance(clockOffset);
  const QString name = registerTask(u'地');
  if (name.isEmpty()) {
    std::printf("the task could not be registered\n");
    return 2;
  }
  QDir().mkpath(exportFolder());
  const QString exportFile = exportFolder() + u"结果.xls"_s;
  const QString taskFile = TaskFilePath(name);
  int killed = 0, leftPending = 0, finishedAtStart = 0, unopenable = 0, pendingAfter = 0,
      badWorkbooks = 0, waiting = 0;
  QList<qint64> settleMs, tries;
  QElapsedTimer clock;
  clock.start();
  for (int round = 0; round < rounds; ++round) {
    auto child = startChild(session, action, u'地', name, u"loop"_s, exportFile);
    if (!child || !child->waitForReadyRead(120000)) {
      std::printf(
          "\nround %d: the child %s\n", round + 1,
          !child ? "did not start"
          : child->state() == QProcess::NotRunning
              ? qPrintable(u"ended before it was ready, exit code %1"_s.arg(child->exitCode()))
              : "was not ready within 120 s");
      return 2;
    }
    // A random moment within the next few saves.
    QThread::msleep(QRandomGenerator::global()->bounded(1500u));
    const qint64 pid = child->processId();
    if (pid <= 0 || child->state() != QProcess::Running) {
      std::printf("\nround %d: the child ended on its own, exit code %d\n", round + 1,
                  child->exitCode());
      return 2;
    }
    ::kill(pid_t(pid), SIGKILL);
    child->waitForFinished(30000);
    ++killed;
    if (!allPendingFiles().isEmpty())
      ++leftPending;
    const QByteArray before = readAll(taskFile);
    // The next start logs in anew (the children's logins may have ended this program's
    // session by now: an account keeps a bounded number of live sessions).
    ServiceSession::LogInAsDemo(session.service().endpoint());
    QElapsedTimer settling;
    settling.start();
    const int asked = session.service().requestCount(u"LoadInstLocalTry"_s);
    waiting += int(TClientProgram::SettleLeftPendingFiles().size()); // the next start
    settleMs.append(settling.elapsed());
    tries.append(session.service().requestCount(u"LoadInstLocalTry"_s) - asked);
    if (readAll(taskFile) != before)
      ++finishedAtStart;
    const QStringList left = allPendingFiles();
    if (!left.isEmpty() && pendingAfter == 0)
      std::printf("\nround %d left: %s\n", round + 1, qPrintable(left.join(u' ')));
    pendingAfter += int(left.size());
    auto host = std::make_unique<CommandHostStub>();
    if (!openTask(*host, u'地', name, nullptr))
      ++unopenable;
    closeAll(host);
    if (QFileInfo::exists(exportFile) && !readableWorkbook(exportFile))
      ++badWorkbooks;
    std::printf("\rround %d/%d", round + 1, rounds);
    std::fflush(stdout);
  }
  std::printf("\n%s kills: %d (%.0f s), the service's clock %+lld s off the client's\n"
              "  kills that left a pending file: %d\n"
              "  pending saves put in place by the next start: %d\n"
              "  tasks the next start left waiting: %d\n"
              "  tasks that could not be opened after the next start: %d\n"
              "  pending files after the next start: %d\n"
              "  exported workbooks that could not be read: %d\n"
              "  settling at the next start: median %lld ms, longest %lld ms\n"
              "  approvals asked of the service by a settling: median %lld, most %lld\n",
              qPrintable(action), killed, clock.elapsed() / 1000.0, (long long)clockOffset,
              leftPending, finishedAtStart, waiting, unopenable, pendingAfter, badWorkbooks,
              median(settleMs), longest(settleMs), median(tries), longest(tries));
  ModelShutdown();
  return unopenable == 0 && pendingAfter == 0 && badWorkbooks == 0 ? 0 : 1;
}

} // namespace

class TestSaveCrash : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { m_session = std::make_unique<ServiceSession>(); }
  void cleanupTestCase() { m_session.reset(); }
  // Each case starts without pending files, whatever the case before it left.
  void init() {
    for (const QString &folder : {taskFolder(), exportFolder()})
      for (const QString &name : pendingFiles(folder))
        QFile::remove(folder + name);
  }
  void cleanup() { ModelShutdown(); }

  void killedSave_data();
  void killedSave();
  void killedExport_data();
  void killedExport();

private:
  // Runs the child to its death at point; false (with the reason logged) when it did not die
  // by the signal.
  bool killChildAt(const QString &action, QChar place, const QString &name, TCommitPoint point,
                   const QString &exportFile = {}) {
    auto child = startChild(*m_session, action, place, name, pointName(point), exportFile);
    if (!child)
      return false;
    if (!child->waitForFinished(180000))
      return false;
    if (child->exitStatus() != QProcess::CrashExit) {
      qWarning() << "the child ended with" << child->exitCode() << "instead of being killed";
      return false;
    }
    return true;
  }
  std::unique_ptr<ServiceSession> m_session;
};

void TestSaveCrash::killedSave_data() {
  QTest::addColumn<QChar>("place");
  QTest::addColumn<TCommitPoint>("point");
  QTest::addColumn<bool>("start");   // the next start settles, else the open alone
  QTest::addColumn<int>("waiting");  // pending files (with records) the kill left
  QTest::addColumn<bool>("changed"); // the task opens as saved, else as before
  const QChar local = u'地', server = u'网';
  QTest::newRow("local, before the call")
      << local << TCommitPoint::BeforeConfirm << true << 2 << false;
  QTest::newRow("local, after the call")
      << local << TCommitPoint::AfterConfirm << true << 2 << true;
  QTest::newRow("local, after the call, opened before any start")
      << local << TCommitPoint::AfterConfirm << false << 2 << true;
  QTest::newRow("local, after the rename")
      << local << TCommitPoint::AfterPutInPlace << true << 0 << true;
  QTest::newRow("server, before the call")
      << server << TCommitPoint::BeforeConfirm << true << 0 << false;
  QTest::newRow("server, after the call")
      << server << TCommitPoint::AfterConfirm << true << 0 << true;
}

void TestSaveCrash::killedSave() {
  QFETCH(QChar, place);
  QFETCH(TCommitPoint, point);
  QFETCH(bool, start);
  QFETCH(int, waiting);
  QFETCH(bool, changed);
  const QString name = registerTask(place);
  QVERIFY(!name.isEmpty());
  QVERIFY(killChildAt(u"save"_s, place, name, point));
  QCOMPARE(int(pendingFiles(taskFolder()).size()), waiting);
  if (start) {
    TClientProgram::SettleLeftPendingFiles();
    QCOMPARE(pendingFiles(taskFolder()), QStringList());
  }
  auto host = std::make_unique<CommandHostStub>();
  QStringList shown;
  TInst *opened = openTask(*host, place, name, &shown);
  QCOMPARE(shown, QStringList());
  QVERIFY(opened);
  QCOMPARE(opened->生师ExecTogether, changed);
  QCOMPARE(pendingFiles(taskFolder()), QStringList());
  closeAll(host);
}

void TestSaveCrash::killedExport_data() {
  QTest::addColumn<TCommitPoint>("point");
  QTest::addColumn<bool>("replaced");
  QTest::newRow("before the usage record") << TCommitPoint::BeforeConfirm << false;
  QTest::newRow("after the usage record") << TCommitPoint::AfterConfirm << false;
  QTest::newRow("after the rename") << TCommitPoint::AfterPutInPlace << true;
}

void TestSaveCrash::killedExport() {
  QFETCH(TCommitPoint, point);
  QFETCH(bool, replaced);
  const QString name = registerTask(u'地');
  QVERIFY(!name.isEmpty());
  QDir().mkpath(exportFolder());
  const QString file = exportFolder() + name + u"_分班结果.xls"_s;
  QVERIFY(wbtest::writeFile(file, "old"));
  QVERIFY(killChildAt(u"export"_s, u'地', name, point, file));
  // The workbook and its record, beside each other.
  QCOMPARE(pendingFiles(exportFolder()).size(), replaced ? 0 : 2);
  TClientProgram::SettleLeftPendingFiles();
  QCOMPARE(allPendingFiles(), QStringList());
  // The chosen name holds the old file or the whole new workbook, never a part of one.
  if (replaced)
    QVERIFY(readableWorkbook(file));
  else
    QCOMPARE(readAll(file), QByteArray("old"));
}

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() > 1 && args[1] == u"--child"_s)
    return runChild(args);
  if (args.size() > 1 && args[1] == u"--kill-loop"_s)
    return runKillLoop(args);
  TestSaveCrash test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "test_savecrash.moc"
