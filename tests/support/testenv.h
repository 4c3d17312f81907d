#pragma once
// Small helpers for tests: a fixed time zone and a temporary program folder.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Sets TZ for the life of the object (and restores it).
class FixedTimeZone {
public:
  explicit FixedTimeZone(const char *tz);
  ~FixedTimeZone();

private:
  QByteArray m_previous;
  bool m_hadPrevious;
};

// A temporary folder installed as the program folder for the life of the object.
class TempProgramFolder {
public:
  TempProgramFolder();
  ~TempProgramFolder();
  QString path() const; // with a trailing "/"

private:
  QTemporaryDir m_dir;
};

// Path of a file under tests/fixtures.
QString fixturePath(const QString &relative);
