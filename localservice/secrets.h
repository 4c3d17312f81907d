#pragma once
// Password hashes, session tokens and codes of the local service (OpenSSL).

#include <QByteArray>
#include <QString>

namespace Secrets {
constexpr int kPbkdf2Iterations = 100000;
// PBKDF2-HMAC-SHA256, 32 bytes.
QByteArray passwordHash(const QString &password, const QByteArray &salt, int iterations);
// Compares in constant time.
bool sameBytes(const QByteArray &a, const QByteArray &b);
// Cryptographically random bytes.
QByteArray randomBytes(int count);
// A random token of 32 hexadecimal digits.
QString newToken();
// A random code of six decimal digits.
QString newSmsCode();
// A random password of ten lower-case letters and digits, easy to read off a message.
QString newPassword();
// SHA-256 of the UTF-8 bytes, as hexadecimal.
QString sha256Hex(const QString &text);
} // namespace Secrets
