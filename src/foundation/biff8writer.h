#pragma once
// Encodes an XlwBook as a BIFF8 "Workbook" stream (Excel 97-2003): the workbook globals
// (BOF, CODEPAGE 1200, WINDOW1, DATEMODE, FONT, XF, STYLE, BOUNDSHEET, SST with CONTINUE,
// EXTSST, EOF) and per sheet DEFAULTROWHEIGHT, DEFCOLWIDTH, COLINFO, DIMENSIONS, ROW,
// LABELSST, NUMBER, BLANK, WINDOW2, MERGEDCELLS and EOF. A record body longer than 8224
// bytes goes on in CONTINUE records; the stream is padded to at least 4096 bytes so that it
// never lands in the container's short-stream area.

#include <QByteArray>
#include <QString>
#include <QStringList>

class XlwBook;

class Biff8Writer {
public:
  static constexpr int MaxRecordData = 8224;
  static constexpr int MinStreamSize = 4096;
  static constexpr int MaxMergesPerRecord = 1026;

  static bool workbookStream(const XlwBook &book, QByteArray *out, QString *error);
};

// A BIFF8 record stream being built: records appended with their 4-byte header.
class Biff8RecordStream {
public:
  // Appends one record; a body over 8224 bytes is continued in CONTINUE records.
  void record(quint16 id, const QByteArray &body);
  // Appends the shared string table (SST, CONTINUE as needed, then EXTSST). Strings are
  // split across records at character boundaries, never inside a string's header.
  void sharedStrings(const QStringList &strings, quint32 totalUses);
  int pos() const { return int(m_bytes.size()); }
  QByteArray &bytes() { return m_bytes; }

private:
  QByteArray m_bytes;
};
