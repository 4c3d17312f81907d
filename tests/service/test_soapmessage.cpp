/*
 * Checks the SOAP layer from both sides: hand-written envelopes, multipart bodies and replies go
 * in through fromXml, decodeSoapBody and readSoapReply, while messages built in code go out
 * through toXml or encodeSoapBody and are read back. The hand-written input keeps the reader from
 * depending on the writer's own spelling; the round trips show that the two agree. The refusal
 * tests also pin the error type, which tells apart a text that cannot be written, input that
 * cannot be read and a failed HTTP exchange. The tests share constants and envelopeAround, no
 * changing state.
 */
#include "foundation/kwerror.h"
#include "service/soaperror.h"
#include "service/soapisr.h"
#include "service/soapmessage.h"
#include "service/soapmime.h"

#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A request as another SOAP stack would write it: other prefixes, a header, blanks between
// elements, character references and CR LF inside a text.
const char kHandWrittenReport[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"\r\n"
    "    xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"\r\n"
    "    xmlns:xi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
    "  <env:Header><x:Trace xmlns:x=\"urn:other\">1</x:Trace></env:Header>\r\n"
    "  <env:Body>\r\n"
    "    <m:ReportExecSuccess xmlns:m=\"urn:srIntf-ISr\">\r\n"
    "      <UserCode xi:type=\"xs:string\">demo</UserCode>\r\n"
    "      <PW xi:type=\"xs:string\">a&amp;b&lt;c&#13;\nd</PW>\r\n"
    "      <InstName xi:type=\"xs:string\">一年级 (2)</InstName>\r\n"
    "      <Inst存储位置 xi:type=\"xs:string\">地</Inst存储位置>\r\n"
    "      <TrackCount xi:type=\"xs:int\"> 12 </TrackCount>\r\n"
    "      <Amount xi:type=\"xs:int\">-2147483648</Amount>\r\n"
    "      <预置占比 xi:type=\"xs:double\">NaN</预置占比>\r\n"
    "      <M全科均差 xi:type=\"xs:double\">-INF</M全科均差>\r\n"
    "      <M列数 xi:type=\"xs:short\">32767</M列数>\r\n"
    "      <K大列总数 xi:type=\"xs:short\">-32768</K大列总数>\r\n"
    "      <K小项总数 xi:type=\"xs:short\">0</K小项总数>\r\n"
    "      <K大列忽略数 xi:type=\"xs:short\">1</K大列忽略数>\r\n"
    "      <K小项忽略数 xi:type=\"xs:short\">2</K小项忽略数>\r\n"
    "      <N疑似分值备注列数 xi:type=\"xs:short\">3</N疑似分值备注列数>\r\n"
    "      <Flag xi:type=\"xs:boolean\">1</Flag>\r\n"
    "      <Ratio xi:type=\"xs:double\">2.5e-3</Ratio>\r\n"
    "    </m:ReportExecSuccess>\r\n"
    "  </env:Body>\r\n"
    "</env:Envelope>\r\n";

// Pastes body in unescaped, so a test can pass broken markup or no operation at all. The prefixes
// e and i are declared here, which is why bodies can write e:Fault, i:type or i:nil without
// declaring them; the operation's own prefix has to come with the body.
QByteArray envelopeAround(const QByteArray &body) {
  return "<?xml version=\"1.0\"?><e:Envelope "
         "xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><e:Body>" +
         body + "</e:Body></e:Envelope>";
}

} // namespace

TEST(SoapMessage, HandWrittenRequestIsReadByNameAndType) {
  const SoapMessage m = SoapMessage::fromXml(kHandWrittenReport);
  EXPECT_FALSE(m.isFault());
  EXPECT_EQ(m.element(), QStringLiteral("ReportExecSuccess"));
  // XML parsers turn a literal CR LF into LF but leave a character reference alone, so this CR
  // survives only because the request writes it as a reference before the line feed.
  EXPECT_EQ(m.text(QStringLiteral("PW")), QStringLiteral("a&b<c\r\nd"));
  EXPECT_EQ(m.text(QStringLiteral("InstName")), QStringLiteral("一年级 (2)"));
  EXPECT_EQ(m.character(QStringLiteral("Inst存储位置")), QChar(u'地'));
  EXPECT_EQ(m.int32(QStringLiteral("TrackCount")), 12);
  // The lowest int32 has no positive counterpart: reading 2147483648 first and negating afterwards
  // would overflow.
  EXPECT_EQ(m.int32(QStringLiteral("Amount")), std::numeric_limits<qint32>::min());
  EXPECT_TRUE(std::isnan(m.real(QStringLiteral("预置占比"))));
  EXPECT_EQ(m.real(QStringLiteral("M全科均差")), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(m.real(QStringLiteral("Ratio")), 0.0025);
  EXPECT_EQ(m.int16(QStringLiteral("M列数")), 32767);
  EXPECT_EQ(m.int16(QStringLiteral("K大列总数")), -32768);
  EXPECT_TRUE(m.boolean(QStringLiteral("Flag")));
  // An absent parameter raises a fault instead of reading as an empty text, so a caller can tell
  // the two apart.
  EXPECT_THROW(m.text(QStringLiteral("Missing")), SoapFaultError);
}

TEST(SoapMessage, WrittenMessageReadsBackExactly) {
  SoapMessage m(QStringLiteral("LeaveWord"));
  // Each piece can get lost in its own way: an unescaped CR LF would come back as LF, bare markup
  // characters would break the document, and the blanks at the end would vanish if text were
  // trimmed like a number.
  const QString text = QStringLiteral("第一行\r\n第二行\t<&>\"' \n  ");
  m.addText(QStringLiteral("Text"), text);
  m.addText(QStringLiteral("Empty"), QString());
  m.addChar(QStringLiteral("Place"), QChar(0x25A0));
  m.addDouble(QStringLiteral("Nan"), std::numeric_limits<double>::quiet_NaN());
  m.addDouble(QStringLiteral("Inf"), std::numeric_limits<double>::infinity());
  m.addDouble(QStringLiteral("Small"), 0.1);
  // The largest double leaves no room for rounding up: written with four digits as 1.798e308 it
  // would read back as infinity.
  m.addDouble(QStringLiteral("Max"), std::numeric_limits<double>::max());
  m.addShort(QStringLiteral("Low"), -32768);
  m.addBool(QStringLiteral("No"), false);
  m.addTextArray(QStringLiteral("None"), {});
  m.addTextArray(QStringLiteral("Names"),
                 {QStringLiteral("一年级"), QString(), QStringLiteral(" a ")});
  // The offset is given in seconds, 8 * 3600 being UTC+8. QDateTime compares moments, so the
  // checks below pin the instant but not the offset it is written with.
  const QDateTime t(QDate(2026, 3, 1), QTime(8, 30, 2), QTimeZone(8 * 3600));
  m.addInstInfoArray(QStringLiteral("Infos"),
                     {{QStringLiteral("网课"), t, t.addSecs(60), 7, true}});
  m.addInstInfoArray(QStringLiteral("NoInfos"), {});

  const SoapMessage r = SoapMessage::fromXml(m.toXml());
  EXPECT_EQ(r.element(), QStringLiteral("LeaveWord"));
  EXPECT_EQ(r.text(QStringLiteral("Text")), text);
  EXPECT_EQ(r.text(QStringLiteral("Empty")), QString());
  EXPECT_EQ(r.character(QStringLiteral("Place")), QChar(0x25A0));
  EXPECT_TRUE(std::isnan(r.real(QStringLiteral("Nan"))));
  EXPECT_EQ(r.real(QStringLiteral("Inf")), std::numeric_limits<double>::infinity());
  EXPECT_EQ(r.real(QStringLiteral("Small")), 0.1);
  EXPECT_EQ(r.real(QStringLiteral("Max")), std::numeric_limits<double>::max());
  EXPECT_EQ(r.int16(QStringLiteral("Low")), -32768);
  EXPECT_FALSE(r.boolean(QStringLiteral("No")));
  EXPECT_TRUE(r.textArray(QStringLiteral("None")).isEmpty());
  // The empty middle item must keep its place, or the list would shrink to two, and the blanks
  // around the last one must stay.
  EXPECT_EQ(r.textArray(QStringLiteral("Names")),
            (QStringList{QStringLiteral("一年级"), QString(), QStringLiteral(" a ")}));
  const QList<TInstInfo> infos = r.instInfoArray(QStringLiteral("Infos"));
  ASSERT_EQ(infos.size(), 1);
  EXPECT_EQ(infos[0].InstName, QStringLiteral("网课"));
  EXPECT_EQ(infos[0].CreateTime, t);
  EXPECT_EQ(infos[0].LastPostTime, t.addSecs(60));
  EXPECT_EQ(infos[0].ExecutedTimes, 7);
  EXPECT_TRUE(infos[0].Living);
  EXPECT_TRUE(r.instInfoArray(QStringLiteral("NoInfos")).isEmpty());
}

TEST(SoapMessage, TextThatXmlCannotCarryIsRefusedWhenWriting) {
  for (QString bad : {QStringLiteral("a\x01"), QString(QChar(0xD800)), QStringLiteral("\x0B")}) {
    SoapMessage m(QStringLiteral("LeaveWord"));
    // Adding stands outside the EXPECT_THROW, so the refusal has to come from toXml; a throw here
    // would fail the test.
    m.addText(QStringLiteral("Text"), bad);
    EXPECT_THROW(m.toXml(), KwError);
  }
  // This character takes two UTF-16 units, a high and a low surrogate. The writer must accept the
  // pair although it refuses the lone 0xD800 above.
  SoapMessage ok(QStringLiteral("LeaveWord"));
  ok.addText(QStringLiteral("Text"), QStringLiteral("😀"));
  EXPECT_EQ(SoapMessage::fromXml(ok.toXml()).text(QStringLiteral("Text")), QStringLiteral("😀"));
}

TEST(SoapMessage, MalformedValuesAreClientFaults) {
  // 32768 and 2147483648 lie one past the top of their types. XML Schema spells infinity INF, so
  // inf is no double, and an empty value is neither a number nor a character.
  const struct {
    const char *param;
    const char *kind;
  } cases[] = {
      {"<v>32768</v>", "int16"}, {"<v>1.0</v>", "int32"},  {"<v>2147483648</v>", "int32"},
      {"<v>0x10</v>", "int32"},  {"<v>inf</v>", "double"}, {"<v>1,5</v>", "double"},
      {"<v>yes</v>", "bool"},    {"<v>ab</v>", "char"},    {"<v></v>", "char"},
      {"<v></v>", "int32"},
  };
  for (const auto &c : cases) {
    // Parsing stays outside the try: the envelope itself is well formed, so fromXml must take it,
    // and the fault may come only from the typed accessor.
    const SoapMessage m = SoapMessage::fromXml(
        envelopeAround(QByteArray("<o:Op xmlns:o=\"urn:srIntf-ISr\">") + c.param + "</o:Op>"));
    const QString kind = QLatin1String(c.kind);
    try {
      if (kind == QLatin1String("int16"))
        m.int16(QStringLiteral("v"));
      else if (kind == QLatin1String("int32"))
        m.int32(QStringLiteral("v"));
      else if (kind == QLatin1String("double"))
        m.real(QStringLiteral("v"));
      else if (kind == QLatin1String("bool"))
        m.boolean(QStringLiteral("v"));
      else
        m.character(QStringLiteral("v"));
      // Reached only if the accessor returned a value. ADD_FAILURE does not end the test, so the
      // remaining cases still run.
      ADD_FAILURE() << c.param << " read as " << c.kind;
    } catch (const SoapFaultError &e) {
      EXPECT_EQ(e.faultCode(), QStringLiteral("SOAP-ENV:Client"));
    }
  }
}

TEST(SoapMessage, EnvelopesOfAnotherDialectAreRefused) {
  // Besides text that is no XML, the list holds an envelope without a namespace, an operation from
  // a foreign namespace, an empty Body and an operation cut off before its end. In the last entry
  // replace turns each of 40 characters into an opening tag, which makes 40 levels.
  const QByteArray cases[] = {
      "",
      "not xml",
      "<Envelope><Body/></Envelope>",
      // SOAP 1.2 envelope
      "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body>"
      "<o:Op xmlns:o=\"urn:srIntf-ISr\"/></e:Body></e:Envelope>",
      envelopeAround("<o:Op xmlns:o=\"urn:other\"/>"),
      envelopeAround(""),
      envelopeAround("<o:Op xmlns:o=\"urn:srIntf-ISr\"><a>"),
      "<!DOCTYPE e:Envelope [<!ENTITY x \"y\">]>" +
          envelopeAround("<o:Op xmlns:o=\"urn:srIntf-ISr\"><a>&x;</a></o:Op>"),
      envelopeAround("<o:Op xmlns:o=\"urn:srIntf-ISr\">" + QByteArray(40, '<').replace("<", "<a>") +
                     "</o:Op>"),
  };
  for (const QByteArray &xml : cases)
    EXPECT_THROW(SoapMessage::fromXml(xml), SoapFaultError) << xml.constData();
}

TEST(SoapMessage, NestingIsBoundedAcrossTheWholeEnvelope) {
  // Elements nested deep in a Header (skipped, not read) or after the Body are refused as
  // soon as they go deeper than the dialect does; a shallow Header is skipped.
  const QByteArray op = "<o:Op xmlns:o=\"urn:srIntf-ISr\"><A>1</A></o:Op>";
  // withHeader(2) nests two h elements in a Header placed before the Body. They are closed again,
  // so the document stays well formed at every depth and a refusal cannot come from its syntax.
  auto withHeader = [&](int depth) {
    QByteArray xml = envelopeAround(op);
    const QByteArray header = "<e:Header>" + QByteArray("<h>").repeated(depth) +
                              QByteArray("</h>").repeated(depth) + "</e:Header>";
    return xml.insert(xml.indexOf("<e:Body>"), header);
  };
  EXPECT_EQ(SoapMessage::fromXml(withHeader(8)).text(QStringLiteral("A")), QStringLiteral("1"));
  EXPECT_THROW(SoapMessage::fromXml(withHeader(100000)), SoapFaultError);
  QByteArray after = envelopeAround(op);
  // The Body is complete at this point, so the reader has to go on checking up to the end of the
  // envelope.
  after.insert(after.indexOf("</e:Envelope>"), QByteArray("<t>").repeated(100000));
  EXPECT_THROW(SoapMessage::fromXml(after), SoapFaultError);
  // An envelope larger than any message of the dialect needs.
  EXPECT_THROW(SoapMessage::fromXml(withHeader(1) + QByteArray(kMaxSoapEnvelopeBytes, ' ')),
               SoapFaultError);
}

TEST(SoapMessage, FaultIsReadAndWritten) {
  const SoapMessage f = SoapMessage::fromXml(envelopeAround(
      "<e:Fault><faultcode>e:Server</faultcode><faultstring>无此用户</faultstring></e:Fault>"));
  EXPECT_TRUE(f.isFault());
  EXPECT_EQ(f.faultCode(), QStringLiteral("e:Server"));
  EXPECT_EQ(f.faultString(), QStringLiteral("无此用户"));
  const SoapMessage back = SoapMessage::fromXml(
      SoapMessage::makeFault(QStringLiteral("SOAP-ENV:Server"), QStringLiteral("坏 <请求>"))
          .toXml());
  EXPECT_TRUE(back.isFault());
  EXPECT_EQ(back.faultString(), QStringLiteral("坏 <请求>"));
}

TEST(SoapMime, ParametersOfContentType) {
  // The quoted boundary holds a semicolon and an escaped quote: the value must not end at either,
  // and the backslash is dropped, giving a;b "c.
  const QByteArray ct = "Multipart/Related; type=\"text/xml\"; start=\"<root@x>\";"
                        " boundary=\"a;b \\\"c\"; charset=utf-8";
  EXPECT_EQ(mimeTypeOf(ct), QByteArray("multipart/related"));
  EXPECT_EQ(mimeParameter(ct, "BOUNDARY"), QByteArray("a;b \"c"));
  EXPECT_EQ(mimeParameter(ct, "start"), QByteArray("<root@x>"));
  EXPECT_EQ(mimeParameter(ct, "charset"), QByteArray("utf-8"));
  EXPECT_EQ(mimeParameter(ct, "missing"), QByteArray());
  EXPECT_EQ(mimeParameter("multipart/related;boundary=xyz", "boundary"), QByteArray("xyz"));
}

TEST(SoapMime, HandWrittenMultipartWithTrickyAttachment) {
  // The attachment holds CR LF, a line that starts like the boundary and a closing-looking
  // run of another boundary; the root part is named by "start" and comes second.
  const QByteArray attachment = "\r\n--MIMEBoundar\r\n--MIMEBoundaryX\r\n\r\n--\x00\xFF\r"_qba;
  const QByteArray envelope =
      envelopeAround("<o:NewInstSvr xmlns:o=\"urn:srIntf-ISr\"><InstName>一年级</InstName>"
                     "<Attachment href=\"cid:att1\"/><Other i:nil=\"true\"/></o:NewInstSvr>");
  // The header names differ in case, one boundary line ends in blanks and one header is folded
  // onto a second line; the reader has to cope with all three. The attachment itself ends in CR,
  // and of the CR CR LF before the next boundary only the last two bytes belong to the delimiter.
  const QByteArray body = "preamble\r\n"
                          "--MIMEBoundary\r\n"
                          "content-type: application/octet-stream\r\n"
                          "Content-ID: <att1>\r\n"
                          "\r\n" +
                          attachment +
                          "\r\n--MIMEBoundary  \r\n"
                          "Content-Type: text/xml;\r\n charset=utf-8\r\n"
                          "Content-Id: <root>\r\n"
                          "\r\n" +
                          envelope + "\r\n--MIMEBoundary--\r\nepilogue";
  const SoapMessage m = decodeSoapBody(
      "multipart/related; type=\"text/xml\"; start=\"<root>\"; boundary=MIMEBoundary", body);
  EXPECT_EQ(m.element(), QStringLiteral("NewInstSvr"));
  EXPECT_EQ(m.text(QStringLiteral("InstName")), QStringLiteral("一年级"));
  EXPECT_EQ(m.attachment(QStringLiteral("Attachment")), attachment);
  // An element without href reads as an empty attachment, not as a fault.
  EXPECT_TRUE(m.attachment(QStringLiteral("Other")).isEmpty());
}

TEST(SoapMime, Base64PartAndFirstPartAsRootWithoutStart) {
  const QByteArray envelope =
      envelopeAround("<o:LoadInstSvrResponse xmlns:o=\"urn:srIntf-ISr\"><return>true</return>"
                     "<Attachment href=\"cid:a%40b\"/></o:LoadInstSvrResponse>");
  // The four attachment bytes travel as AQINCg==. The part's id is spelled a%40b just like the
  // reference, so the lookup must not turn %40 into @ on one side only.
  const QByteArray body = "--b\r\nContent-Type: text/xml\r\n\r\n" + envelope +
                          "\r\n--b\r\nContent-ID: <a%40b>\r\n"
                          "Content-Transfer-Encoding: base64\r\n\r\n" +
                          QByteArray("\x01\x02\r\n").toBase64() + "\r\n--b--";
  const SoapMessage m = decodeSoapBody("multipart/related; boundary=b", body);
  EXPECT_TRUE(m.boolean(QStringLiteral("return")));
  EXPECT_EQ(m.attachment(QStringLiteral("Attachment")), QByteArray("\x01\x02\r\n"));
}

TEST(SoapMime, BrokenMultipartBodiesAreClientFaults) {
  const QByteArray env =
      envelopeAround("<o:Op xmlns:o=\"urn:srIntf-ISr\"><A href=\"cid:x\"/></o:Op>");
  // The envelope is good in each row, so the fault lies in the multipart frame or in the reference
  // alone. A boundary followed at once by a blank line starts a part without headers.
  const struct {
    const char *what;
    QByteArray type;
    QByteArray body;
  } cases[] = {
      {"no boundary parameter", "multipart/related", "--b\r\n\r\n" + env + "\r\n--b--"},
      {"boundary never seen", "multipart/related; boundary=b", env},
      {"no closing boundary", "multipart/related; boundary=b", "--b\r\n\r\n" + env},
      {"headers never end", "multipart/related; boundary=b", "--b\r\nContent-Type: x\r\n--b--"},
      {"start names no part", "multipart/related; boundary=b; start=\"<r>\"",
       "--b\r\n\r\n" + env + "\r\n--b--"},
      {"reference to a missing part", "multipart/related; boundary=b",
       "--b\r\n\r\n" + env + "\r\n--b\r\nContent-ID: <y>\r\n\r\nzz\r\n--b--"},
      {"unknown transfer encoding", "multipart/related; boundary=b",
       "--b\r\n\r\n" + env +
           "\r\n--b\r\nContent-ID: <x>\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nz"
           "\r\n--b--"},
  };
  for (const auto &c : cases) {
    // The block covers both calls, since a dangling reference or an unknown encoding may show up
    // only when the attachment is asked for.
    EXPECT_THROW(
        {
          SoapMessage m = decodeSoapBody(c.type, c.body);
          m.attachment(QStringLiteral("A"));
        },
        SoapFaultError)
        << c.what;
  }
}

TEST(SoapMime, TheRootEnvelopeIsReadFromTheBodysFirstBytes) {
  SoapMessage m(QStringLiteral("NewInstSvr"));
  m.addText(QStringLiteral("UserCode"), QStringLiteral("demo"));
  m.addAttachment(QStringLiteral("Attachment"), QByteArray(100000, 'z'));
  const SoapHttpBody b = encodeSoapBody(m);
  const QByteArray envelope = m.toXml();
  // Not yet while the envelope is incomplete; from then on, whatever of the rest is there.
  const qsizetype end = b.body.indexOf(envelope) + envelope.size();
  // The prefix ends with the envelope's last byte, but without the boundary after it the part
  // could still go on, so there is no result yet.
  EXPECT_FALSE(rootEnvelopeOfPrefix(b.contentType, b.body.left(end)));
  for (qsizetype at : {end + 200, b.body.size()}) {
    const std::optional<QByteArray> root = rootEnvelopeOfPrefix(b.contentType, b.body.left(at));
    ASSERT_TRUE(root) << at;
    EXPECT_EQ(*root, envelope);
  }
  // The envelope alone never gives it early; a root that is not the first part is refused.
  EXPECT_FALSE(rootEnvelopeOfPrefix("text/xml", envelope));
  // Here the root follows another part. More bytes could never bring it to the front, so this
  // throws instead of answering with an empty optional.
  const QByteArray later =
      "--b\r\nContent-ID: <x>\r\n\r\nzz\r\n--b\r\nContent-ID: <r>\r\n\r\n" + envelope + "\r\n--b--";
  EXPECT_THROW(rootEnvelopeOfPrefix("multipart/related; boundary=b; start=\"<r>\"", later),
               SoapFaultError);
}

TEST(SoapMime, EncodedBodiesReadBack) {
  SoapMessage plain(QStringLiteral("Logout"));
  plain.addText(QStringLiteral("UserCode"), QStringLiteral("demo"));
  const SoapHttpBody p = encodeSoapBody(plain);
  EXPECT_EQ(p.contentType, QByteArray("text/xml; charset=utf-8"));
  EXPECT_EQ(decodeSoapBody(p.contentType, p.body).text(QStringLiteral("UserCode")),
            QStringLiteral("demo"));

  SoapMessage m(QStringLiteral("SaveInstSvr"));
  // Dashes at line starts and 3000 zero bytes would upset a writer that treats attachments as text
  // or picks a boundary found in them.
  const QByteArray a1 = "\r\n--=_kw_\r\n--\r\n"_qba + QByteArray(3000, '\0');
  const QByteArray a2 = "x";
  m.addAttachment(QStringLiteral("First"), a1);
  // An empty attachment between two filled ones must not shift the references that follow it.
  m.addAttachment(QStringLiteral("None"), {});
  m.addAttachment(QStringLiteral("Second"), a2);
  const SoapHttpBody b = encodeSoapBody(m);
  EXPECT_EQ(mimeTypeOf(b.contentType), QByteArray("multipart/related"));
  const SoapMessage r = decodeSoapBody(b.contentType, b.body);
  EXPECT_EQ(r.attachment(QStringLiteral("First")), a1);
  EXPECT_TRUE(r.attachment(QStringLiteral("None")).isEmpty());
  EXPECT_EQ(r.attachment(QStringLiteral("Second")), a2);
}

TEST(SoapReply, HandWrittenRepliesMapToResultsOrToTheTwoFailureKinds) {
  // The element is the operation's name plus Response. SOAP-ENC is undeclared, which XML permits
  // inside an attribute value, so the reader may not insist on resolving it.
  const QByteArray ok = envelopeAround(
      "<o:QueryInstNamesLikeResponse xmlns:o=\"urn:srIntf-ISr\">"
      "<return i:type=\"SOAP-ENC:Array\"><item>一年级</item><item>一年级(2)</item></return>"
      "</o:QueryInstNamesLikeResponse>");
  EXPECT_EQ(readSoapReply(QStringLiteral("QueryInstNamesLike"), 200, "text/xml", ok)
                .textArray(QStringLiteral("return")),
            (QStringList{QStringLiteral("一年级"), QStringLiteral("一年级(2)")}));

  const QByteArray fault = envelopeAround("<e:Fault><faultcode>e:Server</faultcode>"
                                          "<faultstring>身份验证失败</faultstring></e:Fault>");
  // The status decides first: 404 is a transport error even with a fault in the body, 500 only
  // without one. With 200 the server has answered, so an unreadable or mismatched reply counts as
  // a fault.
  const struct {
    const char *what;
    int status;
    QByteArray body;
    bool transport;
  } failures[] = {
      {"fault with 500", 500, fault, false},
      {"fault with 200", 200, fault, false},
      {"500 without a fault", 500, "<html>oops</html>", true},
      {"503", 503, "busy", true},
      {"404 with a fault", 404, fault, true},
      {"unreadable 200", 200, "<html/>", false},
      {"reply to another operation", 200,
       envelopeAround("<o:LogoutResponse xmlns:o=\"urn:srIntf-ISr\"/>"), false},
  };
  for (const auto &f : failures) {
    try {
      readSoapReply(QStringLiteral("QueryInstNamesLike"), f.status, "text/xml", f.body);
      ADD_FAILURE() << f.what;
    } catch (const SoapTransportError &e) {
      EXPECT_TRUE(f.transport) << f.what;
      EXPECT_EQ(e.message(), QStringLiteral("服务连接失败，请检查网络"));
    } catch (const SoapFaultError &) {
      EXPECT_FALSE(f.transport) << f.what;
    }
  }
}
