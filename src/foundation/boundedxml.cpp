/*
 * Splits XML arriving in pieces into start, text and end tokens, keeping in memory little more
 * than the token at hand. fill() fetches a piece, converts it to UTF-8 where needed and appends it
 * to m_buf; next() finds where a token ends and notes offsets into that buffer. text() and
 * attribute() decode from those offsets on demand, so their results must be used or copied before
 * next() is called again. Names of open elements are kept apart from the buffer, for checking end
 * tags. Errors go through fail(), which does not return, and much of the parsing relies on that.
 */
#include "foundation/boundedxml.h"

#include "foundation/kwerror.h"
#include "foundation/textrules.h"

#include <algorithm>
#include <cstring>

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Takes what follows the last colon, so "a:b" gives "b" and a name without a colon comes back
// whole. The result is a view into the argument.
QByteArrayView localPart(QByteArrayView qualified) {
  for (qsizetype i = qualified.size(); i > 0; --i) {
    if (qualified[i - 1] == ':')
      return qualified.sliced(i);
  }
  return qualified;
}

// A character that XML 1.0 allows.
bool isXmlChar(uint c) {
  // The gaps shut out zero, most control characters, the surrogates D800-DFFF, and FFFE and FFFF.
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

BoundedXmlReader::BoundedXmlReader(Source source, Fail fail, Limits limits)
    : m_source(std::move(source)), m_fail(std::move(fail)), m_limits(limits) {}

// Callers test, call this and then index the buffer with no return of their own, so coming back
// from here would let them read past a limit.
void BoundedXmlReader::fail(const QString &detail) const {
  m_fail(detail, line());
  kwRaise(detail); // fail must raise; never continue
}

qint64 BoundedXmlReader::line() const {
  // m_linesBefore covers the bytes already dropped and the count covers those consumed since.
  // While a token's end is being sought, m_pos is still at its start, so errors name the line
  // where it begins.
  return m_linesBefore + std::count(m_buf.cbegin(), m_buf.cbegin() + m_pos, '\n') + 1;
}

// Moves the unread bytes to the front, which makes every absolute offset into m_buf wrong. Code
// that may call fill() must keep positions relative to m_pos or work them out afterwards.
void BoundedXmlReader::compact() {
  if (m_pos == 0)
    return;
  // Must come before the removal, while the consumed line ends can still be counted.
  m_linesBefore += std::count(m_buf.cbegin(), m_buf.cbegin() + m_pos, '\n');
  m_buf.remove(0, m_pos);
  m_pos = 0;
}

bool BoundedXmlReader::fill() {
  if (m_sourceDone)
    return false;
  compact();
  // What is left is one unfinished token.
  if (m_buf.size() > m_limits.maxTokenBytes)
    fail(QStringLiteral("含有过长的文本、标记或注释"));
  // Converted pieces may come out empty (half a UTF-16 character): read on until bytes come.
  for (;;) {
    QByteArray chunk = m_source();
    if (chunk.isEmpty()) {
      m_sourceDone = true;
      return false;
    }
    // Tested on the first piece alone. Besides the byte order marks, "<?" in either UTF-16 order
    // is recognised, because a declaration in UTF-16 could not be read as bytes.
    if (m_firstBytes) {
      m_firstBytes = false;
      if (chunk.startsWith("\xEF\xBB\xBF")) {
        chunk.remove(0, 3);
      } else if (chunk.startsWith("\xFF\xFE") || chunk.startsWith(QByteArrayView("<\0?\0", 4))) {
        m_decoder = std::make_unique<QStringDecoder>(QStringConverter::Utf16LE);
      } else if (chunk.startsWith("\xFE\xFF") || chunk.startsWith(QByteArrayView("\0<\0?", 4))) {
        m_decoder = std::make_unique<QStringDecoder>(QStringConverter::Utf16BE);
      }
    }
    if (m_decoder)
      chunk = m_encoder(QString((*m_decoder)(chunk))); // a pair split between pieces is kept
    if (!chunk.isEmpty()) {
      m_buf.append(chunk);
      return true;
    }
  }
}

// Converts the bytes already buffered after the declaration; later pieces are converted in fill().
// Both use the same decoder, so a character cut at the end of this piece is completed by the next
// one.
void BoundedXmlReader::transcodeFrom(qsizetype at) {
  const QByteArray rest = m_buf.mid(at);
  m_buf.truncate(at);
  m_buf.append(QByteArray(m_encoder(QString((*m_decoder)(rest)))));
}

QByteArrayView BoundedXmlReader::openName() const {
  // Open names lie end to end in one string with their starts in m_openAt: "a" then "bc" gives
  // "abc" and 0, 1, and this returns "bc". At least one element must be open.
  return QByteArrayView(m_openNames.data() + m_openAt.back(),
                        qsizetype(m_openNames.size()) - m_openAt.back());
}

qsizetype BoundedXmlReader::findTokenEnd(qsizetype from, const char *terminator) {
  const QByteArrayView t(terminator);
  qsizetype rel = from - m_pos;
  for (;;) {
    const qsizetype at = QByteArrayView(m_buf).indexOf(t, m_pos + rel);
    if (at >= 0)
      return at + t.size();
    // Steps back by one byte less than the terminator, which may be cut between two pieces. With
    // 10 unread bytes and "-->", the search resumes at 8. The maximum keeps it from going back
    // before the starting point.
    rel = std::max(rel, m_buf.size() - m_pos - t.size() + 1);
    if (!fill())
      fail(QStringLiteral("文档不完整"));
  }
}

// Returns the offset after the tag's ">". One inside quotes does not count, so for <a b="x>y"> the
// last one is found. The quote state lasts across fill(), since a value may span pieces.
qsizetype BoundedXmlReader::findTagEnd(qsizetype from) {
  qsizetype rel = from - m_pos;
  char quote = 0;
  for (;;) {
    const char *b = m_buf.constData();
    const qsizetype n = m_buf.size();
    for (qsizetype i = m_pos + rel; i < n; ++i) {
      const char c = b[i];
      if (quote) {
        if (c == quote)
          quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return i + 1;
      }
    }
    rel = n - m_pos;
    if (!fill())
      fail(QStringLiteral("文档不完整"));
  }
}

BoundedXmlReader::Token BoundedXmlReader::next() {
  if (m_pendingEnd) {
    // The end of an empty element "<a/>".
    m_pendingEnd = false;
    const QByteArrayView local = localPart(openName());
    // The name is copied out first, because the resize below cuts off the bytes it points to.
    m_endName.assign(local.data(), size_t(local.size()));
    m_name = QByteArrayView(m_endName.data(), qsizetype(m_endName.size()));
    m_openNames.resize(size_t(m_openAt.back()));
    m_openAt.pop_back();
    if (--m_depth == 0)
      m_done = true;
    return Token::EndElement;
  }
  // Once the root element has closed, each further call gives EndDocument without reading on.
  if (m_done)
    return Token::EndDocument;
  m_attributes.clear();
  for (;;) {
    if (m_pos >= m_buf.size() && !fill()) {
      if (m_depth > 0)
        fail(QStringLiteral("文档不完整"));
      m_done = true;
      return Token::EndDocument;
    }
    if (m_buf[m_pos] != '<') {
      // Text up to the next tag.
      qsizetype rel = 0;
      const char *lt = nullptr;
      for (;;) {
        const qsizetype from = m_pos + rel;
        lt = static_cast<const char *>(
            std::memchr(m_buf.constData() + from, '<', size_t(m_buf.size() - from)));
        if (lt)
          break;
        // Only the new bytes are searched after a fill, so long text is not scanned again from its
        // start for each piece.
        rel = m_buf.size() - m_pos;
        if (!fill())
          break;
      }
      if (!lt) {
        // The end of the input: only blanks may follow the root element.
        if (m_depth > 0)
          fail(QStringLiteral("文档不完整"));
        m_pos = m_buf.size();
        continue;
      }
      // Noted after the last fill() for this token, so the offsets match the buffer as it now
      // stands.
      m_textAt = m_pos;
      m_textSize = lt - m_buf.constData() - m_pos;
      m_textRaw = false;
      m_pos += m_textSize;
      if (m_depth == 0)
        continue; // blanks around the root element
      return Token::Text;
    }
    // Markup: a tag, or (after "<?" and "<!") a declaration, comment or CDATA section.
    while (m_buf.size() - m_pos < 2 && fill()) {
    }
    // An input that ends right after "<" gives '\0' and goes on to findTagEnd, which reports the
    // document as incomplete.
    const char second = m_pos + 1 < m_buf.size() ? m_buf[m_pos + 1] : '\0';
    if (second == '/') {
      readEndTag(findTagEnd(m_pos + 2));
      return Token::EndElement;
    }
    if (second != '?' && second != '!') {
      readStartTag(findTagEnd(m_pos + 1));
      return Token::StartElement;
    }
    // Nine bytes are the length of "<![CDATA[", so the comparisons below do not fail merely
    // because a piece ended early.
    while (m_buf.size() - m_pos < 9 && fill()) {
    }
    const QByteArrayView head = QByteArrayView(m_buf).sliced(m_pos);
    if (second == '?') {
      const qsizetype end = findTokenEnd(m_pos + 2, "?>");
      // The view is taken again because findTokenEnd may have filled the buffer and left head
      // pointing at old bytes. The blank after "<?xml" keeps out names that merely begin that way,
      // such as "<?xml-stylesheet".
      if (!m_rootSeen && QByteArrayView(m_buf).sliced(m_pos).startsWith("<?xml") &&
          isBlank(m_buf.at(m_pos + 5)))
        readDeclaration(end);
      m_pos = end;
      continue;
    }
    if (head.startsWith("<!--")) {
      m_pos = findTokenEnd(m_pos + 4, "-->");
      continue;
    }
    if (head.startsWith("<![CDATA[")) {
      const qsizetype end = findTokenEnd(m_pos + 9, "]]>");
      // Worked out after the search, which may have moved m_pos. The size leaves out the three
      // bytes of "]]>".
      m_textAt = m_pos + 9;
      m_textSize = end - 3 - m_textAt;
      m_textRaw = true;
      m_pos = end;
      if (m_depth == 0)
        fail(QStringLiteral("根元素之外有文本"));
      return Token::Text;
    }
    // Any other "<!" is refused, so no document can define entities, and decoded() needs to know
    // just the five built-in names and character references.
    fail(QStringLiteral("含有文档类型声明"));
  }
}

void BoundedXmlReader::readDeclaration(qsizetype end) {
  const QByteArrayView decl = QByteArrayView(m_buf).sliced(m_pos, end - m_pos);
  const qsizetype key = decl.indexOf("encoding");
  if (key < 0)
    return;
  qsizetype i = key + 8;
  while (i < decl.size() && isBlank(decl[i]))
    ++i;
  if (i >= decl.size() || decl[i] != '=')
    fail(QStringLiteral("XML 声明有误"));
  ++i;
  while (i < decl.size() && isBlank(decl[i]))
    ++i;
  if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\''))
    fail(QStringLiteral("XML 声明有误"));
  const qsizetype close = decl.indexOf(decl[i], i + 1);
  if (close < 0)
    fail(QStringLiteral("XML 声明有误"));
  const QByteArray name = decl.sliced(i + 1, close - i - 1).toByteArray().toLower();
  // With a decoder already set, the name describes the bytes before conversion; applying it again
  // would garble the text.
  if (m_decoder || name == "utf-8" || name == "utf8")
    return; // read as UTF-8, or already converted from UTF-16
  m_decoder = std::make_unique<QStringDecoder>(name.constData());
  if (!m_decoder->isValid())
    fail(QStringLiteral("不支持的编码 %1").arg(QString::fromLatin1(name)));
  // Bytes up to end stay as they are, so the caller's end is still valid afterwards.
  transcodeFrom(end);
}

void BoundedXmlReader::readStartTag(qsizetype end) {
  // Nothing in this method fills the buffer, so the pointer and the offsets below hold throughout.
  const char *b = m_buf.constData();
  qsizetype last = end - 1; // the ">"
  const bool empty = b[last - 1] == '/';
  if (empty)
    --last;
  qsizetype i = m_pos + 1;
  const qsizetype nameAt = i;
  while (i < last && !isBlank(b[i]))
    ++i;
  if (i == nameAt)
    fail(QStringLiteral("标记没有名称"));
  const QByteArrayView qualified(b + nameAt, i - nameAt);
  while (i < last) {
    while (i < last && isBlank(b[i]))
      ++i;
    if (i >= last)
      break;
    const qsizetype attrAt = i;
    while (i < last && !isBlank(b[i]) && b[i] != '=')
      ++i;
    const qsizetype attrSize = i - attrAt;
    while (i < last && isBlank(b[i]))
      ++i;
    if (attrSize == 0 || i >= last || b[i] != '=')
      fail(QStringLiteral("属性有误"));
    ++i;
    while (i < last && isBlank(b[i]))
      ++i;
    if (i >= last || (b[i] != '"' && b[i] != '\''))
      fail(QStringLiteral("属性值没有引号"));
    const char quote = b[i++];
    const qsizetype valueAt = i;
    while (i < last && b[i] != quote) {
      if (b[i] == '<')
        fail(QStringLiteral("属性值中有“<”"));
      ++i;
    }
    if (i >= last)
      fail(QStringLiteral("属性值没有结束"));
    // For <c r="A1"> at offset 0 this stores 3, 1, 6, 2: where the name and the value start, and
    // their sizes, without the quotes. The value is still undecoded.
    m_attributes.append({attrAt, attrSize, valueAt, i - valueAt});
    ++i;
    if (i < last && !isBlank(b[i]))
      fail(QStringLiteral("属性之间缺少空白"));
  }
  if (++m_depth > m_limits.maxDepth)
    fail(QStringLiteral("元素嵌套过深"));
  m_rootSeen = true;
  m_openAt.push_back(qsizetype(m_openNames.size()));
  // Copied, because the start tag may have left the buffer by the time its end tag arrives.
  m_openNames.append(qualified.data(), size_t(qualified.size()));
  m_name = localPart(qualified);
  // An empty element returns StartElement now; the next call gives its end without reading, so
  // callers see the same pair of tokens as for "<a></a>".
  m_pendingEnd = empty;
  m_pos = end;
}

void BoundedXmlReader::readEndTag(qsizetype end) {
  const char *b = m_buf.constData();
  qsizetype at = m_pos + 2;
  qsizetype stop = end - 1;
  while (stop > at && isBlank(b[stop - 1]))
    --stop;
  const QByteArrayView qualified(b + at, stop - at);
  // The full name is compared, prefix included, and an end tag with no element open fails too.
  if (m_openAt.empty() || openName() != qualified)
    fail(QStringLiteral("结束标记与开始标记不符"));
  m_openNames.resize(size_t(m_openAt.back()));
  m_openAt.pop_back();
  m_name = localPart(qualified);
  if (--m_depth == 0)
    m_done = true;
  m_pos = end;
}

QByteArray BoundedXmlReader::attribute(QByteArrayView wanted, bool prefixed) const {
  for (const Attribute &a : m_attributes) {
    const QByteArrayView qualified(m_buf.constData() + a.nameAt, a.nameSize);
    const qsizetype colon = qualified.indexOf(':');
    if (prefixed) {
      // In this mode any prefix will do as long as the local name matches, except xmlns, which
      // declares a namespace. Otherwise the whole name must equal wanted.
      if (colon <= 0 || qualified.first(colon) == "xmlns" || qualified.sliced(colon + 1) != wanted)
        continue;
    } else if (qualified != wanted) {
      continue;
    }
    // Attribute values: references replaced, line ends and tabs as blanks.
    QByteArray value = decoded(a.valueAt, a.valueSize);
    if (value.contains('\n') || value.contains('\t') || value.contains('\r')) {
      // Looping by reference detaches value first, so the blanks go into a copy and not into the
      // buffer it may point to.
      for (char &c : value) {
        if (c == '\n' || c == '\t' || c == '\r')
          c = ' ';
      }
    }
    return value;
  }
  return QByteArray();
}

QByteArray BoundedXmlReader::text() const {
  if (m_textRaw) {
    // CDATA: only the line ends are normalised.
    const QByteArrayView raw(m_buf.constData() + m_textAt, m_textSize);
    if (!raw.contains('\r'))
      return QByteArray::fromRawData(raw.data(), raw.size());
    QByteArray out = raw.toByteArray();
    // Pairs go first; replacing single returns before them would turn each pair into two line
    // ends.
    out.replace("\r\n", "\n");
    out.replace('\r', '\n');
    return out;
  }
  return decoded(m_textAt, m_textSize);
}

QByteArray BoundedXmlReader::decoded(qsizetype at, qsizetype size) const {
  const char *p = m_buf.constData() + at;
  // With nothing to replace, the result points straight into the buffer and costs no copy.
  if (!std::memchr(p, '&', size_t(size)) && !std::memchr(p, '\r', size_t(size)))
    return QByteArray::fromRawData(p, size);
  QByteArray out;
  out.reserve(size);
  for (qsizetype i = 0; i < size; ++i) {
    const char c = p[i];
    if (c == '\r') {
      out.append('\n');
      if (i + 1 < size && p[i + 1] == '\n')
        ++i;
      continue;
    }
    if (c != '&') {
      out.append(c);
      continue;
    }
    // The longest reference accepted, "#x" with 8 digits and ";", takes 11 bytes, so a missing
    // semicolon shows within this window.
    const QByteArrayView rest(p + i + 1, std::min<qsizetype>(size - i - 1, 12));
    const qsizetype semi = rest.indexOf(';');
    if (semi <= 0)
      fail(QStringLiteral("引用没有结束"));
    const QByteArrayView ref = rest.first(semi);
    if (ref == "lt") {
      out.append('<');
    } else if (ref == "gt") {
      out.append('>');
    } else if (ref == "amp") {
      out.append('&');
    } else if (ref == "quot") {
      out.append('"');
    } else if (ref == "apos") {
      out.append('\'');
    } else if (ref.startsWith('#')) {
      const bool hex = ref.size() > 1 && ref[1] == 'x';
      const QByteArrayView digits = ref.sliced(hex ? 2 : 1);
      // Eight digits cannot overflow 32 bits, even as FFFFFFFF, so the range test on the sum can
      // be relied on.
      bool ok = !digits.isEmpty() && digits.size() <= 8;
      uint code = 0;
      for (char d : digits) {
        int v = -1;
        if (d >= '0' && d <= '9')
          v = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
          v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
          v = d - 'A' + 10;
        if (v < 0) {
          ok = false;
          break;
        }
        code = code * (hex ? 16 : 10) + uint(v);
      }
      if (!ok || !isXmlChar(code))
        fail(QStringLiteral("字符引用无效"));
      appendUtf8(out, char32_t(code));
    } else {
      fail(QStringLiteral("未知的实体引用 &%1;").arg(QString::fromUtf8(ref)));
    }
    // Passes the name and the semicolon, and the loop's own step passes the "&": for "&lt;" that
    // is 3 + 1 bytes. The replacement is not read again, so "&amp;lt;" gives "&lt;".
    i += semi + 1;
  }
  return out;
}

QByteArray BoundedXmlReader::elementText(qsizetype maxBytes) {
  // Called right after StartElement, when the depth already counts this element. A child's end
  // leaves the depth at this level or deeper, so only the element's own end goes below it. Text
  // inside children is gathered too.
  const int level = m_depth;
  QByteArray out;
  for (;;) {
    const Token t = next();
    if (t == Token::Text) {
      const QByteArray piece = text();
      if (out.size() + piece.size() > maxBytes)
        fail(QStringLiteral("文本过长"));
      // A piece that points into the buffer is copied, because the following next() may move those
      // bytes.
      if (out.isEmpty())
        out = piece.isDetached() ? piece : QByteArray(piece.constData(), piece.size());
      else
        out.append(piece);
    } else if ((t == Token::EndElement && m_depth < level) || t == Token::EndDocument) {
      return out;
    }
  }
}

// Uses the same depth test as elementText and leaves the reader just past the element's end. The
// content still goes through next(), so mismatched tags and excess depth raise errors here as
// well.
void BoundedXmlReader::skipElement() {
  const int level = m_depth;
  for (;;) {
    const Token t = next();
    if ((t == Token::EndElement && m_depth < level) || t == Token::EndDocument)
      return;
  }
}
