#include "foundation/kwerror.h"
#include "service/attachmentcodec.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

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
  EXPECT_EQ(uchar(bytes[0]), 0x78);
  EXPECT_EQ(uchar(bytes[1]), 0x9C);
  const QByteArray inner = zlibInflate(bytes);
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
  EXPECT_THROW(LoadCompressedJsonFile(folder.path() + QStringLiteral("none.jsz")), KwError);
}

TEST(AttachmentCodec, TextWithoutBomIsReadOneBytePerCharacter) {
  EXPECT_EQ(AttachmentToJson(zlibCompress("{\"a\": [1, \"x\"]}")).object(),
            (QJsonObject{{QStringLiteral("a"), QJsonArray{1, QStringLiteral("x")}}}));
  // UTF-8 bytes are not decoded: each byte becomes one Latin-1 character.
  const QJsonDocument doc = AttachmentToJson(zlibCompress("{\"k\": \"\xC3\xA9\"}"));
  EXPECT_EQ(doc.object().value(QStringLiteral("k")).toString(), QString::fromLatin1("\xC3\xA9"));
}

TEST(AttachmentCodec, TextThatIsNotStrictJsonGivesNoDocument) {
  for (const char *text : {"", "{", "{'a': 1}", "{\"a\": 1,}", "[1] [2]"})
    EXPECT_TRUE(AttachmentToJson(zlibCompress(text)).isNull()) << text;
  // An odd number of UTF-16 bytes is no text either.
  EXPECT_TRUE(AttachmentToJson(zlibCompress(QByteArray("\xFF\xFE{\0}\0x", 7))).isNull());
}

TEST(AttachmentCodec, BrokenStreamsFailCleanly) {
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
  EXPECT_THROW(zlibInflate(stream, 99999), KwError);
  EXPECT_EQ(zlibInflate(stream, 100000), zeros);
}

TEST(AttachmentCodec, SavedFileIsWholeCreatesItsFolderAndReplacesTheOldOne) {
  TempProgramFolder folder;
  const QString path = folder.path() + QStringLiteral("datas/任务.jsz");
  const QJsonObject first{{QStringLiteral("班"), 1}};
  SaveCompressedJsonFile(path, QJsonDocument(first));
  EXPECT_EQ(LoadCompressedJsonFile(path).object(), first);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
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
  EXPECT_EQ(LoadCompressedJsonFile(path).object(), second);
}
