/*
 * Checks BoundedXmlReader by pulling its tokens and comparing them, written as text, with expected
 * strings. tokens() drives a reader to EndDocument, with an error callback that raises KwError
 * carrying the detail and line; refusal() runs tokens() and turns such an error back into its
 * message. The reader asks for input itself: a callback hands over the next piece and moves an
 * offset kept outside the reader. The last test drives a reader by hand to see where elementText
 * and skipElement leave it.
 */
#include "foundation/boundedxml.h"

#include "foundation/kwerror.h"

#include <gtest/gtest.h>

namespace {

// Reads xml fed in pieces of piece bytes and writes its tokens as text: "<a x=1>" for a start
// element with its attributes of interest, "</a>", "'text'" for a text.
QString tokens(const QByteArray &xml, qsizetype piece = 1 << 16,
               BoundedXmlReader::Limits limits = {}) {
  qsizetype at = 0;
  BoundedXmlReader r(
      [&] {
        // Once at reaches the end, mid() gives an empty array, which is how the reader learns that
        // the input is over.
        const QByteArray chunk = xml.mid(at, piece);
        at += chunk.size();
        return chunk;
      },
      [](const QString &detail, qint64 line) {
        kwRaise(QStringLiteral("%1 @%2").arg(detail).arg(line));
      },
      limits);
  QString out;
  for (;;) {
    switch (r.next()) {
    case BoundedXmlReader::Token::StartElement: {
      out += QLatin1Char('<') + QString::fromUtf8(r.name());
      const QByteArray x = r.attribute("x");
      // A null value stands for an absent attribute, so the test is isNull and not isEmpty.
      if (!x.isNull())
        out += QStringLiteral(" x=") + QString::fromUtf8(x);
      const QByteArray id = r.attribute("id", true);
      if (!id.isNull())
        out += QStringLiteral(" r:id=") + QString::fromUtf8(id);
      out += QLatin1Char('>');
      break;
    }
    case BoundedXmlReader::Token::EndElement:
      out += QStringLiteral("</") + QString::fromUtf8(r.name()) + QLatin1Char('>');
      break;
    case BoundedXmlReader::Token::Text:
      out += QLatin1Char('\'') + QString::fromUtf8(r.text()) + QLatin1Char('\'');
      break;
    case BoundedXmlReader::Token::EndDocument:
      return out;
    }
  }
}

QString refusal(const QByteArray &xml, BoundedXmlReader::Limits limits = {}) {
  try {
    // Pieces of 7 bytes make the refused constructs span several feeds. With no refusal the result
    // is empty, so a search in it for a detail fails.
    tokens(xml, 7, limits);
  } catch (const KwError &e) {
    return e.message();
  }
  return QString();
}

} // namespace

TEST(BoundedXml, ReadsTheTokensWhateverTheFeedingPieces) {
  const QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<!-- note -->"
      "<x:root xmlns:x=\"urn:x\" xmlns:r=\"urn:r\"><c x='1 &amp; 2' r:id=\"rId7\"/>"
      "<t>a &lt;b&gt; &#x5F20;&#19977; &quot;&apos;</t><t><![CDATA[<raw> & ]]></t>"
      "<t>line\r\nend\rx</t><v x=\"a\tb\nc\"></v><?pi data?></x:root>\n";
  // Prefixes, the declaration, the comment and the processing instruction leave no trace, and <c/>
  // gives both a start and an end. "\r\n" and a lone "\r" become "\n" in text, while the tab and
  // newline in v's attribute become blanks.
  const QString expected = QStringLiteral(
      "<root><c x=1 & 2 r:id=rId7></c><t>'a <b> 张三 \"''</t><t>'<raw> & '</t><t>'line\nend\nx'"
      "</t><v x=a b c></v></root>");
  for (qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(5), qsizetype(1 << 16)})
    EXPECT_EQ(tokens(xml, piece), expected) << piece;
}

TEST(BoundedXml, ConvertsOtherEncodingsToUtf8) {
  const QString text = QStringLiteral("<a x=\"张\">三😀</a>");
  QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
  // The loop goes over UTF-16 units, so the emoji adds two units, four bytes. 张 (U+5F20) is stored
  // as 20 5F in le and 5F 20 in be.
  for (QChar c : text) {
    le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
  }
  // Pieces of 3 bytes split characters and the surrogate pair.
  EXPECT_EQ(tokens(le, 3), QStringLiteral("<a x=张>'三😀'</a>"));
  EXPECT_EQ(tokens(be, 3), QStringLiteral("<a x=张>'三😀'</a>"));
  EXPECT_EQ(tokens("\xEF\xBB\xBF<a>\xE5\xBC\xA0</a>"), QStringLiteral("<a>'张'</a>"));
  // An 8-bit encoding named by the declaration.
  EXPECT_EQ(tokens("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", 4),
            QStringLiteral("<a>'é'</a>"));
}

TEST(BoundedXml, RefusesWhatItCannotReadInBoundedMemory) {
  const struct {
    const char *what;
    QByteArray xml;
    const char *detail;
  } cases[] = {
      {"elements nested too deep", QByteArray("<a>").repeated(65), "元素嵌套过深"},
      {"a text longer than a token may be",
       "<a>" + QByteArray(1 << 20, ' ') + QByteArray(10, ' ') + "</a>", "过长"},
      {"an attribute longer than a token may be",
       "<a x=\"" + QByteArray((1 << 20) + 1, 'x') + "\"/>", "过长"},
      {"a comment longer than a token may be", "<a><!--" + QByteArray((1 << 20) + 1, '-'), "过长"},
      {"a document type declaration", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "文档类型声明"},
      {"an entity no declaration defines", "<a>&e;</a>", "未知的实体引用"},
      {"a character XML cannot hold", "<a>&#0;</a>", "字符引用无效"},
      {"end tags out of order", "<a><b></a></b>", "结束标记与开始标记不符"},
      {"an unquoted attribute", "<a x=1/>", "属性值没有引号"},
      {"a document cut short", "<a><b>text", "文档不完整"},
      {"an unknown encoding", "<?xml version=\"1.0\" encoding=\"x-none\"?><a/>", "不支持的编码"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(refusal(c.xml).contains(QString::fromUtf8(c.detail))) << qPrintable(refusal(c.xml));
  }
  // The line is given; the limits are the reader's own.
  EXPECT_TRUE(refusal("<a>\n\n<b></c>").endsWith(QStringLiteral("@3")));
  // With 100 levels allowed, the same 65 open elements pass the depth check and fail only because
  // the input ends.
  EXPECT_TRUE(refusal(QByteArray("<a>").repeated(65), {100, 1 << 20})
                  .contains(QStringLiteral("文档不完整")));
  // 64 levels are still accepted by default: 64 start and 64 end tags give 128 "<".
  EXPECT_EQ(tokens(QByteArray("<a>").repeated(64) + QByteArray("</a>").repeated(64)).count(u'<'),
            128);
}

TEST(BoundedXml, ElementTextAndSkipStopAtTheElementsEnd) {
  qsizetype at = 0;
  const QByteArray xml = "<r><v>1<i>2</i>3</v><f><g/><h>x</h></f><w>end</w></r>";
  BoundedXmlReader r(
      [&] {
        const QByteArray chunk = xml.mid(at, 3);
        at += chunk.size();
        return chunk;
      },
      [](const QString &detail, qint64) { kwRaise(detail); });
  ASSERT_EQ(r.next(), BoundedXmlReader::Token::StartElement); // r
  ASSERT_EQ(r.next(), BoundedXmlReader::Token::StartElement); // v
  // Text of nested elements is joined in document order, "1" + "2" + "3", and the reader then
  // stands at </v>.
  EXPECT_EQ(r.elementText(100), QByteArray("123"));
  EXPECT_TRUE(r.nameIs("v"));
  ASSERT_EQ(r.next(), BoundedXmlReader::Token::StartElement); // f
  r.skipElement();
  EXPECT_TRUE(r.nameIs("f"));
  // Only r is still open after </f>, so g and h were passed over without disturbing the depth.
  EXPECT_EQ(r.depth(), 1);
  ASSERT_EQ(r.next(), BoundedXmlReader::Token::StartElement);
  EXPECT_TRUE(r.nameIs("w"));
  EXPECT_THROW(r.elementText(2), KwError); // "end" is longer than allowed
}
