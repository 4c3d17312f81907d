/*
 * Enciphers small byte strings with AES-256-GCM under one key kept in a file, and reads them back.
 * protect loads the key or makes one, then fills a single buffer with nonce, cipher text and tag;
 * unprotect splits the same layout but makes no key, since a new one could not open old data. The
 * label is authenticated but not stored in the result, so callers must pass the same label both
 * times.
 */
#include "app/userprotect.h"

#include "foundation/apppaths.h"
#include "foundation/kwerror.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kKeyBytes = 32;
// Twelve bytes is OpenSSL's default nonce length for GCM, so neither init call sets one; another
// size would need an extra control call.
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

QMutex g_mutex;
QString g_folder;

QString keyFolder() {
  QMutexLocker lock(&g_mutex);
  if (!g_folder.isEmpty())
    return g_folder;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QLatin1Char('/') + AppPaths::baseName();
}

// Closes the descriptor on every way out, including when kwRaise throws in makeKey.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0)
      ::close(fd);
  }
};

// The key, or empty when there is no usable key file.
QByteArray readKey(const QByteArray &path) {
  Fd f;
  f.fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (f.fd < 0)
    return {};
  struct stat st {};
  // Checks the opened descriptor, not the path, so the file examined is the one read.
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() ||
      st.st_size != kKeyBytes)
    return {};
  // 077 covers the group and other bits: a mode of 0644 leaves 044 and is set back to 0600, while
  // 0600 leaves 0.
  if ((st.st_mode & 077) != 0)
    ::fchmod(f.fd, 0600);
  QByteArray key(kKeyBytes, '\0');
  if (::read(f.fd, key.data(), kKeyBytes) != kKeyBytes)
    return {};
  return key;
}

// Call it only when readKey found nothing usable: it replaces the file, and data protected under
// an earlier key can no longer be read.
QByteArray makeKey(const QString &folder, const QByteArray &path) {
  if (!QDir().mkpath(folder))
    kwRaise(QStringLiteral("无法创建文件夹“%1”").arg(folder));
  ::chmod(QFile::encodeName(folder).constData(), 0700);
  QByteArray key(kKeyBytes, '\0');
  // Drawn before the unlink, so a failure here leaves an existing file in place.
  if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), kKeyBytes) != 1)
    kwRaise(QStringLiteral("UserProtect.makeKey"));
  // A key file of the wrong size is a left-over of an interrupted first write: replace it.
  ::unlink(path.constData());
  Fd f;
  f.fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // The key is returned only once it is flushed to disk; otherwise data could be enciphered under
  // a key that is lost later.
  if (f.fd < 0 || ::write(f.fd, key.constData(), kKeyBytes) != kKeyBytes || ::fsync(f.fd) != 0)
    kwRaise(QStringLiteral("无法写入文件“%1”").arg(QFile::decodeName(path)));
  return key;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char *bytes(const QByteArray &b) {
  return reinterpret_cast<const unsigned char *>(b.constData());
}
unsigned char *bytes(QByteArray &b) {
  return reinterpret_cast<unsigned char *>(b.data());
}

} // namespace

QString UserProtect::keyFilePath() {
  return keyFolder() + QStringLiteral("/remember.key");
}

void UserProtect::setKeyFolder(const QString &folder) {
  QMutexLocker lock(&g_mutex);
  g_folder = folder;
}

QByteArray UserProtect::protect(const QByteArray &plain, const QByteArray &label) {
  const QByteArray path = QFile::encodeName(keyFilePath());
  QByteArray key = readKey(path);
  if (key.isEmpty())
    key = makeKey(keyFolder(), path);
  // GCM adds no padding, so 8 plain bytes give 12 + 8 + 16 = 36.
  QByteArray out(kNonceBytes + plain.size() + kTagBytes, '\0');
  // Each call needs a fresh nonce, because repeating one under the same key breaks GCM.
  if (RAND_bytes(bytes(out), kNonceBytes) != 1)
    kwRaise(QStringLiteral("UserProtect.protect"));
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(out)) == 1;
  // A null output pointer marks the label as authenticated data; it has to go in before the plain
  // bytes.
  ok = ok && EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(label), int(label.size())) == 1;
  ok = ok && EVP_EncryptUpdate(ctx.get(), bytes(out) + kNonceBytes, &len, bytes(plain),
                               int(plain.size())) == 1;
  ok = ok && EVP_EncryptFinal_ex(ctx.get(), bytes(out) + kNonceBytes + len, &len) == 1;
  // The tag exists only after the final step; for 8 plain bytes it goes to offset 20.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes,
                                 bytes(out) + kNonceBytes + plain.size()) == 1;
  if (!ok)
    kwRaise(QStringLiteral("UserProtect.protect"));
  return out;
}

bool UserProtect::unprotect(const QByteArray &data, const QByteArray &label, QByteArray &plain) {
  // 28 bytes is the length protect gives for empty input, so anything shorter cannot be its
  // output.
  if (data.size() < kNonceBytes + kTagBytes)
    return false;
  const QByteArray key = readKey(QFile::encodeName(keyFilePath()));
  if (key.isEmpty())
    return false;
  const qsizetype n = data.size() - kNonceBytes - kTagBytes;
  QByteArray tag = data.right(kTagBytes);
  QByteArray out(n, '\0');
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  bool ok = ctx &&
            EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(data)) == 1;
  ok = ok && EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(label), int(label.size())) == 1;
  ok = ok && EVP_DecryptUpdate(ctx.get(), bytes(out), &len, bytes(data) + kNonceBytes, int(n)) == 1;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, bytes(tag)) == 1;
  // Compares the tag set just above. Until this succeeds the bytes in out are unverified, which is
  // why plain is assigned only afterwards and keeps its old value on failure.
  ok = ok && EVP_DecryptFinal_ex(ctx.get(), bytes(out) + len, &len) == 1;
  if (!ok)
    return false;
  plain = out;
  return true;
}
