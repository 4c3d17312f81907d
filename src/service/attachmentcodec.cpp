#include "service/attachmentcodec.h"

#include "foundation/kwerror.h"
#include "foundation/wholefile.h"

#include <QFile>
#include <zlib.h>

#include <limits>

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

QByteArray zlibInflate(const QByteArray &stream, qint64 maxBytes) {
  if (quint64(stream.size()) > std::numeric_limits<uInt>::max())
    kwRaise(QStringLiteral("压缩数据过大"));
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK)
    kwRaise(QStringLiteral("zlibInflate"));
  struct Guard {
    z_stream *s;
    ~Guard() { inflateEnd(s); }
  } guard{&zs};

  QByteArray out;
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
  zs.avail_in = uInt(stream.size());
  constexpr qsizetype kChunk = 64 * 1024;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    qsizetype have = out.size();
    if (have >= maxBytes) {
      // Full: the stream may still end here without producing another byte.
      Bytef probe = 0;
      zs.next_out = &probe;
      zs.avail_out = 1;
      rc = inflate(&zs, Z_NO_FLUSH);
      if (rc == Z_STREAM_END && zs.avail_out == 1)
        break;
      kwRaise(QStringLiteral("压缩数据展开后超过上限"));
    }
    qsizetype grow = qsizetype(qMin<qint64>(kChunk, maxBytes - have));
    out.resize(have + grow);
    zs.next_out = reinterpret_cast<Bytef *>(out.data() + have);
    zs.avail_out = uInt(grow);
    rc = inflate(&zs, Z_NO_FLUSH);
    out.resize(have + grow - qsizetype(zs.avail_out));
    if (rc == Z_STREAM_END)
      break;
    if (rc == Z_BUF_ERROR && zs.avail_in == 0)
      kwRaise(QStringLiteral("压缩数据不完整"));
    if (rc != Z_OK && rc != Z_BUF_ERROR)
      kwRaise(QStringLiteral("压缩数据损坏"));
  }
  if (zs.avail_in != 0)
    kwRaise(QStringLiteral("压缩数据之后有多余字节"));
  return out;
}

QByteArray jsonToUtf16Text(const QJsonDocument &doc) {
  // QJsonDocument writes UTF-8 with non-ASCII characters as themselves.
  const QString text = QString::fromUtf8(doc.toJson(QJsonDocument::Indented));
  QByteArray out;
  out.reserve(2 + text.size() * 2);
  out.append(char(0xFF));
  out.append(char(0xFE));
  for (QChar c : text) {
    char16_t u = c.unicode();
    out.append(char(u & 0xFF));
    out.append(char(u >> 8));
  }
  return out;
}

QJsonDocument jsonFromText(const QByteArray &text) {
  QString s;
  if (text.size() >= 2 && uchar(text[0]) == 0xFF && uchar(text[1]) == 0xFE) {
    const qsizetype units = (text.size() - 2) / 2;
    s.resize(units);
    const uchar *p = reinterpret_cast<const uchar *>(text.constData()) + 2;
    for (qsizetype i = 0; i < units; ++i)
      s[i] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
    if ((text.size() - 2) % 2 != 0)
      return {};
  } else {
    s = QString::fromLatin1(text);
  }
  QJsonParseError err{};
  QJsonDocument doc = QJsonDocument::fromJson(s.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError)
    return {};
  return doc;
}

QByteArray JsonToAttachment(const QJsonDocument &doc) {
  return zlibCompress(jsonToUtf16Text(doc));
}

QJsonDocument AttachmentToJson(const QByteArray &attachment) {
  return jsonFromText(zlibInflate(attachment));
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
  if (!WriteWholeFile(path, JsonToAttachment(doc), &error, true))
    kwRaise(error);
}
