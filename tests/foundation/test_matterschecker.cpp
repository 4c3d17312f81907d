/*
 * Checks TMattersChecker, which runs steps in order and, when one fails or raises, undoes the
 * finished ones from last to first. Steps builds a checker with four logged steps, and the tests
 * set answers or raiseAt and then compare the log, so both the calls made and their order are
 * pinned.
 */
#include "foundation/kwerror.h"
#include "foundation/matterschecker.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Four steps A (with rollback), B (without), C (with rollback), D (with rollback); the
// forward answers are chosen per test; every call is logged.
struct Steps {
  QStringList log;
  QList<bool> answers{true, true, true, true};
  // -1 matches no step, so nothing raises unless a test sets it.
  int raiseAt = -1;
  TMattersChecker checker;

  Steps() {
    const char *names[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) {
      const QString name = QString::fromLatin1(names[i]);
      // It stays empty for B, a step with nothing to undo.
      TCheckdoRollBack rollBack;
      if (i != 1)
        rollBack = [this, name] { log.append(QStringLiteral("undo ") + name); };
      // The callbacks hold this and read answers and raiseAt when they run, so tests can change
      // them after construction. A Steps object must therefore stay where it was built.
      checker.AddMatter(
          [this, i, name] {
            log.append(name);
            if (i == raiseAt)
              kwRaise(QStringLiteral("step ") + name);
            return answers.at(i);
          },
          rollBack);
    }
  }
};

TEST(MattersChecker, EmptyCheckerSucceeds) {
  TMattersChecker c;
  EXPECT_TRUE(c.CheckdoOk());
}

TEST(MattersChecker, AllStepsPassNothingRolledBack) {
  Steps s;
  EXPECT_TRUE(s.checker.CheckdoOk());
  EXPECT_EQ(s.log, (QStringList{"A", "B", "C", "D"}));
}

TEST(MattersChecker, FailureRollsBackEarlierStepsLastFirst) {
  Steps s;
  s.answers[3] = false;
  EXPECT_FALSE(s.checker.CheckdoOk());
  // D failed and isn't undone itself, and B has no rollback, which leaves C and then A.
  EXPECT_EQ(s.log, (QStringList{"A", "B", "C", "D", "undo C", "undo A"}));
}

TEST(MattersChecker, FirstStepFailingRollsBackNothing) {
  Steps s;
  s.answers[0] = false;
  EXPECT_FALSE(s.checker.CheckdoOk());
  EXPECT_EQ(s.log, (QStringList{"A"}));
}

TEST(MattersChecker, RaisingStepRollsBackThenRethrows) {
  Steps s;
  s.raiseAt = 2;
  try {
    s.checker.CheckdoOk();
    ADD_FAILURE();
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("step C"));
  }
  // The raising step counts as not done, so C has no undo entry.
  EXPECT_EQ(s.log, (QStringList{"A", "B", "C", "undo A"}));
}

TEST(MattersChecker, RunsAgainFromTheFirstStep) {
  Steps s;
  s.answers[2] = false;
  EXPECT_FALSE(s.checker.CheckdoOk());
  s.answers[2] = true;
  s.log.clear();
  EXPECT_TRUE(s.checker.CheckdoOk());
  EXPECT_EQ(s.log, (QStringList{"A", "B", "C", "D"}));
}

TEST(MattersChecker, RaisingRollbackEndsTheRun) {
  QStringList log;
  TMattersChecker c;
  c.AddMatter([] { return true; }, [&] { log.append(QStringLiteral("undo 1")); });
  c.AddMatter([] { return true; }, [] { kwRaise(QStringLiteral("undo 2")); });
  c.AddMatter([] { return false; });
  EXPECT_THROW(c.CheckdoOk(), KwError);
  // The second step's rollback runs first and raises, so the first step's is not reached.
  EXPECT_TRUE(log.isEmpty());
}

} // namespace
