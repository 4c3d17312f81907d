#include "model/xlsxworkbook.h"

#include "foundation/boundedxml.h"
#include "foundation/kwerror.h"
#include "foundation/textrules.h"

#include <QDir>

#include <zip.h>

#include <cstring>
#include <memory>

namespace {

[[noreturn]] void damaged(const QString &detail) {
  kwRaise(workbooktext::damagedMessage(detail));
}

// The zip package, opened from memory.
class ZipPackage {
public:
  explicit ZipPackage(const QByteArray &data) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(data.constData(), data.size(), 0, &error);
    if (source) {
      m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
      if (!m_zip)
        zip_source_free(source);
    }
    zip_error_fini(&error);
    if (!m_zip)
      damaged(QStringLiteral("不是有效的 zip 包"));
  }
  ~ZipPackage() { zip_discard(m_zip); }
  ZipPackage(const ZipPackage &) = delete;
  ZipPackage &operator=(const ZipPackage &) = delete;

  bool contains(const QString &part) const { return locate(part) >= 0; }

  // One part, inflated piece by piece so that a part is never held whole.
  class Entry {
  public:
    Entry(zip_file_t *file, const QString &part) : m_file(file), m_part(part) {}
    ~Entry() { zip_fclose(m_file); }
    Entry(const Entry &) = delete;
    Entry &operator=(const Entry &) = delete;

    // The next inflated bytes; empty at the end of the part.
    QByteArray next() {
      QByteArray out(kChunk, Qt::Uninitialized);
      const zip_int64_t n = zip_fread(m_file, out.data(), zip_uint64_t(kChunk));
      if (n < 0)
        damaged(QStringLiteral("无法解压部件 %1").arg(m_part));
      m_total += n;
      if (m_total > kMaxInflatedBytes)
        kwRaise(QStringLiteral("工作簿的部件 %1 解压后超过 256 MB，无法读取。").arg(m_part));
      out.truncate(qsizetype(n));
      return out;
    }

  private:
    static constexpr qsizetype kChunk = 64 * 1024;
    zip_file_t *m_file;
    QString m_part;
    qint64 m_total = 0;
  };

  // The part for reading; nothing when it is missing and optional.
  std::unique_ptr<Entry> open(const QString &part, bool optional) const {
    const zip_int64_t index = locate(part);
    if (index < 0) {
      if (optional)
        return nullptr;
      damaged(QStringLiteral("缺少部件 %1").arg(part));
    }
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
      damaged(QStringLiteral("无法解压部件 %1").arg(part));
    return std::make_unique<Entry>(file, part);
  }

private:
  zip_int64_t locate(const QString &part) const {
    // Part names compare ignoring case in a package.
    return zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE);
  }

  zip_t *m_zip = nullptr;
};

// Texts longer than this (a cell holds at most 32767 characters) are refused.
constexpr qsizetype kMaxXmlTextBytes = qsizetype(1) << 20;

// Rows and cells a sheet part may list, empty ones included: Excel's 1048576 rows, and
// twice the cells of a readable sheet. Reading stops at these however short the elements.
constexpr qint64 kMaxRowElements = qint64(1) << 20;
constexpr qint64 kMaxCellElements = qint64(2) * kMaxSheetRows * kMaxSheetColumns;

[[noreturn]] void tooManyElements(const QString &sheet) {
  kwRaise(QStringLiteral("工作表“%1”列出的行或单元格过多（最多 %2 行、%3 个单元格），无法读取。")
              .arg(sheet)
              .arg(kMaxRowElements)
              .arg(kMaxCellElements));
}

// Reads one part as a stream of XML tokens (BoundedXmlReader: depth, token size and DTD
// refused), fed from the zip entry as it inflates. Every refusal is a damaged workbook.
class PartReader {
public:
  // An optional part that is missing or empty reads as a document without elements.
  PartReader(const ZipPackage &zip, const QString &part, bool optional = false)
      : m_entry(zip.open(part, optional)), m_part(part), m_optional(optional),
        m_xml([this] { return m_entry ? m_entry->next() : QByteArray(); },
              [part](const QString &detail, qint64 line) {
                damaged(QStringLiteral("部件 %1 第 %2 行：%3").arg(part).arg(line).arg(detail));
              }) {}

  // Next start element or end element; false at the end of the document.
  bool advance() {
    for (;;) {
      m_token = m_xml.next();
      if (m_token == BoundedXmlReader::Token::StartElement ||
          m_token == BoundedXmlReader::Token::EndElement)
        return true;
      if (m_token == BoundedXmlReader::Token::EndDocument) {
        if (!m_xml.startedRoot() && !m_optional)
          damaged(QStringLiteral("部件 %1 是空的").arg(m_part));
        return false;
      }
    }
  }
  bool isStartElement() const { return m_token == BoundedXmlReader::Token::StartElement; }
  bool isEndElement() const { return m_token == BoundedXmlReader::Token::EndElement; }
  template <qsizetype N> bool name_is(const char (&name)[N]) const { return m_xml.nameIs(name); }
  // An attribute of the current start element (UTF-8), valid until the reader moves on;
  // prefixed: one whose name has a namespace prefix (r:id).
  template <qsizetype N> QByteArray attr(const char (&name)[N], bool prefixed = false) const {
    return m_xml.attribute(name, prefixed);
  }
  template <qsizetype N> QString attrText(const char (&name)[N]) const {
    return QString::fromUtf8(attr(name));
  }

  // The text of the current element, its children's texts included; the reader is left on
  // the element's end.
  QByteArray elementBytes() {
    m_token = BoundedXmlReader::Token::EndElement;
    return m_xml.elementText(kMaxXmlTextBytes);
  }
  QString elementText() { return QString::fromUtf8(elementBytes()); }
  // Skips the current element with everything in it; the reader is left on its end.
  void skipElement() {
    m_token = BoundedXmlReader::Token::EndElement;
    m_xml.skipElement();
  }

private:
  std::unique_ptr<ZipPackage::Entry> m_entry;
  QString m_part;
  bool m_optional;
  BoundedXmlReader m_xml;
  BoundedXmlReader::Token m_token = BoundedXmlReader::Token::EndDocument;
};

struct Relationship {
  QString type;
  QString target; // the resolved part name
};

QString folderOf(const QString &part) {
  const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : part.left(slash + 1);
}

QString resolveTarget(const QString &sourcePart, const QString &target) {
  QString path = target.startsWith(QLatin1Char('/')) ? target : folderOf(sourcePart) + target;
  path = QDir::cleanPath(path);
  while (path.startsWith(QLatin1Char('/')))
    path.remove(0, 1);
  return path;
}

QString relsPartOf(const QString &part) {
  const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
  return folderOf(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// The relationships of a part by id (internal targets only).
QHash<QString, Relationship> readRelationships(const ZipPackage &zip, const QString &part) {
  QHash<QString, Relationship> rels;
  PartReader r(zip, relsPartOf(part), true);
  while (r.advance()) {
    if (r.isStartElement() && r.name_is("Relationship") &&
        r.attr("TargetMode") != QLatin1String("External")) {
      rels.insert(r.attrText("Id"),
                  {r.attrText("Type"), resolveTarget(part, r.attrText("Target"))});
    }
  }
  return rels;
}

QString relationshipOfType(const QHash<QString, Relationship> &rels, const char *suffix) {
  for (const Relationship &rel : rels) {
    if (rel.type.endsWith(QLatin1String(suffix)))
      return rel.target;
  }
  return QString();
}

// Characters that XML cannot hold are written as "_xHHHH_"; "_x005F_" stands for "_".
QString decodeEscapes(const QString &text) {
  if (!text.contains(QLatin1String("_x")))
    return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x') &&
        text[i + 6] == QLatin1Char('_')) {
      bool ok = false;
      const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
      if (ok) {
        out.append(QChar(char16_t(code)));
        i += 7;
        continue;
      }
    }
    out.append(text[i++]);
  }
  return out;
}

// The text of a string item (<si> or <is>): its <t> texts, plain or in rich runs, without
// the phonetic runs. The reader stands on the item's start element and is left on its end.
QString stringItem(PartReader &r) {
  QString text;
  int depth = 1;
  while (depth > 0 && r.advance()) {
    if (r.isEndElement()) {
      --depth;
      continue;
    }
    if (r.name_is("t")) {
      text += r.elementText();
      if (text.size() > kMaxXmlTextBytes)
        damaged(QStringLiteral("字符串过长"));
    } else if (r.name_is("rPh") || r.name_is("phoneticPr")) {
      r.skipElement();
    } else {
      ++depth;
    }
  }
  return decodeEscapes(text);
}

// "AB12" -> column 27, row 11 (0-based); false for anything else.
bool parseCellRef(QByteArrayView ref, qint64 &row, qint64 &col) {
  qsizetype i = 0;
  qint64 c = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 4)
    c = c * 26 + (ref[i++] - 'A' + 1);
  if (i == 0 || i == ref.size())
    return false;
  qint64 r = 0;
  for (qsizetype j = i; j < ref.size(); ++j) {
    if (ref[j] < '0' || ref[j] > '9' || j - i >= 8)
      return false;
    r = r * 10 + (ref[j] - '0');
  }
  if (r == 0)
    return false;
  row = r - 1;
  col = c - 1;
  return true;
}

} // namespace

XlsxWorkbook::XlsxWorkbook(const QByteArray &file) : m_file(file) {
  ZipPackage zip(m_file);
  // The package relationships name the workbook part.
  QString workbookPart = relationshipOfType(readRelationships(zip, QString()), "/officeDocument");
  if (workbookPart.isEmpty())
    workbookPart = QStringLiteral("xl/workbook.xml");
  if (!zip.contains(workbookPart)) {
    if (zip.contains(QStringLiteral("EncryptedPackage")))
      kwRaise(QStringLiteral("该工作簿设有密码保护（已加密），无法读取。"));
    damaged(QStringLiteral("缺少工作簿部件"));
  }
  const QHash<QString, Relationship> rels = readRelationships(zip, workbookPart);

  PartReader r(zip, workbookPart);
  while (r.advance()) {
    if (!r.isStartElement())
      continue;
    if (r.name_is("workbookPr")) {
      const QByteArray v = r.attr("date1904");
      m_date1904 = v == "1" || v == "true";
    } else if (r.name_is("sheet")) {
      RawSheetInfo info;
      info.name = decodeEscapes(r.attrText("name"));
      const QByteArray state = r.attr("state");
      if (state == "hidden")
        info.visibility = SheetVisibility::Hidden;
      else if (state == "veryHidden")
        info.visibility = SheetVisibility::VeryHidden;
      // r:id, in whichever relationships namespace the file uses.
      const QString id = QString::fromUtf8(r.attr("id", true));
      m_sheets.append(info);
      m_sheetParts.append(rels.value(id).target);
    }
  }
  // The shared strings and the styles are read with the first sheet: the sheet list alone
  // does not need them.
  m_stringsPart = relationshipOfType(rels, "/sharedStrings");
  m_stylesPart = relationshipOfType(rels, "/styles");
}

void XlsxWorkbook::readSharedParts() const {
  if (m_sharedPartsRead)
    return;
  ZipPackage zip(m_file);
  if (!m_stringsPart.isEmpty()) {
    qint64 chars = 0;
    PartReader s(zip, m_stringsPart, true);
    while (s.advance()) {
      if (s.isStartElement() && s.name_is("sst")) {
        // An optional declaration, checked early; the strings are counted anyway.
        workbooktext::checkSharedStrings(s.attr("uniqueCount").toLongLong(), 0);
        continue;
      }
      if (!s.isStartElement() || !s.name_is("si"))
        continue;
      m_sharedStrings.append(stringItem(s));
      chars += m_sharedStrings.constLast().size();
      workbooktext::checkSharedStrings(m_sharedStrings.size(), chars);
    }
  }

  if (!m_stylesPart.isEmpty()) {
    QHash<int, QString> formats;
    QList<int> xfFormats;
    bool inCellXfs = false;
    bool inNumFmts = false; // differential formats (dxf) hold numFmt elements of their own
    PartReader s(zip, m_stylesPart, true);
    while (s.advance()) {
      if (s.name_is("cellXfs")) {
        inCellXfs = s.isStartElement();
      } else if (s.name_is("numFmts")) {
        inNumFmts = s.isStartElement();
      } else if (s.isStartElement() && inNumFmts && s.name_is("numFmt")) {
        formats.insert(s.attr("numFmtId").toInt(), s.attrText("formatCode"));
      } else if (s.isStartElement() && inCellXfs && s.name_is("xf")) {
        xfFormats.append(s.attr("numFmtId").toInt());
      }
    }
    for (int id : xfFormats)
      m_xfIsDate.append(workbooktext::isDateFormat(id, formats.value(id)));
  }
  m_sharedPartsRead = true;
}

RawSheet XlsxWorkbook::readSheet(int index) const {
  if (index < 0 || index >= m_sheets.size())
    kwRaise(QStringLiteral("XlsxWorkbook.readSheet %1").arg(index));
  RawSheet sheet(m_sheets[index].name);
  const QString part = m_sheetParts[index];
  if (part.isEmpty())
    damaged(QStringLiteral("工作表“%1”没有对应的部件").arg(m_sheets[index].name));
  readSharedParts();
  ZipPackage zip(m_file);
  workbooktext::NumberCells numbers(m_date1904);
  PartReader r(zip, part);

  qint64 row = -1;
  qint64 col = -1;
  qint64 rowElements = 0;
  qint64 cellElements = 0;
  bool inSheetData = false;
  while (r.advance()) {
    if (r.name_is("sheetData")) {
      inSheetData = r.isStartElement();
      continue;
    }
    if (!inSheetData || !r.isStartElement())
      continue;
    if (r.name_is("row")) {
      if (++rowElements > kMaxRowElements)
        tooManyElements(m_sheets[index].name);
      bool ok = false;
      const qint64 n = r.attr("r").trimmed().toLongLong(&ok);
      row = ok && n >= 1 ? n - 1 : row + 1;
      col = -1;
      continue;
    }
    if (!r.name_is("c"))
      continue;
    if (++cellElements > kMaxCellElements)
      tooManyElements(m_sheets[index].name);
    // A cell without r follows the previous one in its row.
    qint64 cellRow = row, cellCol = col + 1;
    const QByteArray ref = r.attr("r");
    if (!ref.isEmpty() && !parseCellRef(ref, cellRow, cellCol))
      damaged(QStringLiteral("部件 %1 的单元格引用 %2").arg(part, QString::fromUtf8(ref)));
    if (cellRow < 0)
      cellRow = 0;
    row = cellRow;
    col = cellCol;
    enum class Type { Number, Shared, Inline, Text, Bool, Error, Date };
    Type type = Type::Number;
    const QByteArray t = r.attr("t");
    if (t.isEmpty() || t == "n")
      type = Type::Number;
    else if (t == "s")
      type = Type::Shared;
    else if (t == "inlineStr")
      type = Type::Inline;
    else if (t == "str")
      type = Type::Text;
    else if (t == "b")
      type = Type::Bool;
    else if (t == "e")
      type = Type::Error;
    else if (t == "d")
      type = Type::Date;
    const QByteArray styleText = r.attr("s");
    const int style = styleText.isEmpty() ? 0 : styleText.toInt();
    QByteArray value;
    QString inlineText;
    bool hasValue = false;
    int depth = 1;
    while (depth > 0 && r.advance()) {
      if (r.isEndElement()) {
        --depth;
      } else if (r.name_is("v")) {
        value = r.elementBytes();
        hasValue = true;
      } else if (r.name_is("is")) {
        inlineText = stringItem(r);
      } else {
        r.skipElement(); // the formula and anything else
      }
    }
    QString text;
    if (type == Type::Inline) {
      text = inlineText;
    } else if (!hasValue) {
      text.clear();
    } else if (type == Type::Shared) {
      bool ok = false;
      const int i = value.trimmed().toInt(&ok);
      if (!ok || i < 0 || i >= m_sharedStrings.size())
        damaged(QStringLiteral("部件 %1 的共享字符串序号 %2").arg(part, QString::fromUtf8(value)));
      text = m_sharedStrings[i];
    } else if (type == Type::Text) {
      text = decodeEscapes(QString::fromUtf8(value));
    } else if (type == Type::Bool) {
      text = workbooktext::boolCell(value.trimmed() != "0");
    } else if (type == Type::Error) {
      text = QString::fromUtf8(value);
    } else if (type == Type::Date) {
      text = workbooktext::isoDateCell(trimBlanks(QString::fromUtf8(value)));
    } else {
      double v = 0;
      const bool isDate = style >= 0 && style < m_xfIsDate.size() && m_xfIsDate[style];
      text = tryParseNumber(trimmedBlanks(value), v) ? numbers.text(v, isDate)
                                                     : QString::fromUtf8(value);
    }
    sheet.set(cellRow, cellCol, text);
  }
  sheet.finish();
  return sheet;
}
