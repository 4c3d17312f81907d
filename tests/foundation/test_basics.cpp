/*
 * Checks the basic helpers for splitting and filtering text, file times, the program's version
 * record, random numbers and minimum search. The text tests mostly run tables of cases, while the
 * file-time tests share a fixture that makes a new file for each test and sets and reads its raw
 * times by system calls, independent of the helpers being checked. Those tests also fix the time
 * zone, because the helpers work in local time. Depending on the helper, failure means false with
 * the outputs untouched, an empty text, an error code or a KwError.
 */
#include "foundation/basics.h"
#include "foundation/kwerror.h"
#include "foundation/randomsource.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
// Preset for outputs, so that one left untouched can be told from one set to empty text, as the
// text before the separator is in "=x".
const QString kUnset = QStringLiteral("<unset>");
} // namespace

TEST(Basics, CharPositionsAreOneBased) {
  // No real position can be -7, so finding it again after a miss proves the output was not
  // written.
  int pos = -7;
  EXPECT_TRUE(FindFirstCharPos(u'-', QStringLiteral("a-b-c"), pos));
  EXPECT_EQ(pos, 2);
  EXPECT_TRUE(FindLastCharPos(u'-', QStringLiteral("a-b-c"), pos));
  EXPECT_EQ(pos, 4);
  pos = -7;
  EXPECT_FALSE(FindFirstCharPos(u'x', QStringLiteral("a-b-c"), pos));
  EXPECT_FALSE(FindLastCharPos(u'x', QString(), pos));
  EXPECT_EQ(pos, -7);
}

TEST(Basics, SplitAtFirstChar) {
  struct Case {
    const char16_t *text;
    bool found;
    // Null in rows without a split; the checks then expect kUnset and never read these.
    const char16_t *before, *after;
  } cases[] = {
      {u"key=a=b", true, u"key", u"a=b"},
      {u"=x", true, u"", u"x"},
      {u"x=", true, u"x", u""},
      {u"none", false, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    QString before = kUnset, after = kUnset;
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(SplitAtFirstChar(text, u'=', before, after), c.found);
    EXPECT_EQ(before, c.found ? QString::fromUtf16(c.before) : kUnset);
    EXPECT_EQ(after, c.found ? QString::fromUtf16(c.after) : kUnset);
  }
}

TEST(Basics, SplitByCharPair) {
  // The outermost pair counts, so inner brackets stay in the middle part. In "g)1(" the last
  // closing bracket stands before the first opening one, which is no pair.
  struct Case {
    const char16_t *text;
    bool found;
    const char16_t *before, *between, *after;
  } cases[] = {
      {u"g(1,2)", true, u"g", u"1,2", u""},
      {u"g(1,2)x", true, u"g", u"1,2", u"x"},
      {u"组(1,(2))", true, u"组", u"1,(2)", u""}, // first opening, last closing
      {u"()", true, u"", u"", u""},
      {u"g)1(", false, nullptr, nullptr, nullptr},
      {u"g(1,2", false, nullptr, nullptr, nullptr},
      {u"g1,2)", false, nullptr, nullptr, nullptr},
      {u"", false, nullptr, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    QString before = kUnset, between = kUnset, after = kUnset;
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    ASSERT_EQ(SplitByCharPair(text, u'(', u')', before, between, after), c.found);
    EXPECT_EQ(before, c.found ? QString::fromUtf16(c.before) : kUnset);
    EXPECT_EQ(between, c.found ? QString::fromUtf16(c.between) : kUnset);
    EXPECT_EQ(after, c.found ? QString::fromUtf16(c.after) : kUnset);
  }
}

TEST(Basics, SplitOutsideBrackets) {
  // Empty text gives one empty field, not none. In "a[1],b]x,c" the depth is back at 0 at the
  // first comma, which splits; the stray bracket then takes it to -1, so the second comma does
  // not.
  struct Case {
    const char *text;
    QStringList fields;
  } cases[] = {
      {"a[1,2],b", {"a[1,2]", "b"}},
      {"", {""}},
      {",", {"", ""}},
      {"a,b,", {"a", "b", ""}},
      {"[a,[b,c]],d", {"[a,[b,c]]", "d"}},
      {"a[1,2,b", {"a[1,2,b"}}, // unclosed: nothing splits after it
      {"a]1,2,b", {"a]1,2,b"}}, // depth below 0: nothing splits either
      {"a[1],b]x,c", {"a[1]", "b]x,c"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitOutsideBrackets(QString::fromUtf8(c.text), u',', u'[', u']'), c.fields);
  }
}

TEST(Basics, DeleteLeadingAndTrailingChars) {
  QString s = QStringLiteral("abcdef");
  DeleteLeadingChars(s, 2);
  EXPECT_EQ(s, QStringLiteral("cdef"));
  DeleteTrailingChars(s, 1);
  EXPECT_EQ(s, QStringLiteral("cde"));
  // Zero and negative counts leave the text as it is, and a count beyond its length, as below,
  // empties it.
  DeleteTrailingChars(s, 0);
  DeleteLeadingChars(s, -1);
  EXPECT_EQ(s, QStringLiteral("cde"));
  DeleteLeadingChars(s, 10);
  EXPECT_EQ(s, QString());
}

TEST(Basics, WordChars) {
  struct Case {
    const char16_t *text;
    bool all;
    const char16_t *kept;
  } cases[] = {
      {u"", true, u""},
      {u"张三1", true, u"张三1"},
      {u"张 三", false, u"张三"},
      {u"Az09", true, u"Az09"},
      {u"a_b-c.", false, u"abc"},
      {u"\u4E00\u9FA5", true, u"\u4E00\u9FA5"}, // both ends of the range
      {u"\u4DFF\u9FA6", false, u""},            // just outside it
      {u"é（３）", false, u""},                 // accented and full-width are not word chars
  };
  for (const Case &c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(IsAllWordChars(text), c.all);
    EXPECT_EQ(KeepWordChars(text), QString::fromUtf16(c.kept));
  }
}

TEST(Basics, HasDuplicateTextFoldsAZOnly) {
  // The match is between the second and third entries, so every pair has to be compared, not just
  // the first entry with the rest.
  EXPECT_TRUE(HasDuplicateText(QStringList{"x", "Abc", "aBC"}));
  EXPECT_TRUE(HasDuplicateText(QStringList{QStringLiteral("张三"), QStringLiteral("张三")}));
  EXPECT_FALSE(HasDuplicateText(QStringList{QStringLiteral("É"), QStringLiteral("é")}));
  EXPECT_FALSE(HasDuplicateText(QStringList{"a", "b"}));
  EXPECT_FALSE(HasDuplicateText(QStringList{}));
}

// --- File times ---

namespace {

// Gives each test its own folder with one empty file. The file name is not ASCII, so the helpers
// must also encode the path properly.
class FileTimes : public ::testing::Test {
protected:
  // A failed ASSERT here makes the framework skip the test body, so no test runs without its file.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    file = dir.filePath(QStringLiteral("任务.jsz"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }

  // Sets access and write time of the file to an exact instant (seconds and nanoseconds
  // since the epoch, UTC).
  void setRaw(time_t seconds, long nanoseconds) {
    // The first entry is the access time, the second the write time.
    struct timespec t[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(file).constData(), t, 0), 0);
  }

  // Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
  // returns one.
  struct stat rawStat() const {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    return st;
  }

  QTemporaryDir dir;
  QString file;
};

// 2024-05-06 02:22:37 UTC = 10:22:37 in Shanghai (UTC+8, no daylight saving).
constexpr time_t k0222_37Utc = 1714962157;

} // namespace

TEST_F(FileTimes, ReadsLocalTimeCutToTheEvenSecond) {
  // The odd second 37.512 must come out as 36: the time is cut down to an even second, not rounded
  // to the nearest one, which would be 38.
  setRaw(k0222_37Utc, 512000000); // .512
  {
    // The block ends this zone's lifetime before the next zone is fixed.
    FixedTimeZone tz("Asia/Shanghai");
    EXPECT_EQ(GetFileTimeText(file, 2), QStringLiteral("2024-05-06 10:22:36.000"));
    EXPECT_EQ(GetFileTimeText(file, 1), QStringLiteral("2024-05-06 10:22:36.000"));
  }
  {
    FixedTimeZone tz("UTC");
    EXPECT_EQ(GetFileTimeText(file, 2), QStringLiteral("2024-05-06 02:22:36.000"));
  }
  setRaw(k0222_37Utc - 1, 999999999); // an even second stays
  FixedTimeZone tz("Asia/Shanghai");
  EXPECT_EQ(GetFileTimeText(file, 2), QStringLiteral("2024-05-06 10:22:36.000"));
}

TEST_F(FileTimes, EmptyTextWhereThereIsNoTime) {
  FixedTimeZone tz("Asia/Shanghai");
  EXPECT_EQ(GetFileTimeText(dir.filePath(QStringLiteral("missing")), 2), QString());
  EXPECT_EQ(GetFileTimeText(dir.path(), 2), QString()); // a folder
  EXPECT_EQ(GetFileTimeText(file, 3), QString());
  EXPECT_EQ(GetFileTimeText(QString(), 2), QString());

  // Outside 1980..2107 the two-second form cannot hold the time.
  setRaw(315503999, 0); // 1979-12-31 23:59:59 in Shanghai is 15:59:59 UTC
  // The limit is judged in local time: the instant accepted below is still 1979-12-31 16:00 in
  // UTC, and one second earlier is refused.
  EXPECT_EQ(GetFileTimeText(file, 2), QString());
  setRaw(315504000, 0); // 1980-01-01 00:00:00 in Shanghai
  EXPECT_EQ(GetFileTimeText(file, 2), QStringLiteral("1980-01-01 00:00:00.000"));
}

TEST_F(FileTimes, SetWriteTimeReadsBackCutToEvenSecond) {
  FixedTimeZone tz("Asia/Shanghai");
  // An instant far from the values set below, so that a time changed by mistake stands out.
  setRaw(1000000000, 0);
  const QDateTime when(QDate(2024, 5, 6), QTime(10, 22, 37, 512), Qt::LocalTime);
  ASSERT_EQ(SetFileTimeValue(file, 2, when), 0);
  EXPECT_EQ(GetFileTimeText(file, 2), QStringLiteral("2024-05-06 10:22:36.000"));
  const struct stat st = rawStat();
  // The cut happens on writing too: the file itself holds second 36 with no fraction, so the text
  // above is not merely cut on reading.
  EXPECT_EQ(st.st_mtim.tv_sec, k0222_37Utc - 1);
  EXPECT_EQ(st.st_mtim.tv_nsec, 0);
  EXPECT_EQ(st.st_atim.tv_sec, 1000000000); // the other time stays

  // Kind 1 is the access time and kind 2 the write time; setting one must not move the other.
  ASSERT_EQ(SetFileTimeValue(file, 1, when.addSecs(3600)), 0);
  EXPECT_EQ(GetFileTimeText(file, 1), QStringLiteral("2024-05-06 11:22:36.000"));
  EXPECT_EQ(rawStat().st_mtim.tv_sec, k0222_37Utc - 1);

  // A UTC date-time is taken as the same instant.
  ASSERT_EQ(SetFileTimeValue(file, 2, QDateTime(QDate(2024, 5, 6), QTime(2, 22, 40), Qt::UTC)), 0);
  EXPECT_EQ(GetFileTimeText(file, 2), QStringLiteral("2024-05-06 10:22:40.000"));
}

TEST_F(FileTimes, SetRefusalsGiveErrorCodes) {
  FixedTimeZone tz("Asia/Shanghai");
  const QDateTime when(QDate(2024, 5, 6), QTime(10, 0), Qt::LocalTime);
  // Kind 0 is refused as unsupported but kind 5 as invalid, so callers can tell the two apart.
  EXPECT_EQ(SetFileTimeValue(file, 0, when), ENOTSUP);
  EXPECT_EQ(SetFileTimeValue(file, 5, when), EINVAL);
  EXPECT_EQ(SetFileTimeValue(file, 2, QDateTime()), EINVAL);
  // This date and the next lie one day outside each end of the 1980..2107 range.
  EXPECT_EQ(SetFileTimeValue(file, 2, QDateTime(QDate(2108, 1, 1), QTime(0, 0))), EINVAL);
  EXPECT_EQ(SetFileTimeValue(file, 2, QDateTime(QDate(1979, 12, 31), QTime(0, 0))), EINVAL);
  EXPECT_EQ(SetFileTimeValue(dir.filePath(QStringLiteral("missing")), 2, when), ENOENT);
  EXPECT_EQ(SetFileTimeValue(dir.path(), 2, when), EISDIR);
}

TEST(Basics, FileTimeStampToDateTime) {
  const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
  // The stamp counts 100-nanosecond steps from 1601-01-01 UTC; this number is the distance from
  // there to 1970.
  EXPECT_EQ(FileTimeStampToDateTime(116444736000000000ull), epoch);
  // 15,120,000 steps at 10,000 per millisecond are 1512 ms.
  EXPECT_EQ(FileTimeStampToDateTime(116444736000000000ull + 15'120'000), epoch.addMSecs(1512));
  EXPECT_EQ(FileTimeStampToDateTime(0), QDateTime(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC));
  // The largest value that fits a signed 64-bit number is still accepted; one more sets the top
  // bit and raises.
  EXPECT_TRUE(FileTimeStampToDateTime(0x7FFFFFFFFFFFFFFFull).isValid());
  try {
    FileTimeStampToDateTime(0x8000000000000000ull);
    ADD_FAILURE() << "no exception";
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("FileTimeStampToDateTime"));
  }
}

// --- Version record ---

TEST(Basics, VersionRecordOfTheRunningProgramOnly) {
  // Needed first, since Qt can give the application's path only while an application object
  // exists.
  CoreAppScope app;

  TFileInfo info;
  ASSERT_TRUE(
      TryGetFileInfo(QCoreApplication::applicationFilePath(), info, QStringLiteral("productname")));
  EXPECT_EQ(info.FileVersion, QStringLiteral(KW_VERSION_TEXT));
  EXPECT_EQ(info.ProductVersion, QStringLiteral(KW_VERSION_TEXT));
  EXPECT_EQ(info.ProductName, QStringLiteral("PelsaClient"));
  // The name passed as the third argument selects the field copied here; lower-case "productname"
  // finds ProductName.
  EXPECT_EQ(info.UserDefineValue, QStringLiteral("PelsaClient"));
  // The standard signature of a Windows fixed version block.
  EXPECT_EQ(info.VsFixedFileInfo[0], 0xFEEF04BDu);
  const QStringList parts = QStringLiteral(KW_VERSION_TEXT).split(u'.');
  ASSERT_EQ(parts.size(), 4);
  EXPECT_EQ(info.VsFixedFileInfo[2], (parts[0].toUInt() << 16) | parts[1].toUInt());
  EXPECT_EQ(info.VsFixedFileInfo[3], (parts[2].toUInt() << 16) | parts[3].toUInt());
  EXPECT_EQ(info.VsFixedFileInfo[4], info.VsFixedFileInfo[2]);

  // Through a different spelling of the same path.
  const QString other = QCoreApplication::applicationDirPath() + QStringLiteral("/./") +
                        QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  TFileInfo again;
  EXPECT_TRUE(TryGetFileInfo(other, again));
  // Without a field name, no value is picked out.
  EXPECT_TRUE(again.UserDefineValue.isEmpty());

  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("plain.exe"));
  // The copy has the same content but is refused, so the record belongs to the running program's
  // own path and is not read from the file's bytes.
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), plain));
  TFileInfo untouched;
  // Marks the record, to show that a refusal leaves the caller's values alone.
  untouched.Comments = QStringLiteral("mine");
  EXPECT_FALSE(TryGetFileInfo(plain, untouched));
  EXPECT_FALSE(TryGetFileInfo(dir.filePath(QStringLiteral("missing")), untouched));
  EXPECT_EQ(untouched.Comments, QStringLiteral("mine"));
  try {
    // Raises in the case where TryGetFileInfo returns false.
    GetFileInfo(plain, QString(), untouched);
    ADD_FAILURE() << "no exception";
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("GetFileInfo"));
  }
}

// --- Random and extremes ---

TEST(Basics, RandomBelowStaysInRange) {
  // A fixed seed makes the counts below the same on each run.
  RandomSource::setSeed(7);
  QList<int> counts(5, 0);
  for (int i = 0; i < 5000; ++i) {
    const int r = RandomBelow(5);
    // Stops the test before a value out of range could index past counts.
    ASSERT_TRUE(r >= 0 && r < 5) << r;
    ++counts[r];
  }
  // 5000 draws over 5 values average 1000 each; the standard deviation is about 28, so 150 leaves
  // ample room.
  for (const int c : counts)
    EXPECT_NEAR(c, 1000, 150);
  EXPECT_EQ(RandomBelow(1), 0);
  // Below 0 there is no value to return, so this raises instead.
  EXPECT_THROW(RandomBelow(0), KwError);
}

TEST(Basics, MinValueIndexes) {
  double minimum = 99;
  // The old entry must disappear: the list is replaced, not added to.
  AIntegers positions{42};
  MinValueIndexes({3, 1, 2, 1}, minimum, positions);
  EXPECT_EQ(minimum, 1);
  // Both places of the minimum are listed, counted from 0, unlike the character positions above.
  EXPECT_EQ(positions, (AIntegers{1, 3}));

  minimum = 99;
  // For empty input only the list is reset, so a caller must look at the positions before relying
  // on the minimum.
  MinValueIndexes({}, minimum, positions);
  EXPECT_EQ(minimum, 99); // left as the caller set it
  EXPECT_TRUE(positions.isEmpty());
}
