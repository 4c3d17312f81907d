/*
 * Holds the cell texts of a sheet, chooses the reader for a workbook and turns stored numbers and
 * dates into cell texts. The opening functions go by the leading bytes, not the file name, and
 * return an XlsWorkbook or an XlsxWorkbook. A RawSheet is filled with set, trimmed and measured
 * with finish and emptied with takeRows. In workbooktext, isDateFormat tells whether a format
 * shows a date, numberCell takes such an answer as isDate, and NumberCells remembers its results.
 */
#include "model/rawworkbook.h"

#include "foundation/kwerror.h"
#include "foundation/ole2reader.h"
#include "foundation/textrules.h"
#include "model/xlsworkbook.h"
#include "model/xlsxworkbook.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cmath>
#include <cstring>
#include <utility>

void RawSheet::set(qint64 row, qint64 column, const QString &text) {
  // Tested on the 64-bit values, before they are narrowed to int. An empty text out there is
  // ignored, as it would store nothing.
  if (row < 0 || column < 0 || row >= kMaxSheetRows || column >= kMaxSheetColumns) {
    if (text.isEmpty())
      return;
    kwRaise(QStringLiteral("工作表“%1”的内容超出可读取的范围（最多 %2 行、%3 列），"
                           "请删除多余的行列后再导入。")
                .arg(m_name)
                .arg(kMaxSheetRows)
                .arg(kMaxSheetColumns));
  }
  const int r = int(row);
  const int c = int(column);
  // Counts every text set, so writing a cell twice adds both lengths; the total does not go down
  // until takeRows.
  m_textChars += text.size();
  if (m_textChars > kMaxSheetTextChars)
    kwRaise(QStringLiteral("工作表“%1”的文字总量超出可读取的范围（最多 %2 个字符），"
                           "请删除多余的内容后再导入。")
                .arg(m_name)
                .arg(kMaxSheetTextChars));
  // An empty text clears a cell that exists but does not make the sheet grow.
  if (text.isEmpty()) {
    if (r < m_rows.size() && c < m_rows[r].size())
      m_rows[r][c] = QString();
    return;
  }
  // Rows grow one by one to the cell needed, so they differ in length and cell() has to check each
  // row's own size.
  if (r >= m_rows.size())
    m_rows.resize(r + 1);
  QStringList &cells = m_rows[r];
  if (c >= cells.size())
    cells.resize(c + 1);
  cells[c] = text;
}

void RawSheet::finish() {
  // Only trailing empty cells and rows go; those in between stay, so the remaining cells keep
  // their positions. The column count is that of the widest trimmed row.
  m_columns = 0;
  for (QStringList &cells : m_rows) {
    while (!cells.isEmpty() && cells.constLast().isEmpty())
      cells.removeLast();
    m_columns = std::max(m_columns, int(cells.size()));
  }
  while (!m_rows.isEmpty() && m_rows.constLast().isEmpty())
    m_rows.removeLast();
}

QList<QStringList> RawSheet::takeRows() {
  m_columns = 0;
  m_textChars = 0;
  return std::exchange(m_rows, {});
}

void cleanCellTexts(QList<QStringList> &rows, const std::function<void(QString &)> &clean) {
  // Keyed by the shared text's characters: such a text stays alive as long as a cell not yet
  // cleaned holds it, so the key cannot be taken by another text before its last use.
  QHash<const QChar *, QString> cleaned;
  for (QStringList &row : rows) {
    for (QString &cell : row) {
      if (cell.isEmpty())
        continue;
      const QChar *key = cell.constData();
      // Looked up before isDetached: the last cell still holding a shared text is its only holder
      // by then, and would otherwise be cleaned a second time.
      const auto it = cleaned.constFind(key);
      if (it != cleaned.cend()) {
        cell = it.value();
      } else if (cell.isDetached()) {
        clean(cell); // the only holder: changed in place
      } else {
        // The cell keeps the old text while the copy is cleaned, so the characters behind key are
        // neither changed nor freed before the result is stored.
        QString text = cell;
        clean(text); // a copy only when something changes
        cleaned.insert(key, text);
        cell = text;
      }
    }
  }
}

QString RawSheet::cell(int row, int column) const {
  if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].size())
    return QString();
  return m_rows[row][column];
}

std::unique_ptr<RawWorkbook> openRawWorkbookData(const QByteArray &data) {
  if (data.size() > kMaxInflatedBytes)
    kwRaise(QStringLiteral("文件太大（超过 256 MB），无法读取。"));
  if (Ole2Reader::hasSignature(data))
    return std::make_unique<XlsWorkbook>(data);
  if (data.startsWith("PK\x03\x04"))
    return std::make_unique<XlsxWorkbook>(data);
  kwRaise(QStringLiteral("该文件不是 Excel 工作簿（.xls 或 .xlsx），无法读取。"));
}

std::unique_ptr<RawWorkbook> openRawWorkbook(const QString &fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    kwRaise(QStringLiteral("无法打开文件“%1”：%2").arg(fileName, file.errorString()));
  if (file.size() > kMaxInflatedBytes)
    kwRaise(QStringLiteral("文件太大（超过 256 MB），无法读取。"));
  // A compound file is read from disk piece by piece as its Workbook stream is read.
  if (Ole2Reader::hasSignature(file.peek(8))) {
    file.close();
    return std::make_unique<XlsWorkbook>(
        std::make_unique<Ole2Reader>(fileName, Ole2Reader::FromFile));
  }
  // One byte more than allowed is asked for, so a file that has grown since the size check is
  // refused by openRawWorkbookData instead of being cut off silently.
  const QByteArray data = file.read(kMaxInflatedBytes + 1);
  if (file.error() != QFileDevice::NoError)
    kwRaise(QStringLiteral("无法读取文件“%1”：%2").arg(fileName, file.errorString()));
  return openRawWorkbookData(data);
}

namespace workbooktext {

namespace {
// Seconds count from midnight: 3725 gives 01:02:05. A date at exactly midnight is written without
// a time.
QString dateTimeText(const QDate &date, int seconds, bool timeOnly) {
  const QString time = QStringLiteral("%1:%2:%3")
                           .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                           .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(seconds % 60, 2, 10, QLatin1Char('0'));
  if (timeOnly)
    return time;
  const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
  return seconds ? day + QLatin1Char(' ') + time : day;
}
} // namespace

QString numberCell(double value, bool isDate, bool date1904) {
  if (!std::isfinite(value))
    return QString();
  if (value == 0)
    value = 0; // no "-0"
  // Day 2958465 is 9999-12-31 in the 1900 system.
  if (isDate && value >= 0 && value < 2958466) {
    // The whole part is the day and the fraction the time: 1.75 is day 1 and 64800 seconds, giving
    // "1900-01-01 18:00:00".
    double days = std::floor(value);
    qint64 seconds = std::llround((value - days) * 86400.0);
    // Rounding can reach a full day: 1.999999 gives 86400 seconds, which would read 24:00:00, so
    // it becomes day 2 at midnight.
    if (seconds >= 86400) {
      days += 1;
      seconds -= 86400;
    }
    const qint64 day = qint64(days);
    // In the 1900 system day 0 is no date, so 0.5 reads "12:00:00"; in the 1904 system it is
    // 1904-01-01.
    if (day == 0 && !date1904)
      return dateTimeText(QDate(), int(seconds), true);
    QDate date;
    if (date1904) {
      date = QDate(1904, 1, 1).addDays(day);
    } else if (day < 60) {
      // The two base dates differ by one to step over day 60: day 59 is 1900-02-28 and day 61 is
      // 1900-03-01.
      date = QDate(1899, 12, 31).addDays(day);
    } else if (day == 60) {
      // The 1900 system counts a 29 February that never was.
      const QString text = QStringLiteral("1900-02-29");
      return seconds ? text + dateTimeText(QDate(), int(seconds), true).prepend(QLatin1Char(' '))
                     : text;
    } else {
      date = QDate(1899, 12, 30).addDays(day);
    }
    return dateTimeText(date, int(seconds), false);
  }
  return formatNumber15(value);
}

QString isoDateCell(const QString &iso) {
  // Fractions of a second are dropped, and a text that none of the parsers accepts is returned
  // unchanged.
  QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
  if (!dt.isValid())
    dt = QDateTime::fromString(iso, Qt::ISODate);
  if (dt.isValid()) {
    const QTime t = dt.time();
    return dateTimeText(dt.date(), t.hour() * 3600 + t.minute() * 60 + t.second(), false);
  }
  const QDate d = QDate::fromString(iso, Qt::ISODate);
  if (d.isValid())
    return dateTimeText(d, 0, false);
  return iso;
}

bool isDateFormat(int formatId, const QString &code) {
  if (code.isEmpty()) {
    // Built-in formats: 14-22 and 45-47 everywhere; 27-36 and 50-58 are the dates and
    // times of the Chinese, Japanese and Korean editions.
    return (formatId >= 14 && formatId <= 22) || (formatId >= 27 && formatId <= 36) ||
           (formatId >= 45 && formatId <= 47) || (formatId >= 50 && formatId <= 58);
  }
  // A format code shows a date or time when, outside quoted text, escaped characters
  // and [...] sections, it uses one of the letters y m d h s (or e, the era year).
  bool inQuote = false;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar ch = code[i];
    if (inQuote) {
      if (ch == QLatin1Char('"'))
        inQuote = false;
      continue;
    }
    switch (ch.unicode()) {
    case '"':
      inQuote = true;
      break;
    case '\\':
    case '_':
    case '*':
      ++i; // the next character is shown as is (or fills, or pads)
      break;
    case '[': {
      const qsizetype close = code.indexOf(QLatin1Char(']'), i);
      if (close < 0)
        return false;
      // [h], [mm], [ss]: elapsed time, a time format.
      const QString inner = code.mid(i + 1, close - i - 1).toLower();
      // The empty test is needed because "[]" would otherwise match with a count of 0 equal to its
      // size of 0.
      if (!inner.isEmpty() && (inner.count(QLatin1Char('h')) == inner.size() ||
                               inner.count(QLatin1Char('m')) == inner.size() ||
                               inner.count(QLatin1Char('s')) == inner.size()))
        return true;
      // Other brackets, such as a colour, are skipped whole, so the "d" in [Red] does not make a
      // number format a date.
      i = close;
      break;
    }
    case ';':
      return false; // only the first section decides
    case 'y':
    case 'Y':
    case 'm':
    case 'M':
    case 'd':
    case 'D':
    case 'h':
    case 'H':
    case 's':
    case 'S':
    case 'e':
    case 'E':
      // "E+" is the exponent of a scientific format.
      if ((ch == QLatin1Char('E') || ch == QLatin1Char('e')) && i + 1 < code.size() &&
          (code[i + 1] == QLatin1Char('+') || code[i + 1] == QLatin1Char('-')))
        break;
      return true;
    case 'G':
    case 'g':
      // Its "e" would otherwise pass for a date letter; 6 here and the loop's own step pass the
      // seven letters.
      if (code.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        i += 6;
      break;
    default:
      break;
    }
  }
  return false;
}

void checkSharedStrings(qsizetype count, qint64 chars) {
  // The number of strings has its own limit, since empty strings add nothing to the characters.
  // Exactly reaching a limit is still accepted.
  if (count > kMaxSharedStrings)
    kwRaise(QStringLiteral("工作簿的共享字符串超过 %1 个，无法读取。").arg(kMaxSharedStrings));
  if (chars > kMaxSheetTextChars)
    kwRaise(QStringLiteral("工作簿的共享字符串超过 %1 个字符，无法读取。").arg(kMaxSheetTextChars));
}

QString NumberCells::text(double value, bool isDate) {
  quint64 bits;
  // Keyed by the bit pattern, so a value matches only its exact self, even one that is not a
  // number and would not equal itself as a double.
  std::memcpy(&bits, &value, sizeof bits);
  // Dates and plain numbers are kept apart, because the same value has a different text in each.
  QHash<quint64, QString> &known = m_known[isDate ? 1 : 0];
  const auto it = known.constFind(bits);
  if (it != known.cend())
    return it.value();
  const QString text = numberCell(value, isDate, m_date1904);
  // A full table stops taking new values but still serves the old ones; further texts are worked
  // out on each call.
  if (known.size() < kKept)
    known.insert(bits, text);
  return text;
}

QString damagedMessage(const QString &detail) {
  return QStringLiteral("工作簿已损坏或格式不受支持，无法读取（%1）。").arg(detail);
}

} // namespace workbooktext
