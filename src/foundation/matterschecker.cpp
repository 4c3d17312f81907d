/*
 * Runs the appended pairs front to back; when a step returns false or throws, walks back from the
 * one before it, calling the rollbacks that are set.
 */
#include "foundation/matterschecker.h"

void TMattersChecker::AddMatter(TCheckdoForward checkdoForward, TCheckdoRollBack checkdoRollBack) {
  list.append(TTwo<TCheckdoForward, TCheckdoRollBack>::Create(std::move(checkdoForward),
                                                              std::move(checkdoRollBack)));
}

void TMattersChecker::rollBackBefore(qsizetype failed) {
  // With failed = 2 this undoes step 1, then step 0; with failed = 0 nothing runs.
  for (qsizetype i = failed - 1; i >= 0; --i)
    if (list.at(i).item2)
      list.at(i).item2();
}

bool TMattersChecker::CheckdoOk() {
  for (qsizetype i = 0; i < list.size(); ++i) {
    bool ok = false;
    try {
      ok = list.at(i).item1();
    } catch (...) {
      // Leave no half-made state behind: undo the steps that passed, then let it go on.
      rollBackBefore(i);
      throw;
    }
    if (!ok) {
      rollBackBefore(i);
      return false;
    }
  }
  return true;
}
