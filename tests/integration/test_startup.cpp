// The client's start-up sequence against the local service, in process: a temporary
// program folder with a stand-in program file (a shell script), its installation and
// settings files, and the service on a free loopback port.

#include "app/clientsettings.h"
#include "app/instancelock.h"
#include "app/programstate.h"
#include "app/selfupdate.h"
#include "app/startupsequence.h"
#include "foundation/aestextcodec.h"
#include "foundation/apppaths.h"
#include "foundation/progresssink.h"
#include "localservice/localservice.h"
#include "localservice/sqlitedb.h"
#include "service/brandinfo.h"
#include "service/installsettings.h"
#include "service/soaperror.h"
#include "support/ed25519testkey.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSettingsKey = u"ZxCvBnMaSd"_s;
const QByteArray kOldProgram = "#!/bin/sh\necho old\n";
// The newer program writes how it was started next to itself.
const QByteArray kNewProgram =
    "#!/bin/sh\necho \"$#\" \"$@\" > \"$(dirname \"$0\")/started.txt\"\n";

// Records what the download window is asked to show.
struct RecordingSink final : ProgressSink {
  int starts = 0;
  int finishes = 0;
  QList<int> percents;
  void start(const QString &, int) override { ++starts; }
  void reset(int, int) override {}
  void increase(int) override {}
  void setPercent(int percent) override { percents.append(percent); }
  void finish() override { ++finishes; }
};

QByteArray readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// What a started program wrote, waiting for it a few seconds.
QByteArray waitForStart(const QString &path) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 10000) {
    const QByteArray text = readFile(path);
    if (text.endsWith('\n'))
      return text;
    QThread::msleep(20);
  }
  return {};
}

// The warnings written to the log while a test notes them.
QStringList gWarnings;
void noteWarning(QtMsgType type, const QMessageLogContext &, const QString &text) {
  if (type == QtWarningMsg)
    gWarnings.append(text);
}

class StartupTest : public ::testing::Test {
protected:
  void SetUp() override {
    LocalServiceOptions o;
    o.dataDir = m_svcDir.path();
    o.log = [](const QString &) {};
    m_service = std::make_unique<LocalService>(o);
    m_service->start();

    m_folder = m_progDir.path() + u"/"_s;
    m_program = m_folder + u"PelsaClient"_s;
    writeFile(m_program, kOldProgram);
    QFile::setPermissions(m_program, QFile::permissions(m_program) | QFileDevice::ExeOwner);
    InstallSettings install;
    install.endpoint = m_service->endpoint();
    install.settingsKey = kSettingsKey;
    install.updatePublicKey = m_key.publicKeyBase64();
    install.saveTo(m_folder + u"PelsaClient.install"_s);
    writeFile(m_folder + u"PelsaClient.culi"_s,
              "[Brand]\nBrand=" + EncryptTextHex(u"Pelsa"_s, kSettingsKey).toLatin1() + "\n");

    m_seq.arguments = QStringList{m_program};
    m_seq.programFile = m_program;
    m_seq.lockFolder = m_lockDir.path();
    m_seq.downloadProgress = &m_sink;
    m_seq.sleepMs = [this](int ms) { m_calls.append(u"sleep:%1"_s.arg(ms)); };
    m_seq.readFileInfo = [](const QString &, TFileInfo &info) {
      info.FileVersion = QStringLiteral(KW_VERSION_TEXT);
    };
    m_seq.applyStyle = [this](const QString &style) { m_calls.append(u"style:"_s + style); };
    m_seq.createMainWindow = [this] { m_calls.append(u"main"_s); };
    m_seq.showLogin = [this] {
      m_calls.append(u"login"_s);
      return true;
    };
  }
  void TearDown() override {
    ProgramInstanceLock().release();
    ClearProgramState();
    AppPaths::setProgramFolder({});
    AppPaths::setBaseName({});
    m_service->stop();
  }
  QStringList folderFiles() const {
    return QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
  QString welcomeDigest() {
    return QString::fromLatin1(
        QCryptographicHash::hash(m_service->isr().welcomePage(), QCryptographicHash::Md5)
            .toHex()
            .toUpper());
  }

  CoreAppScope m_app;
  QTemporaryDir m_svcDir, m_progDir, m_lockDir;
  std::unique_ptr<LocalService> m_service;
  QString m_folder, m_program;
  Ed25519TestKey m_key;
  ScriptedPrompter m_prompter;
  RecordingSink m_sink;
  QStringList m_calls;
  TStartupSequence m_seq;
};

} // namespace

TEST_F(StartupTest, RunsUpToTheLoginWithoutAnUpdate) {
  ASSERT_EQ(m_seq.run(), StartupOutcome::Continue);
  EXPECT_TRUE(m_prompter.shown().isEmpty()) << qPrintable(m_prompter.lastText());
  EXPECT_EQ(m_calls, (QStringList{u"style:Luna"_s, u"main"_s, u"login"_s}));
  EXPECT_EQ(readFile(m_program), kOldProgram);
  EXPECT_EQ(ProgramFileName(), u"PelsaClient"_s);
  EXPECT_EQ(ProgramFolder(), m_folder);
  EXPECT_EQ(Culinfo().BrandNameCH, u"Pelsa"_s);
  EXPECT_TRUE(ProgramState().LunaStyleActive);
  EXPECT_EQ(ProgramState().StartupConfig.value(u"ClientExeLegalVersion"_s).toString(),
            QStringLiteral(KW_VERSION_TEXT));
  EXPECT_EQ(BrandInfo().NameCH, u"Pelsa"_s);
  EXPECT_TRUE(
      (QStringList{u"10001"_s, u"10002"_s, u"10003"_s}).contains(ProgramState().ServiceContact1));
  EXPECT_TRUE((QStringList{u"20001"_s, u"20002"_s}).contains(ProgramState().ServiceContact2));
  // The welcome page was fetched under the download window.
  EXPECT_EQ(readFile(WelcomePagePath()), m_service->isr().welcomePage());
  EXPECT_EQ(m_sink.starts, 1);
  EXPECT_EQ(m_sink.finishes, 1);
  ASSERT_FALSE(m_sink.percents.isEmpty());
  EXPECT_EQ(m_sink.percents.last(), 100);
  EXPECT_EQ(folderFiles(), (QStringList{u"PelsaClient"_s, u"PelsaClient.culi"_s,
                                        u"PelsaClient.install"_s, u"welcome.mht"_s}));

  // Restarted, with the welcome page current: a second of waiting, no download window.
  ProgramInstanceLock().release();
  ClearProgramState();
  m_calls.clear();
  m_seq.arguments = QStringList{m_program, kRestartArgument};
  ASSERT_EQ(m_seq.run(), StartupOutcome::Continue);
  EXPECT_EQ(m_calls, (QStringList{u"sleep:1000"_s, u"style:Luna"_s, u"main"_s, u"login"_s}));
  EXPECT_EQ(m_sink.starts, 1);

  // A cancelled login ends the program.
  ProgramInstanceLock().release();
  m_seq.showLogin = [] { return false; };
  EXPECT_EQ(m_seq.run(), StartupOutcome::End);
}

TEST_F(StartupTest, OtherBrandsTakeTheOtherStyleAndWelcomeKeys) {
  writeFile(m_folder + u"PelsaClient.culi"_s,
            "[Brand]\nBrand=" + EncryptTextHex(u"Zelkor"_s, kSettingsKey).toLatin1() + "\n");
  // The service does not know the brand yet: it refuses, and the program ends silently.
  EXPECT_EQ(m_seq.run(), StartupOutcome::End);
  EXPECT_TRUE(m_prompter.shown().isEmpty());
  EXPECT_TRUE(m_calls.isEmpty());

  ProgramInstanceLock().release();
  SqliteDb(m_svcDir.path() + u"/localservice.sqlite"_s)
      .exec("INSERT INTO brands(name, config) SELECT 'Zelkor', config FROM brands");
  ASSERT_EQ(m_seq.run(), StartupOutcome::Continue);
  EXPECT_EQ(m_calls, (QStringList{u"style:Sapphire Kamri"_s, u"main"_s, u"login"_s}));
  EXPECT_FALSE(ProgramState().LunaStyleActive);
  EXPECT_EQ(readFile(WelcomePagePath()), m_service->isr().welcomePage());
}

TEST_F(StartupTest, SecondCopyEndsBeforeReadingItsSettings) {
  TInstanceLock first;
  ASSERT_TRUE(first.acquire(m_lockDir.path(), u"PelsaClient"_s));
  QFile::remove(m_folder + u"PelsaClient.culi"_s);
  EXPECT_EQ(m_seq.run(), StartupOutcome::End);
  EXPECT_TRUE(m_prompter.shown().isEmpty()) << "no \"CULI丢失\": the settings were never read";
  EXPECT_TRUE(m_calls.isEmpty());
}

TEST_F(StartupTest, MissingFilesAreReportedAndEnd) {
  QFile::remove(m_folder + u"PelsaClient.install"_s);
  EXPECT_EQ(m_seq.run(), StartupOutcome::End);
  ASSERT_EQ(m_prompter.shown().size(), 1);
  EXPECT_TRUE(m_prompter.lastText().contains(m_folder + u"PelsaClient.install"_s))
      << qPrintable(m_prompter.lastText());
  EXPECT_EQ(m_prompter.shown()[0].caption, u"错误"_s);

  ProgramInstanceLock().release();
  m_prompter.clear();
  InstallSettings install;
  install.endpoint = m_service->endpoint();
  install.saveTo(m_folder + u"PelsaClient.install"_s);
  QFile::remove(m_folder + u"PelsaClient.culi"_s);
  EXPECT_EQ(m_seq.run(), StartupOutcome::End);
  EXPECT_EQ(m_prompter.lastText(), kCuliMissingText);
  EXPECT_TRUE(m_calls.isEmpty());
}

TEST_F(StartupTest, TransportFailureIsShownAndRefusalIsSilent) {
  m_service->injectFault(u"TryQueryFirst"_s, FaultKind::Http503);
  EXPECT_EQ(m_seq.run(), StartupOutcome::End);
  ASSERT_EQ(m_prompter.shown().size(), 1);
  EXPECT_EQ(m_prompter.shown()[0].text, u"服务连接失败，请检查网络"_s);
  EXPECT_EQ(m_prompter.shown()[0].caption, u"PelsaClient"_s);
  EXPECT_EQ(m_prompter.shown()[0].icon, PromptIcon::None);

  ProgramInstanceLock().release();
  m_prompter.clear();
  m_service->injectFault(u"TryQueryFirst"_s, FaultKind::Refuse);
  EXPECT_EQ(m_seq.run(), StartupOutcome::End);
  EXPECT_TRUE(m_prompter.shown().isEmpty());
  EXPECT_TRUE(m_calls.isEmpty());
}

TEST_F(StartupTest, UpdateWithoutAGoodSignatureLeavesTheProgram) {
  Ed25519TestKey other;
  const QString newer = u"9.9.9.9"_s;
  const QByteArray badSignatures[] = {
      other.signUpdate(newer, kNewProgram), QByteArray(),
      // The bytes alone, and an older build signed as what it is, offered as the newer one.
      m_key.sign(kNewProgram), m_key.signUpdate(u"0.1.0.0"_s, kNewProgram)};
  for (const QByteArray &signature : badSignatures) {
    m_service->isr().setClientUpdate(newer, kNewProgram, signature);
    EXPECT_EQ(m_seq.run(), StartupOutcome::End);
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown()[0].text, u"ESD获取失败!请重新尝试！"_s);
    EXPECT_EQ(m_prompter.shown()[0].caption, u"错误"_s);
    EXPECT_EQ(m_prompter.shown()[0].icon, PromptIcon::Error);
    EXPECT_EQ(readFile(m_program), kOldProgram);
    EXPECT_EQ(folderFiles(),
              (QStringList{u"PelsaClient"_s, u"PelsaClient.culi"_s, u"PelsaClient.install"_s}))
        << "the download is gone";
    EXPECT_EQ(m_calls, QStringList{u"style:Luna"_s});
    ProgramInstanceLock().release();
    m_prompter.clear();
    m_calls.clear();
  }
}

TEST_F(StartupTest, UpdateWithAGoodSignatureReplacesTheProgramAndStartsIt) {
  const QString newer = u"9.9.9.9"_s;
  m_service->isr().setClientUpdate(newer, kNewProgram, m_key.signUpdate(newer, kNewProgram));
  EXPECT_EQ(m_seq.run(), StartupOutcome::End);
  EXPECT_TRUE(m_prompter.shown().isEmpty()) << qPrintable(m_prompter.lastText());
  EXPECT_EQ(readFile(m_program), kNewProgram);
  EXPECT_TRUE(QFileInfo(m_program).isExecutable());
  EXPECT_EQ(waitForStart(m_folder + u"started.txt"_s), QByteArray("0\n"))
      << "started with no arguments";
  EXPECT_FALSE(ProgramInstanceLock().held()) << "handed over to the new program";
  EXPECT_TRUE(TInstanceLock().acquire(m_lockDir.path(), u"PelsaClient"_s));
  EXPECT_EQ(m_sink.starts, 1);
  EXPECT_EQ(m_calls, QStringList{u"style:Luna"_s}) << "no welcome page, no login";
  EXPECT_EQ(readFile(m_folder + kUpdateMarkName), QByteArray("9.9.9.9\n"));
}

TEST_F(StartupTest, OnlyANewerVersionIsInstalledAndOnlyOnce) {
  // The service names the running version, or an older one (whose build is signed): the
  // program starts as it is, with nothing downloaded.
  const QString versions[] = {QStringLiteral(KW_VERSION_TEXT), u"0.1.0.0"_s};
  for (const QString &version : versions) {
    m_service->isr().setClientUpdate(version, kNewProgram, m_key.signUpdate(version, kNewProgram));
    ASSERT_EQ(m_seq.run(), StartupOutcome::Continue) << qPrintable(version);
    EXPECT_EQ(m_calls, (QStringList{u"style:Luna"_s, u"main"_s, u"login"_s}));
    EXPECT_EQ(readFile(m_program), kOldProgram);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    ProgramInstanceLock().release();
    ClearProgramState();
    m_calls.clear();
  }

  // A newer version that an update installed already, yet the program still reports its
  // old one (the published build is not what its version says): started as it is rather
  // than installed again and again.
  const QString newer = u"9.9.9.9"_s;
  writeFile(m_folder + kUpdateMarkName, "9.9.9.9\n");
  m_service->isr().setClientUpdate(newer, kNewProgram, m_key.signUpdate(newer, kNewProgram));
  ASSERT_EQ(m_seq.run(), StartupOutcome::Continue);
  EXPECT_EQ(m_calls, (QStringList{u"style:Luna"_s, u"main"_s, u"login"_s}));
  EXPECT_EQ(readFile(m_program), kOldProgram);
  EXPECT_TRUE(QFile::exists(m_folder + kUpdateMarkName));

  // Once the program reports that version the note goes, so that a later reinstall of an
  // older build is updated again.
  ProgramInstanceLock().release();
  ClearProgramState();
  m_seq.readFileInfo = [](const QString &, TFileInfo &info) { info.FileVersion = u"9.9.9.9"_s; };
  ASSERT_EQ(m_seq.run(), StartupOutcome::Continue);
  EXPECT_FALSE(QFile::exists(m_folder + kUpdateMarkName));
}

TEST_F(StartupTest, WelcomePageIsReplacedOnlyByTheAnnouncedBytes) {
  AppPaths::setProgramFolder(m_folder);
  writeFile(WelcomePagePath(), "old page");
  const QString url = m_service->baseAddress() + u"/welcome.mht"_s;
  // A download whose digest is not the announced one: the page the program has stays, the
  // log says why, and the start-up goes on without a message.
  gWarnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(noteWarning);
  const bool refreshed = RefreshWelcomePage(u"00112233445566778899AABBCCDDEEFF"_s, url, m_sink);
  qInstallMessageHandler(previous);
  EXPECT_TRUE(refreshed);
  EXPECT_TRUE(m_prompter.shown().isEmpty()) << qPrintable(m_prompter.lastText());
  EXPECT_EQ(readFile(WelcomePagePath()), QByteArray("old page"));
  ASSERT_EQ(gWarnings.size(), 1);
  EXPECT_TRUE(gWarnings[0].contains(u"00112233445566778899AABBCCDDEEFF"_s) &&
              gWarnings[0].contains(u"welcome page"_s))
      << qPrintable(gWarnings[0]);
  EXPECT_EQ(folderFiles().size(), 4) << "no download left behind";
  // A download that fails still ends the start-up with the message.
  EXPECT_FALSE(RefreshWelcomePage(welcomeDigest(), m_service->baseAddress() + u"/none"_s, m_sink));
  EXPECT_EQ(m_prompter.lastText(), kDownloadFailedText);
  EXPECT_EQ(readFile(WelcomePagePath()), QByteArray("old page"));
  EXPECT_FALSE(RefreshWelcomePage(welcomeDigest(), u"file:///etc/hostname"_s, m_sink));

  // A digest in lower case names the same page: downloaded (it never matches the file)
  // and accepted.
  m_prompter.clear();
  EXPECT_TRUE(RefreshWelcomePage(welcomeDigest().toLower(), url, m_sink));
  EXPECT_EQ(readFile(WelcomePagePath()), m_service->isr().welcomePage());
  EXPECT_TRUE(m_prompter.shown().isEmpty());
  EXPECT_EQ(folderFiles().size(), 4) << "no download left behind";
}

TEST_F(StartupTest, RestartStartsTheProgramFileWithRestart) {
  writeFile(m_program, kNewProgram);
  ASSERT_EQ(m_seq.run(), StartupOutcome::Continue);
  ASSERT_TRUE(ProgramInstanceLock().held());
  bool closed = false;
  // In the program's event loop, which the restart ends.
  QTimer::singleShot(0, [&] { RestartProgram([&] { closed = true; }); });
  QTimer stillRunning;
  stillRunning.setSingleShot(true);
  QObject::connect(&stillRunning, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  stillRunning.start(10000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(closed);
  EXPECT_EQ(waitForStart(m_folder + u"started.txt"_s), QByteArray("1 /restart\n"));
  EXPECT_FALSE(ProgramInstanceLock().held());
}
