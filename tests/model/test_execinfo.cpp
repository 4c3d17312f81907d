/*
 * Checks the state of a run made of several draws, which follows from a limit, a trial setting, a
 * counter and an executed flag. Create derives the counter from the other three, and the
 * predicates are then read from all four. The tests cover creation, a table of states and the way
 * through JSON.
 */
#include "model/execinfo.h"

#include "foundation/kwerror.h"

#include <gtest/gtest.h>

namespace {
// Create gives a counter of 0 or the full limit, so states in the middle of a run are reached by
// overwriting it.
TExecinfo state(int limit, int trial, int count, bool executed) {
  TExecinfo e = TExecinfo::Create(limit, trial, executed);
  e.ll已抽次数 = count;
  return e;
}
} // namespace

TEST(Execinfo, CreateSetsTheRunCounter) {
  // Executed with a limit of 3 means all 3 draws are done; not executed gives 0.
  const TExecinfo a = TExecinfo::Create(3, -1, true);
  EXPECT_EQ(a.ll已抽次数, 3);
  EXPECT_TRUE(a.Locked());
  EXPECT_EQ(TExecinfo::Create(3, -1, false).ll已抽次数, 0);
  // A limit of -1 means no limit: the counter stays 0 even when executed, nothing locks, and
  // asking for the trial draws raises an error.
  const TExecinfo c = TExecinfo::Create(-1, 0, true);
  EXPECT_EQ(c.ll已抽次数, 0);
  EXPECT_FALSE(c.LimitLock());
  EXPECT_THROW(c.ll可试抽次数(), KwError);
  EXPECT_EQ(TExecinfo::Create(1, 1, false).ll可试抽次数(), 0);
  EXPECT_FALSE(TExecinfo::Create(1, 1, false).试抽involved());
}

TEST(Execinfo, PredicateTable) {
  struct Row {
    int limit, trial, count;
    bool executed;
    bool 中途, locked, 虚假, 尚未开始, 全程完毕, 未开始或已完毕;
  };
  // Rows differing in one value show what decides: 3/-1/2 executed is in the 虚假 state, and the
  // same without executed is not. At count 3 the run is complete and that state ends.
  const Row rows[] = {
      {-1, 0, 0, false, false, false, false, true, false, true},
      {-1, 0, 0, true, false, false, false, false, true, true},
      {1, 1, 0, false, false, false, false, true, false, true},
      {1, 1, 1, true, false, true, false, false, true, true},
      {4, 1, 0, false, false, false, false, true, false, true},
      {4, 1, 1, true, true, false, false, false, false, false},
      {4, 1, 3, true, true, false, false, false, false, false},
      {4, 1, 4, true, false, true, false, false, true, true},
      {3, -1, 1, true, true, false, true, false, false, false},
      {3, -1, 2, true, true, false, true, false, false, false},
      {3, -1, 2, false, true, false, false, false, false, false},
      {3, -1, 3, true, false, true, false, false, true, true},
      {3, 1, 1, true, true, false, false, false, false, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message()
                 << r.limit << "/" << r.trial << "/" << r.count << "/" << r.executed);
    const TExecinfo e = state(r.limit, r.trial, r.count, r.executed);
    EXPECT_EQ(e.Check中途(), r.中途);
    EXPECT_EQ(e.Locked(), r.locked);
    EXPECT_EQ(e.Check试抽虚假状态中(), r.虚假);
    EXPECT_EQ(e.Check尚未开始执行(), r.尚未开始);
    EXPECT_EQ(e.Check全程执行完毕(), r.全程完毕);
    EXPECT_EQ(e.Check未开始或已完毕(), r.未开始或已完毕);
  }
}

TEST(Execinfo, JsonRoundTripAndAbsentLimit) {
  const TExecinfo e = TExecinfo::Create(3, -1, true);
  const QJsonObject jo = e.SaveToJosn();
  EXPECT_EQ(jo, (QJsonObject{{QStringLiteral("llTimes"), 3},
                             {QStringLiteral("试抽真假"), -1},
                             {QStringLiteral("Executed"), true}}));
  EXPECT_TRUE(TExecinfo::CreateFromJosn(jo).SameTo(e));
  // An absent or non-positive limit is no limit, not "not started and locked" at once.
  for (const QJsonObject &stored : {QJsonObject{}, QJsonObject{{QStringLiteral("llTimes"), 0}},
                                    QJsonObject{{QStringLiteral("llTimes"), -5}}}) {
    // Missing, 0 and -5 all load as -1, so code that reads llTimes has one value for "no limit".
    const TExecinfo r = TExecinfo::CreateFromJosn(stored);
    EXPECT_EQ(r.llTimes, -1);
    EXPECT_FALSE(r.Locked());
    EXPECT_TRUE(r.Check尚未开始执行());
  }
}
