/*
 * Turns text into length-prefixed AES blocks written as hexadecimal digits, and back. Both
 * directions share the GBK conversion, the key preparation and one cipher routine in which a flag
 * selects encryption or decryption. The cipher runs without padding, so encryption fills the last
 * block itself. Decryption skips the stored length and finds the end of the text by its CR LF or
 * NUL, which is why encryption refuses a text that holds either.
 */
#include "foundation/aestextcodec.h"

#include "foundation/ansitext.h"
#include "foundation/kwerror.h"

#include <memory>
#include <openssl/evp.h>

namespace {

constexpr int kBlock = 16;

QByteArray keyBytes(const QString &keyText) {
  // The cut counts bytes, not characters: a 20-byte key loses its last 4 bytes, a 5-byte key gains
  // 11 zero bytes.
  QByteArray key = ansiFromText(keyText).left(kBlock);
  key.append(QByteArray(kBlock - key.size(), '\0'));
  return key;
}

QByteArray aes128Ecb(const QByteArray &key16, const QByteArray &data, bool encrypt) {
  if (key16.size() != kBlock)
    kwRaise(QStringLiteral("aes128Ecb: key size"));
  if (data.size() % kBlock != 0)
    kwRaise(encrypt ? QStringLiteral("Invalid buffer size for encryption")
                    : QStringLiteral("Invalid buffer size for decryption"));
  if (data.isEmpty())
    return {};
  // The smart pointer frees the context on every way out, including when kwRaise leaves the
  // function.
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  const auto *key = reinterpret_cast<const unsigned char *>(key16.constData());
  // With padding left on, OpenSSL would add a whole extra block to data that already fills its
  // blocks, and would expect one when decrypting.
  if (!ctx ||
      EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) !=
          1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
    kwRaise(QStringLiteral("aes128Ecb"));
  // One spare block gives the cipher calls room; the counts they report cut the result to its real
  // length below.
  QByteArray out(data.size() + kBlock, '\0');
  auto *dst = reinterpret_cast<unsigned char *>(out.data());
  int written = 0, last = 0;
  if (EVP_CipherUpdate(ctx.get(), dst, &written,
                       reinterpret_cast<const unsigned char *>(data.constData()),
                       int(data.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), dst + written, &last) != 1)
    kwRaise(QStringLiteral("aes128Ecb"));
  out.truncate(written + last);
  return out;
}

int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9')
    return u - u'0';
  if (u >= u'A' && u <= u'F')
    return u - u'A' + 10;
  if (u >= u'a' && u <= u'f')
    return u - u'a' + 10;
  return -1;
}

} // namespace

QByteArray aes128EcbEncrypt(const QByteArray &key16, const QByteArray &data) {
  return aes128Ecb(key16, data, true);
}

QByteArray aes128EcbDecrypt(const QByteArray &key16, const QByteArray &data) {
  return aes128Ecb(key16, data, false);
}

QString EncryptTextHex(const QString &plainText, const QString &keyText) {
  if (plainText.contains(QLatin1String("\r\n")) || plainText.contains(QChar(u'\0')))
    kwRaise(QStringLiteral("EncryptTextHex"));
  bool whole = false;
  QByteArray plain = ansiFromText(plainText, &whole);
  if (!whole)
    kwRaise(QStringLiteral("EncryptTextHex"));
  // Taken before the zero fill, so it counts the text's own bytes only.
  const qint32 length = qint32(plain.size());
  QByteArray out;
  for (int i = 0; i < 4; ++i)
    out.append(char((quint32(length) >> (8 * i)) & 0xFF));
  // 5 bytes get 11 zero bytes; 16 bytes, or none, get no fill.
  if (plain.size() % kBlock != 0)
    plain.append(QByteArray(kBlock - plain.size() % kBlock, '\0'));
  out.append(aes128EcbEncrypt(keyBytes(keyText), plain));
  return QString::fromLatin1(out.toHex().toUpper());
}

QString DecryptTextHex(const QString &cipherHex, const QString &keyText) {
  if (cipherHex.size() < 8)
    return QString();
  QByteArray bytes;
  for (qsizetype i = 0; i < cipherHex.size(); i += 2) {
    const int hi = hexDigit(cipherHex.at(i));
    const int lo = i + 1 < cipherHex.size() ? hexDigit(cipherHex.at(i + 1)) : 0;
    if (hi < 0 || lo < 0)
      kwRaise(QStringLiteral("'%1' is not a valid integer value").arg(cipherHex.mid(i, 2)));
    // An odd final digit is read alone.
    bytes.append(char(i + 1 < cipherHex.size() ? hi * 16 + lo : hi));
  }
  QByteArray plain = aes128EcbDecrypt(keyBytes(keyText), bytes.mid(4));
  // The NUL search also strips the zero fill. A text that filled its last block has no NUL, so cut
  // stays negative and all bytes are kept.
  qsizetype cut = plain.indexOf("\r\n");
  if (cut < 0)
    cut = plain.indexOf('\0');
  if (cut >= 0)
    plain.truncate(cut);
  return textFromAnsi(plain);
}
