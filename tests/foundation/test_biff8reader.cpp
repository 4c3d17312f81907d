#include "foundation/biff8reader.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

QByteArray le16(quint16 v) {
  QByteArray b(2, '\0');
  qToLittleEndian(v, b.data());
  return b;
}

QByteArray rec(quint16 id, const QByteArray &body) {
  return le16(id) + le16(quint16(body.size())) + body;
}

// The strings of an SST stream (cstTotal, cstUnique, then the strings).
QStringList sstStrings(const QByteArray &stream, int count) {
  Biff8RecordReader reader(stream);
  Biff8Record record;
  EXPECT_TRUE(reader.next(record));
  Biff8Cursor cursor(record);
  cursor.skip(8);
  QStringList strings;
  for (int i = 0; i < count; ++i)
    strings.append(cursor.unicodeString(2));
  EXPECT_TRUE(cursor.ok());
  EXPECT_EQ(cursor.remaining(), 0);
  return strings;
}

} // namespace

// Some writers end a record right after a string's header, so that its characters begin in
// the CONTINUE record, behind that record's own option byte.
TEST(Biff8Reader, CharactersStartingAtAContinueBoundary) {
  const QByteArray counts = QByteArray("\x04\x00\x00\x00\x04\x00\x00\x00", 8);
  // "AB" whole; the header of "xyz" ends the SST record; its characters, compressed, follow
  // the option byte of the CONTINUE record; then "Z".
  const QByteArray sst =
      counts + le16(2) + QByteArray(1, '\0') + "AB" + le16(3) + QByteArray(1, '\0');
  const QByteArray cont = QByteArray(1, '\0') + "xyz" + le16(1) + QByteArray(1, '\0') + "Z";
  EXPECT_EQ(sstStrings(rec(0x00FC, sst) + rec(0x003C, cont), 3), (QStringList{"AB", "xyz", "Z"}));

  // The same with a header that says compressed and a CONTINUE that says wide.
  QByteArray wide = QByteArray(1, '\x01');
  for (QChar ch : QStringLiteral("张三"))
    wide += le16(ch.unicode());
  const QByteArray sst2 = counts + le16(2) + QByteArray(1, '\0');
  EXPECT_EQ(sstStrings(rec(0x00FC, sst2) + rec(0x003C, wide), 1), QStringList{"张三"});

  // An empty string at the boundary takes no option byte: the next header follows at once.
  const QByteArray sst3 = counts + le16(0) + QByteArray(1, '\0');
  const QByteArray cont3 = le16(2) + QByteArray(1, '\0') + "ok";
  EXPECT_EQ(sstStrings(rec(0x00FC, sst3) + rec(0x003C, cont3), 2), (QStringList{"", "ok"}));
}
