/*
 * Checks the codec that packs a JSON document as UTF-16 text in a zlib stream and unpacks it
 * again, in memory and through .jsz files. Writer and reader are run against each other and also
 * against hand-made streams, so a mistake shared by both directions would still show. Two kinds of
 * failure are kept apart: a broken stream or a document over the limits throws KwError, while text
 * that inflates well but is not strict JSON gives a null document. Saving and loading add the file
 * rules on top of the same bytes.
 */
#include "foundation/kwerror.h"
#include "service/attachmentcodec.h"
#include "support/hostileinputs.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// Writes the low byte of a code unit first, whatever the machine's own byte order: 单 (U+5355)
// becomes 55 53. No byte order mark is added, so callers that need one put FF FE in front.
QByteArray utf16le(const QString &s) {
  QByteArray out;
  for (QChar c : s) {
    out.append(char(c.unicode() & 0xFF));
    out.append(char(c.unicode() >> 8));
  }
  return out;
}

} // namespace

TEST(AttachmentCodec, EmptyObjectIsZlibStreamOfBomAndUtf16Text) {
  const QByteArray bytes = JsonToAttachment(QJsonObject());
  ASSERT_GE(bytes.size(), 2);
  // 78 9C is the zlib header for deflate with a 32 KiB window at the default level. Another level
  // or a raw deflate stream would change these two bytes.
  EXPECT_EQ(uchar(bytes[0]), 0x78);
  EXPECT_EQ(uchar(bytes[1]), 0x9C);
  const QByteArray inner = zlibInflate(bytes);
  // Even an empty object has a line break after each brace: four characters, so 2 + 4 * 2 = 10
  // bytes with the mark.
  EXPECT_EQ(inner, QByteArray("\xFF\xFE", 2) + utf16le(QStringLiteral("{\n}\n")));
  const QJsonDocument back = AttachmentToJson(bytes);
  ASSERT_TRUE(back.isObject());
  EXPECT_TRUE(back.object().isEmpty());
}

TEST(AttachmentCodec, ChineseMembersSurviveAndAreWrittenUnescaped) {
  QJsonObject reading{{QStringLiteral("HC"), QStringLiteral("单")},
                      {QStringLiteral("作姓常用音"), QStringLiteral("SHan")}};
  QJsonObject doc{{QStringLiteral("多音字常用音"), QJsonArray{reading}},
                  {QStringLiteral("n"), 1.5}};
  const QByteArray bytes = JsonToAttachment(doc);
  const QByteArray inner = zlibInflate(bytes);
  EXPECT_TRUE(inner.contains(utf16le(QStringLiteral("\"多音字常用音\""))));
  // The search is for a backslash and a "u" as UTF-16 (5C 00 75 00), the start of a JSON escape.
  // One hit would mean that the Chinese text was escaped.
  EXPECT_FALSE(inner.contains(utf16le(QStringLiteral("\\u"))));
  EXPECT_TRUE(inner.contains(utf16le(QStringLiteral("\n    "))))
      << "the text is indented, one member a line";
  EXPECT_EQ(AttachmentToJson(bytes).object(), doc);
}

TEST(AttachmentCodec, FileInByteFormReadsBack) {
  TempProgramFolder folder;
  const QString path = folder.path() + QStringLiteral("一年级.jsz");
  QJsonObject doc{{QStringLiteral("Name"), QStringLiteral("一年级")}};
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(JsonToAttachment(doc));
  f.close();
  EXPECT_EQ(LoadCompressedJsonFile(path).object(), doc);
  // A missing file raises; a null document would look the same as a file with bad JSON.
  EXPECT_THROW(LoadCompressedJsonFile(folder.path() + QStringLiteral("none.jsz")), KwError);
}

TEST(AttachmentCodec, TextWithoutBomIsReadOneBytePerCharacter) {
  EXPECT_EQ(AttachmentToJson(zlibCompress("{\"a\": [1, \"x\"]}")).object(),
            (QJsonObject{{QStringLiteral("a"), QJsonArray{1, QStringLiteral("x")}}}));
  // UTF-8 bytes are not decoded: each byte becomes one Latin-1 character.
  const QJsonDocument doc = AttachmentToJson(zlibCompress("{\"k\": \"\xC3\xA9\"}"));
  // Decoded as UTF-8, C3 A9 would be the single character é; here the value has two characters, Ã
  // and ©.
  EXPECT_EQ(doc.object().value(QStringLiteral("k")).toString(), QString::fromLatin1("\xC3\xA9"));
}

TEST(AttachmentCodec, TextThatIsNotStrictJsonGivesNoDocument) {
  // These streams inflate without error, so the failure lies in the text alone and the result is
  // null instead of an exception: no text, an unclosed object, single quotes, a trailing comma and
  // two values in a row.
  for (const char *text : {"", "{", "{'a': 1}", "{\"a\": 1,}", "[1] [2]"})
    EXPECT_TRUE(AttachmentToJson(zlibCompress(text)).isNull()) << text;
  // An odd number of UTF-16 bytes is no text either.
  EXPECT_TRUE(AttachmentToJson(zlibCompress(QByteArray("\xFF\xFE{\0}\0x", 7))).isNull());
}

TEST(AttachmentCodec, BrokenStreamsFailCleanly) {
  // A zlib stream ends in a four-byte Adler-32 checksum. Cutting three bytes therefore leaves the
  // compressed data whole and only the checksum short, and the XOR with a nonzero value is sure to
  // change its last byte, so that case cannot pass by chance.
  const QByteArray good = JsonToAttachment(QJsonObject{{QStringLiteral("a"), 1}});
  const struct {
    const char *what;
    QByteArray bytes;
  } cases[] = {
      {"empty", QByteArray()},
      {"not zlib", QByteArray("hello world, not a zlib stream")},
      {"truncated", good.left(good.size() - 3)},
      {"header only", good.left(2)},
      {"bad checksum", good.left(good.size() - 1) + char(good.back() ^ 0x55)},
      {"trailing bytes", good + "xyz"},
  };
  for (const auto &c : cases)
    EXPECT_THROW(AttachmentToJson(c.bytes), KwError) << c.what;
}

TEST(AttachmentCodec, InflationIsCapped) {
  const QByteArray zeros(100000, '\0');
  const QByteArray stream = zlibCompress(zeros);
  // The limit is inclusive and applies to the inflated size: 100000 bytes pass a limit of 100000
  // and fail one of 99999. The stream itself is tiny, as zeros compress well, so its own length
  // would give no warning.
  EXPECT_THROW(zlibInflate(stream, 99999), KwError);
  EXPECT_EQ(zlibInflate(stream, 100000), zeros);
}

TEST(AttachmentCodec, DocumentsAreBoundedBeforeTheyAreBuilt) {
  // {"Students": [items]}: the object, the array and the items are the document's values.
  const qint64 items = kMaxJsonValues - 2;
  // With the object and the array counted, this file holds exactly kMaxJsonValues values, the
  // largest count that is read.
  const QJsonDocument full = AttachmentToJson(hostile::taskArrayOfZeros(items));
  ASSERT_TRUE(full.isObject());
  EXPECT_EQ(full.object().value(QStringLiteral("Students")).toArray().size(), items);
  const QString tooMany = QStringLiteral("超过 %1 个值").arg(kMaxJsonValues);
  for (const QByteArray &file :
       {hostile::taskArrayOfZeros(items + 1), hostile::taskArrayOfEmptyObjects(items + 1)}) {
    // The message is compared because a KwError alone could also come from the inflation or from
    // another limit. Numbers and empty objects are both tried, so that scalars and containers are
    // each seen to count.
    try {
      AttachmentToJson(file);
      ADD_FAILURE() << "read";
    } catch (const KwError &e) {
      EXPECT_TRUE(e.message().contains(tooMany)) << qPrintable(e.message());
    }
  }
  // Nesting: the object and 63 arrays read, one array more does not, whatever follows.
  EXPECT_TRUE(AttachmentToJson(hostile::taskDeepArrays(kMaxJsonDepth - 1)).isObject());
  // The object is a level too, so kMaxJsonDepth arrays inside it make kMaxJsonDepth + 1 levels.
  EXPECT_THROW(AttachmentToJson(hostile::taskDeepArrays(kMaxJsonDepth)), KwError);
  // These brackets are never closed, which by itself would be a mere syntax error. The exception
  // shows that the depth limit is what stops the text.
  EXPECT_THROW(jsonFromText(QByteArray("[").repeated(kMaxJsonDepth + 1)), KwError);
  // Keys, texts holding brackets and commas, and escaped quotes are not values.
  QJsonObject wide;
  for (int i = 0; i < 1000; ++i)
    wide.insert(QStringLiteral("k%1").arg(i), QStringLiteral("[{\",\"}]"));
  EXPECT_EQ(jsonFromText(QJsonDocument(wide).toJson()).object(), wide);
}

TEST(AttachmentCodec, Utf16TextIsConvertedPieceByPiece) {
  // A character outside the BMP whose two halves fall on either side of a 64 KiB piece of
  // the inflated text, and one that is only half there.
  const QString pad(32766 - 7, QLatin1Char('x'));
  const QString text = QStringLiteral("{\"a\": \"") + pad + QStringLiteral("😀\"}");
  // The text before the emoji is 7 + 32759 = 32766 characters, so its first half fills bytes 65534
  // and 65535 and its second half starts at 65536, in the next piece. Changing the key or the pad
  // moves the pair off the border, and the test would then prove nothing.
  ASSERT_EQ(2 + 2 * text.indexOf(QStringLiteral("😀")), 65534); // after FF FE
  const QJsonDocument doc =
      AttachmentToJson(zlibCompress(QByteArray("\xFF\xFE", 2) + utf16le(text)));
  EXPECT_EQ(doc.object().value(QStringLiteral("a")).toString(), pad + QStringLiteral("😀"));
  // A high surrogate followed directly by the closing quote. It is replaced by U+FFFD and the
  // quote survives, so the document still parses.
  const QString lone = QStringLiteral("{\"a\": \"") + QChar(0xD83D) + QStringLiteral("\"}");
  EXPECT_EQ(jsonFromText(QByteArray("\xFF\xFE", 2) + utf16le(lone)).object().value(u"a").toString(),
            QString(QChar(0xFFFD)));
}

TEST(AttachmentCodec, SavedFileIsWholeCreatesItsFolderAndReplacesTheOldOne) {
  TempProgramFolder folder;
  const QString path = folder.path() + QStringLiteral("datas/任务.jsz");
  const QJsonObject first{{QStringLiteral("班"), 1}};
  SaveCompressedJsonFile(path, QJsonDocument(first));
  EXPECT_EQ(LoadCompressedJsonFile(path).object(), first);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The file is the codec's output byte for byte, with no header of its own, so the two forms can
  // be exchanged.
  EXPECT_EQ(f.readAll(), JsonToAttachment(first));
  f.close();

  const QJsonObject second{{QStringLiteral("班"), 2}};
  SaveCompressedJsonFile(path, QJsonDocument(second));
  EXPECT_EQ(LoadCompressedJsonFile(path).object(), second);
  EXPECT_EQ(QDir(folder.path() + QStringLiteral("datas")).entryList(QDir::Files),
            QStringList{QStringLiteral("任务.jsz")})
      << "no temporary file is left behind";

  // A path that cannot be written raises: its folder is a file, or the target a folder.
  EXPECT_THROW(SaveCompressedJsonFile(path + QStringLiteral("/x.jsz"), QJsonDocument(first)),
               KwError);
  EXPECT_THROW(
      SaveCompressedJsonFile(folder.path() + QStringLiteral("datas"), QJsonDocument(first)),
      KwError);
  // Neither failed save has touched the file written before.
  EXPECT_EQ(LoadCompressedJsonFile(path).object(), second);
}
