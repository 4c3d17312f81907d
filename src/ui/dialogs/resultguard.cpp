/*
 * Holds one process-wide routine, created empty on first use, that dialogs can run without knowing
 * who installed it.
 */
#include "ui/dialogs/resultguard.h"

#include <utility>

namespace {
TClearStudentResultFirst &installed() {
  static TClearStudentResultFirst routine;
  return routine;
}
} // namespace

TClearStudentResultFirst setClearStudentResultFirst(TClearStudentResultFirst routine) {
  return std::exchange(installed(), std::move(routine));
}

bool ClearStudentResultFirst() {
  // The copy stays valid even if the routine installs another one while it runs.
  const TClearStudentResultFirst routine = installed();
  return routine && routine();
}
