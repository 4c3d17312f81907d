#pragma once
// One running copy of the program per user: a lock file in the user's runtime folder, named
// after the program's base name, locked with flock() for the life of the process. The
// kernel releases the lock when the process ends, however it ends; the descriptor is not
// inherited by programs started from this one.

#include <QString>

class TInstanceLock {
public:
  TInstanceLock() = default;
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock &) = delete;
  TInstanceLock &operator=(const TInstanceLock &) = delete;

  // The user's runtime folder (XDG_RUNTIME_DIR, else a private folder Qt makes).
  static QString defaultFolder();

  // Takes the lock folder + "/" + name + ".lock". False only when another holder has it
  // (another copy runs); a lock file that cannot be made at all lets the program run.
  bool acquire(const QString &folder, const QString &name);
  // Gives the lock back (before handing over to another copy of the program).
  void release();
  bool held() const { return m_fd >= 0; }

private:
  int m_fd = -1;
};

// The program-wide lock, taken at start-up and given back by the self-update and the
// restart.
TInstanceLock &ProgramInstanceLock();
