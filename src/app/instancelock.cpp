/*
 * Keeps a second copy from running by holding an flock() on an open descriptor: acquire() opens
 * and locks, m_fd carries the ownership, and release(), which the destructor also runs, gives it
 * up.
 */
#include "app/instancelock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TInstanceLock::~TInstanceLock() {
  release();
}

QString TInstanceLock::defaultFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty())
    folder = QDir::homePath();
  return folder;
}

bool TInstanceLock::acquire(const QString &folder, const QString &name) {
  // A lock already held is dropped first, so m_fd is never overwritten while its descriptor is
  // open.
  release();
  const QByteArray path =
      QFile::encodeName(folder + QLatin1Char('/') + name + QStringLiteral(".lock"));
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // close() may change errno, so the reason is saved first; EWOULDBLOCK alone means another
    // holder.
    const int err = errno;
    ::close(fd);
    return err != EWOULDBLOCK;
  }
  m_fd = fd;
  return true;
}

void TInstanceLock::release() {
  if (m_fd >= 0) {
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
  }
}

TInstanceLock &ProgramInstanceLock() {
  static TInstanceLock lock;
  return lock;
}
