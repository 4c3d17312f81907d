/*
 * Scope objects that change process-wide state, the TZ variable, program folder or application
 * object, and undo it when destroyed.
 */
#include "support/testenv.h"

#include "foundation/apppaths.h"

#include <cstdlib>
#include <ctime>

// The flag tells an unset TZ from an empty one, which qgetenv alone cannot.
FixedTimeZone::FixedTimeZone(const char *tz)
    : m_previous(qgetenv("TZ")), m_hadPrevious(qEnvironmentVariableIsSet("TZ")) {
  qputenv("TZ", tz);
  tzset();
}

FixedTimeZone::~FixedTimeZone() {
  if (m_hadPrevious)
    qputenv("TZ", m_previous);
  else
    qunsetenv("TZ");
  tzset();
}

TempProgramFolder::TempProgramFolder() {
  AppPaths::setProgramFolder(m_dir.path());
}

TempProgramFolder::~TempProgramFolder() {
  AppPaths::setProgramFolder(QString());
}

QString TempProgramFolder::path() const {
  return m_dir.path() + QLatin1Char('/');
}

CoreAppScope::CoreAppScope() {
  static int argc = 1;
  static char name[] = "kwtest";
  static char *argv[] = {name, nullptr};
  // An existing application is left alone, and m_app stays null, so destruction does nothing.
  if (!QCoreApplication::instance())
    m_app = std::make_unique<QCoreApplication>(argc, argv);
}

CoreAppScope::~CoreAppScope() = default;

QString fixturePath(const QString &relative) {
  return QStringLiteral(KW_FIXTURES_DIR "/") + relative;
}
