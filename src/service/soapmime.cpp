/*
 * Packs a SoapMessage into an HTTP body with its content type, and unpacks one again. Without
 * attachments the body is the bare XML; with them it is multipart/related, with the envelope first
 * and each attachment as a binary part whose Content-ID matches a "cid:" reference in the
 * envelope. Reading runs in stages: partSpans finds the byte ranges of the parts, readPart splits
 * each into headers and decoded content, and decodeSoapBody parses the root part and attaches the
 * others. rootEnvelopeOfPrefix uses the same stages on a body that has only partly arrived.
 */
#include "service/soapmime.h"

#include "foundation/randomsource.h"
#include "service/soaperror.h"

#include <QList>

namespace {

[[noreturn]] void badBody(const QString &why) {
  throw SoapFaultError(QStringLiteral("SOAP-ENV:Client"), why);
}

const QByteArray kCrlf = QByteArrayLiteral("\r\n");
const QByteArray kRootId = QByteArrayLiteral("soap-envelope@kw");

// The result has 5 + 32 = 37 characters, within the 70 that usableBoundary accepts. The number 36
// must match the count of characters in digits.
QByteArray randomBoundary() {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  QByteArray b = QByteArrayLiteral("=_kw_");
  for (int i = 0; i < 32; ++i)
    b += digits[RandomSource::below(36)];
  return b;
}

struct Part {
  QList<QPair<QByteArray, QByteArray>> headers; // lower-case name, value
  QByteArray body;

  // The name must be passed in lower case, as readPart stores it. The first header of that name
  // wins, and a missing one looks the same as an empty one.
  QByteArray header(const QByteArray &name) const {
    for (const auto &h : headers)
      if (h.first == name)
        return h.second;
    return {};
  }
};

QByteArray stripAngles(QByteArray id) {
  id = id.trimmed();
  if (id.startsWith('<') && id.endsWith('>'))
    id = id.mid(1, id.size() - 2);
  return id;
}

// Takes the bytes between two delimiters, without the delimiters themselves. Only the first blank
// line separates headers from content, so later ones belong to the content.
Part readPart(QByteArrayView raw) {
  Part p;
  qsizetype headerEnd = raw.indexOf("\r\n\r\n");
  qsizetype bodyStart = 0;
  if (raw.startsWith(kCrlf)) {
    bodyStart = 2; // no headers at all
  } else {
    if (headerEnd < 0)
      badBody(QStringLiteral("MIME part without the end of its headers"));
    bodyStart = headerEnd + 4;
    const QList<QByteArray> lines = raw.first(headerEnd).toByteArray().split('\n');
    for (QByteArray line : lines) {
      if (line.endsWith('\r'))
        line.chop(1);
      if (line.isEmpty())
        continue;
      // A line starting with a blank continues the previous header: "Content-Type: text/xml;"
      // followed by " charset=utf-8" is stored as the single value "text/xml; charset=utf-8".
      if ((line[0] == ' ' || line[0] == '\t') && !p.headers.isEmpty()) {
        p.headers.last().second += ' ' + line.trimmed(); // folded header line
        continue;
      }
      qsizetype colon = line.indexOf(':');
      // Covers both a line without a colon (-1) and one with an empty name (0).
      if (colon <= 0)
        badBody(QStringLiteral("malformed MIME header"));
      p.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
  }
  p.body = raw.sliced(bodyStart).toByteArray();
  const QByteArray cte = p.header("content-transfer-encoding").toLower();
  if (cte == "base64") {
    // With the abort flag a bad character makes the decoding fail; by default Qt would skip it and
    // return altered bytes.
    auto r = QByteArray::fromBase64Encoding(p.body, QByteArray::AbortOnBase64DecodingErrors |
                                                        QByteArray::Base64Encoding);
    if (!r)
      badBody(QStringLiteral("MIME part with broken base64"));
    p.body = r.decoded;
  } else if (!cte.isEmpty() && cte != "binary" && cte != "8bit" && cte != "7bit") {
    badBody(QStringLiteral("unsupported Content-Transfer-Encoding"));
  }
  return p;
}

} // namespace

QByteArray mimeTypeOf(const QByteArray &contentType) {
  qsizetype semi = contentType.indexOf(';');
  return (semi < 0 ? contentType : contentType.left(semi)).trimmed().toLower();
}

// Walks the parameters from one semicolon to the next and returns the first whose name matches in
// any letter case. An absent parameter gives an empty value.
QByteArray mimeParameter(const QByteArray &contentType, const QByteArray &name) {
  qsizetype i = contentType.indexOf(';');
  while (i >= 0 && i < contentType.size()) {
    ++i;
    while (i < contentType.size() && (contentType[i] == ' ' || contentType[i] == '\t'))
      ++i;
    qsizetype eq = contentType.indexOf('=', i);
    if (eq < 0)
      return {};
    const QByteArray key = contentType.mid(i, eq - i).trimmed().toLower();
    QByteArray value;
    qsizetype j = eq + 1;
    // Inside quotes a semicolon is part of the value, and a backslash makes the next character
    // literal. For boundary="a;b" the value is a;b, and the search for the next parameter starts
    // after the closing quote.
    if (j < contentType.size() && contentType[j] == '"') {
      ++j;
      while (j < contentType.size() && contentType[j] != '"') {
        if (contentType[j] == '\\' && j + 1 < contentType.size())
          ++j;
        value += contentType[j++];
      }
      j = contentType.indexOf(';', j);
    } else {
      qsizetype semi = contentType.indexOf(';', j);
      value = contentType.mid(j, semi < 0 ? -1 : semi - j).trimmed();
      j = semi;
    }
    if (key == name.toLower())
      return value;
    i = j;
  }
  return {};
}

SoapHttpBody encodeSoapBody(const SoapMessage &message) {
  const QByteArray xml = message.toXml();
  if (message.attachments().isEmpty())
    return {QByteArrayLiteral("text/xml; charset=utf-8"), xml};

  QByteArray boundary;
  // The parts are written as raw bytes without escaping, so a boundary occurring inside one could
  // cut it short. A new one is drawn until neither the XML nor an attachment contains it.
  for (;;) {
    boundary = randomBoundary();
    bool clash = xml.contains(boundary);
    for (auto it = message.attachments().cbegin(); !clash && it != message.attachments().cend();
         ++it)
      clash = it.value().contains(boundary);
    if (!clash)
      break;
  }
  QByteArray body;
  body += "--" + boundary + kCrlf;
  body += "Content-Type: text/xml; charset=utf-8" + kCrlf;
  body += "Content-Transfer-Encoding: binary" + kCrlf;
  body += "Content-ID: <" + kRootId + ">" + kCrlf + kCrlf;
  body += xml;
  for (auto it = message.attachments().cbegin(); it != message.attachments().cend(); ++it) {
    // The line break before the dashes belongs to the delimiter and not to the attachment, so the
    // content comes back byte for byte, even if it ends in a line break itself.
    body += kCrlf + "--" + boundary + kCrlf;
    body += "Content-Type: application/octet-stream" + kCrlf;
    body += "Content-Transfer-Encoding: binary" + kCrlf;
    body += "Content-ID: <" + it.key().toUtf8() + ">" + kCrlf + kCrlf;
    body += it.value();
  }
  body += kCrlf + "--" + boundary + "--" + kCrlf;
  // The boundary contains "=", which a MIME parameter may carry only inside quotes.
  const QByteArray type = "multipart/related; type=\"text/xml\"; start=\"<" + kRootId +
                          ">\"; boundary=\"" + boundary + "\"";
  return {type, body};
}

namespace {

// MIME limits a boundary to 70 characters. An empty one would reduce the delimiter to a line break
// and two dashes, which ordinary content can contain.
QByteArray usableBoundary(const QByteArray &contentType) {
  const QByteArray boundary = mimeParameter(contentType, "boundary");
  if (boundary.isEmpty() || boundary.size() > 70)
    badBody(QStringLiteral("multipart/related without a usable boundary"));
  return boundary;
}

// Where the parts of a multipart body lie: each part's raw bytes (headers and content) as
// [begin, end). Raises for a malformed body; a prefix of a body (prefix set) gives the parts
// it holds whole and stops where it ends.
QList<QPair<qsizetype, qsizetype>> partSpans(QByteArrayView body, const QByteArray &boundary,
                                             bool prefix) {
  const QByteArray dash = "--" + boundary;
  const QByteArray delimiter = kCrlf + dash;
  QList<QPair<qsizetype, qsizetype>> spans;
  // Handles running out of data: for a whole body that is an error, for a prefix it yields the
  // parts completed so far.
  auto ends = [&](const QString &why) {
    if (!prefix)
      badBody(why);
    return spans;
  };

  // The first boundary may open the body or follow a preamble line.
  qsizetype pos = 0;
  if (body.startsWith(dash)) {
    pos = dash.size();
  } else {
    pos = body.indexOf(delimiter);
    if (pos < 0)
      return ends(QStringLiteral("multipart body without its boundary"));
    pos += delimiter.size();
  }
  auto at = [&body](qsizetype i, const char *two) {
    return i + 2 <= body.size() && body.sliced(i, 2) == QByteArrayView(two, 2);
  };
  // With boundary B, the body "--B", CR LF, "H", CR LF, "--B--" starts at pos 3 and moves to 5
  // after the line break. The delimiter is found at 6, giving the span [5, 6), and pos becomes 11,
  // where "--" ends the loop. Anything after that is ignored.
  for (;;) {
    // After a boundary: "--" closes, otherwise optional blanks and CR LF open a part.
    if (at(pos, "--"))
      return spans;
    while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t'))
      ++pos;
    // Fewer than two bytes are left, so the line cannot be judged yet; in a prefix that is no
    // error.
    if (prefix && pos + 2 > body.size())
      return spans;
    if (!at(pos, "\r\n"))
      badBody(QStringLiteral("malformed multipart boundary line"));
    pos += 2;
    // A delimiter counts only when "--" or (blanks and) CR LF follow it; a run that merely
    // begins like it ("--boundaryX") is part of the content.
    qsizetype next = pos;
    for (;;) {
      next = body.indexOf(delimiter, next);
      if (next < 0)
        return ends(QStringLiteral("multipart body ends before its closing boundary"));
      qsizetype after = next + delimiter.size();
      if (at(after, "--"))
        break;
      while (after < body.size() && (body[after] == ' ' || body[after] == '\t'))
        ++after;
      if (at(after, "\r\n"))
        break;
      if (prefix && after + 2 > body.size())
        return spans; // the delimiter's line is not all there yet
      // The match was only content that looks like a delimiter, so the search resumes one byte
      // further on.
      next += 1;
    }
    // A part that starts directly with CR LF has no headers; keep that CR LF visible.
    spans.append({pos, next});
    pos = next + delimiter.size();
  }
}

} // namespace

// Returns nullopt when the type is not multipart/related or the first part has not arrived
// completely, so a caller can try again with more bytes. Malformed input raises an error instead.
std::optional<QByteArray> rootEnvelopeOfPrefix(const QByteArray &contentType,
                                               const QByteArray &prefix) {
  if (mimeTypeOf(contentType) != "multipart/related")
    return std::nullopt;
  const QList<QPair<qsizetype, qsizetype>> spans =
      partSpans(prefix, usableBoundary(contentType), true);
  if (spans.isEmpty())
    return std::nullopt;
  const Part root = readPart(QByteArrayView(prefix).sliced(
      spans.first().first, spans.first().second - spans.first().first));
  const QByteArray start = stripAngles(mimeParameter(contentType, "start"));
  // Stricter than decodeSoapBody, which finds the start part at any position: with only a prefix
  // at hand, the envelope has to be the first part.
  if (!start.isEmpty() && stripAngles(root.header("content-id")) != start)
    badBody(QStringLiteral("multipart body whose first part is not its start part"));
  return root.body;
}

SoapMessage decodeSoapBody(const QByteArray &contentType, const QByteArray &body) {
  if (body.size() > kMaxSoapBodyBytes)
    badBody(QStringLiteral("message too large"));
  const QByteArray type = mimeTypeOf(contentType);
  if (type != "multipart/related")
    return SoapMessage::fromXml(body);

  QList<Part> parts;
  for (const auto &span : partSpans(body, usableBoundary(contentType), false))
    parts.append(readPart(QByteArrayView(body).sliced(span.first, span.second - span.first)));
  if (parts.isEmpty())
    badBody(QStringLiteral("multipart body without parts"));

  QByteArray start = stripAngles(mimeParameter(contentType, "start"));
  qsizetype rootIndex = 0;
  if (!start.isEmpty()) {
    // The value -1 marks "not found". Without a start parameter the first part is the root; if
    // several parts carry the start identifier, the last one is taken.
    rootIndex = -1;
    for (qsizetype i = 0; i < parts.size(); ++i)
      if (stripAngles(parts[i].header("content-id")) == start)
        rootIndex = i;
    if (rootIndex < 0)
      badBody(QStringLiteral("multipart body without its start part"));
  }
  SoapMessage m = SoapMessage::fromXml(parts[rootIndex].body);
  QMap<QString, QByteArray> attachments;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i == rootIndex)
      continue;
    const QByteArray id = stripAngles(parts[i].header("content-id"));
    // A part without a Content-ID cannot be referenced from the envelope, so it is dropped. When
    // two parts share an identifier, the later one replaces the earlier.
    if (id.isEmpty())
      continue;
    attachments.insert(QString::fromUtf8(id), parts[i].body);
  }
  // fromXml fills in no attachments, so they have to be set here before attachment() can resolve a
  // reference.
  m.setAttachments(attachments);
  return m;
}
