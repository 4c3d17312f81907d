// Pending files and their records: what the owner leaves in each ending, which records the
// next start takes over (only those nobody holds), and that neither a record made by hand
// nor a loose file leads the settling to touch anything but the program's own pending files
// in the record's own folder.

#include "foundation/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

TEST_F(PendingFileTest, RecordsMadeByHandAreLeftAloneAndTouchNothing) {
  QTemporaryDir elsewhere;
  const QString victim = elsewhere.filePath(u".notes.2024"_s);
  write(victim, "keep me");
  write(victim + u".bak"_s, "keep me");
  auto record = [](const QString &file) {
    return QJsonDocument(QJsonObject{{u"file"_s, file}, {u"target"_s, u"x.jsz"_s}}).toJson();
  };
  write(path(u".notes.pending"_s), record(victim));
  write(path(u".export-abc.pending"_s), record(victim));
  write(path(u".export-rel.pending"_s), record(u"../x/.export-rel.xls"_s));
  write(path(u".export-def.pending"_s), "not a record");
  ASSERT_TRUE(QFile::link(victim, path(u".save-lnk.pending"_s)));
  ASSERT_EQ(::mkfifo(QFile::encodeName(path(u".save-fifo.pending"_s)).constData(), 0600), 0);
  {
    QFile big(path(u".save-big.pending"_s));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(qint64(64) << 20));
  }
  const QStringList planted = files();
  // Nothing blocks (the FIFO) and nothing is taken, removed or followed.
  EXPECT_TRUE(TPendingFile::TakeUnowned(ledger()).empty());
  EXPECT_EQ(read(victim), "keep me");
  EXPECT_EQ(read(victim + u".bak"_s), "keep me");
  EXPECT_EQ(files(), planted);
}

TEST_F(PendingFileTest, ARecordNamesFilesInItsOwnFolderOnly) {
  // A record of an earlier version named its folder too: only the name counts, so a folder
  // moved since then settles its own file, and an outside file of the same name stays.
  QTemporaryDir elsewhere;
  write(elsewhere.filePath(u".save-old.tmp"_s), "outside");
  write(path(u".save-old.tmp"_s), "ours");
  write(path(u".save-old.pending"_s),
        QJsonDocument(QJsonObject{{u"file"_s, elsewhere.filePath(u".save-old.tmp"_s)},
                                  {u"target"_s, elsewhere.filePath(u"任务.jsz"_s)}})
            .toJson());
  auto taken = TPendingFile::TakeUnowned(ledger());
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0]->path(), path(u".save-old.tmp"_s));
  EXPECT_EQ(taken[0]->target(), target());
  taken[0]->putInPlace();
  EXPECT_EQ(read(target()), "ours");
  EXPECT_EQ(read(elsewhere.filePath(u".save-old.tmp"_s)), "outside");
}

TEST_F(PendingFileTest, WorkInAnotherFolderIsFoundThroughItsNote) {
  QTemporaryDir exports;
  const QString workbook = exports.filePath(u"结果.xls"_s);
  auto hidden = [&] { return QDir(exports.path()).entryList(QDir::Files | QDir::Hidden); };
  {
    TPendingFile p(exports.path(), u"export"_s, u".xls"_s, workbook, ledger());
    write(p.path(), "workbook");
    EXPECT_EQ(hidden().size(), 2) << "the file and its record, beside each other";
    EXPECT_EQ(files().size(), 1) << "the note in the ledger";
    EXPECT_TRUE(TPendingFile::TakeUnowned(ledger()).empty()) << "its owner still runs";
    p.keep();
  }
  {
    auto taken = TPendingFile::TakeUnowned(ledger());
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(QFileInfo(taken[0]->path()).absolutePath(), QFileInfo(workbook).absolutePath());
    taken[0]->discard();
  }
  EXPECT_EQ(hidden(), QStringList());
  EXPECT_EQ(files(), QStringList());
  // A note whose record is gone goes too, and so does the record's temporary (its maker
  // died while it wrote the record).
  write(path(u".export-gone.where"_s),
        QJsonDocument(QJsonObject{{u"folder"_s, exports.path()}}).toJson());
  write(exports.filePath(u".export-gone.pending.tmp"_s), "half a record");
  EXPECT_TRUE(TPendingFile::TakeUnowned(ledger()).empty());
  EXPECT_EQ(files(), QStringList());
  EXPECT_EQ(hidden(), QStringList());
}

TEST_F(PendingFileTest, LooseFilesGoUnlessARecordNamesThem) {
  write(path(u".save-old1.tmp"_s), "left by an earlier program");
  write(path(u".save-old2.tmp.AbCdEf"_s), "a writer's leftover");
  write(path(u"任务.jsz"_s), "a task");
  write(path(u".hidden"_s), "not ours");
  QTemporaryDir elsewhere;
  write(elsewhere.filePath(u"x"_s), "outside");
  ASSERT_TRUE(QFile::link(elsewhere.filePath(u"x"_s), path(u".save-lnk.tmp"_s)));
  auto kept = pending();
  kept->keep();
  kept.reset();
  auto taken = TPendingFile::TakeUnowned(ledger());
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_FALSE(QFileInfo::exists(path(u".save-old1.tmp"_s)));
  EXPECT_FALSE(QFileInfo::exists(path(u".save-old2.tmp.AbCdEf"_s)));
  EXPECT_TRUE(QFileInfo::exists(taken[0]->path())) << "named by a record";
  taken[0]->discard();
  EXPECT_EQ(files(), (QStringList{u".hidden"_s, u".save-lnk.tmp"_s, u"任务.jsz"_s}));
  EXPECT_EQ(read(elsewhere.filePath(u"x"_s)), "outside");
}

} // namespace
