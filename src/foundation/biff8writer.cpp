/*
 * Turns a book into one byte array, the globals first and then one substream per sheet. The sheets
 * are encoded before the globals, because encoding a cell enters its format in FormatTable and its
 * text in StringTable, and the globals then write out both tables. Body packs little-endian
 * fields, and Biff8RecordStream puts headers on the bodies and splits long ones. The sheet offsets
 * are filled in last, when the size of the globals is known. On failure the caller's output is
 * left as it was and the message goes to error.
 */
#include "foundation/biff8writer.h"

#include "foundation/biff8records.h"
#include "foundation/xlwbook.h"

#include <QHash>
#include <QList>
#include <QtEndian>
#include <cstring>

namespace {

using namespace biff8;

constexpr int StyleXfCount = 15;  // XF 0-14: the built-in style formats
constexpr int DefaultCellXf = 15; // XF 15: cells without a format of their own
// Counts the 15 style XFs and the default cell XF too, which leaves 4050 - 16 = 4034 formats for
// cells.
constexpr int MaxXfCount = 4050;
constexpr int MaxFontCount = 500;
constexpr quint16 AutoColour = 0x40;

// Little-endian body builder.
struct Body {
  QByteArray b;
  Body &u8(int v) {
    b.append(char(quint8(v)));
    return *this;
  }
  // Keeps the low 16 bits, so the caller must hold the value within the field's range.
  Body &u16(int v) {
    char x[2];
    qToLittleEndian<quint16>(quint16(v), x);
    b.append(x, 2);
    return *this;
  }
  Body &u32(quint32 v) {
    char x[4];
    qToLittleEndian<quint32>(v, x);
    b.append(x, 4);
    return *this;
  }
  Body &f64(double v) {
    quint64 bits;
    // The bits go through an integer so that the byte order can be set in one step; memcpy copies
    // them without breaking aliasing rules.
    std::memcpy(&bits, &v, 8);
    char x[8];
    qToLittleEndian<quint64>(bits, x);
    b.append(x, 8);
    return *this;
  }
  // Character bytes of s: one byte per character when all fit, else UTF-16LE.
  Body &chars(const QString &s, bool wide) {
    for (QChar ch : s) {
      if (wide)
        u16(ch.unicode());
      else
        u8(ch.unicode());
    }
    return *this;
  }
  // A string with a 1- or 2-byte length and the option byte.
  Body &str(const QString &s, int lengthBytes) {
    // The length counts UTF-16 units, not bytes. With a 1-byte length, "Ab" gives 02 00 41 42 and
    // "中" gives 01 01 2D 4E.
    const bool w = isWide(s);
    if (lengthBytes == 1)
      u8(int(s.size()));
    else
      u16(int(s.size()));
    u8(w ? 1 : 0);
    return chars(s, w);
  }
  static bool isWide(const QString &s) {
    // One-byte characters are the low halves of UTF-16 units whose high half is zero, so é
    // (U+00E9) still fits and one larger unit makes the whole string wide.
    for (QChar ch : s)
      if (ch.unicode() > 0xFF)
        return true;
    return false;
  }
};

struct FontKey {
  QString name;
  int size;
  bool bold;
  bool operator==(const FontKey &) const = default;
};

// Text key for the hash lookup. It must cover every field in which two formats can differ, or they
// would share one XF. The font name stays outside the pattern so that a "%1" in it is not taken as
// a placeholder, and the separator keeps it apart from the size.
QString formatKey(const XlwResolvedFormat &f) {
  return f.fontName + QChar(0x1F) +
         QStringLiteral("%1/%2/%3/%4/%5/%6/%7/%8/%9")
             .arg(f.fontSize)
             .arg(int(f.bold))
             .arg(int(f.hAlign))
             .arg(int(f.vAlign))
             .arg(int(f.wrap))
             .arg(int(f.left))
             .arg(int(f.right))
             .arg(int(f.top))
             .arg(int(f.bottom));
}

// The fonts and cell formats of the whole book, numbered as the file numbers them.
class FormatTable {
public:
  explicit FormatTable(const XlwResolvedFormat &base) : m_base(base) {
    // The default font must be entry 0: writeFonts and fontIndex both treat that entry as the
    // file's fonts 0-3.
    m_fonts.append({base.fontName, base.fontSize, false});
  }

  // XF index of the format; -1 when the book has more formats than the file can hold.
  int xfIndex(const XlwFormat &f) {
    // The comparison uses the resolved format, so a cell that spells out the default values also
    // gets XF 15 and adds nothing to the table.
    const XlwResolvedFormat r = m_base.with(f);
    if (r == m_base)
      return DefaultCellXf;
    const QString key = formatKey(r);
    const auto it = m_index.constFind(key);
    if (it != m_index.constEnd())
      return *it;
    if (StyleXfCount + 1 + m_formats.size() >= MaxXfCount)
      return -1;
    // The font is settled before the format is appended, so a full font table leaves the format
    // list unchanged.
    const int font = fontIndex({r.fontName, r.fontSize, r.bold});
    if (font < 0)
      return -1;
    m_formats.append({r, font});
    // Taken after the append, so the first format gets 15 + 1 = 16, the place writeXfs gives it
    // right after the default cell XF.
    const int xf = StyleXfCount + int(m_formats.size());
    m_index.insert(key, xf);
    return xf;
  }

  void writeFonts(Biff8RecordStream &rs) const {
    // Records 0-3 are the default font; index 4 is never used, so record k >= 4 is font k+1.
    for (int k = 0; k < 4; ++k)
      writeFont(rs, m_fonts.first());
    // Entry 1 is the fifth FONT record and so font 5, which is what fontIndex returns for it.
    for (qsizetype k = 1; k < m_fonts.size(); ++k)
      writeFont(rs, m_fonts.at(k));
  }

  void writeXfs(Biff8RecordStream &rs) const {
    // An XF has no number of its own; its index is its place among the XF records. The styles, the
    // default cell format and m_formats must therefore be written in this order.
    for (int k = 0; k < StyleXfCount; ++k) {
      Body b;
      b.u16(0).u16(0).u16(0xFFF5).u8(0x20).u8(0).u8(0).u8(k == 0 ? 0 : 0xF4);
      // The last field packs two 7-bit colours: 0x40 | 0x41 << 7 = 0x20C0.
      b.u32(0).u32(0).u16(AutoColour | (AutoColour + 1) << 7);
      rs.record(kXf, b.b);
    }
    Body cell;
    cell.u16(0).u16(0).u16(0x0001).u8(0x20).u8(0).u8(0).u8(0);
    cell.u32(0).u32(0).u16(AutoColour | (AutoColour + 1) << 7);
    rs.record(kXf, cell.b);
    for (const auto &[f, font] : m_formats) {
      const auto line = [](XlwLine l) { return quint32(l); };
      const auto colour = [](XlwLine l) { return l == XlwLine::None ? 0u : quint32(AutoColour); };
      // Four 4-bit line styles, then the left and right colours of 7 bits each. A left line of
      // value 1 contributes 0x00400001. The XlwLine values go into the file as they are, so
      // renumbering that enum changes the borders.
      quint32 border1 = line(f.left) | line(f.right) << 4 | line(f.top) << 8 |
                        line(f.bottom) << 12 | colour(f.left) << 16 | colour(f.right) << 23;
      quint32 border2 = colour(f.top) | colour(f.bottom) << 7;
      Body b;
      b.u16(font).u16(0).u16(0x0001);
      // Horizontal alignment must stay below 8, because bit 3 is the wrap flag and vertical
      // alignment starts at bit 4.
      b.u8(int(f.hAlign) | (f.wrap ? 0x08 : 0) | int(f.vAlign) << 4).u8(0).u8(0);
      b.u8(0xF8); // font, alignment, border, fill and protection set here
      b.u32(border1).u32(border2).u16(AutoColour | (AutoColour + 1) << 7);
      rs.record(kXf, b.b);
    }
  }

private:
  int fontIndex(const FontKey &k) {
    // List position 0 is font 0 and position i is font i + 4, so position 1 gives 5 and the unused
    // index 4 is stepped over. A font not in the list gives -1 here and is appended below.
    const qsizetype i = m_fonts.indexOf(k);
    if (i == 0)
      return 0;
    if (i > 0)
      return int(i) + 4;
    if (m_fonts.size() >= MaxFontCount)
      return -1;
    m_fonts.append(k);
    return int(m_fonts.size() - 1) + 4;
  }

  static void writeFont(Biff8RecordStream &rs, const FontKey &k) {
    bool cjk = false;
    for (QChar ch : k.name)
      cjk = cjk || ch.unicode() > 0x7F;
    Body b;
    // The height is stored in twentieths of a point, so size 11 becomes 220. Bold is set both as a
    // flag and as weight 700.
    b.u16(k.size * 20).u16(k.bold ? 1 : 0).u16(0x7FFF).u16(k.bold ? 700 : 400).u16(0);
    b.u8(0).u8(0).u8(cjk ? 134 : 0).u8(0); // underline, family, character set (GB2312)
    b.str(k.name, 1);
    rs.record(kFont, b.b);
  }

  XlwResolvedFormat m_base;
  QList<FontKey> m_fonts;
  QList<QPair<XlwResolvedFormat, int>> m_formats; // from XF 16 on, with their font index
  // Holds XF indexes, not positions in m_formats; the default format is not in it.
  QHash<QString, int> m_index;
};

// The strings of all text cells, each once, in order of first use.
struct StringTable {
  QStringList strings;
  QHash<QString, int> index;
  // Counts each text cell, repeats included, because the SST header wants this total beside the
  // number of distinct strings. Adding "a", "b", "a" leaves 3 uses and 2 strings, and the third
  // call returns 0.
  quint32 uses = 0;
  int add(const QString &s) {
    ++uses;
    const auto it = index.constFind(s);
    if (it != index.constEnd())
      return *it;
    strings.append(s);
    index.insert(s, int(strings.size() - 1));
    return int(strings.size() - 1);
  }
};

QByteArray bof(int type) {
  Body b;
  b.u16(kBiff8Version).u16(type).u16(0x0DBB).u16(0x07CC).u32(0x000000C1).u32(0x00000006);
  return b.b;
}

// Encodes one sheet from BOF to EOF. The format and string tables are shared by all sheets, so the
// indexes written into cells hold for the whole book.
bool sheetStream(const XlwSheet &sheet, bool first, int defaultRowTwips, FormatTable &formats,
                 StringTable &strings, QByteArray *out, QString *error) {
  Biff8RecordStream rs;
  rs.record(kBof, bof(kWorksheetType));
  rs.record(kDefaultRowHeight, Body().u16(0).u16(defaultRowTwips).b);
  rs.record(kDefColWidth, Body().u16(8).b);
  for (auto it = sheet.columnWidths().cbegin(); it != sheet.columnWidths().cend(); ++it)
    rs.record(
        kColInfo,
        Body().u16(it.key()).u16(it.key()).u16(it.value()).u16(DefaultCellXf).u16(0x0002).u16(0).b);

  const auto &cells = sheet.cells();
  int rowMin = 0, rowMax = 0, colMin = 0, colMax = 0; // max exclusive
  if (!cells.empty()) {
    // The first and last keys give the row range, which relies on the cell keys sorting by row and
    // then by column. Columns need the full scan. Cells at row 2, column 1 and row 4, column 3
    // give rows 2 to 5 and columns 1 to 4.
    rowMin = XlwSheet::rowOf(cells.begin()->first);
    rowMax = XlwSheet::rowOf(cells.rbegin()->first) + 1;
    colMin = XlwSheet::MaxColumns;
    for (const auto &[key, c] : cells) {
      colMin = std::min(colMin, XlwSheet::colOf(key));
      colMax = std::max(colMax, XlwSheet::colOf(key) + 1);
    }
  }
  rs.record(kDimensions, Body().u32(rowMin).u32(rowMax).u16(colMin).u16(colMax).u16(0).b);

  // The rows that need a ROW record: those with cells and those with a height of their own.
  QMap<int, QPair<int, int>> rows; // row -> first column, last column + 1
  for (const auto &[key, c] : cells) {
    auto &span = rows[XlwSheet::rowOf(key)];
    // A stored end is at least 1, so 0 marks a row just created. Cells arrive in column order, so
    // the first sets the start and the last one leaves the end.
    if (span.second == 0)
      span.first = XlwSheet::colOf(key);
    span.second = XlwSheet::colOf(key) + 1;
  }
  // Indexing alone creates the entry: a row with a height but no cells gets the empty span 0, 0,
  // and an existing span is kept.
  for (auto it = sheet.rowHeights().cbegin(); it != sheet.rowHeights().cend(); ++it)
    rows[it.key()];

  // Rows go in blocks of 32: the block's ROW records, then its cells.
  auto cellIt = cells.begin();
  for (auto rowIt = rows.cbegin(); rowIt != rows.cend();) {
    // Row 40 lies in the block that ends before (40 / 32 + 1) * 32 = 64.
    const int blockEnd = (rowIt.key() / 32 + 1) * 32;
    for (; rowIt != rows.cend() && rowIt.key() < blockEnd; ++rowIt) {
      const auto height = sheet.rowHeights().constFind(rowIt.key());
      const bool custom = height != sheet.rowHeights().cend();
      Body b;
      b.u16(rowIt.key()).u16(rowIt.value().first).u16(rowIt.value().second);
      b.u16(custom ? *height : defaultRowTwips).u16(0).u16(0);
      // The default XF sits in the upper half: 15 << 16 | 0x0100 = 0x000F0100, or 0x000F0140 when
      // the row has its own height.
      b.u32(0x0100 | (custom ? 0x40 : 0) | quint32(DefaultCellXf) << 16);
      rs.record(kRow, b.b);
    }
    // cellIt carries on from the block before. Each cell's row is in rows, so no cell is passed
    // over between blocks.
    for (; cellIt != cells.end() && XlwSheet::rowOf(cellIt->first) < blockEnd; ++cellIt) {
      const XlwSheet::Cell &c = cellIt->second;
      const int xf = formats.xfIndex(c.format);
      if (xf < 0) {
        *error = QStringLiteral("工作表“%1”：单元格格式过多（最多 %2 种）")
                     .arg(sheet.name())
                     .arg(MaxXfCount - StyleXfCount - 1);
        return false;
      }
      Body b;
      b.u16(XlwSheet::rowOf(cellIt->first)).u16(XlwSheet::colOf(cellIt->first)).u16(xf);
      switch (c.kind) {
      case XlwSheet::Kind::Text:
        rs.record(kLabelSst, b.u32(quint32(strings.add(c.text))).b);
        break;
      case XlwSheet::Kind::Number:
        rs.record(kNumber, b.f64(c.number).b);
        break;
      case XlwSheet::Kind::Blank:
        rs.record(kBlank, b.b);
        break;
      }
    }
  }

  Body w2;
  // Only the first sheet gets the bits 0x0600, which mark it as selected and shown when the book
  // opens.
  w2.u16(0x00B6 | (first ? 0x0600 : 0)).u16(0).u16(0).u32(AutoColour).u16(0).u16(0).u32(0);
  rs.record(kWindow2, w2.b);

  const QList<XlwRange> &merges = sheet.merges();
  // A full record takes 2 + 1026 * 8 = 8210 bytes, so none needs a CONTINUE; 1030 ranges give
  // records of 1026 and 4.
  for (qsizetype at = 0; at < merges.size(); at += Biff8Writer::MaxMergesPerRecord) {
    const qsizetype n = std::min<qsizetype>(Biff8Writer::MaxMergesPerRecord, merges.size() - at);
    Body b;
    b.u16(int(n));
    for (qsizetype k = at; k < at + n; ++k)
      b.u16(merges[k].row1).u16(merges[k].row2).u16(merges[k].col1).u16(merges[k].col2);
    rs.record(kMergedCells, b.b);
  }
  rs.record(kEof, {});
  *out = rs.bytes();
  return true;
}

} // namespace

void Biff8RecordStream::record(quint16 id, const QByteArray &body) {
  qsizetype at = 0;
  // The body is tested after the first pass, so an empty one, as for EOF, still writes its header.
  // A body of 10000 bytes gives 8224 and then a CONTINUE of 1776.
  do {
    const qsizetype n = std::min<qsizetype>(Biff8Writer::MaxRecordData, body.size() - at);
    m_bytes.append(Body().u16(at == 0 ? id : quint16(kContinue)).u16(int(n)).b);
    m_bytes.append(body.constData() + at, n);
    at += n;
  } while (at < body.size());
}

void Biff8RecordStream::sharedStrings(const QStringList &strings, quint32 totalUses) {
  // Keeps EXTSST to at most 128 entries: 100 strings give groups of 8, and 2000 give 2000 / 128 +
  // 1 = 16.
  const int perBucket = std::max(8, int(strings.size() / 128 + 1));
  Body ext;
  ext.u16(perBucket);

  quint16 id = kSst;
  Body cur;
  cur.u32(totalUses).u32(quint32(strings.size()));
  // Writes what has gathered, as SST the first time and as CONTINUE afterwards. cur must stay
  // within MaxRecordData, because a split made by record() would not repeat the option byte inside
  // a string.
  auto flush = [&] {
    record(id, cur.b);
    id = kContinue;
    cur.b.clear();
  };
  auto room = [&] { return Biff8Writer::MaxRecordData - int(cur.b.size()); };

  for (qsizetype i = 0; i < strings.size(); ++i) {
    const QString &s = strings.at(i);
    const bool wide = Body::isWide(s);
    const int unit = wide ? 2 : 1;
    // The 3-byte header and the first character stay together.
    if (room() < 3 + (s.isEmpty() ? 0 : unit))
      flush();
    if (i % perBucket == 0) {
      // Offset of the string from its record's header; the very first string gives 4 + 8 = 12.
      // This must follow the flush above, or it would point into the record just closed.
      const int inRecord = 4 + int(cur.b.size());
      ext.u32(quint32(pos() + inRecord)).u16(inRecord).u16(0);
    }
    cur.u16(int(s.size())).u8(wide ? 1 : 0);
    qsizetype done = 0;
    while (true) {
      // Whole units only, so a wide string may leave one odd byte of the record unused. An empty
      // string takes 0 and ends the loop.
      const qsizetype n = std::min<qsizetype>(room() / unit, s.size() - done);
      cur.chars(s.mid(done, n), wide);
      done += n;
      if (done >= s.size())
        break;
      flush();
      cur.u8(wide ? 1 : 0); // a continued string repeats its option byte
    }
  }
  // cur is never empty here: without any strings it still holds the two counts, so an SST is
  // written all the same.
  flush();
  record(kExtSst, ext.b);
}

bool Biff8Writer::workbookStream(const XlwBook &book, QByteArray *out, QString *error) {
  QString dummy;
  if (!error)
    error = &dummy;
  if (book.sheets().empty()) {
    *error = QStringLiteral("工作簿中没有工作表");
    return false;
  }
  for (const auto &sheet : book.sheets()) {
    if (!sheet->problem().isEmpty()) {
      *error = sheet->problem();
      return false;
    }
  }

  // The sheets first: they decide the formats and strings the globals list.
  FormatTable formats(book.defaultFormat());
  StringTable strings;
  QList<QByteArray> sheetStreams;
  bool first = true;
  for (const auto &sheet : book.sheets()) {
    QByteArray s;
    if (!sheetStream(*sheet, first, book.defaultRowTwips(), formats, strings, &s, error))
      return false;
    sheetStreams.append(s);
    first = false;
  }

  Biff8RecordStream rs;
  rs.record(kBof, bof(kGlobalsType));
  rs.record(kCodePage, Body().u16(1200).b);
  rs.record(
      kWindow1,
      Body().u16(0).u16(0).u16(0x4000).u16(0x2000).u16(0x0038).u16(0).u16(0).u16(1).u16(600).b);
  rs.record(kDateMode, Body().u16(0).b);
  formats.writeFonts(rs);
  formats.writeXfs(rs);
  rs.record(kStyle, Body().u16(0x8000).u8(0).u8(0xFF).b);
  QList<int> sheetOffsetAt;
  for (const auto &sheet : book.sheets()) {
    // The offset is the first field after the 4-byte header. It is written as 0 now and filled in
    // below.
    sheetOffsetAt.append(rs.pos() + 4);
    rs.record(kBoundSheet, Body().u32(0).u16(0).str(sheet->name(), 1).b);
  }
  rs.sharedStrings(strings.strings, strings.uses);
  rs.record(kEof, {});

  QByteArray &bytes = rs.bytes();
  for (qsizetype k = 0; k < sheetStreams.size(); ++k) {
    // The size before the append is where this sheet's BOF will stand. data() is asked for anew
    // each time because the append may move the buffer.
    qToLittleEndian<quint32>(quint32(bytes.size()), bytes.data() + sheetOffsetAt[k]);
    bytes.append(sheetStreams[k]);
  }
  if (bytes.size() < MinStreamSize)
    bytes.append(QByteArray(MinStreamSize - bytes.size(), '\0'));
  *out = bytes;
  return true;
}
