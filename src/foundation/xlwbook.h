#pragma once
// A small workbook model for writing Excel 97-2003 files: sheets with text, number and
// blank (format-only) cells, formats merged attribute by attribute, merged ranges, row
// heights and column widths. `save` encodes it as BIFF8 in an OLE2 container and replaces
// the target file only once the whole file is written.
//
// Rows and columns are 0-based. A cell, range or size beyond what the format can hold
// (65536 rows, 256 columns, 32767 characters in a cell, non-finite numbers, overlapping
// merges) is not written: the sheet keeps the first such problem and `save` gives false
// with it.

#include "foundation/xlwformat.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

struct XlwRange {
  int row1 = 0, col1 = 0, row2 = 0, col2 = 0; // inclusive corners
};

// Column width in BIFF8 units (1/256 of the default font's digit width) for a width in
// pixels at 96 DPI; the one conversion used for every column width.
int xlwColumnUnitsFromPixels(int pixels);
// Row height in twips (1/20 point) for a height in pixels at 96 DPI.
int xlwTwipsFromPixels(int pixels);

class XlwSheet {
public:
  static constexpr int MaxRows = 65536;
  static constexpr int MaxColumns = 256;
  static constexpr int MaxTextLength = 32767;
  static constexpr int MaxRowTwips = 8192;

  enum class Kind { Blank, Text, Number };
  struct Cell {
    Kind kind = Kind::Blank;
    QString text;
    double number = 0;
    XlwFormat format;
  };

  const QString &name() const { return m_name; }

  // Sets the value of a cell; its format is kept.
  void setText(int row, int col, const QString &text);
  void setNumber(int row, int col, double value);
  // Merges f into every cell of the range; cells without a value become blank cells that
  // carry the format (borders on empty cells).
  void format(const XlwRange &range, const XlwFormat &f);
  void format(int row, int col, const XlwFormat &f) { format({row, col, row, col}, f); }
  // Merges the range into one cell; a single cell is left as it is.
  void merge(const XlwRange &range);
  void setRowHeightTwips(int row, int twips);
  void setRowHeightPixels(int row, int pixels) {
    setRowHeightTwips(row, xlwTwipsFromPixels(pixels));
  }
  void setColumnWidthPixels(int col, int pixels);

  // What the encoder reads.
  const std::map<quint32, Cell> &cells() const { return m_cells; } // key: row << 8 | col
  static int rowOf(quint32 key) { return int(key >> 8); }
  static int colOf(quint32 key) { return int(key & 0xFF); }
  const QList<XlwRange> &merges() const { return m_merges; }
  const QMap<int, int> &rowHeights() const { return m_rowHeights; }  // row -> twips
  const QMap<int, int> &columnWidths() const { return m_colWidths; } // col -> BIFF8 units
  const QString &problem() const { return m_problem; }
  // The cell at (row, col), or null.
  const Cell *cell(int row, int col) const;

private:
  friend class XlwBook;
  explicit XlwSheet(const QString &name) : m_name(name) {}
  bool checkCell(int row, int col);
  bool checkRange(const XlwRange &r);
  void fail(const QString &why);
  Cell &at(int row, int col) { return m_cells[quint32(row) << 8 | quint32(col)]; }

  QString m_name;
  std::map<quint32, Cell> m_cells;
  QList<XlwRange> m_merges;
  QMap<int, int> m_rowHeights;
  QMap<int, int> m_colWidths;
  QString m_problem;
};

class XlwBook {
public:
  // The font of cells without a font of their own, and the height of rows without one.
  explicit XlwBook(const QString &defaultFontName = QStringLiteral("宋体"),
                   int defaultFontSize = 11, int defaultRowTwips = 270);

  // Adds a sheet named after `wanted`, mended by sheetNameFor against the sheets already
  // there and `reserved` (names that sheets added later will take).
  XlwSheet *addSheet(const QString &wanted, const QStringList &reserved = {});
  const std::vector<std::unique_ptr<XlwSheet>> &sheets() const { return m_sheets; }

  // A sheet name the format accepts: the characters : \ / ? * [ ] and an apostrophe at
  // either end become "_", an empty name becomes `fallback`, the name is cut to 31
  // characters, and a name equal to one of `taken` (ignoring the case of every letter, as
  // Excel does) is cut and numbered "(2)", "(3)", ...
  static QString sheetNameFor(const QString &wanted, const QStringList &taken,
                              const QString &fallback = QStringLiteral("Sheet"));

  const XlwResolvedFormat &defaultFormat() const { return m_default; }
  int defaultRowTwips() const { return m_defaultRowTwips; }

  // The BIFF8 "Workbook" stream; false with the reason in *error.
  bool workbookStream(QByteArray *out, QString *error) const;
  // Writes the workbook to fileName through a temporary file that replaces the target
  // only when complete; false with the reason in *error (the target is then untouched).
  bool save(const QString &fileName, QString *error) const;

private:
  std::vector<std::unique_ptr<XlwSheet>> m_sheets;
  XlwResolvedFormat m_default;
  int m_defaultRowTwips;
};
