/*
 * Converts SOAP 1.1 envelopes to SoapMessage objects and back. On the way out, the add methods
 * append SoapNode trees to m_params, and toXml walks them recursively into escaped UTF-8 XML. On
 * the way in, fromXml drives a depth-counting token reader to build the same kind of trees; the
 * typed getters later find a parameter by name and convert its text, so a malformed value surfaces
 * at the getter and not during parsing. Attachment bytes stay outside the XML: a node holds only a
 * "cid:" reference into m_attachments, which for a parsed message must first be filled through
 * setAttachments.
 */
#include "service/soapmessage.h"

#include "foundation/kwerror.h"
#include "foundation/textrules.h"
#include "service/soaperror.h"

#include <QXmlStreamReader>
#include <cmath>
#include <limits>

namespace {

// The reader compares namespaces by URI and not by prefix, so a sender may choose its own
// prefixes. toXml spells the same URIs out in its literal text, so a change here has to be made
// there too.
const QString kEnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kEncNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
// Levels inside the body element (parameters, arrays, records), and in the whole envelope.
constexpr int kMaxDepth = 8;
// Envelope, Body and the operation element take levels 1 to 3, so depth d in readNode is level d +
// 3 here. The deepest level readNode accepts, 8, is level 11; level 12 still passes this limit and
// is refused by readNode itself. This limit is the one that acts on content readNode does not see,
// such as a Header.
constexpr int kMaxEnvelopeDepth = kMaxDepth + 4;
// One counter runs through the whole recursion of readNode, so this bounds the size of the entire
// tree and not the number of children of one element.
constexpr qsizetype kMaxNodes = 1000000;

// Because this is marked noreturn, functions such as node() and boolean() can end in a call to it
// without a return statement.
[[noreturn]] void badMessage(const QString &why) {
  throw SoapFaultError(QStringLiteral("SOAP-ENV:Client"), why);
}

// XML 1.0 text: escapes markup characters and CR (which a reader would turn into LF);
// refuses characters that XML 1.0 cannot carry.
void appendEscaped(QString &out, const QString &s, bool attribute) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    const char16_t u = c.unicode();
    // A complete surrogate pair is copied as one character. The extra ++i steps over the second
    // half, which would otherwise reach the lone-surrogate check below and be refused.
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
      out += c;
      out += s[++i];
      continue;
    }
    // The code goes into the message as at least four hexadecimal digits, so the character 0x1F is
    // reported as U+001F.
    if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF ||
        (u < 0x20 && u != '\t' && u != '\n' && u != '\r'))
      kwRaise(QStringLiteral("SOAP 文本含有无法传送的字符 U+%1")
                  .arg(uint(u), 4, 16, QLatin1Char('0'))
                  .toUpper());
    switch (u) {
    case '&':
      out += QLatin1String("&amp;");
      break;
    case '<':
      out += QLatin1String("&lt;");
      break;
    case '>':
      out += QLatin1String("&gt;");
      break;
    case '"':
      out += QLatin1String("&quot;");
      break;
    case '\r':
      out += QLatin1String("&#13;");
      break;
    // An XML reader turns a raw line feed or tab inside an attribute value into a space, so there
    // both are written as character references. In element text they survive unchanged.
    case '\n':
      if (attribute)
        out += QLatin1String("&#10;");
      else
        out += c;
      break;
    case '\t':
      if (attribute)
        out += QLatin1String("&#9;");
      else
        out += c;
      break;
    default:
      out += c;
    }
  }
}

// The checks form an order of precedence: a node with an href, or else a nil one, is closed as an
// empty element and returns early, so its text and children are not written. Only attribute values
// and text are escaped; a node's name goes out as it is and must already be a valid XML name.
void writeNode(QString &out, const SoapNode &n) {
  out += QLatin1Char('<') + n.name;
  if (!n.xsiType.isEmpty()) {
    out += QLatin1String(" xsi:type=\"");
    appendEscaped(out, n.xsiType, true);
    out += QLatin1Char('"');
  }
  if (!n.arrayType.isEmpty()) {
    out += QLatin1String(" SOAP-ENC:arrayType=\"");
    appendEscaped(out, n.arrayType, true);
    out += QLatin1Char('"');
  }
  if (!n.href.isEmpty()) {
    out += QLatin1String(" href=\"");
    appendEscaped(out, n.href, true);
    out += QLatin1String("\"/>");
    return;
  }
  if (n.nil) {
    out += QLatin1String(" xsi:nil=\"true\"/>");
    return;
  }
  out += QLatin1Char('>');
  // The flag is tested as well as the list so that an array of zero items still counts as a
  // structure; it becomes an element with no content.
  if (n.hasChildren || !n.children.isEmpty()) {
    for (const SoapNode &c : n.children)
      writeNode(out, c);
  } else {
    appendEscaped(out, n.text, false);
  }
  out += QLatin1String("</") + n.name + QLatin1Char('>');
}

SoapNode scalar(const QString &name, const QString &type, const QString &text) {
  SoapNode n;
  n.name = name;
  n.xsiType = type;
  n.text = text;
  return n;
}

// xsd:double has its own words for the values that are not finite, so they are handled before
// formatNumber. real() accepts the same words on the way back.
QString doubleText(double v) {
  if (std::isnan(v))
    return QStringLiteral("NaN");
  if (std::isinf(v))
    return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  return formatNumber(v);
}

// XML Schema's whitespace collapse for the non-text types.
QString collapsed(const QString &s) {
  return s.simplified();
}

// Accepts an optional sign followed by decimal digits, with blanks around them, and a value from
// lo to hi inclusive. On failure it returns false and leaves out untouched, so the caller can
// raise an error naming its own parameter. A blank between digits, as in "1 2", survives the
// collapse and fails the digit check.
bool readInteger(const QString &raw, qint64 lo, qint64 hi, qint64 &out) {
  const QString s = collapsed(raw);
  if (s.isEmpty())
    return false;
  qsizetype i = (s[0] == QLatin1Char('+') || s[0] == QLatin1Char('-')) ? 1 : 0;
  // At most 18 digits are allowed, leading zeros included. The largest qint64 has 19, so whatever
  // passes here cannot overflow the conversion below. A sign on its own is refused too.
  if (i == s.size() || s.size() - i > 18)
    return false;
  for (qsizetype k = i; k < s.size(); ++k)
    if (s[k] < QLatin1Char('0') || s[k] > QLatin1Char('9'))
      return false;
  bool ok = false;
  qint64 v = s.toLongLong(&ok);
  if (!ok || v < lo || v > hi)
    return false;
  out = v;
  return true;
}

// The envelope's tokens, with the depth of every element counted from the envelope's
// root: no element is read or skipped deeper than kMaxEnvelopeDepth, so the XML reader's
// own stack of open elements stays that small whatever the envelope holds.
class EnvelopeReader {
public:
  explicit EnvelopeReader(const QByteArray &xml) : m_xml(xml) {}

  // Meant for looking at the current token. Advancing has to go through next(), since a direct
  // readNext() would leave m_depth wrong and skip the DTD and depth checks.
  QXmlStreamReader &xml() { return m_xml; }
  int depth() const { return m_depth; }

  // After a start element m_depth already includes that element; after an end element it is the
  // parent's level again. skipElement relies on this.
  QXmlStreamReader::TokenType next() {
    const QXmlStreamReader::TokenType t = m_xml.readNext();
    if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference)
      badMessage(QStringLiteral("DTD and entities are not accepted"));
    if (t == QXmlStreamReader::StartElement && ++m_depth > kMaxEnvelopeDepth)
      badMessage(QStringLiteral("nesting too deep"));
    if (t == QXmlStreamReader::EndElement)
      --m_depth;
    return t;
  }
  // The next start element at this level; false at the end of the enclosing element.
  bool nextElement() {
    // atEnd() also becomes true after an XML error, so a false result can mean broken input as
    // well as the end of the parent. Callers tell the two apart through hasError().
    while (!m_xml.atEnd()) {
      const QXmlStreamReader::TokenType t = next();
      if (t == QXmlStreamReader::StartElement)
        return true;
      if (t == QXmlStreamReader::EndElement)
        return false;
    }
    return false;
  }
  // Skips the current element with everything in it.
  void skipElement() {
    // Must be called while the reader stands on the start element. For a Header at level 2, the
    // end of a child brings the depth back to 2, which is not below the level, and only the
    // Header's own end brings it to 1 and stops the loop.
    const int level = m_depth;
    while (!m_xml.atEnd()) {
      if (next() == QXmlStreamReader::EndElement && m_depth < level)
        return;
    }
  }
  void checkError() {
    if (m_xml.hasError())
      badMessage(m_xml.errorString());
  }

private:
  QXmlStreamReader m_xml;
  int m_depth = 0;
};

// Expects the reader on a start element and leaves it on the matching end element, so the caller's
// loop continues with the next sibling. The name is stored without its prefix, which is why
// lookups use local names.
SoapNode readNode(EnvelopeReader &er, int depth, qsizetype &count) {
  if (depth > kMaxDepth)
    badMessage(QStringLiteral("nesting too deep"));
  if (++count > kMaxNodes)
    badMessage(QStringLiteral("too many elements"));
  QXmlStreamReader &r = er.xml();
  SoapNode n;
  n.name = r.name().toString();
  const QXmlStreamAttributes attrs = r.attributes();
  for (const QXmlStreamAttribute &a : attrs) {
    // The xsi:type and arrayType values are stored as written, prefix included, and the getters do
    // not check them: the getter that is called decides how the text is converted.
    if (a.namespaceUri() == kXsiNs && a.name() == QLatin1String("nil"))
      n.nil = a.value() == QLatin1String("true") || a.value() == QLatin1String("1");
    else if (a.namespaceUri() == kXsiNs && a.name() == QLatin1String("type"))
      n.xsiType = a.value().toString();
    else if (a.namespaceUri().isEmpty() && a.name() == QLatin1String("href"))
      n.href = a.value().toString();
    else if (a.namespaceUri() == kEncNs && a.name() == QLatin1String("arrayType"))
      n.arrayType = a.value().toString();
  }
  QString text;
  while (!r.atEnd()) {
    er.next();
    if (r.isStartElement()) {
      n.hasChildren = true;
      n.children.append(readNode(er, depth + 1, count));
    } else if (r.isCharacters()) {
      // The reader may deliver one text in several pieces, for example around a CDATA section, so
      // the pieces are joined.
      text += r.text();
    } else if (r.isEndElement()) {
      break;
    }
  }
  // An XML error also ends the loop above, so without this check a truncated element would be
  // returned as if it were complete.
  er.checkError();
  // Text beside child elements, typically the indentation between them, is dropped.
  if (!n.hasChildren)
    n.text = text;
  return n;
}

// All five members are required, but their order is free and extra ones are ignored. One bad item
// raises an error, so instInfoArray returns either the whole list or nothing.
TInstInfo readInstInfo(const SoapNode &item) {
  auto need = [&](const char *name) -> const SoapNode & {
    const SoapNode *c = item.child(QLatin1String(name));
    if (!c)
      badMessage(QStringLiteral("TInstInfo without ") + QLatin1String(name));
    return *c;
  };
  TInstInfo info;
  info.InstName = need("InstName").text;
  info.CreateTime = soapDateTimeFromText(need("CreateTime").text);
  info.LastPostTime = soapDateTimeFromText(need("LastPostTime").text);
  if (!info.CreateTime.isValid() || !info.LastPostTime.isValid())
    badMessage(QStringLiteral("TInstInfo with an unreadable time"));
  qint64 v = 0;
  if (!readInteger(need("ExecutedTimes").text, std::numeric_limits<qint32>::min(),
                   std::numeric_limits<qint32>::max(), v))
    badMessage(QStringLiteral("TInstInfo with an unreadable ExecutedTimes"));
  info.ExecutedTimes = qint32(v);
  const QString living = collapsed(need("Living").text);
  if (living == QLatin1String("true") || living == QLatin1String("1"))
    info.Living = true;
  else if (living == QLatin1String("false") || living == QLatin1String("0"))
    info.Living = false;
  else
    badMessage(QStringLiteral("TInstInfo with an unreadable Living"));
  return info;
}

} // namespace

// Looks at direct children only and returns the first match. The pointer refers into the children
// list and is valid only while that list is unchanged.
const SoapNode *SoapNode::child(const QString &childName) const {
  for (const SoapNode &c : children)
    if (c.name == childName)
      return &c;
  return nullptr;
}

SoapMessage SoapMessage::makeFault(const QString &code, const QString &text) {
  SoapMessage m;
  m.m_fault = true;
  m.m_faultCode = code;
  m.m_faultString = text;
  return m;
}

void SoapMessage::addText(const QString &name, const QString &value) {
  m_params.append(scalar(name, QStringLiteral("xsd:string"), value));
}

void SoapMessage::addChar(const QString &name, QChar value) {
  m_params.append(scalar(name, QStringLiteral("xsd:string"), QString(value)));
}

void SoapMessage::addInt(const QString &name, qint32 value) {
  m_params.append(scalar(name, QStringLiteral("xsd:int"), QString::number(value)));
}

void SoapMessage::addShort(const QString &name, qint16 value) {
  m_params.append(scalar(name, QStringLiteral("xsd:short"), QString::number(value)));
}

void SoapMessage::addDouble(const QString &name, double value) {
  m_params.append(scalar(name, QStringLiteral("xsd:double"), doubleText(value)));
}

void SoapMessage::addBool(const QString &name, bool value) {
  m_params.append(scalar(name, QStringLiteral("xsd:boolean"),
                         value ? QStringLiteral("true") : QStringLiteral("false")));
}

void SoapMessage::addAttachment(const QString &name, const QByteArray &bytes) {
  SoapNode n;
  n.name = name;
  if (bytes.isEmpty()) {
    n.nil = true;
  } else {
    // The running number keeps identifiers apart when a name repeats: two attachments called
    // "Data" in a new message become "Data.1@kw" and "Data.2@kw". The map key has no "cid:"
    // prefix; only the href carries it, and attachment() removes it again.
    const QString cid = QStringLiteral("%1.%2@kw").arg(name).arg(m_attachments.size() + 1);
    m_attachments.insert(cid, bytes);
    n.href = QStringLiteral("cid:") + cid;
  }
  m_params.append(n);
}

void SoapMessage::addTextArray(const QString &name, const QStringList &items) {
  SoapNode n;
  n.name = name;
  n.xsiType = QStringLiteral("SOAP-ENC:Array");
  n.arrayType = QStringLiteral("xsd:string[%1]").arg(items.size());
  // Set explicitly so that an empty list is still written as an array, with "xsd:string[0]" as its
  // array type.
  n.hasChildren = true;
  for (const QString &s : items)
    n.children.append(scalar(QStringLiteral("item"), QStringLiteral("xsd:string"), s));
  m_params.append(n);
}

void SoapMessage::addInstInfoArray(const QString &name, const QList<TInstInfo> &items) {
  SoapNode n;
  n.name = name;
  // To writeNode the NS2 and NS3 prefixes are plain text. They mean something only because toXml
  // declares them on the operation element, so the two places must change together.
  n.xsiType = QStringLiteral("NS3:TArray_srIntf_TInstInfo_");
  n.arrayType = QStringLiteral("NS2:TInstInfo[%1]").arg(items.size());
  n.hasChildren = true;
  for (const TInstInfo &info : items) {
    SoapNode item;
    item.name = QStringLiteral("item");
    item.xsiType = QStringLiteral("NS2:TInstInfo");
    item.hasChildren = true;
    item.children = {
        scalar(QStringLiteral("InstName"), QStringLiteral("xsd:string"), info.InstName),
        scalar(QStringLiteral("CreateTime"), QStringLiteral("xsd:dateTime"),
               soapDateTimeText(info.CreateTime)),
        scalar(QStringLiteral("LastPostTime"), QStringLiteral("xsd:dateTime"),
               soapDateTimeText(info.LastPostTime)),
        scalar(QStringLiteral("ExecutedTimes"), QStringLiteral("xsd:int"),
               QString::number(info.ExecutedTimes)),
        scalar(QStringLiteral("Living"), QStringLiteral("xsd:boolean"),
               info.Living ? QStringLiteral("true") : QStringLiteral("false")),
    };
    n.children.append(item);
  }
  m_params.append(n);
}

bool SoapMessage::has(const QString &name) const {
  for (const SoapNode &n : m_params)
    if (n.name == name)
      return true;
  return false;
}

// With duplicate names the first parameter wins. The reference points into m_params, so adding a
// parameter may invalidate it.
const SoapNode &SoapMessage::node(const QString &name) const {
  for (const SoapNode &n : m_params)
    if (n.name == name)
      return n;
  badMessage(QStringLiteral("missing parameter ") + name);
}

QString SoapMessage::text(const QString &name) const {
  const SoapNode &n = node(name);
  if (n.hasChildren)
    badMessage(QStringLiteral("parameter %1 is not a text").arg(name));
  // A nil parameter and an empty one both read as an empty string; callers that must tell them
  // apart need node().
  return n.nil ? QString() : n.text;
}

QChar SoapMessage::character(const QString &name) const {
  const QString s = text(name);
  // The text is not trimmed, so a single blank is a valid value. The size counts UTF-16 units, so
  // a character outside the basic plane counts as two and is refused.
  if (s.size() != 1)
    badMessage(QStringLiteral("parameter %1 is not one character").arg(name));
  return s[0];
}

qint32 SoapMessage::int32(const QString &name) const {
  qint64 v = 0;
  if (!readInteger(text(name), std::numeric_limits<qint32>::min(),
                   std::numeric_limits<qint32>::max(), v))
    badMessage(QStringLiteral("parameter %1 is not an xsd:int").arg(name));
  // The cast cannot lose anything, because readInteger has already held the value to the limits of
  // the type.
  return qint32(v);
}

qint16 SoapMessage::int16(const QString &name) const {
  qint64 v = 0;
  if (!readInteger(text(name), std::numeric_limits<qint16>::min(),
                   std::numeric_limits<qint16>::max(), v))
    badMessage(QStringLiteral("parameter %1 is not an xsd:short").arg(name));
  return qint16(v);
}

double SoapMessage::real(const QString &name) const {
  const QString s = collapsed(text(name));
  if (s == QLatin1String("NaN"))
    return std::numeric_limits<double>::quiet_NaN();
  if (s == QLatin1String("INF") || s == QLatin1String("+INF"))
    return std::numeric_limits<double>::infinity();
  if (s == QLatin1String("-INF"))
    return -std::numeric_limits<double>::infinity();
  double v = 0;
  if (!tryParseNumber(s, v))
    badMessage(QStringLiteral("parameter %1 is not an xsd:double").arg(name));
  return v;
}

bool SoapMessage::boolean(const QString &name) const {
  const QString s = collapsed(text(name));
  if (s == QLatin1String("true") || s == QLatin1String("1"))
    return true;
  if (s == QLatin1String("false") || s == QLatin1String("0"))
    return false;
  badMessage(QStringLiteral("parameter %1 is not an xsd:boolean").arg(name));
}

// A parameter that is nil or has no href gives empty bytes, which mirrors how addAttachment writes
// an empty array. An href whose identifier is not in m_attachments raises an error.
QByteArray SoapMessage::attachment(const QString &name) const {
  const SoapNode &n = node(name);
  if (n.nil || n.href.isEmpty())
    return {};
  QString cid = n.href;
  if (cid.startsWith(QLatin1String("cid:")))
    cid = cid.mid(4);
  auto it = m_attachments.constFind(cid);
  if (it == m_attachments.constEnd())
    badMessage(QStringLiteral("parameter %1 refers to a missing attachment").arg(name));
  return it.value();
}

// Takes every child as an item whatever its name, and does not compare the count with arrayType. A
// nil array gives an empty list, while a nil item gives an empty string and keeps its position.
QStringList SoapMessage::textArray(const QString &name) const {
  const SoapNode &n = node(name);
  QStringList out;
  if (n.nil)
    return out;
  for (const SoapNode &c : n.children) {
    if (c.hasChildren)
      badMessage(QStringLiteral("parameter %1 is not an array of text").arg(name));
    out.append(c.nil ? QString() : c.text);
  }
  return out;
}

QList<TInstInfo> SoapMessage::instInfoArray(const QString &name) const {
  const SoapNode &n = node(name);
  QList<TInstInfo> out;
  if (n.nil)
    return out;
  for (const SoapNode &c : n.children)
    out.append(readInstInfo(c));
  return out;
}

QByteArray SoapMessage::toXml() const {
  QString out;
  out += QLatin1String(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
      "<SOAP-ENV:Body>");
  // A fault replaces the operation element altogether, so any parameters of the message are not
  // written. Attachments never appear in this XML beyond their references; encodeSoapBody adds the
  // bytes.
  if (m_fault) {
    out += QLatin1String("<SOAP-ENV:Fault><faultcode>");
    appendEscaped(out, m_faultCode, false);
    out += QLatin1String("</faultcode><faultstring>");
    appendEscaped(out, m_faultString, false);
    out += QLatin1String("</faultstring></SOAP-ENV:Fault>");
  } else {
    out += QLatin1String("<NS1:") + m_element +
           QLatin1String(" xmlns:NS1=\"urn:srIntf-ISr\" xmlns:NS2=\"urn:srIntf\" "
                         "xmlns:NS3=\"urn:System\" "
                         "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">");
    for (const SoapNode &n : m_params)
      writeNode(out, n);
    out += QLatin1String("</NS1:") + m_element + QLatin1Char('>');
  }
  out += QLatin1String("</SOAP-ENV:Body></SOAP-ENV:Envelope>\n");
  return out.toUtf8();
}

SoapMessage SoapMessage::fromXml(const QByteArray &xml) {
  if (xml.size() > kMaxSoapEnvelopeBytes)
    badMessage(QStringLiteral("envelope too large"));
  EnvelopeReader er(xml);
  QXmlStreamReader &r = er.xml();
  // Prefers the parser's own error, because a broken document also makes nextElement() return
  // false and would otherwise be reported as, say, a missing Body.
  auto failure = [&r](const char *otherwise) {
    return r.hasError() ? r.errorString() : QString::fromLatin1(otherwise);
  };
  if (!er.nextElement() || r.namespaceUri() != kEnvNs || r.name() != QLatin1String("Envelope"))
    badMessage(failure("not a SOAP 1.1 envelope"));
  // Skip a Header; find the Body.
  bool body = false;
  while (er.nextElement()) {
    if (r.namespaceUri() == kEnvNs && r.name() == QLatin1String("Body")) {
      body = true;
      break;
    }
    er.skipElement();
  }
  if (!body)
    badMessage(failure("envelope without a Body"));
  // Only the first element inside the Body is interpreted. Later ones merely pass through the
  // closing loop, which checks their form and depth.
  if (!er.nextElement())
    badMessage(failure("empty Body"));

  SoapMessage m;
  qsizetype count = 0;
  if (r.namespaceUri() == kEnvNs && r.name() == QLatin1String("Fault")) {
    // Missing fault members are tolerated and leave the code or the text empty.
    SoapNode f = readNode(er, 0, count);
    m.m_fault = true;
    if (const SoapNode *c = f.child(QStringLiteral("faultcode")))
      m.m_faultCode = c->text.trimmed();
    if (const SoapNode *c = f.child(QStringLiteral("faultstring")))
      m.m_faultString = c->text;
  } else {
    if (r.namespaceUri() != kIsrNamespace)
      badMessage(QStringLiteral("body element outside urn:srIntf-ISr"));
    m.m_element = r.name().toString();
    SoapNode op = readNode(er, 0, count);
    // Only the children are kept: the operation element's own text and attributes have no place in
    // a SoapMessage.
    m.m_params = op.children;
  }
  // The rest of the envelope must be well formed too.
  while (!r.atEnd())
    er.next();
  er.checkError();
  return m;
}

// An invalid time is written as a fixed date, which reads back as a valid QDateTime, so the
// validity check in readInstInfo lets it through. For other times, the conversion to a fixed
// offset makes Qt append the offset; a plain local time would be written without one.
QString soapDateTimeText(const QDateTime &t) {
  if (!t.isValid())
    return QStringLiteral("1899-12-30T00:00:00.000Z");
  return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QDateTime soapDateTimeFromText(const QString &text) {
  return QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
}
