/*
 * Builds .xls and .xlsx files in memory from the bottom up. For .xls, little-endian helpers feed
 * record(), xlsStream() joins the records into one stream, and ole2File() wraps it in a compound
 * file. For .xlsx, xlsxFile() writes the XML parts and zipFile() packs them. listXls() and
 * listXlsx() turn the same rows of texts into either format, with the same choice between number
 * and text cells, so readers of both can be compared on equal content.
 */
#include "support/workbookbuilders.h"

#include <QFile>
#include <QtEndian>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>
#include <zip.h>

#include <cstring>
#include <memory>

namespace wbtest {

QByteArray le16(quint16 v) {
  QByteArray b(2, '\0');
  qToLittleEndian(v, b.data());
  return b;
}

QByteArray le32(quint32 v) {
  QByteArray b(4, '\0');
  qToLittleEndian(v, b.data());
  return b;
}

// Copies the bit pattern of the double into an integer, so that the byte swap on a big-endian
// machine works on the bits and not on the value.
QByteArray f64(double v) {
  quint64 bits;
  std::memcpy(&bits, &v, sizeof bits);
  QByteArray b(8, '\0');
  qToLittleEndian(bits, b.data());
  return b;
}

// The count is in UTF-16 units, not bytes: "姓名" with wide set and a 16-bit count takes 2 + 1 + 4 =
// 7 bytes. With wide off only the low byte of each unit is kept, so such texts must stay below
// U+0100. A count of one byte holds at most 255.
QByteArray xlString(const QString &s, bool wide, int countBytes) {
  QByteArray b = countBytes == 1 ? QByteArray(1, char(s.size())) : le16(quint16(s.size()));
  b.append(char(wide ? 1 : 0));
  for (QChar ch : s) {
    if (wide)
      b.append(le16(ch.unicode()));
    else
      b.append(char(ch.unicode()));
  }
  return b;
}

// The length field counts the body without the 4 header bytes and has 16 bits, so a body must stay
// below 65536 bytes.
QByteArray record(quint16 id, const QByteArray &body) {
  return le16(id) + le16(quint16(body.size())) + body;
}

QByteArray cellHead(quint16 row, quint16 col, quint16 xf) {
  return le16(row) + le16(col) + le16(xf);
}

// rkValue is written as it stands; the caller does the RK packing.
QByteArray rk(quint16 row, quint16 col, quint16 xf, quint32 rkValue) {
  return record(0x027E, cellHead(row, col, xf) + le32(rkValue));
}

namespace {
// The workbook-wide records that precede the sheets. The length of the result does not depend on
// the values in offsets, since each takes 4 bytes; xlsStream() relies on this to measure the block
// before it knows the offsets.
QByteArray globals(const XlsBook &book, const QList<quint32> &offsets) {
  QByteArray g = record(0x0809, le16(book.bofVersion) + le16(0x0005) + QByteArray(12, '\0'));
  // Only marks the book as password-protected; the records after it are still written in plain
  // form.
  if (book.filePass)
    g += record(0x002F, le16(1) + QByteArray(52, '\0'));
  g += record(0x0042, le16(1200));
  g += record(0x0022, le16(book.date1904 ? 1 : 0));
  for (const auto &f : book.formats)
    g += record(0x041E, le16(f.first) + xlString(f.second, true));
  for (quint16 fmt : book.xfFormats)
    g += record(0x00E0, le16(0) + le16(fmt) + QByteArray(16, '\0'));
  g += book.sstRecords;
  for (int i = 0; i < book.sheets.size(); ++i) {
    const XlsSheet &s = book.sheets[i];
    g += record(0x0085, le32(offsets.value(i)) + QByteArray(1, char(s.visibility)) +
                            QByteArray(1, '\0') + xlString(s.name, true, 1));
  }
  g += record(0x000A, {});
  return g;
}
} // namespace

QByteArray xlsStream(const XlsBook &book) {
  QList<quint32> offsets;
  // First pass with zero offsets, just for the length. Two sheets named A and B, with no formats,
  // XF or SST records, give 20 + 6 + 6 + 14 + 14 + 4 = 64 bytes, so the first sheet starts at 64.
  // If its records are empty it takes 20 + 4 = 24 bytes, and the second starts at 88.
  quint32 at = quint32(globals(book, QList<quint32>(book.sheets.size())).size());
  QByteArray sheets;
  for (const XlsSheet &s : book.sheets) {
    offsets << at;
    const QByteArray sub =
        record(0x0809, le16(book.bofVersion) + le16(s.bofType) + QByteArray(12, '\0')) + s.records +
        record(0x000A, {});
    sheets += sub;
    at += quint32(sub.size());
  }
  return globals(book, offsets) + sheets;
}

QByteArray ole2File(const QList<QPair<QString, QByteArray>> &streams) {
  gsf_init();
  GsfOutput *memory = gsf_output_memory_new();
  GsfOutfile *ole = gsf_outfile_msole_new(memory);
  for (const auto &s : streams) {
    GsfOutput *child = gsf_outfile_new_child(ole, s.first.toUtf8().constData(), FALSE);
    gsf_output_write(child, size_t(s.second.size()),
                     reinterpret_cast<const guint8 *>(s.second.constData()));
    // A child has to be closed before the container, whose own close completes the compound file
    // in memory.
    gsf_output_close(child);
    g_object_unref(child);
  }
  gsf_output_close(GSF_OUTPUT(ole));
  g_object_unref(ole);
  // The bytes belong to the memory output, so they are copied before its last reference goes.
  const QByteArray out(
      reinterpret_cast<const char *>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory))),
      qsizetype(gsf_output_size(memory)));
  g_object_unref(memory);
  return out;
}

QByteArray zipFile(const QList<QPair<QString, QByteArray>> &parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
  // The archive takes over the reference it is opened with, and zip_close() drops it. This extra
  // one keeps the buffer alive for reading back the finished package; zip_source_free() below
  // releases it.
  zip_source_keep(target);
  zip_t *za = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  for (const auto &p : parts) {
    // libzip copies nothing until zip_close; hand it a buffer it frees itself.
    void *copy = malloc(size_t(p.second.size()) + 1);
    std::memcpy(copy, p.second.constData(), size_t(p.second.size()));
    zip_source_t *src = zip_source_buffer(za, copy, zip_uint64_t(p.second.size()), 1);
    zip_file_add(za, p.first.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
  }
  // The package is written to target here, so its size can be asked only afterwards.
  zip_close(za);
  QByteArray out;
  zip_source_open(target);
  zip_source_seek(target, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(target);
  zip_source_seek(target, 0, SEEK_SET);
  out.resize(qsizetype(size));
  zip_source_read(target, out.data(), zip_uint64_t(size));
  zip_source_close(target);
  zip_source_free(target);
  zip_error_fini(&error);
  return out;
}

// The workbook and its relationships grow together in the sheet loop, so they are added as parts
// last. A sheet is found through its r:id, which must match a Relationship Id: sheet 1 has rId1 in
// both. Shared strings and styles use rIdS and rIdT, which cannot clash with the numbered ones,
// and are left out altogether when empty.
QByteArray xlsxFile(const QList<XlsxSheet> &sheets, const QByteArray &sharedStrings,
                    const QByteArray &styles, const QByteArray &workbookPr) {
  const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  const QByteArray relNs =
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  const QByteArray relType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  QList<QPair<QString, QByteArray>> parts;
  parts.append({QStringLiteral("_rels/.rels"),
                "<?xml version=\"1.0\"?><Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"" +
                    relType + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
  QByteArray wb =
      "<?xml version=\"1.0\"?><workbook " + ns + " " + relNs + ">" + workbookPr + "<sheets>";
  QByteArray rels = "<?xml version=\"1.0\"?><Relationships "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (int i = 0; i < sheets.size(); ++i) {
    const XlsxSheet &s = sheets[i];
    const QByteArray id = "rId" + QByteArray::number(i + 1);
    wb += "<sheet name=\"" + s.name.toUtf8() + "\" sheetId=\"" + QByteArray::number(i + 1) + "\"" +
          (s.state.isEmpty() ? QByteArray() : " state=\"" + s.state.toUtf8() + "\"") + " r:id=\"" +
          id + "\"/>";
    // The second sheet has an absolute target, the others relative ones.
    const QByteArray part = "worksheets/sheet" + QByteArray::number(i + 1) + ".xml";
    rels += "<Relationship Id=\"" + id + "\" Type=\"" + relType + "worksheet\" Target=\"" +
            (i == 1 ? "/xl/" + part : part) + "\"/>";
    parts.append({QStringLiteral("xl/") + QString::fromUtf8(part),
                  "<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData>" + s.sheetData +
                      "</sheetData></worksheet>"});
  }
  wb += "</sheets></workbook>";
  if (!sharedStrings.isEmpty()) {
    rels += "<Relationship Id=\"rIdS\" Type=\"" + relType +
            "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    parts.append({QStringLiteral("xl/sharedStrings.xml"),
                  "<?xml version=\"1.0\"?><sst " + ns + ">" + sharedStrings + "</sst>"});
  }
  if (!styles.isEmpty()) {
    rels += "<Relationship Id=\"rIdT\" Type=\"" + relType + "styles\" Target=\"styles.xml\"/>";
    parts.append({QStringLiteral("xl/styles.xml"),
                  "<?xml version=\"1.0\"?><styleSheet " + ns + ">" + styles + "</styleSheet>"});
  }
  rels += "</Relationships>";
  parts.append({QStringLiteral("xl/workbook.xml"), wb});
  parts.append({QStringLiteral("xl/_rels/workbook.xml.rels"), rels});
  return zipFile(parts);
}

bool writeFile(const QString &path, const QByteArray &data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

namespace {
bool listNumber(const QString &text, double &v) {
  bool ok = false;
  v = text.toDouble(&ok);
  return ok && !text.contains(QLatin1Char(' '));
}
QByteArray xmlEscaped(const QString &text) {
  return text.toHtmlEscaped().toUtf8();
}
} // namespace

QList<QList<QString>> sampleStudentRows(int n) {
  static const char16_t *surnames[] = {u"王", u"李", u"张", u"刘", u"陈", u"杨", u"赵", u"黄",
                                       u"周", u"吴", u"徐", u"孙", u"胡", u"朱", u"高", u"林"};
  static const char16_t *given[] = {u"子涵", u"浩然", u"欣怡", u"宇航", u"梓萱", u"俊杰",
                                    u"雨桐", u"思远", u"佳怡", u"博文", u"诗琪", u"明轩",
                                    u"若曦", u"天佑", u"可馨", u"一鸣", u"语嫣", u"家乐"};
  static const char16_t *schools[] = {u"实验小学", u"城南小学", u"育才小学", u"第二小学"};
  QList<QList<QString>> rows{{QStringLiteral("姓名"), QStringLiteral("性别"),
                              QStringLiteral("语文"), QStringLiteral("数学"),
                              QStringLiteral("英语"), QStringLiteral("毕业学校"),
                              QStringLiteral("备注")}};
  quint32 x = 20240901;
  // A fixed seed makes the rows repeatable, so an added, removed or reordered call changes the
  // data after it. The low 8 bits are dropped because in this kind of generator they repeat after
  // short cycles.
  auto next = [&x](int m) {
    x = x * 1103515245u + 12345u;
    return int((x >> 8) % quint32(m));
  };
  for (int i = 0; i < n; ++i) {
    const QString name =
        QString::fromUtf16(surnames[next(16)]) + QString::fromUtf16(given[next(18)]);
    // The sum of two draws of 0 to 30 gives 40 to 100, with values near 70 the most frequent.
    auto mark = [&] { return QString::number(40 + next(31) + next(31)); };
    // Braces evaluate left to right, which fixes the order of draws. The remark is filled for i =
    // 4, 13, 22 and so on; elsewhere it is empty, so the list writers leave that cell out.
    rows.append({name, next(2) ? QStringLiteral("男") : QStringLiteral("女"), mark(), mark(),
                 mark(), QString::fromUtf16(schools[next(4)]),
                 i % 9 == 4 ? QStringLiteral("班长") : QString()});
  }
  return rows;
}

QByteArray listXls(const QList<ListSheet> &sheets) {
  XlsBook book;
  // The cells below refer to XF index 0, so the book needs at least this one entry.
  book.xfFormats = {0};
  for (const ListSheet &ls : sheets) {
    XlsSheet s;
    s.name = ls.name;
    s.visibility = ls.visibility;
    for (int r = 0; r < ls.rows.size(); ++r)
      for (int c = 0; c < ls.rows[r].size(); ++c) {
        const QString &text = ls.rows[r][c];
        double v = 0;
        if (text.isEmpty())
          continue;
        if (listNumber(text, v))
          s.records += record(0x0203, cellHead(quint16(r), quint16(c), 0) + f64(v));
        else
          s.records += record(0x0204, cellHead(quint16(r), quint16(c), 0) + xlString(text, true));
      }
    book.sheets << s;
  }
  return xlsFile(book);
}

QByteArray listXlsx(const QList<ListSheet> &sheets) {
  QList<XlsxSheet> out;
  for (const ListSheet &ls : sheets) {
    QByteArray data;
    for (int r = 0; r < ls.rows.size(); ++r) {
      data += "<row r=\"" + QByteArray::number(r + 1) + "\">";
      for (int c = 0; c < ls.rows[r].size(); ++c) {
        const QString &text = ls.rows[r][c];
        double v = 0;
        if (text.isEmpty())
          continue;
        QByteArray ref;
        // Column letters are base 26 without a zero, hence the n - 1. For c = 27, n = 28 gives B,
        // then n = 1 gives A, so the result is "AB"; c = 25 gives "Z".
        for (int n = c + 1; n > 0; n = (n - 1) / 26)
          ref.prepend(char('A' + (n - 1) % 26));
        ref += QByteArray::number(r + 1);
        // The number keeps the digits of the text, while listXls() stores the converted double.
        // Other texts go inline and escaped, so no shared strings part is needed.
        if (listNumber(text, v))
          data += "<c r=\"" + ref + "\"><v>" + text.toUtf8() + "</v></c>";
        else
          data +=
              "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + xmlEscaped(text) + "</t></is></c>";
      }
      data += "</row>";
    }
    const QString state = ls.visibility == 1   ? QStringLiteral("hidden")
                          : ls.visibility == 2 ? QStringLiteral("veryHidden")
                                               : QString();
    out.append({ls.name, state, data});
  }
  return xlsxFile(out);
}

} // namespace wbtest
