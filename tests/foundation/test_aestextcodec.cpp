/*
 * Checks the codec in layers: the raw AES-128 block functions against a published vector, then the
 * hex text built on them, an 8-digit length field followed by whole cipher blocks. Fixed expected
 * texts pin the layout, so a change that alters encryption and decryption alike still shows, which
 * the round trips alone would miss. Failures are expected as KwError, and its message is compared
 * where it tells causes apart. The last test covers the GBK conversion that gives such text its
 * byte form.
 */
#include "foundation/aestextcodec.h"
#include "foundation/ansitext.h"
#include "foundation/kwerror.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("kwsettings");

// Cipher and plain text have the same size here, which also shows that the block functions add no
// padding block.
TEST(AesTextCodec, Fips197BlockVector) {
  const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
  const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
  const QByteArray cipher = QByteArray::fromHex("69c4e0d86a7b0430d8cdb78070b4c55a");
  EXPECT_EQ(aes128EcbEncrypt(key, plain), cipher);
  EXPECT_EQ(aes128EcbDecrypt(key, cipher), plain);
  // ECB: every block on its own.
  EXPECT_EQ(aes128EcbEncrypt(key, plain + plain), cipher + cipher);
}

TEST(AesTextCodec, ByteLayout) {
  // "张三" is D5 C5 C8 FD in GBK: length field 04000000, then one block of those bytes
  // filled up with zeros, under the key bytes "kwsettings" filled up with zeros.
  const QString hex = EncryptTextHex(QStringLiteral("张三"), kKey);
  EXPECT_EQ(hex, QStringLiteral("04000000DC5747D8F4E66DC22FC1234BF09C3AD3"));
  EXPECT_EQ(DecryptTextHex(hex, kKey), QStringLiteral("张三"));
  EXPECT_EQ(DecryptTextHex(hex.toLower(), kKey), QStringLiteral("张三"));

  // A key longer than 16 bytes is cut; 17 plain bytes take two blocks (72 digits).
  const QString longer =
      EncryptTextHex(QStringLiteral("abcdefghijklmnopq"), QStringLiteral("0123456789abcdefXYZ"));
  // The length field is little-endian: 17 is hex 11, hence 11000000, and the size is 8 + 2 * 32 =
  // 72 digits.
  EXPECT_EQ(longer, QStringLiteral("11000000"
                                   "85627DF0451E7740EB260B1DF1F4FC64"
                                   "7FBE4F1406BABA67587FEC994111F6CD"));
  EXPECT_EQ(longer, EncryptTextHex(QStringLiteral("abcdefghijklmnopq"),
                                   QStringLiteral("0123456789abcdef")));
}

TEST(AesTextCodec, LengthsAndEmptyText) {
  // Empty text has length zero and no cipher block, so the key makes no difference.
  EXPECT_EQ(EncryptTextHex(QString(), kKey), QStringLiteral("00000000"));
  EXPECT_EQ(EncryptTextHex(QString(), QString()), QStringLiteral("00000000"));
  EXPECT_EQ(DecryptTextHex(QStringLiteral("00000000"), kKey), QString());
  // Texts too short to hold the 8-digit length field give empty text instead of an error, even
  // when they are not hex.
  for (const char *shortText : {"", "0", "0400000", "zz"})
    EXPECT_EQ(DecryptTextHex(QString::fromLatin1(shortText), kKey), QString()) << shortText;

  // Sixteen bytes fill one block exactly and get no second one: 8 + 32 = 40 digits.
  const QString sixteen = EncryptTextHex(QStringLiteral("0123456789abcdef"), kKey);
  EXPECT_EQ(sixteen.size(), 40);
  EXPECT_TRUE(sixteen.startsWith(QStringLiteral("10000000")));
  EXPECT_EQ(EncryptTextHex(QStringLiteral("一二三四五六七八九"), kKey).size(), 72); // 18 bytes

  const QRegularExpression upperHex(QStringLiteral("^[0-9A-F]*$"));
  EXPECT_TRUE(upperHex.match(sixteen).hasMatch());
}

TEST(AesTextCodec, RoundTripsAndEcbEquality) {
  // A lone LF or CR must survive; only the CR LF pair is refused, as the next test shows.
  const QStringList texts = {
      "a",       "13800138000",      "{\"UserCode\":\"张三\",\"MP\":\"138\"}",
      "x\ny\rz", "exactly16bytes!!", "全角　空格"};
  for (const QString &t : texts) {
    const QString hex = EncryptTextHex(t, kKey);
    EXPECT_EQ(DecryptTextHex(hex, kKey), t) << t.toStdString();
    EXPECT_EQ(hex, EncryptTextHex(t, kKey)); // no salt
  }
  EXPECT_NE(EncryptTextHex(QStringLiteral("a"), kKey),
            EncryptTextHex(QStringLiteral("a"), QStringLiteral("other")));
}

TEST(AesTextCodec, RefusesTextsThatCannotComeBackWhole) {
  // CR LF and NUL would be cut off on decryption, while the emoji and the Hangul have no GBK form.
  for (const QString &t : {QStringLiteral("a\r\nb"), QStringLiteral("a") + QChar(u'\0'),
                           QStringLiteral("emoji 😀"), QStringLiteral("한국")}) {
    try {
      EncryptTextHex(t, kKey);
      ADD_FAILURE() << t.toStdString();
    } catch (const KwError &e) {
      EXPECT_EQ(e.message(), QStringLiteral("EncryptTextHex"));
    }
  }
}

TEST(AesTextCodec, DecryptFailures) {
  const QString hex = EncryptTextHex(QStringLiteral("张三"), kKey);
  // The replaced digits keep the size at 40, so it is the G that must raise, not the length.
  EXPECT_THROW(DecryptTextHex(hex.left(38) + QStringLiteral("G0"), kKey), KwError);
  try {
    DecryptTextHex(hex.left(38), kKey); // 15 cipher bytes
    ADD_FAILURE();
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("Invalid buffer size for decryption"));
  }
  // A wrong key raises nothing.
  EXPECT_NO_THROW(DecryptTextHex(hex, QStringLiteral("wrong")));
}

// The blocks are encrypted directly because EncryptTextHex refuses such texts. The length field
// says 16, the whole block, so whatever is missing afterwards was removed by the cut at CR LF or
// NUL.
TEST(AesTextCodec, DecryptCutsAtCrLfThenNul) {
  const QByteArray key(16, '\0');
  auto cipherOf = [&](const QByteArray &plain16) {
    return QStringLiteral("10000000") +
           QString::fromLatin1(aes128EcbEncrypt(key, plain16).toHex().toUpper());
  };
  EXPECT_EQ(DecryptTextHex(cipherOf(QByteArray("ab\r\ncd\0efghijklm", 16)), QString()),
            QStringLiteral("ab"));
  // Once CR LF has made the cut, a NUL before it stays in the text.
  EXPECT_EQ(DecryptTextHex(cipherOf(QByteArray("abc\0\r\nfghijklmno", 16)), QString()),
            QString::fromLatin1("abc\0", 4));
  EXPECT_EQ(DecryptTextHex(cipherOf(QByteArray("abcdef\0\0\0\0\0\0\0\0\0\0", 16)), QString()),
            QStringLiteral("abcdef"));
}

TEST(AnsiText, Gbk) {
  EXPECT_EQ(ansiFromText(QStringLiteral("张三a")), QByteArray::fromHex("d5c5c8fd61"));
  EXPECT_EQ(textFromAnsi(QByteArray::fromHex("d5c5c8fd61")), QStringLiteral("张三a"));
  bool ok = true;
  // The emoji is two UTF-16 units but gives a single question mark.
  EXPECT_EQ(ansiFromText(QStringLiteral("a😀b"), &ok), QByteArray("a?b"));
  EXPECT_FALSE(ok);
  EXPECT_EQ(textFromAnsi(QByteArray::fromHex("61ff62")), QStringLiteral("a\uFFFDb"));
}

} // namespace
