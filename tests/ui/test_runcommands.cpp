// The run commands of the main window against the local service in process: the
// announcements of limited runs, a run that raises, the clear question before a run, the
// bounded report retries, the joint mode's hooks, the live draw switch and the clear and
// undo-reset commands.

#include "engine/bzrdraw.h"
#include "engine/evo.h"
#include "foundation/kwerror.h"
#include "model/ban.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/student.h"
#include "service/clientuser.h"
#include "service/installsettings.h"
#include "support/fixturetask.h"
#include "support/scriptedprompter.h"
#include "ui/commandhoststub.h"
#include "ui/main/runcommands.h"
#include "ui/recordingforms.h"
#include "ui/servicesession.h"
#include "ui/widgets/fmmessage.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/shadowlabel.h"
#include "ui/wizardtestdata.h"

#include <QJsonDocument>
#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the division, draw, clear and undo commands on a fixture task through a stub host, and
// checks the prompts, hook numbers, service log entries, host state and placements they leave. One
// ServiceSession serves the whole class, so its logs grow from test to test and counts are
// compared with a figure read beforehand. The host is new for each test. A prompter, and Notices
// where message forms matter, must be in place before a command starts. In the recorded hooks, 1
// and 3 go with clearing students and head teachers, 2 and 4 with running them.
FixtureTaskOptions undivided() {
  FixtureTaskOptions o;
  o.divide = false;
  o.drawHeadTeachers = false;
  return o;
}

// The service's notices and pages of one command: message forms answered at once and
// recorded, addresses recorded instead of opened.
struct Notices {
  QStringList messages;
  CaughtUrls urls;
  // Each dialog is answered with Accepted so that none blocks the test, but only message forms are
  // recorded. The hook is the last member and so is destroyed first, while messages still exists.
  // It holds this, so a Notices must stay where it was built.
  ModalHookScope modal{[this](QDialog &d) {
    if (auto *m = qobject_cast<TFMMessage *>(&d))
      messages.append(m->lbText->text());
    return int(QDialog::Accepted);
  }};
};

// A null SettledBan marks a student without a class. For a task with no students the answer is
// true.
bool everyStudentPlaced(const TInst &inst) {
  for (const TStudent *s : inst.Students())
    if (!s->SettledBan)
      return false;
  return true;
}

// The hook numbers of a recording log, runs of the same number folded into one.
QList<int> hookSequence(const QStringList &log) {
  QList<int> out;
  for (const QString &entry : log) {
    // The number is what follows the last colon. Text that is not a number counts as 0.
    const int hook = entry.section(u':', -1).toInt();
    // Only neighbours are folded: 1, 1, 2, 2, 1 becomes 1, 2, 1, so a hook raised again later
    // still shows.
    if (out.isEmpty() || out.last() != hook)
      out.append(hook);
  }
  return out;
}

// What the engine sees of the window while a run lasts.
CommandHostStub *gHost = nullptr;
// Keeps its value from one run to the next. A test with several runs sets it back to false before
// each, or a run that never reaches the hook would pass on the earlier value.
bool gDisabledDuringRun = false;
void noteWindowState(TEVO &) {
  // Without a host the answer is false, so a test that expects true has to set gHost before the
  // run.
  gDisabledDuringRun = gHost && gHost->allDisabled();
}
void failingRun(TEVO &evo) {
  // Noted before the throw, so that the test can tell the window was disabled even though the run
  // fails.
  noteWindowState(evo);
  throw KwError(u"测试引发的异常"_s);
}

} // namespace

class TestRunCommands : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { m_session = std::make_unique<ServiceSession>(); }
  void cleanupTestCase() { m_session.reset(); }
  void init() { m_host = std::make_unique<CommandHostStub>(); }
  // Runs after a failed test too, so an early return leaves no hook behind. The globals are let go
  // first, because gHost and a live-draw function can refer to the host destroyed next. The host
  // with its tabs goes before the model is shut down.
  void cleanup() {
    TEVO::AttributeItemsHook = nullptr;
    gHost = nullptr;
    setRunLiveDraw({});
    m_host.reset();
    ModelShutdown();
  }

  void announcementTexts_data();
  void announcementTexts();
  void limitedRunsAnnouncedAndReported();
  void teacherDrawAnnounced();
  void runThatRaises();
  void clearQuestionBeforeARun();
  void linkedTeachersFallbackNoticedOnceBeforeTheRun();
  void reportRetriesAreBounded_data();
  void reportRetriesAreBounded();
  void jointModeRaisesBothHooksStudentsFirst();
  void liveDrawSwitch();
  void clearAndUndoCommands_data();
  void clearAndUndoCommands();
  void successFigures();

private:
  // The tab belongs to the host of the moment, while the task outlives it: teacherDrawAnnounced
  // opens the same task again in a second host.
  TInst *openTask(const FixtureTaskOptions &o) {
    TInst *inst = MakeFixtureTask(o);
    m_host->OpenInstudioTab(inst);
    return inst;
  }
  QStringList log(const QString &kind) { return m_session->service().isr().usageLog(kind); }
  std::unique_ptr<ServiceSession> m_session;
  std::unique_ptr<CommandHostStub> m_host;
};

// A limit of -1 means no limit and gives no text. Otherwise the text names limit and run, such as
// 3-1, and the last run adds the sentence about the lock. With a limit of 1 the pair of numbers is
// left out. In 12/10 both numbers have two digits and the run is not the last.
void TestRunCommands::announcementTexts_data() {
  QTest::addColumn<int>("limit");
  QTest::addColumn<int>("done");
  QTest::addColumn<bool>("teacher");
  QTest::addColumn<QString>("text");
  QTest::newRow("no limit") << -1 << 0 << false << QString();
  QTest::newRow("1/1") << 1 << 1 << false << u"执行成功！分班结果正式生效锁定！"_s;
  QTest::newRow("3/1") << 3 << 1 << false << u"分班操作3-1执行成功！"_s;
  QTest::newRow("3/2") << 3 << 2 << false << u"分班操作3-2执行成功！"_s;
  QTest::newRow("3/3") << 3 << 3 << false << u"分班操作3-3执行成功！分班结果正式生效锁定！"_s;
  QTest::newRow("teacher, no limit") << -1 << 0 << true << QString();
  QTest::newRow("teacher 1/1") << 1 << 1 << true << u"执行成功！抽班结果正式生效锁定！"_s;
  QTest::newRow("teacher 3/1") << 3 << 1 << true << u"抽班操作3-1执行成功！"_s;
  QTest::newRow("teacher 3/3") << 3 << 3 << true
                               << u"抽班操作3-3执行成功！抽班结果正式生效锁定！"_s;
  QTest::newRow("12/10") << 12 << 10 << false << u"分班操作12-10执行成功！"_s;
}

void TestRunCommands::announcementTexts() {
  QFETCH(int, limit);
  QFETCH(int, done);
  QFETCH(bool, teacher);
  QFETCH(QString, text);
  TExecinfo e;
  e.SetllTimesAnd试抽真假(limit, 1);
  // The count already includes the run being announced: a limit of 3 with 1 done reads 3-1, not
  // 3-0.
  e.ll已抽次数 = done;
  e.Executed = true;
  QCOMPARE(RunAnnouncement(e, teacher), text);
}

void TestRunCommands::limitedRunsAnnouncedAndReported() {
  TInst *inst = openTask(undivided());
  inst->生Execinfo.SetllTimesAnd试抽真假(3, 1);
  // The log still holds the entries of earlier tests, so only the growth from this figure counts.
  const int reported = int(log(u"run-success"_s).size());
  const QStringList expected{u"分班操作3-1执行成功！"_s, u"分班操作3-2执行成功！"_s,
                             u"分班操作3-3执行成功！分班结果正式生效锁定！"_s};
  gHost = m_host.get();
  TEVO::AttributeItemsHook = noteWindowState;
  for (int run = 0; run < 3; ++run) {
    // Each run gets its own prompter, so the comparison below sees the texts of that run alone.
    ScriptedPrompter prompts;
    Notices notices;
    gDisabledDuringRun = false;
    Do执行学生分班(*m_host);
    // After the first run the run starts by clearing: no question while runs remain.
    QCOMPARE(texts(prompts), QStringList{expected.at(run)});
    QVERIFY(gDisabledDuringRun);
    QVERIFY(m_host->allEnabled());
    QVERIFY(everyStudentPlaced(*inst));
  }
  QCOMPARE(inst->生Execinfo.ll已抽次数, 3);
  const QStringList reports = log(u"run-success"_s);
  QCOMPARE(reports.size(), reported + 3);
  // A success is logged as JSON, and the last entry belongs to the third run. 预置占比 is a fraction
  // and not a percentage: NOS预涉 divided by the 120 given in Amount.
  const QJsonObject last = QJsonDocument::fromJson(reports.last().toUtf8()).object();
  QCOMPARE(last.value(u"InstName"_s).toString(), inst->Name);
  QCOMPARE(last.value(u"Inst存储位置"_s).toString(), u"地"_s);
  QCOMPARE(last.value(u"TrackCount"_s).toInt(), 4);
  QCOMPARE(last.value(u"Amount"_s).toInt(), 120);
  QCOMPARE(last.value(u"预置占比"_s).toDouble(), double(inst->NOS预涉) / 120.0);
  QCOMPARE(last.value(u"M列数"_s).toInt(), 3);

  // The sequence is complete: a fourth run is refused by the engine's clear step.
  ScriptedPrompter prompts;
  const int csp = m_host->cspCount;
  Do执行学生分班(*m_host);
  QCOMPARE(texts(prompts), QStringList{u"当前分班结果已经正式生效并被锁定，无法撤消"_s});
  // The refused run ends before the command's closing steps: neither the host's count nor the
  // success log has grown.
  QCOMPARE(m_host->cspCount, csp);
  QCOMPARE(log(u"run-success"_s).size(), reported + 3);
}

void TestRunCommands::teacherDrawAnnounced() {
  FixtureTaskOptions o;
  o.drawHeadTeachers = false;
  TInst *inst = openTask(o);
  inst->师Execinfo.SetllTimesAnd试抽真假(1, 1);
  RecordingForms rec;
  // The first tab was opened before the recorder existed. The host is therefore built anew and the
  // same task opened in it, so that the hooks of the new tab are recorded. The other tests make
  // the recorder first and open the task once.
  m_host.reset();
  m_host = std::make_unique<CommandHostStub>();
  m_host->OpenInstudioTab(inst);
  const int reported = int(log(u"run-success"_s).size());
  ScriptedPrompter prompts;
  Notices notices;
  // A notice is set on purpose. Without it, the empty message list below could simply mean that
  // there was nothing to show. It is cleared right after the run because the client user is shared
  // between tests.
  ClientUser().TipInfo.ExecuteAfterMessage = u"通知"_s;
  Do执行教师抽班(*m_host);
  ClientUser().TipInfo.ExecuteAfterMessage.clear();
  QCOMPARE(texts(prompts), QStringList{u"执行成功！抽班结果正式生效锁定！"_s});
  QVERIFY(inst->师Execinfo.Executed);
  // Hook 3 is missing because the fixture was made without a head-teacher draw, so there is no
  // result to clear.
  QCOMPARE(hookSequence(rec.log), QList<int>{4});
  QVERIFY(m_host->allEnabled());
  // No report and no after-run notice for a head-teacher run.
  QCOMPARE(log(u"run-success"_s).size(), reported);
  QVERIFY(notices.messages.isEmpty());
}

void TestRunCommands::runThatRaises() {
  RecordingForms rec;
  TInst *inst = openTask(undivided());
  inst->生Execinfo.SetllTimesAnd试抽真假(3, 1);
  // Drops what was recorded while the task was opened, so that the log holds the run alone.
  rec.log.clear();
  const int failures = int(log(u"run-failure"_s).size());
  const int successes = int(log(u"run-success"_s).size());
  ClientUser().TipInfo.ExecuteAfterMessage = u"分班后请核对名单"_s;
  ClientUser().TipInfo.ExecuteAfterPage = u"http://example.com/after"_s;
  gHost = m_host.get();
  TEVO::AttributeItemsHook = failingRun;
  ScriptedPrompter prompts;
  Notices notices;
  Do执行学生分班(*m_host);
  // Reset before the checks: a failing check returns from the test at once and would leave the
  // notice and the page set for later tests.
  ClientUser().TipInfo = TTipInfo();

  QVERIFY(gDisabledDuringRun);
  // The failure message (with the engine's cause) and no announcement.
  QCOMPARE(prompts.shown().size(), 1);
  QVERIFY(prompts.lastText().startsWith(kRunFailedText));
  QVERIFY(prompts.lastText().contains(u"测试引发的异常"_s));
  QCOMPARE(prompts.shown().first().caption, u"提示"_s);
  // Reported as failed; the hooks, the tool bar and the notice still follow.
  QCOMPARE(log(u"run-failure"_s).size(), failures + 1);
  // A failure is logged as plain text, the task's name and its place divided by a tab, unlike the
  // JSON of a success.
  QCOMPARE(log(u"run-failure"_s).last(), inst->Name + u"\t地"_s);
  QCOMPARE(log(u"run-success"_s).size(), successes);
  QCOMPARE(hookSequence(rec.log), QList<int>{2});
  QCOMPARE(m_host->lastCsp, inst);
  QCOMPARE(notices.messages, QStringList{u"分班后请核对名单"_s});
  QCOMPARE(notices.urls.opened, QStringList{u"http://example.com/after"_s});
  QVERIFY(!inst->生Execinfo.Executed);
  // A run that raised does not use up one of the three allowed runs.
  QCOMPARE(inst->生Execinfo.ll已抽次数, 0);
  QVERIFY(m_host->allEnabled());
}

// A student division whose linked head teachers cannot be weighed exactly: one notice,
// shown before the window is disabled and before anyone is placed; nothing more.
void TestRunCommands::linkedTeachersFallbackNoticedOnceBeforeTheRun() {
  TInst *inst = openTask(undivided());
  // Ties student 30 to head teacher 1. The last check of the test expects the two in the same
  // class.
  inst->Students()[30]->预涉BzrAdd(inst->Bzrs()[1], 1, true);
  // With a budget of one choice the exact weighing gives up, and the notice names that limit of 1.
  // The budgets are global, so they are put back right after the command.
  LinkedTeachersBatchBudgets().choices = 1;
  struct Recorder final : Prompter {
    CommandHostStub *host;
    TInst *inst;
    QStringList texts;
    bool beforeTheRun = true;
    PromptAnswer ask(const QString &text, const QString &, PromptIcon,
                     PromptButtons buttons) override {
      texts.append(text);
      // The flag can only fall from true to false, so one prompt at the wrong time fails the test.
      // It would also stay true with no prompt at all, which the count of texts rules out.
      beforeTheRun = beforeTheRun && host->allEnabled() && !inst->生Execinfo.Executed &&
                     !inst->Bzrs()[1]->SettledBan;
      // A plain notice gets Ok; a question would get Cancel, so an unexpected one is declined and
      // the run does not quietly go on.
      return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
    }
  } recorder;
  recorder.host = m_host.get();
  recorder.inst = inst;
  {
    // The scope holds a pointer to the recorder, so the recorder is declared outside and outlives
    // it.
    const PrompterScope scope(&recorder);
    Notices notices;
    Do执行学生分班(*m_host);
  }
  LinkedTeachersBatchBudgets() = TBatchBudgets();
  QCOMPARE(recorder.texts.size(), 1);
  QVERIFY(recorder.texts.first().contains(u"可选的班级组合超过 1 种"_s));
  QVERIFY(recorder.beforeTheRun);
  QVERIFY(everyStudentPlaced(*inst));
  QCOMPARE(inst->Students()[30]->SettledBan, inst->Bzrs()[1]->SettledBan);
}

void TestRunCommands::clearQuestionBeforeARun() {
  RecordingForms rec;
  TInst *inst = openTask(FixtureTaskOptions());
  // The default fixture is divided already, so there is a result to lose and the command asks
  // first. The classes are kept student by student, to show that a declined question moves nobody.
  QList<TBan *> before;
  for (const TStudent *s : inst->Students())
    before.append(s->SettledBan);
  const int reported = int(log(u"run-success"_s).size());
  const QString question = u"当前分班结果清除后不可恢复，确定继续吗?"_s;
  {
    rec.log.clear();
    ScriptedPrompter prompts;
    prompts.answer(PromptAnswer::Cancel);
    Do执行学生分班(*m_host);
    QCOMPARE(texts(prompts), QStringList{question});
    QCOMPARE(prompts.shown().first().buttons, PromptButtons::OkCancel);
    QVERIFY(rec.log.isEmpty());
    QCOMPARE(m_host->cspCount, 0);
    QList<TBan *> now;
    for (const TStudent *s : inst->Students())
      now.append(s->SettledBan);
    QCOMPARE(now, before);
    QCOMPARE(log(u"run-success"_s).size(), reported);
  }
  {
    rec.log.clear();
    ScriptedPrompter prompts;
    Notices notices;
    prompts.answer(PromptAnswer::Ok);
    Do执行学生分班(*m_host);
    QCOMPARE(texts(prompts), QStringList{question});
    // The old result is cleared first, which raises 1, and the new run then raises 2.
    QCOMPARE(hookSequence(rec.log), (QList<int>{1, 2}));
    QVERIFY(everyStudentPlaced(*inst));
    QCOMPARE(log(u"run-success"_s).size(), reported + 1);
  }
}

void TestRunCommands::reportRetriesAreBounded_data() {
  QTest::addColumn<int>("failing");
  // The rows follow the configured number of attempts: for a count of 3 they inject 3, 2 and 1
  // failures.
  const int attempts = installSettings().retryCount;
  QTest::newRow("every attempt fails") << attempts;
  QTest::newRow("all but the last fail") << attempts - 1;
  QTest::newRow("the first fails") << 1;
}

void TestRunCommands::reportRetriesAreBounded() {
  QFETCH(int, failing);
  const int attempts = installSettings().retryCount;
  TInst *inst = openTask(undivided());
  const int reported = int(log(u"run-success"_s).size());
  // The first calls of the report, as many as failing says, are answered with an error and later
  // ones go through. What is left is cleared after the run, so that later tests can report.
  m_session->service().injectFault(u"ReportExecSuccess"_s, FaultKind::Http503, failing);
  ScriptedPrompter prompts;
  Notices notices;
  Do执行学生分班(*m_host);
  m_session->service().clearFaults();
  // Each failed attempt shows one message. With 3 attempts and 2 failures there are two messages
  // and one log entry; with 3 failures there are three messages, no entry and no fourth attempt.
  QCOMPARE(texts(prompts), QStringList(failing, u"服务连接失败，请检查网络"_s));
  QCOMPARE(log(u"run-success"_s).size(), reported + (failing < attempts ? 1 : 0));
  // The divided classes stay.
  QVERIFY(inst->生Execinfo.Executed);
  QVERIFY(everyStudentPlaced(*inst));
  QVERIFY(m_host->allEnabled());
}

void TestRunCommands::jointModeRaisesBothHooksStudentsFirst() {
  RecordingForms rec;
  TInst *inst = openTask(FixtureTaskOptions());
  inst->生师ExecTogether = true;
  rec.log.clear();
  ScriptedPrompter prompts;
  Notices notices;
  prompts.answer(PromptAnswer::Ok);
  Do执行学生分班(*m_host);
  QCOMPARE(texts(prompts), QStringList{u"当前分班结果清除后不可恢复，确定继续吗?"_s});
  // Both clearings come first, students then head teachers, and the two runs follow in the same
  // order. One question covers both results.
  QCOMPARE(hookSequence(rec.log), (QList<int>{1, 3, 2, 4}));
  QVERIFY(inst->生Execinfo.Executed);
  QVERIFY(inst->师Execinfo.Executed);
}

void TestRunCommands::liveDrawSwitch() {
  TInst *inst = openTask(undivided());
  // With these switches on, a command hands its run to the live draw. While no live-draw function
  // is set, it shows a text instead and places nobody.
  ClientUser().生VFX = true;
  ClientUser().师VFX = true;
  {
    ScriptedPrompter prompts;
    Do执行学生分班(*m_host);
    Do执行教师抽班(*m_host);
    QCOMPARE(texts(prompts), (QStringList{LiveDrawMissingText(1), LiveDrawMissingText(2)}));
  }
  QList<int> bits;
  bool otherHost = false;
  // The number passed on combines bits: 1 for students, 2 for head teachers, and 1 + 2 = 3 in
  // joint mode. Returning true means that the live draw has taken over, so the command does not
  // run the engine. The lambda refers to locals of this test and so must not stay set after it;
  // cleanup removes it even when a check fails.
  setRunLiveDraw([&](TMainCommandHost &host, int b) {
    otherHost |= &host != static_cast<TMainCommandHost *>(m_host.get());
    bits.append(b);
    return true;
  });
  ScriptedPrompter prompts;
  Do执行学生分班(*m_host);
  Do执行教师抽班(*m_host);
  inst->生师ExecTogether = true;
  Do执行学生分班(*m_host);
  // The switches belong to the shared client user, so they go back to false before a check can
  // return from the test.
  ClientUser().生VFX = false;
  ClientUser().师VFX = false;
  QCOMPARE(bits, (QList<int>{1, 2, 3}));
  QVERIFY(!otherHost);
  QVERIFY(prompts.shown().isEmpty());
  QVERIFY(!inst->生Execinfo.Executed);
  QVERIFY(!inst->师Execinfo.Executed);
  QCOMPARE(m_host->cspCount, 0);

  // A screen that does not open (too few or too many people) leaves the run to the command.
  setRunLiveDraw([](TMainCommandHost &, int) { return false; });
  inst->生师ExecTogether = false;
  ClientUser().生VFX = true;
  Do执行学生分班(*m_host);
  ClientUser().生VFX = false;
  QVERIFY(inst->生Execinfo.Executed);
}

// An empty done text stands for a command that ends without a message, as clearing the students
// does. Clearing and undoing raise the same hook for the same group of people.
void TestRunCommands::clearAndUndoCommands_data() {
  QTest::addColumn<int>("command");
  QTest::addColumn<QString>("question");
  QTest::addColumn<QString>("done");
  QTest::addColumn<int>("hook");
  QTest::newRow("clear students") << 0 << u"当前分班结果清除后不可恢复，确定继续吗?"_s << QString()
                                  << 1;
  QTest::newRow("undo students") << 1 << u"确定要撤销当前分班结果吗?"_s << u"分班已撤销复位！"_s
                                 << 1;
  QTest::newRow("clear teachers") << 2 << u"当前抽班结果清除后不可恢复，确定继续吗?"_s
                                  << u"班主任抽班结果已被清除！"_s << 3;
  QTest::newRow("undo teachers") << 3 << u"确定要撤销当前抽班结果吗?"_s
                                 << u"班主任抽班已撤销复位！"_s << 3;
}

void TestRunCommands::clearAndUndoCommands() {
  QFETCH(int, command);
  QFETCH(QString, question);
  QFETCH(QString, done);
  QFETCH(int, hook);
  RecordingForms rec;
  TInst *inst = openTask(FixtureTaskOptions());
  // The order must match the command numbers in the data rows, since the number is used as the
  // index.
  const std::function<void()> commands[] = {
      [&] { tryDo清除学生分班结果(*m_host); }, [&] { Do学生分班撤销复位(*m_host); },
      [&] { tryDo清除教师抽班结果(*m_host); }, [&] { Do教师抽班撤销复位(*m_host); }};
  const bool students = command < 2;
  // A reference and not a copy, so the checks after each command read the task's record as it then
  // stands.
  const TExecinfo &state = students ? inst->生Execinfo : inst->师Execinfo;
  {
    // Declined: nothing happens.
    rec.log.clear();
    ScriptedPrompter prompts;
    prompts.answer(PromptAnswer::Cancel);
    commands[command]();
    QCOMPARE(texts(prompts), QStringList{question});
    QVERIFY(rec.log.isEmpty());
    QVERIFY(state.Executed);
    QCOMPARE(m_host->cspCount, 0);
  }
  rec.log.clear();
  ScriptedPrompter prompts;
  prompts.answer(PromptAnswer::Ok);
  commands[command]();
  QStringList expected{question};
  if (!done.isEmpty())
    expected.append(done);
  QCOMPARE(texts(prompts), expected);
  QCOMPARE(hookSequence(rec.log), QList<int>{hook});
  QVERIFY(!state.Executed);
  QCOMPARE(m_host->lastCsp, inst);
  // The result is already gone at this point, so a second call of the same command returns false.
  if (command == 0) {
    // tryDo answers the confirmation.
    QVERIFY(!tryDo清除学生分班结果(*m_host));
  }
}

void TestRunCommands::successFigures() {
  // The figures are read from the task itself, so neither a host nor an open tab is needed.
  TInst *inst = MakeFixtureTask(undivided());
  TExecSuccessFigures f = ExecSuccessFigures(*inst);
  QCOMPARE(f.预置占比, double(inst->NOS预涉) / 120.0);
  QVERIFY(inst->NOS预涉 > 0);
  // Without a student result there is no evaluation to read.
  QCOMPARE(f.M全科均差, 0.0);
  QCOMPARE(f.M列数, qint16(3));
  QCOMPARE(f.K大列总数, qint16(2));
  QCOMPARE(f.K小项总数, qint16(4));
  SetCurrentInst(nullptr);
  TInst *divided = MakeFixtureTask();
  f = ExecSuccessFigures(*divided);
  // Compared with the evaluation's own result and not with a fixed number. The check above 0 then
  // makes sure that the two do not agree merely because both are 0, the value of an undivided
  // task.
  QCOMPARE(f.M全科均差, divided->ObjEV()->Calc全科均差());
  QVERIFY(f.M全科均差 > 0);
}

QTEST_MAIN(TestRunCommands)
#include "test_runcommands.moc"
