// Local task files committed through the local service, and the settling of saves cut short
// at each stage: the service decides which file stays, a file goes only on proof, whatever
// the two clocks say, and settling touches nothing but the account's own pending files.

#include "foundation/apppaths.h"
#include "foundation/basics.h"
#include "foundation/wholefile.h"
#include "integration/isrfixture.h"
#include "localservice/localisr.h"
#include "service/clientuser.h"
#include "service/cuclasses.h"
#include "service/currentaccount.h"
#include "service/installsettings.h"
#include "service/localtaskcommit.h"
#include "service/soaperror.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTask = u"任务"_s;

class LocalTaskCommitTest : public IsrFixture {
protected:
  // A few wrong passwords hold the address back (the held-back case).
  void adjust(LocalServiceOptions &o) override { o.loginLimits.callerFreeFailures = 8; }
  void SetUp() override {
    IsrFixture::SetUp();
    InstallSettings settings;
    settings.endpoint = m_service->endpoint();
    setInstallSettings(settings);
    m_isr = client(20000);
    const QJsonObject profile = login(*m_isr).value(u"ClientUser"_s).toObject();
    const TClientUser user = TClientUser::CreateFromJosn(profile);
    SetCurrentAccount(user.UserCode, user.PW);
  }
  void TearDown() override {
    ClearCurrentAccount();
    IsrFixture::TearDown();
  }

  static void write(const QString &file, const QByteArray &bytes) {
    ASSERT_TRUE(WriteWholeFile(file, bytes));
  }
  static QByteArray read(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Hidden files of the account's task folder: pending files and their records.
  static QStringList pending() {
    return QDir(PendingLedgerFolder()).entryList({u".*"_s}, QDir::Files | QDir::Hidden);
  }
  bool approved(const QString &name = kTask) {
    const QString path = TaskFilePath(name);
    return QFile::exists(path) &&
           m_isr->LoadInstLocalTry(CurrentUserCode(), CurrentPassword(), name, FileMD5Hex(path),
                                   GetFileTimeText(path, 2));
  }
  TLocalCommit commit(const QString &name, const QByteArray &bytes, bool isNew,
                      const std::function<void()> &afterCall = {}) {
    return CommitLocalTaskFile(
        *m_isr, name, [&](const QString &path) { write(path, bytes); },
        [&](const QString &digest, QString &time) {
          const bool ok = isNew ? m_isr->NewInstLocal(CurrentUserCode(), CurrentPassword(), name,
                                                      digest, 4, 120, time)
                                : m_isr->SaveInstLocal(CurrentUserCode(), CurrentPassword(), name,
                                                       digest, time);
          if (afterCall)
            afterCall();
          return ok;
        });
  }

  TempProgramFolder m_program;
  std::unique_ptr<SoapIsr> m_isr;
};

// The reply of the service call lost on its way: the service took the digest.
[[noreturn]] void loseTheReply() {
  throw SoapTransportError(u"connection dropped"_s);
}

TEST_F(LocalTaskCommitTest, TheCommitsEndings) {
  ASSERT_EQ(commit(kTask, "old", true), TLocalCommit::Done);
  EXPECT_TRUE(approved());
  EXPECT_EQ(pending(), QStringList());

  m_service->injectFault(u"SaveInstLocal"_s, FaultKind::Refuse);
  EXPECT_EQ(commit(kTask, "refused", false), TLocalCommit::Refused);
  EXPECT_EQ(read(TaskFilePath(kTask)), "old");
  EXPECT_TRUE(approved());
  EXPECT_EQ(pending(), QStringList());

  EXPECT_THROW(commit(kTask, "lost", false, loseTheReply), SoapTransportError);
  // The new file and its record wait: the old file is no longer the one the service knows.
  EXPECT_EQ(pending().size(), 2);
  EXPECT_FALSE(approved());
  // The next save of the task settles them first.
  ASSERT_EQ(commit(kTask, "next", false), TLocalCommit::Done);
  EXPECT_EQ(read(TaskFilePath(kTask)), "next");
  EXPECT_TRUE(approved());
  EXPECT_EQ(pending(), QStringList());
}

TEST_F(LocalTaskCommitTest, SettlingFinishesOrUndoesASaveCutShort) {
  enum Stage { BeforeCall, AfterCall, AfterTime, ChangedByHand, OtherAccount };
  struct Case {
    const char *name;
    Stage stage;
    QByteArray inPlace; // the task file after the settling
    bool approved;
    int left; // pending files and records after it
  } cases[] = {
      {"before the service call", BeforeCall, "old", true, 0},
      {"after the service call", AfterCall, "new", true, 0},
      {"after the time was set", AfterTime, "new", true, 0},
      {"neither file approved: both kept", ChangedByHand, "changed", false, 2},
      {"another account's save", OtherAccount, "old", false, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = kTask + QString::number(int(c.stage));
    ASSERT_EQ(commit(name, "old", true), TLocalCommit::Done);
    const QString target = TaskFilePath(name);
    {
      TPendingFile p(PendingLedgerFolder(), u"save"_s, u".tmp"_s, target, PendingLedgerFolder(),
                     {{u"kind"_s, u"task"_s},
                      {u"task"_s, name},
                      {u"user"_s, c.stage == OtherAccount ? u"someone"_s : CurrentUserCode()}});
      write(p.path(), "new");
      QString time;
      if (c.stage != BeforeCall && c.stage != ChangedByHand) {
        ASSERT_TRUE(m_isr->SaveInstLocal(CurrentUserCode(), CurrentPassword(), name,
                                         FileMD5Hex(p.path()), time));
      }
      if (c.stage == AfterTime) {
        ASSERT_EQ(SetFileTimeValue(p.path(), 2, ReadServiceFileTime(time)), 0);
      }
      if (c.stage == ChangedByHand)
        write(target, "changed");
      p.keep(); // the program dies here
    }
    const QStringList waiting = SettlePendingFiles(*m_isr);
    EXPECT_EQ(read(target), c.inPlace);
    EXPECT_EQ(approved(name), c.approved);
    EXPECT_EQ(pending().size(), c.left);
    // Only a task of this account that could not be settled waits, and the operator hears why.
    EXPECT_EQ(waiting.size(), c.stage == ChangedByHand ? 1 : 0) << waiting.join(u' ').toStdString();
    for (const QString &f : pending())
      QFile::remove(PendingLedgerFolder() + f);
  }
}

TEST_F(LocalTaskCommitTest, ANewTaskCutShort) {
  // Before the service heard of it: gone at once, without trying times.
  EXPECT_THROW(CommitLocalTaskFile(
                   *m_isr, u"新任务"_s, [](const QString &path) { write(path, "new"); },
                   [](const QString &, QString &) -> bool { loseTheReply(); }),
               SoapTransportError);
  EXPECT_EQ(pending().size(), 2);
  const int tries = m_service->requestCount(u"LoadInstLocalTry"_s);
  SettlePendingFiles(*m_isr);
  EXPECT_EQ(pending(), QStringList());
  EXPECT_EQ(m_service->requestCount(u"LoadInstLocalTry"_s), tries);
  EXPECT_FALSE(QFile::exists(TaskFilePath(u"新任务"_s)));

  // After the service registered it: the file appears with the service's approval.
  EXPECT_THROW(commit(u"新任务"_s, "new", true, loseTheReply), SoapTransportError);
  SettlePendingFiles(*m_isr);
  EXPECT_EQ(read(TaskFilePath(u"新任务"_s)), "new");
  EXPECT_TRUE(approved(u"新任务"_s));
  EXPECT_EQ(pending(), QStringList());
}

TEST_F(LocalTaskCommitTest, AServiceThatFailsWhileSettlingLeavesEverything) {
  ASSERT_EQ(commit(kTask, "old", true), TLocalCommit::Done);
  EXPECT_THROW(commit(kTask, "lost", false, loseTheReply), SoapTransportError);
  struct Case {
    const char *name;
    FaultKind fault;
  } cases[] = {{"no connection", FaultKind::Http503}, {"a fault", FaultKind::SoapFault}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    m_service->injectFault(u"LoadInstLocalTry"_s, c.fault);
    const QStringList waiting = SettlePendingFiles(*m_isr);
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_TRUE(waiting[0].contains(kTask)) << waiting[0].toStdString();
    EXPECT_EQ(pending().size(), 2);
    EXPECT_EQ(read(TaskFilePath(kTask)), "old");
  }
  // The next time the service answers, the save is finished.
  EXPECT_EQ(SettlePendingFiles(*m_isr), QStringList());
  EXPECT_EQ(read(TaskFilePath(kTask)), "lost");
  EXPECT_TRUE(approved());
  EXPECT_EQ(pending(), QStringList());
}

// A refused caller is no verdict on the files: with the account throttled by wrong passwords
// typed elsewhere, or the address held back after wrong passwords for made-up names, both
// files stay and the task waits; once the service lets the caller in again, the save the
// service approved goes in place.
TEST_F(LocalTaskCommitTest, ARefusedCallerKeepsBothFiles) {
  // Calls made with the password (as a service that takes no session token sees them).
  SetCurrentAccount(CurrentUserCode(), kFixturePassword);
  enum Refusal { AccountThrottled, AddressHeldBack };
  for (const Refusal refusal : {AccountThrottled, AddressHeldBack}) {
    SCOPED_TRACE(refusal == AccountThrottled ? "account throttled" : "address held back");
    const QString name = kTask + QString::number(int(refusal));
    ASSERT_EQ(commit(name, "old", true), TLocalCommit::Done);
    EXPECT_THROW(commit(name, "new", false, loseTheReply), SoapTransportError);
    auto other = client(20000);
    for (int i = 0; i < (refusal == AccountThrottled ? kFreeLoginFailures : 9); ++i)
      EXPECT_TRUE(
          login(*other, u"wrong"_s, refusal == AccountThrottled ? u"demo"_s : u"nobody%1"_s.arg(i))
              .isEmpty());
    const QStringList waiting = SettlePendingFiles(*m_isr);
    EXPECT_EQ(waiting.size(), 1) << waiting.join(u' ').toStdString();
    EXPECT_EQ(read(TaskFilePath(name)), "old");
    EXPECT_EQ(pending().size(), 2);
    // Time makes up for the wrong passwords.
    advance(2 * 60 * 60);
    EXPECT_EQ(SettlePendingFiles(*m_isr), QStringList());
    EXPECT_EQ(read(TaskFilePath(name)), "new");
    EXPECT_TRUE(approved(name));
    EXPECT_EQ(pending(), QStringList());
  }
}

// The reply of a save (or of a creation) lost, the program gone before it set the file's
// time: the settling finds the time the service gave the file on the service's own clock,
// however far that is from the client's.
TEST_F(LocalTaskCommitTest, ALostReplyIsSettledWhateverTheServicesClock) {
  // The password, not the session token: a day on, the token has expired.
  SetCurrentAccount(CurrentUserCode(), kFixturePassword);
  const qint64 day = 24 * 60 * 60;
  int round = 0;
  for (const qint64 offset : {-day, qint64(-600), qint64(-3), qint64(130), day}) {
    for (const bool isNew : {false, true}) {
      SCOPED_TRACE(offset);
      SCOPED_TRACE(isNew ? "new task" : "save");
      m_clockMs = QDateTime::currentMSecsSinceEpoch() + offset * 1000;
      const QString name = kTask + u"%1"_s.arg(++round);
      if (!isNew) {
        ASSERT_EQ(commit(name, "old", true), TLocalCommit::Done);
      }
      EXPECT_THROW(commit(name, "new", isNew, loseTheReply), SoapTransportError);
      EXPECT_EQ(pending().size(), 2);
      EXPECT_EQ(SettlePendingFiles(*m_isr), QStringList());
      EXPECT_EQ(read(TaskFilePath(name)), "new");
      EXPECT_TRUE(approved(name));
      EXPECT_EQ(pending(), QStringList());
    }
  }
}

// A program folder renamed while a save waits settles its own pending file; a copy of it
// started first settles the copy's, and the original's stays for the original.
TEST_F(LocalTaskCommitTest, AMovedOrCopiedProgramFolderSettlesItsOwnFiles) {
  QTemporaryDir place;
  const QString original = place.filePath(u"程序"_s);
  auto leaveASaveWaiting = [&](const QString &folder, const QString &name) {
    QDir().mkpath(folder);
    AppPaths::setProgramFolder(folder + u"/"_s);
    ASSERT_EQ(commit(name, "old", true), TLocalCommit::Done);
    EXPECT_THROW(commit(name, "new", false, loseTheReply), SoapTransportError);
  };
  auto settledAt = [&](const QString &folder, const QString &name) {
    AppPaths::setProgramFolder(folder + u"/"_s);
    EXPECT_EQ(SettlePendingFiles(*m_isr), QStringList());
    EXPECT_EQ(read(TaskFilePath(name)), "new");
    EXPECT_TRUE(approved(name));
    EXPECT_EQ(pending(), QStringList());
  };
  {
    SCOPED_TRACE("renamed");
    leaveASaveWaiting(original, u"改名"_s);
    const QString renamed = place.filePath(u"程序新"_s);
    ASSERT_TRUE(QDir().rename(original, renamed));
    settledAt(renamed, u"改名"_s);
    ASSERT_TRUE(QDir().rename(renamed, original));
  }
  {
    SCOPED_TRACE("copied, the copy started first");
    leaveASaveWaiting(original, u"复制"_s);
    const QString copy = place.filePath(u"副本"_s);
    ASSERT_EQ(std::system(qPrintable(u"cp -a '%1' '%2'"_s.arg(original, copy))), 0);
    settledAt(copy, u"复制"_s);
    AppPaths::setProgramFolder(original + u"/"_s);
    EXPECT_EQ(read(TaskFilePath(u"复制"_s)), "old") << "the original's files untouched";
    EXPECT_EQ(pending().size(), 2);
    settledAt(original, u"复制"_s);
  }
  AppPaths::setProgramFolder(m_program.path());
}

// Records planted by hand in the account's folder (or beside it) lead the settling nowhere:
// they are left alone, nothing outside is touched, nothing blocks, and the real save
// waiting beside them is settled.
TEST_F(LocalTaskCommitTest, PlantedRecordsAreLeftAlone) {
  QTemporaryDir outside;
  const QString notes = outside.filePath(u".notes.2024"_s);
  write(notes, "notes");
  write(notes + u".bak"_s, "notes");
  const QString ledger = PendingLedgerFolder();
  // Another account's folder with its own pending file.
  const QString otherFolder = AccountTaskFolder(u"other"_s);
  QDir().mkpath(otherFolder);
  write(otherFolder + u".save-zz.tmp"_s, "another account's");
  write(u".save-rel.tmp"_s, "in the current folder");
  auto record = [](const QString &file, const QString &user = CurrentUserCode()) {
    return QJsonDocument(QJsonObject{{u"file"_s, file},
                                     {u"target"_s, kTask + u".jsz"_s},
                                     {u"details"_s, QJsonObject{{u"kind"_s, u"task"_s},
                                                                {u"task"_s, kTask},
                                                                {u"user"_s, user}}}})
        .toJson();
  };
  struct Case {
    const char *name;
    std::function<void(const QString &record)> plant;
  } cases[] = {
      {"outside path", [&](const QString &r) { write(r, record(notes)); }},
      {"relative path", [&](const QString &r) { write(r, record(u"../other/.save-zz.tmp"_s)); }},
      {"current folder", [&](const QString &r) { write(r, record(u"./.save-rel.tmp"_s)); }},
      {"another account's",
       [&](const QString &r) {
         write(ledger + u".save-acc.tmp"_s, "theirs");
         write(r, record(u".save-acc.tmp"_s, u"other"_s));
       }},
      {"symlink", [&](const QString &r) { ASSERT_TRUE(QFile::link(notes, r)); }},
      {"FIFO",
       [&](const QString &r) { ASSERT_EQ(::mkfifo(QFile::encodeName(r).constData(), 0600), 0); }},
      {"64 MB",
       [&](const QString &r) {
         QFile f(r);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         ASSERT_TRUE(f.resize(qint64(64) << 20));
       }},
  };
  int round = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = kTask + u"%1"_s.arg(++round);
    ASSERT_EQ(commit(name, "old", true), TLocalCommit::Done);
    EXPECT_THROW(commit(name, "new", false, loseTheReply), SoapTransportError);
    const QString planted = ledger + u".save-p%1.pending"_s.arg(round);
    c.plant(planted);
    EXPECT_EQ(SettlePendingFiles(*m_isr), QStringList());
    EXPECT_EQ(read(TaskFilePath(name)), "new");
    EXPECT_TRUE(approved(name));
    // What was planted is still there, and so is everything outside.
    EXPECT_TRUE(QFileInfo(planted).exists() || QFileInfo(planted).isSymLink());
    EXPECT_EQ(read(notes), "notes");
    EXPECT_EQ(read(notes + u".bak"_s), "notes");
    EXPECT_EQ(read(otherFolder + u".save-zz.tmp"_s), "another account's");
    EXPECT_EQ(read(u".save-rel.tmp"_s), "in the current folder");
    for (const QString &f : pending())
      QFile::remove(ledger + f);
  }
  QFile::remove(u".save-rel.tmp"_s);
}

} // namespace
