#pragma once
// The record layer of a BIFF8 workbook stream (the "Workbook" stream of an .xls file):
// records with their CONTINUE records joined, and a cursor that reads the fields of one
// record, including Unicode strings whose characters run across a CONTINUE boundary.

#include "foundation/biff8records.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct Biff8Record {
  quint16 id = 0;
  // The record's body followed by the bodies of the CONTINUE records after it.
  QByteArray data;
  // Offsets in data where a CONTINUE body begins, ascending.
  QList<qsizetype> breaks;
  // Stream offset of the record's header.
  qint64 offset = 0;
};

// Where the bytes of a stream come from: memory, or a stream read piece by piece from its
// file (Ole2Stream), so that a large workbook is never held whole.
class Biff8Source {
public:
  virtual ~Biff8Source() = default;
  virtual qint64 size() const = 0;
  // Copies length bytes from offset into out; false when they are not all there.
  virtual bool read(qint64 offset, qint64 length, char *out) const = 0;
};

// A stream held in memory.
class Biff8MemorySource final : public Biff8Source {
public:
  explicit Biff8MemorySource(const QByteArray &bytes) : m_bytes(bytes) {}
  qint64 size() const override { return m_bytes.size(); }
  bool read(qint64 offset, qint64 length, char *out) const override;

private:
  QByteArray m_bytes;
};

class Biff8RecordReader {
public:
  explicit Biff8RecordReader(const QByteArray &stream) : m_memory(stream), m_source(m_memory) {}
  // Reads from source, which must outlive the reader.
  explicit Biff8RecordReader(const Biff8Source &source) : m_memory({}), m_source(source) {}
  Biff8RecordReader(const Biff8RecordReader &) = delete;
  Biff8RecordReader &operator=(const Biff8RecordReader &) = delete;

  void seek(qint64 offset) { m_pos = offset; }
  qint64 position() const { return m_pos; }
  // Reads the next record with the CONTINUE records that follow it. false at the end of
  // the stream, or when a record runs past the end (truncated() then tells).
  bool next(Biff8Record &record);
  bool truncated() const { return m_truncated; }

private:
  bool readHeader(qint64 at, quint16 &id, quint16 &length) const;

  Biff8MemorySource m_memory;
  const Biff8Source &m_source;
  qint64 m_pos = 0;
  bool m_truncated = false;
};

// Reads little-endian fields of one record. A read past the end gives zero (or an empty
// string) and clears ok() for good, so a caller checks once after a group of reads.
class Biff8Cursor {
public:
  explicit Biff8Cursor(const Biff8Record &record, qsizetype start = 0)
      : m_record(record), m_pos(start) {}

  bool ok() const { return m_ok; }
  qsizetype position() const { return m_pos; }
  qsizetype remaining() const { return m_ok ? m_record.data.size() - m_pos : 0; }

  quint8 u8();
  quint16 u16();
  quint32 u32();
  double f64();
  void skip(qsizetype n);

  // An XLUnicodeString (countBytes 2) or ShortXLUnicodeString (countBytes 1): character
  // count, option byte, optional rich-text run count and phonetic block size, the
  // characters, then the runs and the phonetic block, which are skipped. Where the
  // characters cross a CONTINUE boundary, the next body starts with a fresh option byte
  // that says whether the rest is compressed (one byte per character) or not.
  QString unicodeString(int countBytes);

private:
  bool take(qsizetype n);
  qsizetype nextBreak() const;

  const Biff8Record &m_record;
  qsizetype m_pos;
  bool m_ok = true;
};
