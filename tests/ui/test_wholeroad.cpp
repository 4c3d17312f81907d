// The whole road of the client, as an operator walks it, against the real kw-localservice
// program (its own data folder, a free loopback port, test hooks on): the program's start-up
// (settings file, start-up configuration, no update, welcome page), the login by SMS code,
// "重新登录" and the login by account and password, the main window with the welcome page, a
// new task made by the wizard from a workbook of 300 invented students, the division behind
// the progress window, the three views, a manual move with a swap-back, the head-teacher
// draw, the export read back with xlrd, a local save, closing and opening again with no page
// open, the head teachers drawn again and the export of the reopened task, a task saved on
// the service and opened from it, the live draw screen, and the logout.
//
// The windows are the program's own, driven through their widgets and slots in this process.
// Every message goes to a scripted prompter and every modal dialog to the modal hook: a
// message or a dialog that a step does not expect fails the step. The steps run in order
// and build on one another; each is one test function.

#include "app/clientprogram.h"
#include "app/loginform.h"
#include "app/programstate.h"
#include "app/tabpager.h"
#include "foundation/aestextcodec.h"
#include "foundation/apppaths.h"
#include "foundation/progresssink.h"
#include "localservice/sqlitedb.h"
#include "model/ban.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/student.h"
#include "service/clientuser.h"
#include "service/cuclasses.h"
#include "service/currentaccount.h"
#include "service/installsettings.h"
#include "service/isr.h"
#include "service/soaperror.h"
#include "support/fakewelcomebrowser.h"
#include "support/scriptedfilechooser.h"
#include "support/scriptedprompter.h"
#include "support/workbookbuilders.h"
#include "support/xlsreadback.h"
#include "ui/dialogs/classmove.h"
#include "ui/grid/gridview.h"
#include "ui/livedraw/fmexecvfx.h"
#include "ui/main/mainform.h"
#include "ui/main/opentaskdialog.h"
#include "ui/opentaskpick.h"
#include "ui/widgets/desktopseams.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/progressform.h"
#include "ui/wizard/fmnewtask.h"
#include "ui/workspace/facetab.h"
#include "ui/workspace/instudioform.h"
#include "ui/workspace/viewforms.h"
#include "ui/workspace/viewlayout.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSettingsKey = u"Rd7Wq2Lp9Xs4Tb6M"_s;
const QString kDemoUser = u"demo"_s;
const QString kDemoPassword = u"pelsa-demo"_s;
const QString kDemoMobile = u"13800138000"_s;
const int kStudents = 300;
const QStringList kClassNames{u"1班"_s, u"2班"_s, u"3班"_s, u"4班"_s, u"5班"_s, u"6班"_s};
const QStringList kTeachers{u"王老师"_s, u"李老师"_s, u"张老师"_s,
                            u"赵老师"_s, u"钱老师"_s, u"孙老师"_s};
const QStringList kSubjects{u"语文"_s, u"数学"_s, u"英语"_s};
// What the main window says after the wizard made a task (the account asks before a run).
const QStringList kTaskCreatedPrompts{
    u"已成功创建分班任务！"_s,
    u"是否立即执行自动分班？\n选择'是'立即执行自动分班,选择'否'稍候再执行。"_s};

// The student list of the road: the sample school's 300 students (姓名, 性别, 语文, 数学,
// 英语, 毕业学校, 备注) with class presets, one bundle of three and one scatter group of four;
// the optional sheets name six classes (one of a given size) and six head teachers, two of
// them with class presets.
QByteArray roadWorkbook() {
  QList<QList<QString>> rows = wbtest::sampleStudentRows(kStudents);
  rows[0] << u"预设班级"_s << u"同班捆绑"_s << u"互斥分散"_s;
  for (int i = 1; i < rows.size(); ++i) {
    QString preset, bundle, scatter;
    if (i % 60 == 7)
      preset = u"2班"_s;
    else if (i % 60 == 37)
      preset = u"-3班"_s;
    if (i >= 11 && i <= 13)
      bundle = u"K一组"_s;
    if (i >= 21 && i <= 24)
      scatter = u"S双胞"_s;
    rows[i] << preset << bundle << scatter;
  }
  QList<QList<QString>> bans{{u"名称"_s, u"班额指定"_s}};
  for (const QString &name : kClassNames)
    bans.append({name, name == u"6班"_s ? u"48"_s : QString()});
  QList<QList<QString>> bzrs{{u"名称"_s, u"预设班级"_s}};
  for (const QString &t : kTeachers)
    bzrs.append({t, t == u"王老师"_s ? u"1班"_s : t == u"张老师"_s ? u"-1班,-2班"_s : QString()});
  return wbtest::listXls({{u"名单"_s, 0, rows}, {u"目标班级"_s, 0, bans}, {u"班主任"_s, 0, bzrs}});
}

QStringList texts(const ScriptedPrompter &p) {
  QStringList out;
  for (const ShownPrompt &s : p.shown())
    out.append(s.text);
  return out;
}

QByteArray readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits for a file that a started program writes (a line that ends).
QByteArray waitForLine(const QString &path, int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    const QByteArray text = readFile(path);
    if (text.endsWith('\n'))
      return text;
    QThread::msleep(20);
  }
  return {};
}

// A GET on the service's test hooks: the body.
QByteArray httpGet(const QUrl &url) {
  QNetworkAccessManager net;
  net.setProxy(QNetworkProxy::NoProxy);
  QNetworkReply *reply = net.get(QNetworkRequest(url));
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  const QByteArray body = reply->isFinished() ? reply->readAll() : QByteArray();
  delete reply;
  return body;
}

// The window's progress sink wrapped: notes at each step of the work whether the progress
// window is shown and the main window disabled.
class WatchingSink final : public ProgressSink {
public:
  WatchingSink() : m_inner(progressSink()) { setProgressSink(this); }
  ~WatchingSink() override { setProgressSink(&m_inner); }
  void start(const QString &title, int totalParts) override {
    titles.append(title);
    m_inner.start(title, totalParts);
  }
  void reset(int totalParts, int partsComplete) override {
    m_inner.reset(totalParts, partsComplete);
  }
  void increase(int num) override {
    m_inner.increase(num);
    ++steps;
    if (ProgressForm && ProgressForm->isVisible() && mainform && !mainform->isEnabled())
      ++stepsWithWindowShown;
  }
  void finish() override { m_inner.finish(); }

  QStringList titles;
  int steps = 0;
  int stepsWithWindowShown = 0;

private:
  ProgressSink &m_inner;
};

// A row of a student view.
struct ViewStudent {
  QString name;
  QString ban;
  QList<double> marks;
};

// The class averages of each subject from the students' classes and marks, per class.
std::map<QString, QList<double>> averagesOf(const std::map<int, ViewStudent> &students) {
  std::map<QString, QList<double>> sums;
  std::map<QString, int> counts;
  for (const auto &[sn, s] : students) {
    QList<double> &sum = sums[s.ban];
    if (sum.isEmpty())
      sum = QList<double>(kSubjects.size(), 0.0);
    for (int i = 0; i < kSubjects.size(); ++i)
      sum[i] += s.marks[i];
    ++counts[s.ban];
  }
  for (auto &[ban, sum] : sums)
    for (double &v : sum)
      v /= counts[ban];
  return sums;
}

} // namespace

class TestWholeRoad : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void step01_startUpAndLoginBySmsCode();
  void step02_restartAndLoginByAccountAndPassword();
  void step03_mainWindowWithWelcomePage();
  void step04_newTaskWizardOn300Students();
  void step05_divisionBehindTheProgressWindow();
  void step06_threeViews();
  void step07_manualMoveWithSuggestedSwapBack();
  void step08_headTeacherDraw();
  void step09_exportReadBack();
  void step10_localSaveCloseAndOpenAgain();
  void step11_saveToTheServiceAndOpenFromIt();
  void step12_liveDrawScreen();
  void step13_logout();

private:
  // Starts the program as main does, with these arguments; login works the login dialog.
  StartupOutcome startProgram(const QStringList &arguments,
                              const std::function<void(TfmLogin2022 &)> &login);
  Tmainform &window() { return *m_program->MainWindow(); }
  TInstudioForm &workspace() { return *window().ActiveInstudioForm(); }
  // The current SMS code of the demonstration mobile, through the service's test hook.
  QString smsCode() {
    return QString::fromUtf8(httpGet(QUrl(m_base + u"/test/sms?mp="_s + kDemoMobile))).trimmed();
  }
  // The all-students view of the active page, by SN1.
  std::map<int, ViewStudent> studentsOfView();
  // The active task's placement from the model: SN1 -> class name.
  std::map<int, QString> placement();
  // Makes a task with the wizard from the road's workbook, stored at place ("本地" or
  // "网络"), through the new-task menu's item for six classes.
  void newTaskByWizard(const QString &place);
  // Opens a stored task from the open dialog: the row "【place】name".
  void openFromDialog(const QString &place, const QString &name);
  // The messages shown since the last check must be exactly these (then forgotten).
  void expectPrompts(const QStringList &expected);

  QTemporaryDir m_dir;
  QString m_folder; // the program folder (stand-in program file, installation, settings)
  QString m_programFile;
  QProcess m_service;
  QString m_base; // http://127.0.0.1:PORT

  std::unique_ptr<DesktopSeams> m_seams;
  std::unique_ptr<ScriptedPrompter> m_prompts;
  std::unique_ptr<ModalHookScope> m_unexpectedDialogs;
  QStringList m_dialogsNotExpected;
  std::unique_ptr<FakeWelcomeBrowserScope> m_browsers;
  QList<QUrl> m_opened;
  std::unique_ptr<TClientProgram> m_program;

  // Carried from step to step.
  QString m_book;
  QString m_localName;
  std::map<int, QString> m_placementAfterRun;
  std::map<int, QString> m_savedPlacement;
};

// --- set-up ----------------------------------------------------------------------------------

void TestWholeRoad::initTestCase() {
  QVERIFY(m_dir.isValid());
  // The remembered-login key and anything else the program keeps per user stay in here.
  qputenv("XDG_CONFIG_HOME", m_dir.filePath(u"config"_s).toUtf8());
  QVERIFY(QDir().mkpath(m_dir.filePath(u"run"_s)));

  // The program folder: a stand-in program file that notes how it was started (the
  // restart starts it), the installation file and the settings file naming the brand.
  m_folder = m_dir.filePath(u"program"_s) + u'/';
  QVERIFY(QDir().mkpath(m_folder));
  m_programFile = m_folder + u"PelsaClient"_s;
  QVERIFY(wbtest::writeFile(m_programFile,
                            "#!/bin/sh\necho \"$#\" \"$@\" > \"$(dirname \"$0\")/started.txt\"\n"));
  QFile::setPermissions(m_programFile, QFile::permissions(m_programFile) | QFileDevice::ExeOwner);
  InstallSettings install;
  install.settingsKey = kSettingsKey;
  install.forcedVerificationKey = u"KpQwErTyUi"_s;
  install.saveTo(m_folder + u"PelsaClient.install"_s);
  QVERIFY(wbtest::writeFile(
      m_folder + u"PelsaClient.culi"_s,
      "[Brand]\nBrand=" + EncryptTextHex(u"Pelsa"_s, kSettingsKey).toLatin1() + "\n"));

  // The service program on a free port, its store in a folder of its own.
  m_service.setProgram(QStringLiteral(KW_LOCALSERVICE_PROGRAM));
  m_service.setArguments({u"--port"_s, u"0"_s, u"--data"_s, m_dir.filePath(u"service"_s),
                          u"--install"_s, m_folder + u"PelsaClient.install"_s, u"--test-hooks"_s});
  m_service.setProcessChannelMode(QProcess::SeparateChannels);
  m_service.start();
  QVERIFY2(m_service.waitForStarted(10000), qPrintable(m_service.errorString()));
  QString out;
  const QRegularExpression ready(u"listening on (http://127\\.0\\.0\\.1:\\d+)/soap/ISr\\n"_s);
  QRegularExpressionMatch m;
  while (!(m = ready.match(out)).hasMatch() && m_service.waitForReadyRead(20000))
    out += QString::fromUtf8(m_service.readAllStandardOutput());
  QVERIFY2(m.hasMatch(), qPrintable(out));
  m_base = m.captured(1);
  install.endpoint = m_base + u"/soap/ISr"_s;
  install.saveTo(m_folder + u"PelsaClient.install"_s);

  // The road's workbook.
  m_book = m_dir.filePath(u"七年级新生.xls"_s);
  QVERIFY(wbtest::writeFile(m_book, roadWorkbook()));

  // The program's seams, then the test's prompter over its message boxes; the welcome page
  // in a fake browser; addresses and files noted instead of opened.
  m_seams = std::make_unique<DesktopSeams>();
  m_prompts = std::make_unique<ScriptedPrompter>();
  m_browsers = std::make_unique<FakeWelcomeBrowserScope>();
  Tmainform::OpenUrl = [this](const QUrl &url) {
    m_opened.append(url);
    return true;
  };
  m_unexpectedDialogs = std::make_unique<ModalHookScope>([this](QDialog &d) {
    m_dialogsNotExpected.append(QString::fromLatin1(d.metaObject()->className()) + u' ' +
                                d.windowTitle());
    return int(QDialog::Rejected);
  });
}

void TestWholeRoad::cleanupTestCase() {
  m_program.reset();
  m_unexpectedDialogs.reset();
  m_browsers.reset();
  m_prompts.reset();
  m_seams.reset();
  Tmainform::OpenUrl = {};
  AppPaths::setProgramFolder({});
  AppPaths::setBaseName({});
  if (m_service.state() != QProcess::NotRunning) {
    ::kill(pid_t(m_service.processId()), SIGTERM);
    QVERIFY(m_service.waitForFinished(20000));
    QCOMPARE(m_service.exitCode(), 0);
  }
}

void TestWholeRoad::init() {
  m_prompts->clear();
  m_dialogsNotExpected.clear();
}

void TestWholeRoad::cleanup() {
  QVERIFY2(m_prompts->shown().isEmpty(),
           qPrintable(u"messages nobody expected: "_s + texts(*m_prompts).join(u" / "_s)));
  QVERIFY2(m_dialogsNotExpected.isEmpty(),
           qPrintable(u"dialogs nobody expected: "_s + m_dialogsNotExpected.join(u" / "_s)));
}

void TestWholeRoad::expectPrompts(const QStringList &expected) {
  const QStringList shown = texts(*m_prompts);
  m_prompts->clear();
  QCOMPARE(shown, expected);
}

StartupOutcome TestWholeRoad::startProgram(const QStringList &arguments,
                                           const std::function<void(TfmLogin2022 &)> &login) {
  m_program = std::make_unique<TClientProgram>();
  TStartupSequence startup;
  startup.arguments = arguments;
  startup.programFile = m_programFile;
  startup.lockFolder = m_dir.filePath(u"run"_s);
  // The stand-in program file has no version record: it is the version the service asks
  // for, so that no update starts.
  startup.readFileInfo = [](const QString &, TFileInfo &info) {
    info.FileVersion = QStringLiteral(KW_VERSION_TEXT);
  };
  // The login dialog, worked like the operator.
  ModalHookScope hook([&](QDialog &d) {
    auto *dlg = qobject_cast<TfmLogin2022 *>(&d);
    if (!dlg) {
      m_dialogsNotExpected.append(QString::fromLatin1(d.metaObject()->className()));
      return int(QDialog::Rejected);
    }
    login(*dlg);
    return dlg->result();
  });
  return m_program->Start(startup);
}

// --- helpers -------------------------------------------------------------------------------

std::map<int, ViewStudent> TestWholeRoad::studentsOfView() {
  std::map<int, ViewStudent> out;
  auto *form = dynamic_cast<TViewForm *>(workspace().TabOfStudents()->TheTabfm());
  if (!form)
    return out;
  const GridModel &m = form->model();
  const int sn = m.columnOfField(u"SN1"_s);
  const int ban = m.columnOfField(u"SettledBan"_s);
  const int name = m.columnOfField(u"Xingming"_s);
  QList<int> marks;
  for (const QString &s : kSubjects)
    marks.append(m.columnOfField(s + u"|Mark"_s));
  for (int r = 0; r < m.rowCount(); ++r) {
    ViewStudent s;
    s.name = m.cellText(r, name);
    s.ban = m.cellText(r, ban);
    for (int c : marks)
      s.marks.append(m.cell(r, c).number());
    out[int(m.cell(r, sn).number())] = s;
  }
  return out;
}

std::map<int, QString> TestWholeRoad::placement() {
  std::map<int, QString> out;
  TInst *inst = window().ActiveInst();
  if (!inst)
    return out;
  for (const TStudent *s : inst->Students())
    out[s->SN1()] = s->SettledBan ? s->SettledBan->Name() : QString();
  return out;
}

void TestWholeRoad::newTaskByWizard(const QString &place) {
  Tmainform &w = window();
  ScriptedFileChooser chooser;
  chooser.openAnswer = m_book;
  bool wizardSeen = false;
  ModalHookScope drive([&](QDialog &d) {
    auto *wizard = qobject_cast<NewTaskWizard *>(&d);
    if (!wizard) {
      m_dialogsNotExpected.append(QString::fromLatin1(d.metaObject()->className()));
      return int(QDialog::Rejected);
    }
    wizardSeen = true;
    // ① the file through the file button, ② the student sheet, ③ import.
    wizard->edXLSFileButtonClick();
    [&] {
      QCOMPARE(wizard->edXLSFile->text(), m_book);
      QCOMPARE(wizard->edXlsSheet->count(), 3);
      QCOMPARE(wizard->edXlsSheet->currentText(), u"名单"_s);
    }();
    wizard->BtnImportClick();
    [&] {
      QVERIFY(wizard->Imported());
      QCOMPARE(wizard->Grid->model().rowCount(), kStudents);
      // The classes and head teachers come from the workbook's optional sheets.
      QCOMPARE(wizard->BansVarnData().aa.size(), kClassNames.size());
      QCOMPARE(wizard->BzrsVarnData().aa.size(), kTeachers.size());
      QVERIFY(wizard->edBans->text().contains(u"6班"_s));
    }();
    wizard->ckXingmingYin->setChecked(true);
    wizard->cb存储位置->setCurrentText(place);
    wizard->BtnOKClick();
    return wizard->result();
  });
  // The new-task menu lists the account's class counts; "分6个班".
  w.pmNewPopup();
  QAction *six = nullptr;
  for (QAction *a : w.pmNew->actions())
    if (a->text() == u"分6个班"_s)
      six = a;
  QVERIFY(six);
  six->trigger();
  QVERIFY(wizardSeen);
}

void TestWholeRoad::openFromDialog(const QString &place, const QString &name) {
  QString picked;
  ModalHookScope hook([&](QDialog &d) {
    auto *dlg = qobject_cast<TfmOpenDialog *>(&d);
    if (!dlg) {
      m_dialogsNotExpected.append(QString::fromLatin1(d.metaObject()->className()));
      return int(QDialog::Rejected);
    }
    picked = PickInOpenDialog(*dlg, place, name);
    return dlg->result();
  });
  window().btnOpenClick();
  QCOMPARE(picked, place + u'|' + name);
}

// --- the road --------------------------------------------------------------------------------

void TestWholeRoad::step01_startUpAndLoginBySmsCode() {
  bool loginShown = false;
  QString code;
  const StartupOutcome outcome = startProgram({m_programFile}, [&](TfmLogin2022 &dlg) {
    loginShown = true;
    // The mobile tab first: the number, "获取验证码", the code read through the service's
    // test hook, "登录".
    QCOMPARE(dlg.TabPager->ActivePageIndex(), 0);
    QCOMPARE(dlg.BtnOKWay(), TfmLogin2022::LoginWay::Mobile);
    dlg.edMP->setText(kDemoMobile);
    dlg.btnSendVC->click();
    expectPrompts({u"操作验证码已发送至您的手机，5分钟内输入有效"_s});
    QVERIFY(!dlg.btnSendVC->isEnabled());
    code = smsCode();
    dlg.edVC->setText(code);
    dlg.BtnOK->click();
  });
  QCOMPARE(outcome, StartupOutcome::Continue);
  QVERIFY(loginShown);
  // The start-up read the settings file, fetched the configuration and the welcome page,
  // chose the brand's style and started no update.
  QCOMPARE(ProgramFolder(), m_folder);
  QCOMPARE(ProgramBaseName(), u"PelsaClient"_s);
  QVERIFY(ProgramState().LunaStyleActive);
  QCOMPARE(ProgramState().StartupConfig.value(u"ClientExeLegalVersion"_s).toString(),
           QStringLiteral(KW_VERSION_TEXT));
  QVERIFY(QFile::exists(m_folder + u"welcome.mht"_s));
  QVERIFY(!QFile::exists(m_folder + u"started.txt"_s));
  QCOMPARE(CurrentUserCode(), kDemoUser);
  QVERIFY(window().isVisible());
  // In development the code is in the service's log too (README).
  QCOMPARE(code.size(), 6);
  QVERIFY(QString::fromUtf8(m_service.readAllStandardError())
              .contains(u"SMS to %1 (手机直登): %2"_s.arg(kDemoMobile, code)));
}

void TestWholeRoad::step02_restartAndLoginByAccountAndPassword() {
  // "重新登录" in the program's event loop: the loop ends at once, without a question; the
  // program file starts again with "/restart".
  QTimer::singleShot(0, &window(), [this] { window().ac重启程序->trigger(); });
  QTimer stillRunning;
  stillRunning.setSingleShot(true);
  connect(&stillRunning, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  stillRunning.start(20000);
  QCOMPARE(QCoreApplication::exec(), 0);
  QCOMPARE(waitForLine(m_folder + u"started.txt"_s, 10000), QByteArray("1 /restart\n"));
  // The program ends; the started one logs in by account and password.
  m_program.reset();
  bool loginShown = false;
  const StartupOutcome outcome =
      startProgram({m_programFile, u"/restart"_s}, [&](TfmLogin2022 &dlg) {
        loginShown = true;
        // The account tab: account, password, "登录".
        dlg.TabPager->SetActivePageIndex(1);
        QCOMPARE(dlg.BtnOKWay(), TfmLogin2022::LoginWay::Account);
        dlg.edUserCode->setText(kDemoUser);
        dlg.edPassword->setText(kDemoPassword);
        dlg.BtnOK->click();
      });
  QCOMPARE(outcome, StartupOutcome::Continue);
  QVERIFY(loginShown);
  QCOMPARE(CurrentUserCode(), kDemoUser);
}

void TestWholeRoad::step03_mainWindowWithWelcomePage() {
  Tmainform &w = window();
  QVERIFY(w.isVisible());
  QVERIFY(w.isEnabled());
  QCOMPARE(w.pg->count(), 0);
  // The welcome page the start-up fetched shows in the browser.
  FakeWelcomeBrowser *browser = m_browsers->last();
  QVERIFY(browser);
  QVERIFY(w.Browser());
  QCOMPARE(browser->loaded, QList<QUrl>{QUrl::fromLocalFile(m_folder + u"welcome.mht"_s)});
  QVERIFY(browser->view->isVisible());
  // Its new-task link opens the new-task menu instead of loading.
  QVERIFY(!browser->follow(QUrl(u"http://NewTask/"_s)));
  QCOMPARE(browser->loaded.size(), 1);
  w.pmNew->hide();
}

void TestWholeRoad::step04_newTaskWizardOn300Students() {
  // The account asks before it runs a new task; this time not yet.
  m_prompts->answer(PromptAnswer::Ok).answer(PromptAnswer::No);
  newTaskByWizard(u"本地"_s);
  expectPrompts(kTaskCreatedPrompts);
  TInst *inst = window().ActiveInst();
  QVERIFY(inst);
  QCOMPARE(CurrentInst(), inst);
  QCOMPARE(inst->存储位置, QChar(u'地'));
  m_localName = inst->Name;
  QCOMPARE(m_localName, u"七年级新生"_s);
  QCOMPARE(inst->Students().size(), kStudents);
  QCOMPARE(inst->Bans()->Count(), kClassNames.size());
  QCOMPARE(inst->Bans()->Item(5)->指定班额(), 48);
  QVERIFY(inst->BzrsHaved());
  // In the account's own task folder, for its owner's eyes only.
  const QString file = AccountTaskFolder(CurrentUserCode()) + m_localName + u".jsz"_s;
  QVERIFY(QFile::exists(file));
  const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  for (const QString &path : {file, AccountTaskFolder(CurrentUserCode()), AppPaths::datasFolder()})
    QVERIFY2(!(QFile::permissions(path) & others), qPrintable(path));
  QVERIFY(!inst->生Execinfo.Executed);
  QCOMPARE(window().pg->count(), 1);
  QVERIFY(!window().Browser()->widget()->isVisible());
}

void TestWholeRoad::step05_divisionBehindTheProgressWindow() {
  WatchingSink sink;
  window().Btn学生分班Click();
  QVERIFY(sink.titles.contains(u"正在自动分班,请稍候..."_s));
  QVERIFY(sink.steps > 0);
  QCOMPARE(sink.stepsWithWindowShown, sink.steps);
  QVERIFY(!ProgressForm || !ProgressForm->isVisible());
  QVERIFY(window().isEnabled());
  TInst *inst = window().ActiveInst();
  QVERIFY(inst->生Execinfo.Executed);
  m_placementAfterRun = placement();
  QCOMPARE(int(m_placementAfterRun.size()), kStudents);
  // Every student placed, 48 in 6班, the presets and the bundle and scatter group kept.
  std::map<QString, int> sizes;
  for (const auto &[sn, ban] : m_placementAfterRun)
    ++sizes[ban];
  QCOMPARE(int(sizes.size()), kClassNames.size());
  QCOMPARE(sizes[u"6班"_s], 48);
  for (int sn = 7; sn <= kStudents; sn += 60)
    QCOMPARE(m_placementAfterRun[sn], u"2班"_s);
  for (int sn = 37; sn <= kStudents; sn += 60)
    QVERIFY(m_placementAfterRun[sn] != u"3班"_s);
  QCOMPARE(m_placementAfterRun[12], m_placementAfterRun[11]);
  QCOMPARE(m_placementAfterRun[13], m_placementAfterRun[11]);
  QSet<QString> scattered;
  for (int sn = 21; sn <= 24; ++sn)
    scattered.insert(m_placementAfterRun[sn]);
  QCOMPARE(scattered.size(), 4);
}

void TestWholeRoad::step06_threeViews() {
  TInstudioForm &ws = workspace();
  // The result tab is the one shown after the run.
  QCOMPARE(ws.pg()->currentWidget(), ws.TabOfRet());

  // All students: one row each, the class of each as placed.
  const std::map<int, ViewStudent> students = studentsOfView();
  QCOMPARE(int(students.size()), kStudents);
  for (const auto &[sn, s] : students)
    QCOMPARE(s.ban, m_placementAfterRun.at(sn));

  // One tab per class with the class's students.
  TInst *inst = window().ActiveInst();
  for (int b = 0; b < inst->Bans()->Count(); ++b) {
    TBan *ban = inst->Bans()->Item(b);
    Tfacetab *tab = ws.TabOfBan(ban);
    QVERIFY(tab);
    ws.pg()->setCurrentWidget(tab);
    auto *form = dynamic_cast<TViewForm *>(tab->TheTabfm());
    QVERIFY(form);
    const GridModel &m = form->model();
    QSet<int> shown;
    for (int r = 0; r < m.rowCount(); ++r)
      shown.insert(int(m.cell(r, m.columnOfField(u"SN1"_s)).number()));
    QSet<int> placed;
    for (const auto &[sn, name] : m_placementAfterRun)
      if (name == ban->Name())
        placed.insert(sn);
    QCOMPARE(shown, placed);
  }

  // The result summary: per class the student count and each subject's class average,
  // equal to the averages computed from the placement shown in the all-students tab.
  ws.pg()->setCurrentWidget(ws.TabOfRet());
  auto *ret = dynamic_cast<TfacetabfmRet *>(ws.TabOfRet()->TheTabfm());
  QVERIFY(ret);
  const GridModel &m = ret->model();
  const std::map<QString, QList<double>> averages = averagesOf(students);
  QCOMPARE(m.rowCount(), kClassNames.size());
  for (int r = 0; r < m.rowCount(); ++r) {
    const QString ban = m.cellText(r, m.columnOfField(u"Ban"_s));
    QVERIFY2(averages.count(ban), qPrintable(ban));
    for (int i = 0; i < kSubjects.size(); ++i) {
      const int c = m.columnOfField(kSubjects[i] + u"|Maverage"_s);
      QVERIFY(c >= 0);
      const double shown = m.cell(r, c).number();
      QVERIFY2(qAbs(shown - averages.at(ban)[i]) <= 0.0005 + 1e-9,
               qPrintable(u"%1 %2: %3 shown, %4 computed"_s.arg(ban, kSubjects[i])
                              .arg(shown)
                              .arg(averages.at(ban)[i])));
    }
  }
}

void TestWholeRoad::step07_manualMoveWithSuggestedSwapBack() {
  // In the all-students tab the operator clicks the class cell of a student free to move
  // and picks another class from its menu.
  TInstudioForm &ws = workspace();
  ws.pg()->setCurrentWidget(ws.TabOfStudents());
  auto *all = dynamic_cast<Tfacetabfm全体总表 *>(ws.TabOfStudents()->TheTabfm());
  QVERIFY(all);
  // A student without preset, bundle or scatter group, outside 6班 (whose size is its own).
  auto free = [](int n) { return n % 60 != 7 && n % 60 != 37 && (n < 11 || n > 24); };
  int sn = 2;
  while (!free(sn) || m_placementAfterRun.at(sn) == u"6班"_s)
    ++sn;
  const QString source = m_placementAfterRun.at(sn);
  // A class of the same size, so that the move asks for exactly one student back.
  std::map<QString, int> sizes;
  for (const auto &[n, ban] : m_placementAfterRun)
    ++sizes[ban];
  QString target;
  for (const QString &ban : kClassNames)
    if (ban != source && sizes[ban] == sizes[source] && target.isEmpty())
      target = ban;
  QVERIFY(!target.isEmpty());
  GridTable *table = all->gd()->table();
  const int row = all->model().findRow(all->model().columnOfField(u"SN1"_s), sn);
  QVERIFY(row >= 0);
  const QModelIndex cell = all->model().index(row, all->model().columnOfField(u"SettledBan"_s));
  table->scrollTo(cell);
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
  QVERIFY(all->pm录取班级()->isVisible());
  QAction *to = nullptr;
  for (QAction *a : all->pm录取班级()->actions())
    if (a->text() == u"调整到"_s + target)
      to = a;
  QVERIFY(to);

  // The class-move dialog opens on the move with its suggestions, the best one chosen;
  // "执行" makes the exchange.
  QList<int> swapBack;
  int suggestions = 0;
  ModalHookScope hook([&](QDialog &d) {
    auto *dlg = qobject_cast<ClassMoveDialog *>(&d);
    if (!dlg) {
      m_dialogsNotExpected.append(QString::fromLatin1(d.metaObject()->className()));
      return int(QDialog::Rejected);
    }
    suggestions = dlg->lv->count();
    for (const TStudent *s : dlg->StuArray2())
      swapBack.append(s->SN1());
    dlg->BtnDo->click();
    return dlg->result();
  });
  all->pm录取班级()->hide();
  to->trigger();
  expectPrompts({u"执行调班成功！"_s});
  QVERIFY(suggestions > 1);
  QCOMPARE(swapBack.size(), 1);

  // The student went to the target, the suggested one came back to the source; the views
  // say so, and the result tab's class averages follow the new placement.
  std::map<int, QString> expected = m_placementAfterRun;
  expected[sn] = target;
  QCOMPARE(m_placementAfterRun.at(swapBack[0]), target);
  expected[swapBack[0]] = source;
  QCOMPARE(placement(), expected);
  const std::map<int, ViewStudent> students = studentsOfView();
  for (const auto &[n, s] : students)
    QCOMPARE(s.ban, expected.at(n));
  auto *ret = dynamic_cast<TfacetabfmRet *>(ws.TabOfRet()->TheTabfm());
  const GridModel &m = ret->model();
  const std::map<QString, QList<double>> averages = averagesOf(students);
  for (int r = 0; r < m.rowCount(); ++r) {
    const QString ban = m.cellText(r, m.columnOfField(u"Ban"_s));
    for (int i = 0; i < kSubjects.size(); ++i)
      QVERIFY(qAbs(m.cell(r, m.columnOfField(kSubjects[i] + u"|Maverage"_s)).number() -
                   averages.at(ban)[i]) <= 0.0005 + 1e-9);
  }
  m_placementAfterRun = expected;
}

void TestWholeRoad::step08_headTeacherDraw() {
  window().btn抽班主任Click();
  TInst *inst = window().ActiveInst();
  QVERIFY(inst->师Execinfo.Executed);
  QSet<QString> drawn;
  for (int b = 0; b < inst->Bans()->Count(); ++b) {
    TBan *ban = inst->Bans()->Item(b);
    QVERIFY(ban->SettledBzr);
    drawn.insert(ban->SettledBzr->Name());
    if (ban->Name() == u"1班"_s)
      QCOMPARE(ban->SettledBzr->Name(), u"王老师"_s);
    if (ban->Name() == u"1班"_s || ban->Name() == u"2班"_s)
      QVERIFY(ban->SettledBzr->Name() != u"张老师"_s);
  }
  QCOMPARE(drawn.size(), kTeachers.size());
  // The result tab and each class tab show the drawn head teacher.
  TInstudioForm &ws = workspace();
  auto *ret = dynamic_cast<TfacetabfmRet *>(ws.TabOfRet()->TheTabfm());
  const GridModel &m = ret->model();
  for (int r = 0; r < m.rowCount(); ++r) {
    TBan *ban = inst->Bans()->GetBanByName(m.cellText(r, m.columnOfField(u"Ban"_s)));
    QCOMPARE(m.cellText(r, m.columnOfField(u"Bzr"_s)), ban->SettledBzr->Name());
    auto *form = dynamic_cast<Tfacetabfm单班分表 *>(ws.TabOfBan(ban)->TheTabfm());
    QVERIFY(form);
    QVERIFY(form->lbSettledBzr()->text().contains(ban->SettledBzr->Name()));
  }
}

void TestWholeRoad::step09_exportReadBack() {
  ScriptedFileChooser chooser;
  const QString file = m_dir.filePath(u"七年级新生_分班结果.xls"_s);
  chooser.saveAnswer = m_dir.filePath(u"七年级新生_分班结果"_s);
  window().btnExportClick();
  QCOMPARE(chooser.proposed, m_localName + u"_分班结果"_s);
  expectPrompts({u"分班结果已成功导出!"_s});
  QCOMPARE(m_opened.takeLast(), QUrl::fromLocalFile(file));
  const QStringList dump = xlsDump(file);
  QStringList sheets{u"sheet 0 \"全体名单\""_s};
  for (int i = 0; i < kClassNames.size(); ++i)
    sheets.append(u"sheet %1 \"%2\""_s.arg(i + 1).arg(kClassNames[i]));
  sheets.append(u"sheet 7 \"分班结果汇总\""_s);
  QCOMPARE(linesStarting(dump, u"sheet "_s), sheets);
  // Each class sheet lists the class's students by name, under the header, before "全班".
  TInst *inst = window().ActiveInst();
  for (int b = 0; b < kClassNames.size(); ++b) {
    QStringList expected;
    for (const TStudent *s : inst->Students())
      if (s->SettledBan && s->SettledBan->Name() == kClassNames[b])
        expected.append(s->Xingming());
    QStringList names;
    int nameColumn = -1;
    for (const QString &line : linesStarting(dump, u"cell %1 0 "_s.arg(b + 1)))
      if (line.contains(u" text \"姓名\""_s))
        nameColumn = line.section(u' ', 3, 3).toInt();
    QVERIFY(nameColumn >= 0);
    for (int r = 1; r <= expected.size(); ++r) {
      const QStringList cell =
          linesStarting(dump, u"cell %1 %2 %3 text "_s.arg(b + 1).arg(r).arg(nameColumn));
      QCOMPARE(cell.size(), 1);
      names.append(cell[0].section(u"text \""_s, 1).section(u'"', 0, 0));
    }
    expected.sort();
    names.sort();
    QCOMPARE(names, expected);
  }
}

void TestWholeRoad::step10_localSaveCloseAndOpenAgain() {
  window().BtnSaveClick();
  expectPrompts({u"保存成功！"_s});
  m_savedPlacement = placement();
  // Closing the page frees the task without a question.
  window().miCloseClick();
  QCOMPARE(window().pg->count(), 0);
  QCOMPARE(InstManager()->Count(), 0);
  QVERIFY(window().Browser()->widget()->isVisible());
  openFromDialog(u"本地"_s, m_localName);
  TInst *inst = window().ActiveInst();
  QVERIFY(inst);
  QCOMPARE(inst->Name, m_localName);
  QCOMPARE(inst->存储位置, QChar(u'地'));
  QVERIFY(inst->生Execinfo.Executed);
  QVERIFY(inst->师Execinfo.Executed);
  QCOMPARE(placement(), m_savedPlacement);
  // The views show the stored division.
  QCOMPARE(workspace().pg()->currentWidget(), workspace().TabOfRet());
  for (const auto &[sn, s] : studentsOfView())
    QCOMPARE(s.ban, m_savedPlacement.at(sn));

  // The reopened task (opened with no page open) gets its head teachers again through the
  // tool bar's "抽班主任" and is exported: every command is live after the open.
  Tmainform &w = window();
  m_prompts->answer(PromptAnswer::Ok);
  w.ac清除教师抽班结果->trigger();
  expectPrompts({u"当前抽班结果清除后不可恢复，确定继续吗?"_s, u"班主任抽班结果已被清除！"_s});
  QVERIFY(!inst->师Execinfo.Executed);
  QVERIFY(w.ac抽班主任->isVisible());
  QVERIFY(w.ac抽班主任->isEnabled());
  QVERIFY(w.acMtn抽班主任->isEnabled());
  w.ac抽班主任->trigger();
  QVERIFY(inst->师Execinfo.Executed);
  ScriptedFileChooser chooser;
  const QString file = m_dir.filePath(u"七年级新生_重开.xls"_s);
  chooser.saveAnswer = file;
  QVERIFY(w.acExport->isEnabled());
  w.acExport->trigger();
  expectPrompts({u"分班结果已成功导出!"_s});
  QCOMPARE(m_opened.takeLast(), QUrl::fromLocalFile(file));
  QCOMPARE(linesStarting(xlsDump(file), u"sheet "_s).size(), kClassNames.size() + 2);
}

void TestWholeRoad::step11_saveToTheServiceAndOpenFromIt() {
  // A second task from the same list, stored on the service; run at once this time.
  m_prompts->answer(PromptAnswer::Ok).answer(PromptAnswer::Yes);
  newTaskByWizard(u"网络"_s);
  expectPrompts(kTaskCreatedPrompts);
  TInst *inst = window().ActiveInst();
  QVERIFY(inst);
  QCOMPARE(inst->存储位置, QChar(u'网'));
  // The same name as the local task: names are free per place.
  const QString name = inst->Name;
  QCOMPARE(name, m_localName);
  QVERIFY(inst->生Execinfo.Executed);
  QCOMPARE(window().pg->count(), 2);
  window().BtnSaveClick();
  expectPrompts({u"保存成功！"_s});
  const std::map<int, QString> saved = placement();
  window().miCloseClick();
  QCOMPARE(window().pg->count(), 1);
  openFromDialog(u"网络"_s, name);
  inst = window().ActiveInst();
  QVERIFY(inst);
  QCOMPARE(inst->Name, name);
  QCOMPARE(inst->存储位置, QChar(u'网'));
  QCOMPARE(placement(), saved);
  QCOMPARE(window().pg->count(), 2);
}

void TestWholeRoad::step12_liveDrawScreen() {
  // The screen's timers short, as its test hook allows.
  TLiveDrawTuning &tuning = LiveDrawTuning();
  const TLiveDrawTuning before = tuning;
  tuning.countdownMs = 1;
  tuning.flashMs = 10;
  tuning.blinkMs = 20;
  tuning.bulletinDelayMs = 10;
  tuning.floorMs = 300;
  const auto restore = qScopeGuard([&] { tuning = before; });

  // The division of the task from the service cleared ("清除分班结果"), the live effect on,
  // then "自动分班": the screen takes the run. "开     始", the countdown and the rolling
  // names, "敲     定", the result, "退出".
  Tmainform &w = window();
  m_prompts->answer(PromptAnswer::Ok);
  w.ac清除学生分班结果->trigger();
  expectPrompts({u"当前分班结果清除后不可恢复，确定继续吗?"_s});
  QVERIFY(!w.ActiveInst()->生Execinfo.Executed);
  w.ac学生分班场景效果启用->trigger();
  QVERIFY(w.ac学生分班场景效果启用->isChecked());
  QList<int> states;
  bool screenSeen = false;
  auto waitFor = [](TfmExecVFX &screen, TState state) {
    QElapsedTimer t;
    t.start();
    while (screen.state() != state && t.elapsed() < 60000)
      QTest::qWait(10);
    return screen.state() == state;
  };
  ModalHookScope hook([&](QDialog &d) {
    auto *screen = qobject_cast<TfmExecVFX *>(&d);
    if (!screen) {
      m_dialogsNotExpected.append(QString::fromLatin1(d.metaObject()->className()));
      return int(QDialog::Rejected);
    }
    screenSeen = true;
    connect(screen, &TfmExecVFX::stateEntered, this, [&](int s) { states.append(s); });
    if (screen->state() != stbefore || screen->btndo()->text() != u"开     始"_s)
      return int(QDialog::Rejected);
    screen->btndo()->click();
    if (!waitFor(*screen, stwaitingok) || screen->btndo()->text() != u"敲     定"_s)
      return int(QDialog::Rejected);
    screen->btndo()->click();
    if (!waitFor(*screen, stlotted))
      return int(QDialog::Rejected);
    screen->btnExit()->click();
    return screen->result();
  });
  w.Btn学生分班Click();
  QVERIFY(screenSeen);
  QCOMPARE(states, (QList<int>{st321, stfbing, stwaitingok, stlotted}));
  expectPrompts({});
  TInst *inst = w.ActiveInst();
  QVERIFY(inst->生Execinfo.Executed);
  for (const auto &[sn, ban] : placement())
    QVERIFY(!ban.isEmpty());
  // The views show the new division.
  const std::map<int, ViewStudent> students = studentsOfView();
  for (const auto &[sn, ban] : placement())
    QCOMPARE(students.at(sn).ban, ban);
  w.ac学生分班场景效果启用->trigger();
  QVERIFY(!w.ac学生分班场景效果启用->isChecked());
}

void TestWholeRoad::step13_logout() {
  m_prompts->answer(PromptAnswer::Yes);
  QVERIFY(window().close());
  expectPrompts({u"确定要退出程序吗？！"_s});
  QVERIFY(!window().isVisible());
  QCOMPARE(window().pg->count(), 0);
  QCOMPARE(InstManager()->Count(), 0);
  m_program.reset();

  // What the service recorded of the road, in order: the two logins, the local task, its
  // run and head-teacher draw, the export, the local save, the export of the reopened task,
  // the server task and its run, its save, the live draw's run, the logout.
  SqliteDb store(m_dir.filePath(u"service/localservice.sqlite"_s));
  auto q = store.prepare("SELECT kind, detail FROM usage_log WHERE usercode = ?1 ORDER BY id");
  q.bind(1, kDemoUser);
  QStringList record;
  while (q.step()) {
    const QString kind = q.text(0);
    QString detail = q.text(1).replace(u'\t', u' ');
    if (kind == u"run-success"_s) {
      const QJsonObject figures = QJsonDocument::fromJson(detail.toUtf8()).object();
      detail = figures.value(u"Inst存储位置"_s).toString() + u' ' +
               figures.value(u"InstName"_s).toString();
    }
    record.append((kind + u' ' + detail).trimmed());
  }
  QCOMPARE(record, (QStringList{u"login 手机登录"_s, u"login 帐号登录"_s,
                                u"new-task 地 七年级新生"_s, u"run-success 地 七年级新生"_s,
                                u"usage 导出结果@本地 七年级新生"_s, u"save-task 地 七年级新生"_s,
                                u"usage 导出结果@本地 七年级新生"_s, u"new-task 网 七年级新生"_s,
                                u"run-success 网 七年级新生"_s, u"save-task 网 七年级新生"_s,
                                u"run-success 网 七年级新生"_s, u"logout"_s}));
}

QTEST_MAIN(TestWholeRoad)
#include "test_wholeroad.moc"
