/*
 * Makes a throwaway Ed25519 key through OpenSSL's EVP layer and signs with it; the pair made by
 * the constructor serves both the signatures and the exported public half, so a client given that
 * half can check them.
 */
#include "support/ed25519testkey.h"

#include <QCryptographicHash>

#include <memory>
#include <openssl/evp.h>
#include <stdexcept>

Ed25519TestKey::Ed25519TestKey() {
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &m_key) != 1)
    throw std::runtime_error("Ed25519 key generation failed");
}

Ed25519TestKey::~Ed25519TestKey() {
  EVP_PKEY_free(m_key);
}

QString Ed25519TestKey::publicKeyBase64() const {
  QByteArray raw(32, '\0');
  size_t len = size_t(raw.size());
  if (EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char *>(raw.data()), &len) != 1)
    throw std::runtime_error("Ed25519 public key");
  return QString::fromLatin1(raw.left(qsizetype(len)).toBase64());
}

QByteArray Ed25519TestKey::sign(const QByteArray &data) const {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  QByteArray sig(64, '\0');
  size_t len = size_t(sig.size());
  // The digest argument is null because Ed25519 does its own hashing, and the data goes in with
  // one EVP_DigestSign call because OpenSSL has no piecewise signing for this key type.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key) != 1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(sig.data()), &len,
                     reinterpret_cast<const unsigned char *>(data.constData()),
                     size_t(data.size())) != 1)
    throw std::runtime_error("Ed25519 signing failed");
  return sig.left(qsizetype(len));
}

QByteArray Ed25519TestKey::signUpdate(const QString &version, const QByteArray &program) const {
  // The hash is appended as its 32 raw bytes, not as hex, so a checker must build the same bytes.
  return sign("PelsaClient update " + version.toUtf8() + '\n' +
              QCryptographicHash::hash(program, QCryptographicHash::Sha256));
}
