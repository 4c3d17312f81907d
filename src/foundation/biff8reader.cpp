/*
 * Reads a BIFF8 stream record by record, then the values inside a record. The record reader joins
 * CONTINUE bodies to the record they extend and notes where each one began. The cursor reads
 * little-endian values from the joined bytes and needs those marks for strings, whose character
 * width may change at each of them. The reader flags a stream that breaks off inside a record. A
 * cursor failure is lasting: later reads give zero or an empty text, so a caller can read several
 * values and check once.
 */
#include "foundation/biff8reader.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

bool Biff8MemorySource::read(qint64 offset, qint64 length, char *out) const {
  if (offset < 0 || length < 0 || offset + length > m_bytes.size())
    return false;
  std::memcpy(out, m_bytes.constData() + offset, size_t(length));
  return true;
}

bool Biff8RecordReader::readHeader(qint64 at, quint16 &id, quint16 &length) const {
  uchar p[4];
  if (at < 0 || !m_source.read(at, 4, reinterpret_cast<char *>(p)))
    return false;
  id = qFromLittleEndian<quint16>(p);
  length = qFromLittleEndian<quint16>(p + 2);
  return true;
}

bool Biff8RecordReader::next(Biff8Record &record) {
  quint16 id = 0;
  quint16 length = 0;
  const qint64 size = m_source.size();
  // A stream that ends exactly between records is a normal end, so the truncation flag stays
  // unset.
  if (m_pos >= size)
    return false;
  // One to three leftover bytes cannot form a header and count as truncation too.
  if (!readHeader(m_pos, id, length) || m_pos + 4 + length > size) {
    m_truncated = true;
    return false;
  }
  record.id = id;
  record.offset = m_pos;
  // The caller may pass the same record again, so marks from the previous one must go.
  record.breaks.clear();
  record.data.resize(length);
  if (!m_source.read(m_pos + 4, length, record.data.data())) {
    m_truncated = true;
    return false;
  }
  m_pos += 4 + length;
  // Join the CONTINUE records that follow.
  quint16 nextId = 0;
  // A failed header read only ends the joining. Since m_pos has not moved, leftover bytes or a
  // record of another kind are handled by the following call.
  while (readHeader(m_pos, nextId, length) && nextId == biff8::kContinue) {
    if (m_pos + 4 + length > size) {
      m_truncated = true;
      return false;
    }
    const qsizetype at = record.data.size();
    // The mark is the size before the body is added: 100 bytes followed by a CONTINUE of 50 give
    // the mark 100 and 150 bytes in all.
    record.breaks.append(at);
    record.data.resize(at + length);
    if (!m_source.read(m_pos + 4, length, record.data.data() + at)) {
      m_truncated = true;
      return false;
    }
    m_pos += 4 + length;
  }
  return true;
}

bool Biff8Cursor::take(qsizetype n) {
  // Compares n with the bytes left instead of adding it to m_pos, so a huge n cannot overflow.
  if (!m_ok || n < 0 || n > m_record.data.size() - m_pos) {
    m_ok = false;
    return false;
  }
  return true;
}

quint8 Biff8Cursor::u8() {
  if (!take(1))
    return 0;
  return static_cast<quint8>(m_record.data[m_pos++]);
}

quint16 Biff8Cursor::u16() {
  if (!take(2))
    return 0;
  const auto v = qFromLittleEndian<quint16>(m_record.data.constData() + m_pos);
  m_pos += 2;
  return v;
}

quint32 Biff8Cursor::u32() {
  if (!take(4))
    return 0;
  const auto v = qFromLittleEndian<quint32>(m_record.data.constData() + m_pos);
  m_pos += 4;
  return v;
}

double Biff8Cursor::f64() {
  if (!take(8))
    return 0;
  const auto bits = qFromLittleEndian<quint64>(m_record.data.constData() + m_pos);
  m_pos += 8;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void Biff8Cursor::skip(qsizetype n) {
  if (take(n))
    m_pos += n;
}

qsizetype Biff8Cursor::nextBreak() const {
  // Looks for a mark strictly beyond the position, so a cursor standing on a mark gets the end of
  // the body that begins there. The search relies on the marks being in ascending order.
  const auto it = std::upper_bound(m_record.breaks.cbegin(), m_record.breaks.cend(), m_pos);
  return it == m_record.breaks.cend() ? m_record.data.size() : *it;
}

QString Biff8Cursor::unicodeString(int countBytes) {
  // The count is in characters, not bytes.
  const quint32 count = countBytes == 1 ? u8() : u16();
  quint8 options = u8();
  quint16 runs = 0;
  quint32 phoneticSize = 0;
  // The order is fixed: the run count comes before the phonetic size, and each is present only
  // when its option bit is set.
  if (options & 0x08)
    runs = u16();
  if (options & 0x04)
    phoneticSize = u32();
  if (!m_ok)
    return QString();

  QString text;
  text.reserve(count);
  quint32 left = count;
  bool wide = options & 0x01;
  // A header that ends exactly where a CONTINUE body begins: the characters start in that
  // body, after its own option byte.
  if (left > 0 && std::binary_search(m_record.breaks.cbegin(), m_record.breaks.cend(), m_pos))
    wide = u8() & 0x01;
  // Each pass reads up to the next mark. With 10 wide characters and 12 bytes before the mark, it
  // takes 6, reads the new option byte, then takes the other 4.
  for (;;) {
    const qsizetype end = nextBreak();
    const qsizetype avail = end - m_pos;
    const qsizetype width = wide ? 2 : 1;
    const quint32 here = static_cast<quint32>(std::min<qsizetype>(left, avail / width));
    const uchar *p = reinterpret_cast<const uchar *>(m_record.data.constData()) + m_pos;
    if (wide) {
      for (quint32 i = 0; i < here; ++i)
        text.append(QChar(qFromLittleEndian<quint16>(p + 2 * i)));
    } else {
      for (quint32 i = 0; i < here; ++i)
        text.append(QChar(p[i]));
    }
    m_pos += here * width;
    left -= here;
    if (left == 0)
      break;
    // The characters go on in the next CONTINUE body, which begins with its own option
    // byte. Anything else here (half a character, the end of the data) is a broken record.
    if (m_pos != end || end >= m_record.data.size()) {
      m_ok = false;
      return QString();
    }
    wide = u8() & 0x01;
  }
  // Formatting runs, 4 bytes each, and phonetic data follow the characters. Skipping them puts the
  // cursor on the next value; if they are cut short, the whole string is given up.
  skip(qsizetype(runs) * 4);
  skip(phoneticSize);
  return m_ok ? text : QString();
}
