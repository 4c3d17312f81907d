// Local task files committed through the local service, and the settling of saves cut short
// at each stage: the service decides which file stays, and nothing pending is left.

#include "foundation/apppaths.h"
#include "foundation/basics.h"
#include "foundation/wholefile.h"
#include "integration/isrfixture.h"
#include "service/clientuser.h"
#include "service/cuclasses.h"
#include "service/currentaccount.h"
#include "service/installsettings.h"
#include "service/localtaskcommit.h"
#include "service/soaperror.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTask = u"任务"_s;

class LocalTaskCommitTest : public IsrFixture {
protected:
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
      {"neither file approved", ChangedByHand, "changed", false, 0},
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
    SettlePendingFiles(*m_isr);
    EXPECT_EQ(read(target), c.inPlace);
    EXPECT_EQ(approved(name), c.approved);
    EXPECT_EQ(pending().size(), c.left);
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
  m_service->injectFault(u"LoadInstLocalTry"_s, FaultKind::Http503);
  EXPECT_THROW(SettlePendingFiles(*m_isr), SoapTransportError);
  EXPECT_EQ(pending().size(), 2);
  EXPECT_EQ(read(TaskFilePath(kTask)), "old");
  // The next time the service answers, the save is finished.
  SettlePendingFiles(*m_isr);
  EXPECT_EQ(read(TaskFilePath(kTask)), "lost");
  EXPECT_TRUE(approved());
  EXPECT_EQ(pending(), QStringList());
}

} // namespace
