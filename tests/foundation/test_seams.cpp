/*
 * Checks the parts that the program reaches through shared access points: prompts, progress
 * reports and random numbers. A ScriptedPrompter stands in for prompter() during its own lifetime
 * and keeps a list of what was shown. A ProgressScope passes its calls to a counting sink, which
 * is read after an exception has gone through it.
 */
#include "foundation/kwerror.h"
#include "foundation/progresssink.h"
#include "foundation/randomsource.h"
#include "support/scriptedprompter.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

TEST(Seams, PrompterScriptAndFallbackAnswers) {
  ScriptedPrompter p;
  p.answer(PromptAnswer::Ok);
  EXPECT_TRUE(prompter().confirmOkCancel(QStringLiteral("继续？")));
  // Script exhausted: a question counts as no.
  EXPECT_FALSE(prompter().confirmOkCancel(QStringLiteral("再来？")));
  ASSERT_EQ(p.shown().size(), 2);
  EXPECT_EQ(p.shown()[0].caption, QStringLiteral("提示"));
  // Entry 1 is the question that had no scripted answer, so a prompt is recorded even when the
  // script has run out.
  EXPECT_EQ(p.shown()[1].buttons, PromptButtons::OkCancel);
}

TEST(Seams, PrompterScopeRestoresPrevious) {
  Prompter *before = &prompter();
  {
    ScriptedPrompter p;
    EXPECT_EQ(&prompter(), &p);
  }
  EXPECT_EQ(&prompter(), before);
}

namespace {
struct CountingSink : ProgressSink {
  int started = 0, finished = 0, steps = 0;
  void start(const QString &, int) override { ++started; }
  void reset(int, int) override {}
  void increase(int n) override { steps += n; }
  void finish() override { ++finished; }
};
} // namespace

TEST(Seams, ProgressScopeFinishesOnException) {
  CountingSink sink;
  try {
    ProgressScope scope(sink, QStringLiteral("正在自动分班,请稍候..."), 10);
    scope.increase(3);
    // Nothing here calls finish, so the count of one below has to come from the scope being
    // destroyed while the exception unwinds.
    kwRaise(QStringLiteral("TInst.GetBanGroup"));
  } catch (const KwError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("TInst.GetBanGroup"));
  }
  EXPECT_EQ(sink.started, 1);
  EXPECT_EQ(sink.finished, 1);
  EXPECT_EQ(sink.steps, 3);
}

TEST(Seams, RandomSourceSeedRepeatsAndThreadsDiffer) {
  RandomSource::setSeed(42);
  std::vector<std::uint64_t> a, b;
  for (int i = 0; i < 8; ++i)
    a.push_back(RandomSource::below(1000000));
  RandomSource::setSeed(42);
  for (int i = 0; i < 8; ++i)
    b.push_back(RandomSource::below(1000000));
  EXPECT_EQ(a, b);

  // Two fresh threads are seeded independently (not from a shared clock tick).
  std::uint64_t x = 0, y = 0;
  std::thread t1([&] { x = RandomSource::generator()(); });
  std::thread t2([&] { y = RandomSource::generator()(); });
  t1.join();
  t2.join();
  EXPECT_NE(x, y);
  EXPECT_THROW(RandomSource::below(0), KwError);
}
