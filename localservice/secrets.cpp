/*
 * Makes the service's random secrets and hashes with OpenSSL and Qt. Tokens, codes and passwords
 * draw on randomBytes and differ in how they turn its bytes into text. A failed OpenSSL call
 * raises, so the zero-filled buffers never reach a caller.
 */
#include "localservice/secrets.h"

#include "foundation/kwerror.h"

#include <QCryptographicHash>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace Secrets {

QByteArray passwordHash(const QString &password, const QByteArray &salt, int iterations) {
  const QByteArray pw = password.toUtf8();
  QByteArray out(32, '\0');
  if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()),
                        reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                        iterations, EVP_sha256(), int(out.size()),
                        reinterpret_cast<unsigned char *>(out.data())) != 1)
    kwRaise(QStringLiteral("PBKDF2"));
  return out;
}

bool sameBytes(const QByteArray &a, const QByteArray &b) {
  // The size test comes first because CRYPTO_memcmp reads a.size() bytes from both arrays.
  return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray randomBytes(int count) {
  QByteArray out(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
    kwRaise(QStringLiteral("RAND_bytes"));
  return out;
}

QString newToken() {
  return QString::fromLatin1(randomBytes(16).toHex());
}

QString newSmsCode() {
  const QByteArray b = randomBytes(4);
  quint32 v = 0;
  for (char c : b)
    v = (v << 8) | quint8(c);
  // Padding keeps leading zeros: bytes 00 00 00 2A make v 42 and the code 000042.
  return QStringLiteral("%1").arg(v % 1000000, 6, 10, QLatin1Char('0'));
}

QString newPassword() {
  // Letters and digits that cannot be mistaken for each other (no 0/o, 1/l/i).
  static const char kAlphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
  constexpr int kSize = sizeof kAlphabet - 1;
  QString out;
  while (out.size() < 10) {
    for (const char c : randomBytes(16)) {
      const int v = quint8(c);
      // kSize is 31 and 256 % 31 is 8, so bytes 248 to 255 are dropped; kept, they would make the
      // first eight characters likelier.
      if (v < 256 - 256 % kSize && out.size() < 10)
        out += QLatin1Char(kAlphabet[v % kSize]);
    }
  }
  return out;
}

QString sha256Hex(const QString &text) {
  return QString::fromLatin1(
      QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace Secrets
