#pragma once
// Builders of small workbooks for the reader tests: BIFF8 records by hand, wrapped in an
// OLE2 compound file by libgsf's writer, and .xlsx packages written with libzip.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace wbtest {

QByteArray le16(quint16 v);
QByteArray le32(quint32 v);
QByteArray f64(double v);
// XLUnicodeString with a 16-bit (countBytes 2) or 8-bit count; wide picks UTF-16.
QByteArray xlString(const QString &s, bool wide, int countBytes = 2);
// One record (header and body); bodies longer than 8224 bytes are not split here.
QByteArray record(quint16 id, const QByteArray &body);
// Cell record bodies.
QByteArray cellHead(quint16 row, quint16 col, quint16 xf);
QByteArray rk(quint16 row, quint16 col, quint16 xf, quint32 rkValue);

struct XlsSheet {
  QString name;
  quint8 visibility = 0; // 0 visible, 1 hidden, 2 very hidden
  QByteArray records;    // the substream between BOF and EOF
  quint16 bofType = 0x0010;
};

struct XlsBook {
  quint16 bofVersion = 0x0600;
  bool filePass = false;
  bool date1904 = false;
  QList<QPair<quint16, QString>> formats; // FORMAT records
  QList<quint16> xfFormats;               // one XF record per entry
  QByteArray sstRecords;                  // SST (and CONTINUE) records, ready made
  QList<XlsSheet> sheets;
  QString streamName = QStringLiteral("Workbook");
};

// The Workbook stream of book.
QByteArray xlsStream(const XlsBook &book);
// An OLE2 compound file holding the given streams.
QByteArray ole2File(const QList<QPair<QString, QByteArray>> &streams);
inline QByteArray xlsFile(const XlsBook &book) {
  return ole2File({{book.streamName, xlsStream(book)}});
}

// A zip package of the given parts.
QByteArray zipFile(const QList<QPair<QString, QByteArray>> &parts);

// A minimal .xlsx: workbook with the given sheets (name, state attribute or empty, sheet
// XML), shared strings and styles; workbookPr text is put inside <workbook>.
struct XlsxSheet {
  QString name;
  QString state;
  QByteArray sheetData; // the <sheetData> content
};
QByteArray xlsxFile(const QList<XlsxSheet> &sheets, const QByteArray &sharedStrings = {},
                    const QByteArray &styles = {}, const QByteArray &workbookPr = {});

// A student list as a workbook: sheets of rows of cell texts; a text that reads as a number
// is written as a number cell, an empty text leaves the cell out.
struct ListSheet {
  QString name;
  quint8 visibility = 0; // 0 visible, 1 hidden, 2 very hidden
  QList<QList<QString>> rows;
};
QByteArray listXls(const QList<ListSheet> &sheets);
// A student list sheet of n invented students (n >= 1): 姓名, 性别, 语文, 数学, 英语, 毕业学校,
// 备注, the same rows for the same n; the marks spread from about 40 to 100.
QList<QList<QString>> sampleStudentRows(int n);
QByteArray listXlsx(const QList<ListSheet> &sheets);

bool writeFile(const QString &path, const QByteArray &data);

} // namespace wbtest
