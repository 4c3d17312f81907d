/*
 * Collects independent helpers for text, file times, the program's own version record and numbers.
 * The splitters locate their boundaries before writing, so a failed split leaves its outputs
 * alone. Reading and setting a file time share one year range and both go through the C library's
 * time zone rules. The version record is built from the compiled-in version text and is given only
 * for the running executable, recognised by its canonical path. Failures are reported as false, an
 * empty text, an errno code or a raised error, depending on the routine.
 */
#include "foundation/basics.h"

#include "foundation/kwerror.h"
#include "foundation/randomsource.h"
#include "foundation/textrules.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// --- Text ---

namespace {
// A 0-based index found by indexOf/lastIndexOf as a 1-based position.
bool toPosition(qsizetype index, int &position) {
  if (index < 0)
    return false;
  // Index 0 becomes position 1. The output is written only after the check for a missing
  // character.
  position = int(index) + 1;
  return true;
}
} // namespace

bool FindFirstCharPos(QChar ch, const QString &text, int &position) {
  return toPosition(text.indexOf(ch), position);
}

bool FindLastCharPos(QChar ch, const QString &text, int &position) {
  return toPosition(text.lastIndexOf(ch), position);
}

bool SplitAtFirstChar(const QString &text, QChar ch, QString &before, QString &after) {
  const qsizetype i = text.indexOf(ch);
  if (i < 0)
    return false;
  // text is read again after this assignment, so before must not be the same object as text.
  before = text.left(i);
  after = text.mid(i + 1);
  return true;
}

bool SplitByCharPair(const QString &text, QChar opening, QChar closing, QString &before,
                     QString &between, QString &after) {
  const qsizetype open = text.indexOf(opening);
  const qsizetype close = text.lastIndexOf(closing);
  // When opening and closing are the same character and it occurs once, both indexes are equal and
  // the split is refused. For "a(b)c" they are 1 and 3, which leaves one character between.
  if (open < 0 || close < 0 || close <= open)
    return false;
  before = text.left(open);
  between = text.mid(open + 1, close - open - 1);
  after = text.mid(close + 1);
  return true;
}

AStrs SplitOutsideBrackets(const QString &text, QChar separator, QChar opening, QChar closing) {
  AStrs fields;
  QString current;
  int depth = 0;
  for (const QChar ch : text) {
    if (ch == opening)
      ++depth;
    else if (ch == closing)
      --depth;
    // The depth is updated before this test, and brackets are kept in the field: "a,(b,c),d" gives
    // "a", "(b,c)" and "d". A surplus closing bracket makes the depth negative, which also stops
    // splitting until an opening one balances it.
    if (ch == separator && depth == 0) {
      fields.append(current);
      current.clear();
    } else {
      current.append(ch);
    }
  }
  fields.append(current);
  return fields;
}

void DeleteLeadingChars(QString &text, int n) {
  if (n > 0)
    text.remove(0, n);
}

void DeleteTrailingChars(QString &text, int n) {
  if (n > 0)
    text.chop(n);
}

bool IsWordChar(QChar ch) {
  // Looks at one UTF-16 unit, so an ideograph stored as a surrogate pair does not count as a word
  // character.
  const char16_t c = ch.unicode();
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
         (c >= 0x4E00 && c <= 0x9FA5);
}

bool IsAllWordChars(const QString &text) {
  for (const QChar ch : text) {
    if (!IsWordChar(ch))
      return false;
  }
  return true;
}

QString KeepWordChars(const QString &text) {
  QString kept;
  kept.reserve(text.size());
  for (const QChar ch : text) {
    if (IsWordChar(ch))
      kept.append(ch);
  }
  return kept;
}

bool HasDuplicateText(const AStrs &texts) {
  // foldAZ gives equal keys exactly for texts that sameText calls equal.
  QSet<QString> seen;
  seen.reserve(texts.size());
  for (const QString &t : texts) {
    const QString key = foldAZ(t);
    if (seen.contains(key))
      return true;
    seen.insert(key);
  }
  return false;
}

// --- File times ---

namespace {

// The years the two-word date-and-time form can hold.
constexpr int firstFileTimeYear = 1980;
// A seven-bit year offset from 1980 ends at 1980 + 127 = 2107.
constexpr int lastFileTimeYear = 2107;

bool inFileTimeYears(int year) {
  return year >= firstFileTimeYear && year <= lastFileTimeYear;
}

} // namespace

QString GetFileTimeText(const QString &fileName, int kind) {
  if (kind < 0 || kind > 2 || fileName.isEmpty())
    return {};
  struct statx sx {};
  const QByteArray path = QFile::encodeName(fileName);
  // statx is used because plain stat reports no creation time. With flags 0 a symbolic link is
  // followed, so the times are those of its target.
  if (statx(AT_FDCWD, path.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return {};
  if (!S_ISREG(sx.stx_mode))
    return {};
  std::time_t seconds = 0;
  switch (kind) {
  case 0:
    // The mask tells whether the file system supplied a creation time; without this bit the field
    // holds no usable value.
    if (!(sx.stx_mask & STATX_BTIME))
      return {};
    seconds = std::time_t(sx.stx_btime.tv_sec);
    break;
  case 1:
    seconds = std::time_t(sx.stx_atime.tv_sec);
    break;
  default:
    seconds = std::time_t(sx.stx_mtime.tv_sec);
    break;
  }

  tzset(); // localtime_r alone may keep an earlier TZ
  std::tm local{};
  if (!localtime_r(&seconds, &local))
    return {};
  const int year = local.tm_year + 1900;
  if (!inFileTimeYears(year))
    return {};
  // Integer division drops the odd second: 37 / 2 * 2 gives 36. The milliseconds are always
  // written as zero.
  return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.000", year, local.tm_mon + 1,
                           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec / 2 * 2);
}

int SetFileTimeValue(const QString &fileName, int kind, const QDateTime &localDateTime) {
  if (kind == 0)
    return ENOTSUP;
  if (kind != 1 && kind != 2)
    return EINVAL;
  if (!localDateTime.isValid())
    return EINVAL;
  // The fields below are handed to mktime as local clock time, so a value in another time zone is
  // converted first.
  const QDateTime local =
      localDateTime.timeSpec() == Qt::LocalTime ? localDateTime : localDateTime.toLocalTime();
  const QDate date = local.date();
  const QTime time = local.time();
  if (!inFileTimeYears(date.year()))
    return EINVAL;

  std::tm fields{};
  fields.tm_year = date.year() - 1900;
  fields.tm_mon = date.month() - 1;
  fields.tm_mday = date.day();
  fields.tm_hour = time.hour();
  fields.tm_min = time.minute();
  fields.tm_sec = time.second() / 2 * 2;
  // A negative value lets mktime work out whether summer time applies on that date.
  fields.tm_isdst = -1;
  tzset();
  // mktime returns -1 for a failure, but -1 is also a valid time, so errno is cleared first and
  // decides between the two.
  errno = 0;
  const std::time_t seconds = std::mktime(&fields);
  if (seconds == std::time_t(-1) && errno != 0)
    return errno;

  const QByteArray path = QFile::encodeName(fileName);
  // O_NONBLOCK: a FIFO without a reader fails instead of blocking.
  const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return errno;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = seconds;
  // Slot 0 is the access time and slot 1 the write time. UTIME_OMIT keeps the slot that was not
  // asked for, so it need not be read and written back.
  times[0].tv_nsec = kind == 1 ? 0 : UTIME_OMIT;
  times[1].tv_nsec = kind == 2 ? 0 : UTIME_OMIT;
  int result = 0;
  // The code is saved at once, since close may overwrite errno.
  if (futimens(fd, times) != 0)
    result = errno;
  ::close(fd);
  return result;
}

QDateTime FileTimeStampToDateTime(std::uint64_t fileTime) {
  if (fileTime > std::uint64_t(INT64_MAX))
    kwRaise(QStringLiteral("FileTimeStampToDateTime"));
  const QDateTime origin(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
  // 10000 ticks make one millisecond, and the remainder is dropped. For example,
  // 116444736000000000 ticks are 11644473600000 milliseconds, which is 1970-01-01 00:00.
  return origin.addMSecs(qint64(fileTime / 10000));
}

// --- Version record ---

namespace {

QString canonicalPath(const QString &fileName) {
  // Resolves symbolic links and relative parts, so different spellings of one file compare equal.
  // A file that does not exist gives the empty text.
  return fileName.isEmpty() ? QString() : QFileInfo(fileName).canonicalFilePath();
}

QString runningExecutable() {
  if (QCoreApplication::instance())
    return canonicalPath(QCoreApplication::applicationFilePath());
  // Before the application object exists, the system's own link to the running executable takes
  // its place.
  return canonicalPath(QStringLiteral("/proc/self/exe"));
}

TFileInfo ownVersionRecord() {
  const QString version = QStringLiteral(KW_VERSION_TEXT);
  const QStringList parts = version.split(QLatin1Char('.'));
  std::uint32_t n[4] = {0, 0, 0, 0};
  // Missing or non-numeric parts count as 0. The mask keeps each part within 16 bits, so it cannot
  // spill into its neighbour when two are packed together.
  for (int i = 0; i < 4 && i < parts.size(); ++i)
    n[i] = parts[i].toUInt() & 0xFFFFu;

  TFileInfo info;
  info.FileVersion = version;
  info.ProductVersion = version;
  info.ProductName = QStringLiteral("PelsaClient");
  const std::uint32_t high = (n[0] << 16) | n[1];
  const std::uint32_t low = (n[2] << 16) | n[3];
  info.VsFixedFileInfo = {
      0xFEEF04BDu, // signature
      0x00010000u, // structure version 1.0
      high,        low, high, low,
      0x3Fu,          // flags mask
      0,              // flags
      0,              // operating system: not a Windows file
      1,              // type: application
      0,              // subtype
      0,           0, // date
  };
  return info;
}

} // namespace

bool TryGetFileInfo(const QString &fileName, TFileInfo &info, const QString &extraKey) {
  const QString path = canonicalPath(fileName);
  // The empty path is refused first; otherwise two paths that both failed to resolve would compare
  // equal.
  if (path.isEmpty() || path != runningExecutable())
    return false;
  // Replaces the whole record, so a UserDefineValue from an earlier call does not survive when
  // extraKey matches nothing.
  info = ownVersionRecord();
  const std::pair<const char *, const QString *> keys[] = {
      {"CompanyName", &info.CommpanyName},          {"FileDescription", &info.FileDescription},
      {"FileVersion", &info.FileVersion},           {"InternalName", &info.InternalName},
      {"LegalCopyright", &info.LegalCopyright},     {"LegalTrademarks", &info.LegalTrademarks},
      {"OriginalFileName", &info.OriginalFileName}, {"ProductName", &info.ProductName},
      {"ProductVersion", &info.ProductVersion},     {"Comments", &info.Comments},
  };
  for (const auto &[key, value] : keys) {
    if (!extraKey.isEmpty() && sameText(extraKey, QLatin1String(key)))
      info.UserDefineValue = *value;
  }
  return true;
}

void GetFileInfo(const QString &fileName, const QString &extraKey, TFileInfo &info) {
  if (!TryGetFileInfo(fileName, info, extraKey))
    kwRaise(QStringLiteral("GetFileInfo"));
}

// --- Random and extremes ---

int RandomBelow(int n) {
  // Must come before the cast, which would turn a negative n into a huge unsigned bound.
  if (n <= 0)
    kwRaise(QStringLiteral("RandomBelow"));
  return int(RandomSource::below(std::uint64_t(n)));
}

namespace basics_detail {

void extremeIndexes(const QList<double> &values, bool wantMax, double &extreme,
                    AIntegers &positions) {
  // Cleared before the empty check, so old positions never remain beside an unchanged extreme.
  positions.clear();
  if (values.isEmpty())
    return;
  double best = values.first();
  for (const double v : values) {
    if (wantMax ? v > best : v < best)
      best = v;
  }
  extreme = best;
  // A second pass is needed because the extreme is known only after the first: the minimum of 3,
  // 1, 2, 1 is 1, at positions 1 and 3.
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (values[i] == best)
      positions.append(int(i));
  }
}

} // namespace basics_detail

void MinValueIndexes(const QList<double> &values, double &minimum, AIntegers &positions) {
  basics_detail::extremeIndexes(values, false, minimum, positions);
}
