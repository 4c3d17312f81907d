#include "foundation/ansitext.h"

#include "foundation/kwerror.h"

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace {

// One iconv conversion, freed on scope exit.
class Iconv {
public:
  Iconv(const char *to, const char *from) : m_cd(iconv_open(to, from)) {
    if (m_cd == reinterpret_cast<iconv_t>(-1))
      kwRaise(QStringLiteral("iconv_open(%1, %2)")
                  .arg(QString::fromLatin1(to), QString::fromLatin1(from)));
  }
  ~Iconv() { iconv_close(m_cd); }
  Iconv(const Iconv &) = delete;
  Iconv &operator=(const Iconv &) = delete;

  // Converts in as far as it can; gives the number of input bytes used. Resets the state
  // first, so every call is a conversion of its own.
  size_t convert(const QByteArray &in, qsizetype from, QByteArray &out) {
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    char *src = const_cast<char *>(in.constData()) + from;
    size_t srcLeft = size_t(in.size() - from);
    const size_t start = srcLeft;
    char buffer[256];
    while (srcLeft > 0) {
      char *dst = buffer;
      size_t dstLeft = sizeof buffer;
      const size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, qsizetype(dst - buffer));
      if (rc == size_t(-1) && errno != E2BIG)
        break;
    }
    return start - srcLeft;
  }

private:
  iconv_t m_cd;
};

} // namespace

QByteArray ansiFromText(const QString &text, bool *ok) {
  Iconv cv("GBK", "UTF-8");
  const QByteArray utf8 = text.toUtf8();
  QByteArray out;
  bool all = true;
  qsizetype at = 0;
  while (at < utf8.size()) {
    at += qsizetype(cv.convert(utf8, at, out));
    if (at < utf8.size()) {
      // A character GBK cannot hold (or a lone surrogate): one "?" for the whole character.
      all = false;
      out.append('?');
      ++at;
      while (at < utf8.size() && (uchar(utf8.at(at)) & 0xC0) == 0x80)
        ++at;
    }
  }
  if (ok)
    *ok = all;
  return out;
}

QString textFromAnsi(const QByteArray &bytes) {
  Iconv cv("UTF-8", "GBK");
  QByteArray utf8;
  qsizetype at = 0;
  while (at < bytes.size()) {
    at += qsizetype(cv.convert(bytes, at, utf8));
    if (at < bytes.size()) {
      utf8.append("\xEF\xBF\xBD"); // U+FFFD
      ++at;
    }
  }
  return QString::fromUtf8(utf8);
}
