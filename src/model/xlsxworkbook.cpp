#include "model/xlsxworkbook.h"

#include "foundation/kwerror.h"
#include "foundation/textrules.h"

#include <QDir>
#include <QXmlStreamReader>

#include <zip.h>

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

  // The inflated bytes of a part; a missing part gives nothing when optional.
  QByteArray read(const QString &part, bool optional = false) const {
    const zip_int64_t index = locate(part);
    if (index < 0) {
      if (optional)
        return QByteArray();
      damaged(QStringLiteral("缺少部件 %1").arg(part));
    }
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
      damaged(QStringLiteral("无法解压部件 %1").arg(part));
    QByteArray out;
    char buffer[65536];
    for (;;) {
      const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
      if (n < 0) {
        zip_fclose(file);
        damaged(QStringLiteral("无法解压部件 %1").arg(part));
      }
      if (n == 0)
        break;
      if (out.size() + n > kMaxInflatedBytes) {
        zip_fclose(file);
        kwRaise(QStringLiteral("工作簿的部件 %1 解压后超过 256 MB，无法读取。").arg(part));
      }
      out.append(buffer, qsizetype(n));
    }
    zip_fclose(file);
    return out;
  }

private:
  zip_int64_t locate(const QString &part) const {
    // Part names compare ignoring case in a package.
    return zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE);
  }

  zip_t *m_zip = nullptr;
};

// A stream reader that refuses a document type declaration.
class PartReader : public QXmlStreamReader {
public:
  PartReader(const QByteArray &xml, const QString &part) : QXmlStreamReader(xml), m_part(part) {}

  // Next start element (or end element or end of document); false at the end.
  bool advance() {
    for (;;) {
      const TokenType t = readNext();
      if (t == DTD)
        damaged(QStringLiteral("部件 %1 含有文档类型声明").arg(m_part));
      if (t == StartElement || t == EndElement)
        return true;
      if (t == EndDocument || t == Invalid) {
        check();
        return false;
      }
    }
  }
  void check() const {
    if (hasError())
      damaged(
          QStringLiteral("部件 %1 第 %2 行：%3").arg(m_part).arg(lineNumber()).arg(errorString()));
  }
  bool name_is(const char *name) const { return QXmlStreamReader::name() == QLatin1String(name); }
  QString attr(const char *name) const {
    return attributes().value(QLatin1String(name)).toString();
  }
  // The text of the current element, its children's texts included.
  QString elementText() {
    const QString text = readElementText(IncludeChildElements);
    check();
    return text;
  }

private:
  QString m_part;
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
  const QString relsPart = relsPartOf(part);
  const QByteArray xml = zip.read(relsPart, true);
  if (xml.isEmpty())
    return rels;
  PartReader r(xml, relsPart);
  while (r.advance()) {
    if (r.isStartElement() && r.name_is("Relationship") &&
        r.attr("TargetMode") != QLatin1String("External")) {
      rels.insert(r.attr("Id"), {r.attr("Type"), resolveTarget(part, r.attr("Target"))});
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
// the phonetic runs. The reader stands on the item's start element.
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
    } else if (r.name_is("rPh") || r.name_is("phoneticPr")) {
      r.skipCurrentElement();
    } else {
      ++depth;
    }
  }
  r.check();
  return decodeEscapes(text);
}

// "AB12" -> column 27, row 11 (0-based); false for anything else.
bool parseCellRef(QStringView ref, qint64 &row, qint64 &col) {
  qsizetype i = 0;
  qint64 c = 0;
  while (i < ref.size() && ref[i] >= QLatin1Char('A') && ref[i] <= QLatin1Char('Z') && i < 4)
    c = c * 26 + (ref[i++].unicode() - 'A' + 1);
  if (i == 0 || i == ref.size())
    return false;
  qint64 r = 0;
  for (qsizetype j = i; j < ref.size(); ++j) {
    if (ref[j] < QLatin1Char('0') || ref[j] > QLatin1Char('9') || j - i >= 8)
      return false;
    r = r * 10 + (ref[j].unicode() - '0');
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

  PartReader r(zip.read(workbookPart), workbookPart);
  while (r.advance()) {
    if (!r.isStartElement())
      continue;
    if (r.name_is("workbookPr")) {
      const QString v = r.attr("date1904");
      m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
    } else if (r.name_is("sheet")) {
      RawSheetInfo info;
      info.name = decodeEscapes(r.attr("name"));
      const QString state = r.attr("state");
      if (state == QLatin1String("hidden"))
        info.visibility = SheetVisibility::Hidden;
      else if (state == QLatin1String("veryHidden"))
        info.visibility = SheetVisibility::VeryHidden;
      // r:id, in whichever relationships namespace the file uses.
      QString id;
      for (const QXmlStreamAttribute &a : r.attributes()) {
        if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
          id = a.value().toString();
      }
      m_sheets.append(info);
      m_sheetParts.append(rels.value(id).target);
    }
  }

  const QString stringsPart = relationshipOfType(rels, "/sharedStrings");
  if (!stringsPart.isEmpty()) {
    PartReader s(zip.read(stringsPart, true), stringsPart);
    while (s.advance()) {
      if (s.isStartElement() && s.name_is("si"))
        m_sharedStrings.append(stringItem(s));
    }
  }

  const QString stylesPart = relationshipOfType(rels, "/styles");
  if (!stylesPart.isEmpty()) {
    QHash<int, QString> formats;
    QList<int> xfFormats;
    bool inCellXfs = false;
    bool inNumFmts = false; // differential formats (dxf) hold numFmt elements of their own
    PartReader s(zip.read(stylesPart, true), stylesPart);
    while (s.advance()) {
      if (s.name_is("cellXfs")) {
        inCellXfs = s.isStartElement();
      } else if (s.name_is("numFmts")) {
        inNumFmts = s.isStartElement();
      } else if (s.isStartElement() && inNumFmts && s.name_is("numFmt")) {
        formats.insert(s.attr("numFmtId").toInt(), s.attr("formatCode"));
      } else if (s.isStartElement() && inCellXfs && s.name_is("xf")) {
        xfFormats.append(s.attr("numFmtId").toInt());
      }
    }
    for (int id : xfFormats)
      m_xfIsDate.append(workbooktext::isDateFormat(id, formats.value(id)));
  }
}

RawSheet XlsxWorkbook::readSheet(int index) const {
  if (index < 0 || index >= m_sheets.size())
    kwRaise(QStringLiteral("XlsxWorkbook.readSheet %1").arg(index));
  RawSheet sheet(m_sheets[index].name);
  const QString part = m_sheetParts[index];
  if (part.isEmpty())
    damaged(QStringLiteral("工作表“%1”没有对应的部件").arg(m_sheets[index].name));
  ZipPackage zip(m_file);
  PartReader r(zip.read(part), part);

  qint64 row = -1;
  qint64 col = -1;
  bool inSheetData = false;
  while (r.advance()) {
    if (r.name_is("sheetData")) {
      inSheetData = r.isStartElement();
      continue;
    }
    if (!inSheetData || !r.isStartElement())
      continue;
    if (r.name_is("row")) {
      const QString ref = r.attr("r");
      bool ok = false;
      const qint64 n = ref.toLongLong(&ok);
      row = ok && n >= 1 ? n - 1 : row + 1;
      col = -1;
      continue;
    }
    if (!r.name_is("c"))
      continue;
    // A cell without r follows the previous one in its row.
    qint64 cellRow = row, cellCol = col + 1;
    const QString ref = r.attr("r");
    if (!ref.isEmpty() && !parseCellRef(ref, cellRow, cellCol))
      damaged(QStringLiteral("部件 %1 的单元格引用 %2").arg(part, ref));
    if (cellRow < 0)
      cellRow = 0;
    row = cellRow;
    col = cellCol;
    const QString type = r.attr("t");
    const int style = r.attr("s").toInt();
    QString value;
    QString inlineText;
    bool hasValue = false;
    int depth = 1;
    while (depth > 0 && r.advance()) {
      if (r.isEndElement()) {
        --depth;
      } else if (r.name_is("v")) {
        value = r.elementText();
        hasValue = true;
      } else if (r.name_is("is")) {
        inlineText = stringItem(r);
      } else {
        r.skipCurrentElement(); // the formula and anything else
      }
    }
    QString text;
    if (type == QLatin1String("inlineStr")) {
      text = inlineText;
    } else if (!hasValue) {
      text.clear();
    } else if (type == QLatin1String("s")) {
      bool ok = false;
      const int i = value.trimmed().toInt(&ok);
      if (!ok || i < 0 || i >= m_sharedStrings.size())
        damaged(QStringLiteral("部件 %1 的共享字符串序号 %2").arg(part, value));
      text = m_sharedStrings[i];
    } else if (type == QLatin1String("str")) {
      text = decodeEscapes(value);
    } else if (type == QLatin1String("b")) {
      text = workbooktext::boolCell(trimBlanks(value) != QLatin1String("0"));
    } else if (type == QLatin1String("e")) {
      text = value;
    } else if (type == QLatin1String("d")) {
      text = workbooktext::isoDateCell(trimBlanks(value));
    } else {
      double v = 0;
      const bool isDate = style >= 0 && style < m_xfIsDate.size() && m_xfIsDate[style];
      text = tryParseNumber(trimBlanks(value), v) ? workbooktext::numberCell(v, isDate, m_date1904)
                                                  : value;
    }
    sheet.set(cellRow, cellCol, text);
  }
  sheet.finish();
  return sheet;
}
