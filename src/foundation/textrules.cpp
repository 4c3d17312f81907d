/*
 * Folds, compares and trims text, and turns numbers into text and back without using the locale.
 * The comparisons and the hash share one folding rule, so texts that compare equal also hash
 * equal. Parsing checks the strict grammar first and only then lets std::from_chars compute the
 * value; the QString version converts to bytes and hands over to the byte version. Formatting goes
 * through std::to_chars, with format00 rounding beforehand.
 */
#include "foundation/textrules.h"

#include <QHashFunctions>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {
inline QChar foldChar(QChar c) {
  ushort u = c.unicode();
  // The lower-case letters lie 32 above the capitals: 'A' is 65, 'a' is 97.
  return (u >= 'A' && u <= 'Z') ? QChar(ushort(u + 32)) : c;
}
} // namespace

QString foldAZ(const QString &s) {
  QString r = s;
  for (QChar &c : r)
    c = foldChar(c);
  return r;
}

bool sameText(const QString &a, const QString &b) {
  // Folding never changes the length, so different sizes settle the answer.
  if (a.size() != b.size())
    return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (foldChar(a[i]) != foldChar(b[i]))
      return false;
  return true;
}

int compareText(const QString &a, const QString &b) {
  // The first differing character decides; if the common part is equal, the shorter text comes
  // first, so "Ab" sorts before "abc".
  qsizetype n = qMin(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    ushort x = foldChar(a[i]).unicode(), y = foldChar(b[i]).unicode();
    if (x != y)
      return x < y ? -1 : 1;
  }
  if (a.size() == b.size())
    return 0;
  return a.size() < b.size() ? -1 : 1;
}

size_t hashText(const QString &s) {
  return qHash(foldAZ(s));
}

QString trimBlanks(const QString &s) {
  qsizetype b = 0, e = s.size();
  // In an all-blank text b reaches e here, the second loop does not run and the result is empty.
  while (b < e && s[b].unicode() <= 0x20)
    ++b;
  while (e > b && s[e - 1].unicode() <= 0x20)
    --e;
  return s.mid(b, e - b);
}

namespace {
// The strict number grammar over any sequence of characters (at(k) gives the k-th).
template <class At> bool strictNumber(qsizetype n, At at) {
  qsizetype i = 0;
  // The bound is tested before at(k), so looking past the end is just "no digit".
  auto digit = [&](qsizetype k) { return k < n && at(k) >= u'0' && at(k) <= u'9'; };
  if (i < n && (at(i) == u'+' || at(i) == u'-'))
    ++i;
  qsizetype intDigits = 0, fracDigits = 0;
  while (digit(i)) {
    ++i;
    ++intDigits;
  }
  if (i < n && at(i) == u'.') {
    ++i;
    while (digit(i)) {
      ++i;
      ++fracDigits;
    }
  }
  // One digit on either side of the point is enough; a lone sign, a lone "." and the empty text
  // fail.
  if (intDigits + fracDigits == 0)
    return false;
  if (i < n && (at(i) == u'e' || at(i) == u'E')) {
    ++i;
    if (i < n && (at(i) == u'+' || at(i) == u'-'))
      ++i;
    // An exponent mark needs digits after it: "1e" and "1e+" fail.
    if (!digit(i))
      return false;
    while (digit(i))
      ++i;
  }
  // Leftover characters mean failure, as with the blank in "12 ".
  return i == n;
}
} // namespace

bool isStrictNumber(const QString &s) {
  return strictNumber(s.size(), [&s](qsizetype k) { return s[k].unicode(); });
}

bool tryParseNumber(const QString &s, double &out) {
  if (!isStrictNumber(s))
    return false;
  // The grammar admits only ASCII, so Latin-1 is exact.
  return tryParseNumber(QByteArrayView(s.toLatin1()), out);
}

void appendUtf8(QByteArray &out, char32_t c) {
  if (c < 0x80) {
    out.append(char(c));
  } else if (c < 0x800) {
    out.append(char(0xC0 | (c >> 6)));
    out.append(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
    out.append(char(0xE0 | (c >> 12)));
    out.append(char(0x80 | ((c >> 6) & 0x3F)));
    out.append(char(0x80 | (c & 0x3F)));
  } else {
    out.append(char(0xF0 | (c >> 18)));
    out.append(char(0x80 | ((c >> 12) & 0x3F)));
    out.append(char(0x80 | ((c >> 6) & 0x3F)));
    out.append(char(0x80 | (c & 0x3F)));
  }
}

QByteArrayView trimmedBlanks(QByteArrayView s) {
  qsizetype b = 0, e = s.size();
  // Without the cast, bytes from 0x80 up would be negative where char is signed and be trimmed as
  // blanks.
  while (b < e && uchar(s[b]) <= 0x20)
    ++b;
  while (e > b && uchar(s[e - 1]) <= 0x20)
    --e;
  return s.sliced(b, e - b);
}

bool tryParseNumber(QByteArrayView s, double &out) {
  if (!strictNumber(s.size(), [&s](qsizetype k) { return char16_t(uchar(s[k])); }))
    return false;
  // from_chars does not take '+'.
  const char *first = s.data();
  const char *last = first + s.size();
  // Reading *first is valid because the grammar has already required at least one digit.
  if (*first == '+')
    ++first;
  double v = 0;
  auto [ptr, ec] = std::from_chars(first, last, v);
  // "1e999" passes the grammar but is out of range, so it fails here, before out is written.
  if (ec != std::errc() || ptr != last || !std::isfinite(v))
    return false;
  out = v;
  return true;
}

QString formatNumber(double v) {
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc())
    return QString();
  return QString::fromLatin1(buf, ptr - buf);
}

QString formatNumber15(double v) {
  // Fifteen digits hide binary noise: 0.1 + 0.2 gives "0.3", where formatNumber gives
  // "0.30000000000000004".
  char buf[64];
  // %.15g is locale-bound only for the decimal point; to_chars is not.
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  if (ec != std::errc())
    return QString();
  return QString::fromLatin1(buf, ptr - buf);
}

double roundHalfEven(double v, int decimals) {
  if (!std::isfinite(v))
    return v;
  double scale = std::pow(10.0, decimals);
  double x = v * scale;
  // Snap values that are a hair off an exact half because of binary representation
  // (2.675 * 100 = 267.49999999999997) onto the half they stand for.
  double r = std::nearbyint(x); // the default rounding mode is to nearest, ties to even
  double frac = x - std::floor(x);
  // For 2.675 the floor is 267, so 267.5 is rounded to the even 268 and the result is 2.68; plain
  // rounding of x would give 2.67.
  if (std::fabs(frac - 0.5) < 1e-9 * std::max(1.0, std::fabs(x)))
    r = std::nearbyint(std::floor(x) + 0.5);
  return r / scale;
}

QString format00(double v) {
  if (!std::isfinite(v))
    return QString();
  // Rounded first because to_chars works from the exact binary value and would print 2.675 as
  // "2.67".
  double r = roundHalfEven(v, 2);
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 2);
  if (ec != std::errc())
    return QString();
  QString out = QString::fromLatin1(buf, ptr - buf);
  // A small negative such as -0.004 rounds to negative zero, whose sign is dropped here.
  if (out == QLatin1String("-0.00"))
    out = QStringLiteral("0.00");
  return out;
}
