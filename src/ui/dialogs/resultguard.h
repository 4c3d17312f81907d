#pragma once
// The main window's "clear the student division result first" (its tryDo清除学生分班结果 on
// the active task: the engine's confirmation, the views told, the result cleared), which a
// task dialog calls before a change that a division result would not survive. The main
// window installs it; while none is installed nothing is cleared and the change is refused.

#include <functional>
#include <utility>

// Gives whether the result was cleared.
using TClearStudentResultFirst = std::function<bool()>;

// Installs the routine (empty: none) and gives the previous one.
TClearStudentResultFirst setClearStudentResultFirst(TClearStudentResultFirst routine);
// Runs the installed routine; false without one.
bool ClearStudentResultFirst();

// Installs a routine for the life of a scope.
class ClearStudentResultFirstScope {
public:
  explicit ClearStudentResultFirstScope(TClearStudentResultFirst routine)
      : m_previous(setClearStudentResultFirst(std::move(routine))) {}
  ~ClearStudentResultFirstScope() { setClearStudentResultFirst(std::move(m_previous)); }
  ClearStudentResultFirstScope(const ClearStudentResultFirstScope &) = delete;
  ClearStudentResultFirstScope &operator=(const ClearStudentResultFirstScope &) = delete;

private:
  TClearStudentResultFirst m_previous;
};
