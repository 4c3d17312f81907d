#pragma once
// Protection of a small secret for the current user (the remembered password): AES-256-GCM
// under a random key that lives only in the user's own configuration folder (folder mode
// 0700, key file mode 0600). Another user, or a copy of the settings file on another
// account, cannot read it back.
//
// Protected form: 12-byte nonce, the cipher text, 16-byte tag.

#include <QByteArray>
#include <QString>

namespace UserProtect {
// The key file: the user's configuration folder + "/" + base name + "/remember.key".
QString keyFilePath();
// Replaces the folder that holds the key file (tests). Empty restores the default.
void setKeyFolder(const QString &folder);

// Protects plain under the user's key, creating the key on first use. Raises a KwError when
// the key file can neither be read nor made.
QByteArray protect(const QByteArray &plain, const QByteArray &label);
// The plain bytes of protected data, made with the same label. False when they cannot be
// read back: no key, another key, damaged data.
bool unprotect(const QByteArray &data, const QByteArray &label, QByteArray &plain);
} // namespace UserProtect
