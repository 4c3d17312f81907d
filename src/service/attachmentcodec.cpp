#include "service/attachmentcodec.h"

#include "foundation/kwerror.h"
#include "foundation/textrules.h"
#include "foundation/wholefile.h"

#include <QFile>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

QByteArray zlibCompress(const QByteArray &bytes) {
  uLong bound = compressBound(uLong(bytes.size()));
  QByteArray out(qsizetype(bound), Qt::Uninitialized);
  uLongf outLen = bound;
  int rc = compress2(reinterpret_cast<Bytef *>(out.data()), &outLen,
                     reinterpret_cast<const Bytef *>(bytes.constData()), uLong(bytes.size()),
                     Z_DEFAULT_COMPRESSION);
  if (rc != Z_OK)
    kwRaise(QStringLiteral("zlibCompress"));
  out.truncate(qsizetype(outLen));
  return out;
}

namespace {

// Inflates one zlib stream piece by piece into sink, at most maxBytes in all.
void inflateInto(const QByteArray &stream, qint64 maxBytes,
                 const std::function<void(const char *, qsizetype)> &sink) {
  if (quint64(stream.size()) > std::numeric_limits<uInt>::max())
    kwRaise(QStringLiteral("压缩数据过大"));
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK)
    kwRaise(QStringLiteral("zlibInflate"));
  struct Guard {
    z_stream *s;
    ~Guard() { inflateEnd(s); }
  } guard{&zs};

  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
  zs.avail_in = uInt(stream.size());
  constexpr qsizetype kChunk = 64 * 1024;
  char buffer[kChunk];
  qint64 total = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (total >= maxBytes) {
      // Full: the stream may still end here without producing another byte.
      Bytef probe = 0;
      zs.next_out = &probe;
      zs.avail_out = 1;
      rc = inflate(&zs, Z_NO_FLUSH);
      if (rc == Z_STREAM_END && zs.avail_out == 1)
        break;
      kwRaise(QStringLiteral("压缩数据展开后超过上限"));
    }
    const qsizetype room = qsizetype(qMin<qint64>(kChunk, maxBytes - total));
    zs.next_out = reinterpret_cast<Bytef *>(buffer);
    zs.avail_out = uInt(room);
    rc = inflate(&zs, Z_NO_FLUSH);
    const qsizetype produced = room - qsizetype(zs.avail_out);
    total += produced;
    if (produced > 0)
      sink(buffer, produced);
    if (rc == Z_STREAM_END)
      break;
    if (rc == Z_BUF_ERROR && zs.avail_in == 0)
      kwRaise(QStringLiteral("压缩数据不完整"));
    if (rc != Z_OK && rc != Z_BUF_ERROR)
      kwRaise(QStringLiteral("压缩数据损坏"));
  }
  if (zs.avail_in != 0)
    kwRaise(QStringLiteral("压缩数据之后有多余字节"));
}

// The text of a document as it arrives (FF FE + UTF-16LE, otherwise Latin-1), turned into
// the UTF-8 that QJsonDocument parses, with the document's shape checked on the way: more
// than kMaxJsonValues values or arrays and objects nested deeper than kMaxJsonDepth are
// refused before anything is built. Strings are skipped by their quotes; in UTF-8 the bytes
// of a multi-byte character never look like the ASCII characters the check looks at.
class JsonText {
public:
  void feed(const char *data, qsizetype size) {
    const auto *p = reinterpret_cast<const uchar *>(data);
    const qsizetype from = m_utf8.size();
    qsizetype i = 0;
    if (m_start) {
      // The first two bytes tell the encoding.
      while (i < size && m_head.size() < 2)
        m_head.append(char(p[i++]));
      if (m_head.size() < 2)
        return;
      m_start = false;
      m_utf16 = uchar(m_head[0]) == 0xFF && uchar(m_head[1]) == 0xFE;
      if (!m_utf16) {
        for (char c : std::as_const(m_head))
          latin1(uchar(c));
      }
    }
    if (m_utf16) {
      for (; i < size; ++i) {
        if (!m_hasLow) {
          m_low = p[i];
          m_hasLow = true;
          continue;
        }
        m_hasLow = false;
        unit(char16_t(m_low | (p[i] << 8)));
      }
    } else {
      for (; i < size; ++i)
        latin1(p[i]);
    }
    check(from);
  }

  // The document; a null document when the text is not one strict JSON document.
  QJsonDocument finish() {
    if (m_start) {
      const qsizetype from = m_utf8.size();
      for (char c : std::as_const(m_head))
        latin1(uchar(c));
      check(from);
    }
    if (m_utf16 && m_hasLow)
      return {}; // half a character at the end
    if (m_high)
      appendCode(0xFFFD);
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(m_utf8, &err);
    if (err.error != QJsonParseError::NoError)
      return {};
    return doc;
  }

private:
  void latin1(uchar c) { appendCode(c); }
  void unit(char16_t u) {
    if (m_high) {
      const char16_t high = m_high;
      m_high = 0;
      if (QChar::isLowSurrogate(u)) {
        appendCode(QChar::surrogateToUcs4(high, u));
        return;
      }
      appendCode(0xFFFD); // a lone high surrogate, as QString::toUtf8 writes it
    }
    if (QChar::isHighSurrogate(u))
      m_high = u;
    else if (QChar::isLowSurrogate(u))
      appendCode(0xFFFD);
    else
      appendCode(u);
  }
  void appendCode(char32_t c) { appendUtf8(m_utf8, c); }

  // The shape of the UTF-8 bytes from position from on.
  void check(qsizetype from) {
    const char *p = m_utf8.constData();
    for (qsizetype i = from; i < m_utf8.size(); ++i) {
      const char c = p[i];
      if (m_inString) {
        if (m_escape)
          m_escape = false;
        else if (c == '\\')
          m_escape = true;
        else if (c == '"')
          m_inString = false;
        continue;
      }
      switch (c) {
      case '"':
        if (!m_expectKey)
          value();
        m_expectKey = false;
        m_inString = true;
        m_inAtom = false;
        break;
      case '{':
      case '[':
        value();
        if (m_depth >= kMaxJsonDepth)
          kwRaise(QStringLiteral("文档的数组和对象嵌套超过 %1 层，无法读取。").arg(kMaxJsonDepth));
        m_isObject[m_depth++] = c == '{';
        m_expectKey = c == '{';
        m_inAtom = false;
        break;
      case '}':
      case ']':
        if (m_depth > 0)
          --m_depth;
        m_expectKey = false;
        m_inAtom = false;
        break;
      case ',':
        m_expectKey = m_depth > 0 && m_isObject[m_depth - 1];
        m_inAtom = false;
        break;
      case ':':
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        m_inAtom = false;
        break;
      default:
        if (!m_inAtom) {
          value();
          m_inAtom = true;
        }
      }
    }
  }
  void value() {
    if (++m_values > kMaxJsonValues)
      kwRaise(QStringLiteral("文档含有超过 %1 个值，无法读取。").arg(kMaxJsonValues));
  }

  QByteArray m_utf8;
  QByteArray m_head;
  bool m_start = true;
  bool m_utf16 = false;
  bool m_hasLow = false;
  uchar m_low = 0;
  char16_t m_high = 0;
  // The shape check.
  qint64 m_values = 0;
  int m_depth = 0;
  bool m_isObject[kMaxJsonDepth] = {};
  bool m_inString = false;
  bool m_escape = false;
  bool m_expectKey = false;
  bool m_inAtom = false;
};

} // namespace

QByteArray zlibInflate(const QByteArray &stream, qint64 maxBytes) {
  QByteArray out;
  inflateInto(stream, maxBytes,
              [&out](const char *data, qsizetype size) { out.append(data, size); });
  return out;
}

namespace {

// The UTF-16 of UTF-8 text, piece by piece, to sink as FF FE + UTF-16LE bytes: never the whole
// text as UTF-16 at once. Pieces end at character boundaries, so the result is that of
// converting the text whole.
void utf16Pieces(const QByteArray &utf8, const std::function<void(const char *, qsizetype)> &sink) {
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "QString's storage is written as UTF-16LE");
  sink("\xFF\xFE", 2);
  constexpr qsizetype kPiece = qsizetype(1) << 20;
  const char *p = utf8.constData();
  const qsizetype size = utf8.size();
  qsizetype at = 0;
  while (at < size) {
    qsizetype end = std::min(size, at + kPiece);
    // Back to the lead byte of a character cut in two (at most three continuation bytes).
    for (int k = 0; k < 3 && end < size && end > at && (uchar(p[end]) & 0xC0) == 0x80; ++k)
      --end;
    const QString piece = QString::fromUtf8(p + at, end - at);
    sink(reinterpret_cast<const char *>(piece.utf16()), piece.size() * 2);
    at = end;
  }
}

} // namespace

QJsonDocument jsonFromText(const QByteArray &text) {
  JsonText json;
  json.feed(text.constData(), text.size());
  return json.finish();
}

QByteArray JsonToAttachment(const QJsonDocument &doc) {
  // Deflated as the UTF-16 text is made: the text of a large task is never held whole as
  // UTF-16 (twice its UTF-8 size, and once more in the buffer handed to zlib).
  const QByteArray utf8 = doc.toJson(QJsonDocument::Indented);
  z_stream zs{};
  if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK)
    kwRaise(QStringLiteral("zlibCompress"));
  struct Guard {
    z_stream *s;
    ~Guard() { deflateEnd(s); }
  } guard{&zs};
  QByteArray out;
  constexpr qsizetype kChunk = 256 * 1024;
  const auto deflateSome = [&](const char *data, qsizetype n, int flush) {
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    zs.avail_in = uInt(n);
    int rc = Z_OK;
    do {
      const qsizetype used = out.size();
      out.resize(used + kChunk);
      zs.next_out = reinterpret_cast<Bytef *>(out.data() + used);
      zs.avail_out = uInt(kChunk);
      rc = deflate(&zs, flush);
      if (rc == Z_STREAM_ERROR)
        kwRaise(QStringLiteral("zlibCompress"));
      out.resize(used + kChunk - qsizetype(zs.avail_out));
    } while (zs.avail_in > 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
  };
  utf16Pieces(utf8, [&](const char *data, qsizetype n) { deflateSome(data, n, Z_NO_FLUSH); });
  deflateSome(nullptr, 0, Z_FINISH);
  out.squeeze();
  return out;
}

QJsonDocument AttachmentToJson(const QByteArray &attachment) {
  // The inflated text is never held whole: it is converted and checked as it arrives.
  JsonText json;
  inflateInto(attachment, kMaxInflatedBytes,
              [&json](const char *data, qsizetype size) { json.feed(data, size); });
  return json.finish();
}

QJsonDocument LoadCompressedJsonFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    kwRaise(QStringLiteral("无法读取文件 ") + path);
  if (f.size() > kMaxInflatedBytes)
    kwRaise(QStringLiteral("文件过大 ") + path);
  return AttachmentToJson(f.readAll());
}

void SaveCompressedJsonFile(const QString &path, const QJsonDocument &doc) {
  QString error;
  if (!WriteWholeFile(path, JsonToAttachment(doc), &error, true, FileAccess::OwnerOnly))
    kwRaise(error);
}
