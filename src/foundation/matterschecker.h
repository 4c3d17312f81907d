#pragma once
// An ordered check list: steps run in the order added, each a forward action that reports
// success and may leave changes behind, with an optional rollback that undoes them. The
// first failing step stops the run, and the steps that passed before it are rolled back,
// last first. The new-task wizard builds its creation step from such a list.

#include "foundation/gx.h"

#include <QList>
#include <functional>

// true: the step succeeded (and may have changed state); false: it failed and left nothing
// behind that needs undoing.
using TCheckdoForward = std::function<bool()>;
// Undoes what the forward action of the same step did.
using TCheckdoRollBack = std::function<void()>;

class TMattersChecker {
public:
  // Appends one step; the rollback may be empty.
  void AddMatter(TCheckdoForward checkdoForward, TCheckdoRollBack checkdoRollBack = {});
  // Runs the forward actions in order until one fails. True when all succeed. Otherwise the
  // rollbacks of the steps before the failing one run, last first (empty ones skipped; the
  // failing step's own rollback never runs), and the answer is false. A forward action that
  // raises is treated the same way, after which its exception goes on to the caller. A
  // rollback that raises ends the run at once with its exception. Every run starts again
  // from the first step.
  bool CheckdoOk();

private:
  void rollBackBefore(qsizetype failed);

  QList<TTwo<TCheckdoForward, TCheckdoRollBack>> list;
};
