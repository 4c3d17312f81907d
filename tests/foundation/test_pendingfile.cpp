// Pending files and their records: what the owner leaves in each ending, which records the
// next start takes over (only those nobody holds), and that neither a record made by hand
// nor a loose file leads the settling to touch anything but pending files.

#include "foundation/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class PendingFileTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

  QString path(const QString &name) const { return m_dir.filePath(name); }
  QString ledger() const { return m_dir.path(); }
  QString target() const { return path(u"任务.jsz"_s); }
  QStringList files() const {
    return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
  static void write(const QString &file, const QByteArray &bytes) {
    ASSERT_TRUE(WriteWholeFile(file, bytes));
  }
  static QByteArray read(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  std::unique_ptr<TPendingFile> pending() {
    auto p = std::make_unique<TPendingFile>(m_dir.path(), u"save"_s, u".tmp"_s, target(), ledger(),
                                            QJsonObject{{u"task"_s, u"任务"_s}});
    write(p->path(), "new");
    return p;
  }

  QTemporaryDir m_dir;
};

TEST_F(PendingFileTest, TheOwnersEndings) {
  enum Ending { PutInPlace, GivenUp, Kept };
  struct Case {
    const char *name;
    Ending ending;
    QByteArray target;
    int left; // files besides the target
  } cases[] = {
      {"put in place", PutInPlace, "new", 0},
      {"given up", GivenUp, "old", 0},
      {"kept for the next start", Kept, "old", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
    write(target(), "old");
    {
      auto p = pending();
      // The record is there, complete, before the work is confirmed.
      EXPECT_EQ(files().size(), 3);
      if (c.ending == PutInPlace)
        p->putInPlace();
      else if (c.ending == Kept)
        p->keep();
    }
    EXPECT_EQ(read(target()), c.target);
    EXPECT_EQ(files().size(), 1 + c.left) << files().join(u' ').toStdString();
  }
}

TEST_F(PendingFileTest, OnlyRecordsNobodyHoldsAreTakenOver) {
  write(target(), "old");
  auto owner = pending();
  EXPECT_TRUE(TPendingFile::TakeUnowned(ledger()).empty()) << "its owner still runs";
  EXPECT_EQ(files().size(), 3) << "nothing of a running owner is removed";

  owner->keep();
  const QString file = owner->path();
  owner.reset();
  {
    auto taken = TPendingFile::TakeUnowned(ledger());
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0]->path(), file);
    EXPECT_EQ(taken[0]->target(), target());
    EXPECT_EQ(taken[0]->details().value(u"task"_s).toString(), u"任务"_s);
    // While one settling holds it, another does not get it.
    EXPECT_TRUE(TPendingFile::TakeUnowned(ledger()).empty());
  }
  // Taken over but not settled: let go again, still there.
  EXPECT_EQ(files().size(), 3);
  {
    auto taken = TPendingFile::TakeUnowned(ledger());
    ASSERT_EQ(taken.size(), 1u);
    taken[0]->putInPlace();
  }
  EXPECT_EQ(read(target()), "new");
  EXPECT_EQ(files(), QStringList{u"任务.jsz"_s});
}

TEST_F(PendingFileTest, ARecordMadeByHandTouchesNoOtherFile) {
  QTemporaryDir elsewhere;
  const QString victim = elsewhere.filePath(u"成绩.xls"_s);
  write(victim, "keep me");
  write(path(u".export-abc.pending"_s),
        QJsonDocument(QJsonObject{{u"file"_s, victim}, {u"target"_s, victim}}).toJson());
  write(path(u".export-def.pending"_s), "not a record");
  EXPECT_TRUE(TPendingFile::TakeUnowned(ledger()).empty());
  EXPECT_EQ(read(victim), "keep me");
  EXPECT_EQ(files(), QStringList());
}

TEST_F(PendingFileTest, LooseFilesGoUnlessARecordNamesThem) {
  write(path(u".save-old1.tmp"_s), "left by an earlier program");
  write(path(u".save-old2.tmp.AbCdEf"_s), "no pending name");
  write(path(u"任务.jsz"_s), "a task");
  write(path(u".hidden"_s), "not ours");
  auto kept = pending();
  kept->keep();
  kept.reset();
  auto taken = TPendingFile::TakeUnowned(ledger());
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(files().size(), 5) << files().join(u' ').toStdString();
  EXPECT_FALSE(QFileInfo::exists(path(u".save-old1.tmp"_s)));
  EXPECT_TRUE(QFileInfo::exists(taken[0]->path())) << "named by a record";
  taken[0]->discard();
  EXPECT_EQ(files(), (QStringList{u".hidden"_s, u".save-old2.tmp.AbCdEf"_s, u"任务.jsz"_s}));
}

} // namespace
