#pragma once
// A fresh Ed25519 key pair for tests of signed downloads: made when the object is made,
// never stored.

#include <QByteArray>
#include <QString>

struct evp_pkey_st;

class Ed25519TestKey {
public:
  Ed25519TestKey();
  ~Ed25519TestKey();
  Ed25519TestKey(const Ed25519TestKey &) = delete;
  Ed25519TestKey &operator=(const Ed25519TestKey &) = delete;

  // The raw 32-byte public key as base64 text (the installation file's UpdatePublicKey).
  QString publicKeyBase64() const;
  // The 64-byte signature of data.
  QByteArray sign(const QByteArray &data) const;
  // The signature a published program of version carries: of "PelsaClient update " +
  // version + "\n" + the program's SHA-256 (written out here, not taken from the client).
  QByteArray signUpdate(const QString &version, const QByteArray &program) const;

private:
  evp_pkey_st *m_key = nullptr;
};
