#pragma once
// The AES text codec: a short text to printable cipher text and back, under the caller's
// key text. The format is fixed, since stored settings and the service depend on it:
//   4 bytes   length of the plain text's ANSI (GBK) bytes, 32-bit signed, little-endian
//   16*k      the plain bytes under AES-128 in ECB mode, block by block, the last block
//             filled up with zero bytes (an empty text gives no block)
// every byte written as two upper-case hexadecimal digits. The key is the ANSI bytes of the
// key text, cut to 16 bytes or filled up with zero bytes. The key is always the caller's.

#include <QByteArray>
#include <QString>

// Raises KwError "EncryptTextHex" for a text that could not come back whole: one that holds
// CR LF or NUL (decryption cuts there) or a character that GBK cannot hold.
QString EncryptTextHex(const QString &plainText, const QString &keyText);
// The plain text of a cipher text. A cipher text shorter than 8 digits, or of the length
// field alone, gives the empty text. Raises KwError for a character pair that is not
// hexadecimal (either case is read) and "Invalid buffer size for decryption" when the part
// after the length field is no whole number of blocks. A wrong key raises nothing: it gives
// a meaningless text. The decrypted bytes are cut at their first CR LF, or, when there is
// none, at their first NUL.
QString DecryptTextHex(const QString &cipherHex, const QString &keyText);

// AES-128 ECB without padding over whole blocks (data.size() a multiple of 16; key 16
// bytes).
QByteArray aes128EcbEncrypt(const QByteArray &key16, const QByteArray &data);
QByteArray aes128EcbDecrypt(const QByteArray &key16, const QByteArray &data);
