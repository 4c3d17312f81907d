#pragma once
// The format-neutral view of a workbook that the .xls and .xlsx readers give: the sheet
// list in workbook order and, per sheet, its non-empty cells as texts. A workbook is
// read from memory; openRawWorkbook() reads a file and picks the reader by the file's
// content, not its extension (files named .xls are often .xlsx or worse).
//
// Bounds on outside input: a file or a zip entry larger than kMaxInflatedBytes is
// refused; a sheet whose non-empty cells reach beyond kMaxSheetRows rows or
// kMaxSheetColumns columns, or whose cells hold more than kMaxSheetTextChars characters in
// all (a text used by many cells counted for each), is refused; so is a string table of more
// than kMaxSharedStrings strings or kMaxSheetTextChars characters. Every refusal is a KwError
// whose message is meant for the operator.

#include "service/attachmentcodec.h" // kMaxInflatedBytes, the one bound on inflated input

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

enum class SheetVisibility { Visible, Hidden, VeryHidden };

struct RawSheetInfo {
  QString name;
  SheetVisibility visibility = SheetVisibility::Visible;
};

// A header row and at most 32767 students.
constexpr int kMaxSheetRows = 32768;
constexpr int kMaxSheetColumns = 256;
// Text of one sheet (and of one shared-string table): 256 MiB as UTF-16, what the largest
// readable file could spell out.
constexpr qint64 kMaxSheetTextChars = qint64(128) << 20;
constexpr qsizetype kMaxSharedStrings = qsizetype(kMaxSheetRows) * kMaxSheetColumns;

// The cells of one sheet. Rows hold their texts up to their last non-empty cell, so the
// memory follows the content, not the extent. Cells with the same shared string share its
// text (implicit sharing), so a string used by many cells is stored once.
class RawSheet {
public:
  explicit RawSheet(const QString &name = QString()) : m_name(name) {}

  // Stores text in the 0-based cell; an empty text clears the cell. Raises the
  // operator's message when the cell lies beyond the bounds or the sheet's text grows
  // beyond kMaxSheetTextChars.
  void set(qint64 row, qint64 column, const QString &text);
  // Drops trailing empty cells and rows; call once after the last set().
  void finish();

  int rowCount() const { return int(m_rows.size()); }
  int columnCount() const { return m_columns; }
  QString cell(int row, int column) const;
  const QList<QStringList> &rows() const { return m_rows; }
  // The rows, moved out (the sheet is left empty): the caller can change them in place.
  QList<QStringList> takeRows();

private:
  QString m_name;
  QList<QStringList> m_rows;
  int m_columns = 0;
  qint64 m_textChars = 0;
};

// Applies clean (which changes its text in place) to every non-empty cell of rows, once per
// distinct text: cells that share a text (a shared string) share the cleaned text too, so
// cleaning neither copies a long string once per cell nor scans it once per cell. A text
// held by one cell only is changed in place.
void cleanCellTexts(QList<QStringList> &rows, const std::function<void(QString &)> &clean);

class RawWorkbook {
public:
  virtual ~RawWorkbook() = default;
  virtual QList<RawSheetInfo> sheets() const = 0;
  // The sheet at position index (0-based, hidden sheets counted).
  virtual RawSheet readSheet(int index) const = 0;
};

// Reads fileName whole and opens it with the reader its content calls for.
std::unique_ptr<RawWorkbook> openRawWorkbook(const QString &fileName);
// The same for bytes already in memory (tests and fuzzing).
std::unique_ptr<RawWorkbook> openRawWorkbookData(const QByteArray &data);

// Shared cell rendering of both readers.
namespace workbooktext {
// A number cell: general form with up to 15 significant digits, or, when the cell has a
// date format, "yyyy-MM-dd" with " hh:mm:ss" when there is a time of day (a time alone
// when the serial is below one day). date1904 picks the 1904 date system.
QString numberCell(double value, bool isDate, bool date1904);
// An ISO 8601 date cell ("2024-09-01T08:30:00") in the same form.
QString isoDateCell(const QString &iso);
// A boolean cell.
inline QString boolCell(bool value) {
  return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}
// Whether number format formatId with format code code (empty for a built-in format
// without its code) shows dates or times.
bool isDateFormat(int formatId, const QString &code);
// The operator's messages.
QString damagedMessage(const QString &detail);
// Raises the operator's message when a string table of count strings holding chars
// characters is beyond the bounds.
void checkSharedStrings(qsizetype count, qint64 chars);

// numberCell() for the cells of one sheet, keeping the texts of the values met before: a
// sheet repeats its values, and cells with the same value then share one text.
class NumberCells {
public:
  explicit NumberCells(bool date1904) : m_date1904(date1904) {}
  QString text(double value, bool isDate);

private:
  static constexpr qsizetype kKept = 65536;
  bool m_date1904;
  QHash<quint64, QString> m_known[2];
};
} // namespace workbooktext
