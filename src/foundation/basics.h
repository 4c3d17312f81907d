#pragma once
// Plain routines: text splitting, word-character tests, file times, the version record of
// a file, a random draw and the positions of a minimum. Positions in arrays are 0-based,
// positions in a text 1-based (first character = 1).

#include <QChar>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

using AStrs = QStringList;
using AIntegers = QList<int>;

// The version record of a file. The first field keeps its historical spelling; it holds
// the version key "CompanyName".
struct TFileInfo {
  QString CommpanyName;
  QString FileDescription;
  QString FileVersion;
  QString InternalName;
  QString LegalCopyright;
  QString LegalTrademarks;
  QString OriginalFileName;
  QString ProductName;
  QString ProductVersion;
  QString Comments;
  // The fixed version block: signature, structure version, file version high and low,
  // product version high and low, flags mask, flags, operating system, type, subtype,
  // date high and low.
  std::array<std::uint32_t, 13> VsFixedFileInfo{};
  // The value of the extra key named by the caller.
  QString UserDefineValue;
};

// --- Text ---

// 1-based position of the first (last) occurrence of ch in text; false when absent, the
// position then untouched.
bool FindFirstCharPos(QChar ch, const QString &text, int &position);
bool FindLastCharPos(QChar ch, const QString &text, int &position);

// The text before and after the first ch; false (outputs untouched) when ch is absent.
bool SplitAtFirstChar(const QString &text, QChar ch, QString &before, QString &after);

// Splits "before(between)after" at the first opening and the last closing character.
// False, outputs untouched, when either is missing or the closing one does not stand after
// the opening one.
bool SplitByCharPair(const QString &text, QChar opening, QChar closing, QString &before,
                     QString &between, QString &after);

// The fields between separators that stand outside brackets (depth 0). k such separators
// give k + 1 fields; the empty text gives one empty field. Unbalanced brackets are not
// reported: while the depth is not 0 no separator splits.
AStrs SplitOutsideBrackets(const QString &text, QChar separator, QChar opening, QChar closing);

// Delete the first (last) n characters; n beyond the length empties the text.
void DeleteLeadingChars(QString &text, int n);
void DeleteTrailingChars(QString &text, int n);

// 0-9, A-Z, a-z and the CJK ideographs U+4E00 to U+9FA5.
bool IsWordChar(QChar ch);
// Every character is a word character (the empty text too).
bool IsAllWordChars(const QString &text);
// The word characters of text, in order.
QString KeepWordChars(const QString &text);

// Two elements at different positions are equal ignoring the case of A-Z.
bool HasDuplicateText(const AStrs &texts);

// --- File times (local time through the C library, so TZ applies) ---

// The time of a file (kind 0 creation, 1 last access, 2 last write) in local time as
// "YYYY-MM-DD HH:MM:SS.000", cut to the even second at or below it. The empty text for a
// missing file, a folder, an unknown kind, a creation time the file system does not record,
// and a time outside the years 1980 to 2107.
QString GetFileTimeText(const QString &fileName, int kind);

// Sets one time of a file (1 last access, 2 last write) to a local date-time, cut to the
// even second at or below it; the other times stay. 0 on success, else an errno code:
// ENOTSUP for kind 0 (the creation time cannot be set here), EINVAL for another kind, an
// invalid date-time or one outside the years 1980 to 2107, or the code of the failed
// open/futimens.
int SetFileTimeValue(const QString &fileName, int kind, const QDateTime &localDateTime);

// A file time stamp (100-nanosecond ticks since 1601-01-01) as a date-time, without time
// zone conversion (the result carries the stamp's own clock fields, marked UTC). A stamp
// of 2^63 or more raises "FileTimeStampToDateTime".
QDateTime FileTimeStampToDateTime(std::uint64_t fileTime);

// --- Version record ---

// The version record of the running program (its own executable): FileVersion and
// ProductVersion are the build's version "a.b.c.d", ProductName "PelsaClient", and the
// fixed block carries the same numbers. Other files carry no version record: false, info
// untouched. extraKey, when it names a key of the record, fills UserDefineValue.
bool TryGetFileInfo(const QString &fileName, TFileInfo &info, const QString &extraKey = {});
// As TryGetFileInfo; a file without a version record raises "GetFileInfo".
void GetFileInfo(const QString &fileName, const QString &extraKey, TFileInfo &info);

// --- Random and extremes ---

// A uniform draw from 0..n-1 (RandomSource); n <= 0 raises "RandomBelow".
int RandomBelow(int n);

// The smallest value and every position holding exactly it, ascending. An empty array
// leaves minimum as the caller set it and gives no positions.
void MinValueIndexes(const QList<double> &values, double &minimum, AIntegers &positions);

namespace basics_detail {
// The largest (wantMax) or smallest value and every position holding exactly it.
void extremeIndexes(const QList<double> &values, bool wantMax, double &extreme,
                    AIntegers &positions);
} // namespace basics_detail
