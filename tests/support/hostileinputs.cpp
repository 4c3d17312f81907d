/*
 * Builds spreadsheets, task files and SOAP requests in memory, most of them cheap to write but
 * expensive to read, for testing the limits of the readers. The public functions write the part
 * under test, mostly by repeating one short fragment, and pass it to the wbtest builders or to
 * zlibCompress() for the container; the SOAP functions join plain text themselves. The same
 * arguments give the same content. Apart from the length of .xls strings, sizes are not capped
 * here, so the caller must choose counts that fit in memory.
 */
#include "support/hostileinputs.h"

#include "service/attachmentcodec.h"
#include "support/workbookbuilders.h"

#include <QList>

namespace hostile {

namespace {

// text repeated count times, without growing the array step by step.
QByteArray repeated(const QByteArray &text, qint64 count) {
  QByteArray out;
  out.reserve(qsizetype(text.size() * count));
  for (qint64 i = 0; i < count; ++i)
    out.append(text);
  return out;
}

QString longText(int chars) {
  // Blanks and full-width commas are what the wizard's cleaning touches.
  static const QString pattern = QStringLiteral("张 三，李四 ");
  QString s;
  s.reserve(chars);
  while (s.size() < chars)
    s.append(pattern);
  s.truncate(chars);
  return s;
}

// The elements stay open, at 3 bytes a level; a caller that needs well-formed XML must add the
// closing tags itself, as soapDeepHeader() does.
QByteArray openElements(qint64 depth) {
  return repeated("<a>", depth);
}

QByteArray soapEnvelopeHead() {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
}

// Also closes the Envelope that soapEnvelopeHead() opens, and uses the prefixes declared there, so
// it must come last.
QByteArray soapLoginBody() {
  return "<SOAP-ENV:Body><NS1:Login xmlns:NS1=\"urn:srIntf-ISr\">"
         "<BrandRestricted xsi:type=\"xsd:string\">Pelsa</BrandRestricted>"
         "<UserCodeOrMP xsi:type=\"xsd:string\">demo</UserCodeOrMP>"
         "<PW xsi:type=\"xsd:string\">x</PW><s1 xsi:type=\"xsd:string\"></s1>"
         "<s2 xsi:type=\"xsd:string\"></s2><notice xsi:type=\"xsd:string\"></notice>"
         "</NS1:Login></SOAP-ENV:Body></SOAP-ENV:Envelope>\n";
}

// A task document {"Students": [items]} in the attachment byte form, written compact so
// that the hostile file is as small as it can be.
QByteArray taskArrayOf(const QByteArray &item, qint64 count) {
  QByteArray json = "{\"Students\":[";
  json.reserve(qsizetype(16 + (item.size() + 1) * count));
  for (qint64 i = 0; i < count; ++i) {
    if (i)
      json.append(',');
    json.append(item);
  }
  json.append("]}");
  // FF FE + UTF-16LE of ASCII text.
  QByteArray utf16(2 + json.size() * 2, '\0');
  utf16[0] = char(0xFF);
  utf16[1] = char(0xFE);
  // The array starts as zeros, so only the low byte of each unit is written. This is correct for
  // ASCII alone; an item with other characters would need a real conversion.
  for (qsizetype i = 0; i < json.size(); ++i)
    utf16[2 + 2 * i] = json[i];
  return zlibCompress(utf16);
}

} // namespace

// The text is stored once and each cell only refers to entry 0. With 1000 rows, 100 columns and
// 10000 characters, a reader that copies the text for each cell would build 1000000000 characters
// from it.
QByteArray xlsxSharedStringFlood(int rows, int columns, int stringChars) {
  const QByteArray cell = "<c t=\"s\"><v>0</v></c>";
  const QByteArray row = "<row>" + repeated(cell, columns) + "</row>";
  const QByteArray strings =
      "<si><t xml:space=\"preserve\">" + longText(stringChars).toUtf8() + "</t></si>";
  return wbtest::xlsxFile({{QStringLiteral("S"), QString(), repeated(row, rows)}}, strings);
}

QByteArray xlsxDeepNesting(const QString &part, qint64 depth) {
  const QByteArray deep = openElements(depth);
  const QByteArray plainSheet = "<row><c t=\"s\"><v>0</v></c></row>";
  const QByteArray strings = "<si><t>x</t></si>";
  if (part == QLatin1String("sheet"))
    return wbtest::xlsxFile({{QStringLiteral("S"), QString(), "<row><c>" + deep}}, strings);
  if (part == QLatin1String("strings"))
    return wbtest::xlsxFile({{QStringLiteral("S"), QString(), plainSheet}}, "<si>" + deep);
  if (part == QLatin1String("styles"))
    return wbtest::xlsxFile({{QStringLiteral("S"), QString(), plainSheet}}, strings,
                            "<cellXfs>" + deep);
  if (part == QLatin1String("workbook"))
    return wbtest::xlsxFile({{QStringLiteral("S"), QString(), plainSheet}}, strings, {},
                            "<fileVersion>" + deep);
  // The workbook's relationships, wrapped around nothing else.
  const QByteArray rels = "<?xml version=\"1.0\"?><Relationships "
                          "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                          "relationships\">" +
                          deep;
  // The root relationship has to lead to xl/workbook.xml, or a reader would not get as far as the
  // nested part. Any part name not matched above ends here.
  return wbtest::zipFile(
      {{QStringLiteral("_rels/.rels"),
        "<?xml version=\"1.0\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
       {QStringLiteral("xl/workbook.xml"),
        "<?xml version=\"1.0\"?><workbook "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets/></workbook>"},
       {QStringLiteral("xl/_rels/workbook.xml.rels"), rels}});
}

QByteArray xlsxEmptySharedStrings(qint64 count, qint64 declared) {
  // xlsxFile wraps the items in <sst>; a declaration goes into an inner element that is
  // read the same way.
  const QByteArray items = repeated("<si/>", count);
  // Only a negative number omits the declaration; 0 is written as uniqueCount="0". The declared
  // number is independent of the items, so a table can announce far more than it holds.
  return wbtest::xlsxFile({{QStringLiteral("S"), QString(), "<row><c t=\"s\"><v>0</v></c></row>"}},
                          declared < 0 ? items
                                       : "<sst uniqueCount=\"" + QByteArray::number(declared) +
                                             "\">" + items + "</sst>");
}

QByteArray xlsxLongSharedStrings(qint64 count, qint64 chars) {
  const QByteArray item = "<si><t>" + QByteArray(qsizetype(chars), 'x') + "</t></si>";
  return wbtest::xlsxFile({{QStringLiteral("S"), QString(), "<row><c t=\"s\"><v>0</v></c></row>"}},
                          repeated(item, count));
}

QByteArray xlsxWhitespace(qint64 bytes) {
  return wbtest::xlsxFile({{QStringLiteral("S"), QString(), QByteArray(qsizetype(bytes), ' ')}});
}

QByteArray xlsxEmptyCells(qint64 count) {
  return wbtest::xlsxFile(
      {{QStringLiteral("S"), QString(), "<row>" + repeated("<c/>", count) + "</row>"}});
}

QByteArray xlsxNumberSheet(int rows, int columns) {
  QByteArray sheet;
  sheet.reserve(qsizetype(rows) * (11 + 17 * qsizetype(columns)));
  for (int r = 0; r < rows; ++r) {
    sheet.append("<row>");
    for (int c = 0; c < columns; ++c) {
      sheet.append("<c><v>");
      sheet.append(QByteArray::number((r * 7 + c) % 1000 + 0.5));
      sheet.append("</v></c>");
    }
    sheet.append("</row>");
  }
  return wbtest::xlsxFile({{QStringLiteral("S"), QString(), sheet}});
}

namespace {

// SST records for count strings: the SST record and CONTINUE records, each body cut at a
// string boundary below the 8224-byte limit.
QByteArray sstRecords(const QList<QByteArray> &distinct, qint64 count, qint64 declared) {
  QByteArray out;
  // These 8 bytes open the first record only and count towards its limit: of empty strings at 3
  // bytes each it takes 2738, and a full CONTINUE record takes 2741.
  QByteArray body = wbtest::le32(quint32(count)) + wbtest::le32(quint32(declared));
  quint16 id = 0x00FC;
  auto flush = [&] {
    out += wbtest::record(id, body);
    body.clear();
    id = 0x003C;
  };
  for (qint64 i = 0; i < count; ++i) {
    const QByteArray &s = distinct[qsizetype(i % distinct.size())];
    if (body.size() + s.size() > 8224)
      flush();
    body += s;
  }
  flush();
  return out;
}

} // namespace

QByteArray xlsSharedStringFlood(int rows, int columns, int stringChars) {
  wbtest::XlsBook book;
  // UTF-16 characters, as many as fit in the SST record itself.
  const QString text = longText(std::min(stringChars, 4100));
  // 4100 characters are 8200 bytes, plus 3 of string header and 8 of counts: 8211, within the 8224
  // of one record.
  book.sstRecords = sstRecords({wbtest::xlString(text, true)}, 1, 1);
  QByteArray cells;
  // Each record is 4 bytes of header, 6 of cell head and 4 of string index. Row and column are
  // cast to 16 bits, so neither count may exceed 65536.
  cells.reserve(qsizetype(rows) * columns * 14);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      cells +=
          wbtest::record(0x00FD, wbtest::cellHead(quint16(r), quint16(c), 0) + wbtest::le32(0));
  book.sheets = {{QStringLiteral("S"), 0, cells}};
  return wbtest::xlsFile(book);
}

QByteArray xlsLongLabels(int rows, int columns, int chars, bool wide) {
  wbtest::XlsBook book;
  // Each label in its cell record: 8-bit characters take one byte in the file, UTF-16 ones
  // two; both take two in memory.
  const QByteArray text = wbtest::xlString(
      QString(std::min(chars, wide ? 4100 : 8200), QChar(wide ? u'字' : u'x')), wide);
  QByteArray cells;
  cells.reserve(qsizetype(rows) * columns * (text.size() + 10));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      cells += wbtest::record(0x0204, wbtest::cellHead(quint16(r), quint16(c), 0) + text);
  book.sheets = {{QStringLiteral("S"), 0, cells}};
  return wbtest::xlsFile(book);
}

QByteArray xlsEmptySst(qint64 count, qint64 declared) {
  wbtest::XlsBook book;
  book.sstRecords = sstRecords({QByteArray("\0\0\0", 3)}, count, declared < 0 ? count : declared);
  book.sheets = {{QStringLiteral("S"), 0,
                  wbtest::record(0x00FD, wbtest::cellHead(0, 0, 0) + wbtest::le32(0))}};
  return wbtest::xlsFile(book);
}

QByteArray taskArrayOfZeros(qint64 count) {
  return taskArrayOf("0", count);
}

QByteArray taskArrayOfEmptyObjects(qint64 count) {
  return taskArrayOf("{}", count);
}

QByteArray taskDeepArrays(qint64 depth) {
  // The brackets balance, so depth 3 gives [[[]]] and the document is valid JSON at any depth from
  // 1 up.
  QByteArray json = "{\"Students\":" + repeated("[", depth) + repeated("]", depth) + "}";
  return zlibCompress(json);
}

QByteArray soapDeepHeader(qint64 bytes) {
  const QByteArray head = soapEnvelopeHead() + "<SOAP-ENV:Header>";
  // A level costs 7 bytes, <a> and </a>. The body and the closing header tag are not deducted, so
  // the result runs over bytes by about their length.
  const qint64 depth = std::max<qint64>(1, (bytes - head.size()) / 7);
  return head + openElements(depth) + repeated("</a>", depth) + "</SOAP-ENV:Header>" +
         soapLoginBody();
}

QByteArray soapPaddedLogin(qint64 bytes) {
  const QByteArray head = soapEnvelopeHead();
  // 7 is the length of the comment marks. When bytes is large enough the request has exactly that
  // size; a smaller value gives the envelope with an empty comment.
  const qint64 pad = std::max<qint64>(0, bytes - head.size() - soapLoginBody().size() - 7);
  return head + "<!--" + QByteArray(qsizetype(pad), 'x') + "-->" + soapLoginBody();
}

} // namespace hostile
