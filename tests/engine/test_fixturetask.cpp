// The shared fixture task: what it holds, and that one seed gives one division.

#include "model/inst.h"
#include "model/instmanager.h"
#include "model/kubject.h"
#include "model/kun.h"
#include "model/mubjects.h"
#include "model/note.h"
#include "model/san.h"
#include "support/fixturetask.h"

#include <gtest/gtest.h>

namespace {

// Lists class indexes in student order, with -1 for a student without a class. Unlike TBan
// pointers, these can be compared between two separate tasks.
QList<int> placement(const TInst *inst) {
  QList<int> r;
  for (const TStudent *s : inst->Students())
    r.append(s->SettledBan ? s->SettledBan->Index() : -1);
  return r;
}

} // namespace

TEST(FixtureTask, HoldsTheDescribedSchoolDividedByItsSeed) {
  TInst *inst = MakeFixtureTask();
  EXPECT_EQ(inst->XName(), QStringLiteral("示例任务"));
  EXPECT_EQ(inst->Students().size(), 120);
  EXPECT_EQ(inst->Bans()->Count(), 4);
  EXPECT_EQ(TMubjects::Of(inst).GetText(), QStringLiteral("语文,数学,总分"));
  // The total is both an entry in the subject list and the task's OMubject.
  ASSERT_NE(inst->OMubject, nullptr);
  EXPECT_EQ(inst->OMubject->Name, QStringLiteral("总分"));
  EXPECT_EQ(inst->Kubjects->GetText(), QStringLiteral("性别,住校"));
  EXPECT_EQ(inst->Notes->GetText(), QStringLiteral("特长"));
  EXPECT_EQ(inst->NOS预涉, 5);
  EXPECT_EQ(inst->Kuns->Count(), 1);
  EXPECT_EQ(inst->Sans->Count(), 1);
  EXPECT_TRUE(inst->BzrsHaved());
  EXPECT_GT(inst->PublishedMexparaCount, 0);
  EXPECT_TRUE(inst->生Execinfo.Executed);
  EXPECT_TRUE(inst->师Execinfo.Executed);
  for (TBan *b : inst->Bans()->Items())
    EXPECT_NE(b->SettledBzr, nullptr);
  const QList<int> first = placement(inst);
  // No -1 means that all 120 students were placed.
  EXPECT_FALSE(first.contains(-1));
  EXPECT_EQ(inst->Students()[0]->SettledBan->Name(), QStringLiteral("1班"));

  // Builds a second task with the same default options, so equal placements show that the division
  // depends on nothing left over from the first.
  TInst *again = MakeFixtureTask();
  EXPECT_EQ(placement(again), first);
  // Only these three options change; the rest keep their defaults.
  FixtureTaskOptions plain;
  plain.divide = false;
  plain.classes = 8;
  plain.headTeachers = false;
  TInst *undivided = MakeFixtureTask(plain);
  EXPECT_FALSE(undivided->生Execinfo.Executed);
  EXPECT_EQ(undivided->Bans()->Count(), 8);
  EXPECT_FALSE(undivided->BzrsHaved());
  // Each call added a task and kept the earlier ones, which is why inst stayed usable above.
  EXPECT_EQ(InstManager()->Count(), 3);
  ModelShutdown();
}
