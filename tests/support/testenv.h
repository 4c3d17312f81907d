#pragma once
// Small helpers for tests: a fixed time zone and a temporary program folder.

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>

#include <memory>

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

// A QCoreApplication for the life of the object, made only when the process has none
// (the network, process and event-loop tests need one).
class CoreAppScope {
public:
  CoreAppScope();
  ~CoreAppScope();
  CoreAppScope(const CoreAppScope &) = delete;
  CoreAppScope &operator=(const CoreAppScope &) = delete;

private:
  std::unique_ptr<QCoreApplication> m_app;
};

// Path of a file under tests/fixtures.
QString fixturePath(const QString &relative);
