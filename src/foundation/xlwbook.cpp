/*
 * Collects the cells, formats, merged ranges and sizes of each sheet, then turns the book into a
 * file. The setters test position and value before they store anything, so a refused call changes
 * only the sheet's problem text and the caller can fill a sheet without testing each step. Saving
 * runs in stages: the sheets become a BIFF8 stream, the stream goes into an OLE2 container, and
 * the composed bytes go to WriteWholeFile. A stage that fails ends the save before the next
 * begins.
 */
#include "foundation/xlwbook.h"

#include "foundation/biff8writer.h"
#include "foundation/ole2writer.h"
#include "foundation/textrules.h"
#include "foundation/wholefile.h"

#include <cmath>

namespace {

// Width of the default font's digits in pixels at 96 DPI and the padding a column adds.
constexpr int DigitPixels = 7;
constexpr int PaddingPixels = 5;

QString cellName(int row, int col) {
  return QStringLiteral("第 %1 行第 %2 列").arg(row + 1).arg(col + 1);
}

} // namespace

// The two branches meet at 12 pixels, where both give one digit, 256 units. Below, 6 pixels is
// 6/12 of a digit, 128 units; above, 75 pixels is (75 - 5) / 7 = 10 digits, 2560 units.
int xlwColumnUnitsFromPixels(int pixels) {
  if (pixels <= 0)
    return 0;
  // Below one digit plus padding a column scales as a whole; above it the padding is fixed.
  const double chars = pixels < DigitPixels + PaddingPixels
                           ? double(pixels) / (DigitPixels + PaddingPixels)
                           : double(pixels - PaddingPixels) / DigitPixels;
  // The cap keeps the width within 16 bits: 1797 pixels would be 65536 units and becomes 65535.
  return std::min(int(std::lround(chars * 256)), 0xFFFF);
}

int xlwTwipsFromPixels(int pixels) {
  return pixels * 15;
}

// ---- XlwSheet ----

void XlwSheet::fail(const QString &why) {
  if (m_problem.isEmpty())
    m_problem = QStringLiteral("工作表“%1”：").arg(m_name) + why;
}

// The bounds also keep the cell keys unique: the column has only the low 8 bits, so row 0, column
// 256 would get the key of row 1, column 0.
bool XlwSheet::checkCell(int row, int col) {
  if (row >= 0 && row < MaxRows && col >= 0 && col < MaxColumns)
    return true;
  fail(cellName(row, col) + QStringLiteral(" 超出 Excel 97-2003 的范围（最多 65536 行、256 列）"));
  return false;
}

bool XlwSheet::checkRange(const XlwRange &r) {
  if (r.row1 > r.row2 || r.col1 > r.col2) {
    fail(QStringLiteral("区域 %1 至 %2 无效")
             .arg(cellName(r.row1, r.col1), cellName(r.row2, r.col2)));
    return false;
  }
  // With the corners in order, two corners inside the limits put every cell between them inside
  // too.
  return checkCell(r.row1, r.col1) && checkCell(r.row2, r.col2);
}

const XlwSheet::Cell *XlwSheet::cell(int row, int col) const {
  if (row < 0 || row >= MaxRows || col < 0 || col >= MaxColumns)
    return nullptr;
  const auto it = m_cells.find(quint32(row) << 8 | quint32(col));
  return it == m_cells.end() ? nullptr : &it->second;
}

void XlwSheet::setText(int row, int col, const QString &text) {
  if (!checkCell(row, col))
    return;
  if (text.size() > MaxTextLength) {
    fail(cellName(row, col) + QStringLiteral(" 的文字超过 32767 个字符"));
    return;
  }
  Cell &c = at(row, col);
  c.kind = Kind::Text;
  c.text = text;
}

void XlwSheet::setNumber(int row, int col, double value) {
  if (!checkCell(row, col))
    return;
  if (!std::isfinite(value)) {
    fail(cellName(row, col) + QStringLiteral(" 的数值无效"));
    return;
  }
  Cell &c = at(row, col);
  c.kind = Kind::Number;
  c.text.clear();
  c.number = value;
}

void XlwSheet::format(const XlwRange &range, const XlwFormat &f) {
  if (!checkRange(range))
    return;
  // Each cell of the range gets its own map entry, so formatting a full column makes 65536 of
  // them.
  for (int r = range.row1; r <= range.row2; ++r)
    for (int c = range.col1; c <= range.col2; ++c)
      at(r, c).format.mergeFrom(f);
}

void XlwSheet::merge(const XlwRange &range) {
  if (!checkRange(range))
    return;
  if (range.row1 == range.row2 && range.col1 == range.col2)
    return;
  for (const XlwRange &m : m_merges) {
    // Inclusive ranges overlap when both their row spans and their column spans meet: in one
    // column, rows 0-2 and 2-4 clash, rows 0-1 and 2-4 do not. Merging the same range twice is
    // refused as well.
    if (m.row1 <= range.row2 && range.row1 <= m.row2 && m.col1 <= range.col2 &&
        range.col1 <= m.col2) {
      fail(QStringLiteral("合并区域 %1 至 %2 与已合并的区域重叠")
               .arg(cellName(range.row1, range.col1), cellName(range.row2, range.col2)));
      return;
    }
  }
  m_merges.append(range);
}

void XlwSheet::setRowHeightTwips(int row, int twips) {
  if (!checkCell(row, 0))
    return;
  if (twips < 0 || twips > MaxRowTwips) {
    fail(QStringLiteral("第 %1 行的行高 %2 缇超出范围（0 至 8192）").arg(row + 1).arg(twips));
    return;
  }
  m_rowHeights[row] = twips;
}

void XlwSheet::setColumnWidthPixels(int col, int pixels) {
  if (!checkCell(0, col))
    return;
  // A negative width counts as 0, whereas a negative row height is refused.
  m_colWidths[col] = xlwColumnUnitsFromPixels(std::max(pixels, 0));
}

// ---- XlwBook ----

XlwBook::XlwBook(const QString &defaultFontName, int defaultFontSize, int defaultRowTwips)
    : m_defaultRowTwips(defaultRowTwips) {
  m_default.fontName = defaultFontName;
  m_default.fontSize = defaultFontSize;
}

XlwSheet *XlwBook::addSheet(const QString &wanted, const QStringList &reserved) {
  QStringList taken = reserved;
  for (const auto &s : m_sheets)
    taken.append(s->name());
  // Sheets are held by pointer, so the address returned stays valid when m_sheets grows.
  m_sheets.push_back(std::unique_ptr<XlwSheet>(new XlwSheet(sheetNameFor(wanted, taken))));
  return m_sheets.back().get();
}

QString XlwBook::sheetNameFor(const QString &wanted, const QStringList &taken,
                              const QString &fallback) {
  static const QString forbidden = QStringLiteral(":\\/?*[]");
  QString base = wanted;
  for (QChar &ch : base)
    if (forbidden.contains(ch))
      ch = QLatin1Char('_');
  // Excel refuses a name that begins or ends with an apostrophe.
  if (base.startsWith(QLatin1Char('\'')))
    base[0] = QLatin1Char('_');
  if (base.endsWith(QLatin1Char('\'')))
    base[base.size() - 1] = QLatin1Char('_');
  if (base.isEmpty())
    base = fallback;

  // Cuts to n UTF-16 units without splitting a surrogate pair.
  auto cut = [](const QString &s, int n) {
    if (s.size() <= n)
      return s;
    if (n > 0 && s.at(n - 1).isHighSurrogate())
      --n;
    return s.left(n);
  };
  // Excel compares sheet names ignoring the case of every letter (wider than the
  // program's own A-Z rule), so names are kept apart by full case folding.
  auto isTaken = [&taken](const QString &name) {
    const QString folded = name.toCaseFolded();
    for (const QString &t : taken)
      if (t.toCaseFolded() == folded)
        return true;
    return false;
  };

  QString name = cut(base, 31);
  // Each try cuts base afresh, so suffixes do not pile up and the name stays within 31 units: with
  // a 31-letter base, "(2)" leaves 28 letters and "(10)" leaves 27.
  for (int n = 2; isTaken(name); ++n) {
    const QString suffix = QStringLiteral("(%1)").arg(n);
    name = cut(base, 31 - int(suffix.size())) + suffix;
  }
  return name;
}

bool XlwBook::workbookStream(QByteArray *out, QString *error) const {
  return Biff8Writer::workbookStream(*this, out, error);
}

bool XlwBook::save(const QString &fileName, QString *error) const {
  QByteArray stream;
  if (!workbookStream(&stream, error))
    return false;
  Ole2Writer ole;
  ole.addStream(QStringLiteral("Workbook"), stream);
  QByteArray bytes;
  if (!ole.compose(&bytes, error))
    return false;

  return WriteWholeFile(fileName, bytes, error);
}
