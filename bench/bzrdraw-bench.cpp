// Times the head-teacher draw solver.
//
//   bzrdraw-bench --table              every school shape of the table, one line each
//   bzrdraw-bench --case NAME          one shape of the table (to time the whole process)
//   bzrdraw-bench [--classes N] [--linked K] [--mustnot M] [--exact] [--half] [--seed S]
//                 [--runs R]
//       the batch choice: n classes, the first k head teachers linked (the batch, without
//       presets of their own), every other one kept out of up to m random classes (or
//       exactly m with --exact); with --half every head teacher, the linked ones too, may
//       take each class with odds one half; one key=value line.
//
// A table line: name, kind, milliseconds, and the outcome: the count, the batch's classes
// with the count they leave (exact=0 when the batch choice gave up, with its reason; for
// the shapes small enough, under --table only, the best count found by weighing every
// choice, and best=1 when the batch's classes leave it), or the draw's search nodes.

#include "../tests/engine/bzrdrawcases.h"
#include "engine/bzrdrawsolver.h"
#include "foundation/randomsource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

QString joined(const QList<int> &values) {
  QStringList parts;
  for (int v : values)
    parts.append(QString::number(v));
  return parts.join(u',');
}

void runCase(const bzrdrawcases::Case &c, bool reference) {
  using bzrdrawcases::Kind;
  RandomSource::setSeed(1);
  QElapsedTimer timer;
  timer.start();
  QString outcome;
  if (c.kind == Kind::Count) {
    outcome = QStringLiteral("count=") + CountCompleteAssignments(c.classes, c.lists).toString();
  } else if (c.kind == Kind::Batch) {
    QList<int> batch;
    DrawSearchStats stats;
    const bool found =
        TryGetBatch1Solution(c.classes, int(c.batch.size()), c.batch, batch, {}, c.lists, &stats);
    const qint64 ms = timer.elapsed();
    outcome = QStringLiteral("choices=%1 exact=%2").arg(stats.nodes).arg(found ? 1 : 0);
    const QString leaves =
        found ? CountRemainingAssignments(c.classes, int(c.batch.size()), c.batch, c.lists, batch)
                    .toString()
              : QString();
    if (found)
      outcome += QStringLiteral(" classes=%1 leaves=%2").arg(joined(batch), leaves);
    else if (stats.budgetExhausted)
      outcome += QStringLiteral(" reason=") + stats.reason;
    if (c.referenced && reference) {
      // The best any choice leaves, by weighing every choice (not timed).
      const QString best =
          QString::number(bzrdrawcases::referenceBestLeft(c.classes, c.lists, c.batch));
      outcome += QStringLiteral(" reference=%1 best=%2").arg(best).arg(leaves == best ? 1 : 0);
    }
    std::printf("%s batch ms=%lld %s\n", qPrintable(c.name), static_cast<long long>(ms),
                qPrintable(outcome));
    return;
  } else {
    QList<int> solution;
    DrawSearchStats stats;
    const bool found = DrawBallsIntoBaskets(c.classes, c.lists, c.items, solution, &stats);
    outcome = QStringLiteral("found=%1 nodes=%2").arg(found ? 1 : 0).arg(stats.nodes);
  }
  const qint64 ms = timer.elapsed();
  std::printf("%s %s ms=%lld %s\n", qPrintable(c.name), c.kind == Kind::Count ? "count" : "draw",
              static_cast<long long>(ms), qPrintable(outcome));
}

int runBatchSeries(const QStringList &args) {
  int classes = 30, linked = 4, mustNot = 3, runs = 5;
  bool exact = false, half = false;
  std::uint64_t seed = 1;
  for (int i = 1; i < args.size(); ++i) {
    const QString a = args[i];
    auto next = [&] { return i + 1 < args.size() ? args[++i].toLongLong() : 0; };
    if (a == QLatin1String("--classes"))
      classes = int(next());
    else if (a == QLatin1String("--linked"))
      linked = int(next());
    else if (a == QLatin1String("--mustnot"))
      mustNot = int(next());
    else if (a == QLatin1String("--exact"))
      exact = true;
    else if (a == QLatin1String("--half"))
      half = true;
    else if (a == QLatin1String("--seed"))
      seed = std::uint64_t(next());
    else if (a == QLatin1String("--runs"))
      runs = int(next());
  }
  std::mt19937_64 gen(seed);
  RandomSource::setSeed(seed);
  std::vector<qint64> times;
  std::uint64_t choices = 0;
  bool exhausted = false;
  QString reason;
  for (int r = 0; r < runs; ++r) {
    const QList<QList<int>> lists =
        half ? bzrdrawcases::halfLists(classes, gen)
             : bzrdrawcases::mustNotLists(classes, linked, mustNot, gen, exact);
    const QList<int> batchPlayers = bzrdrawcases::allClasses(linked);
    QList<int> batch;
    DrawSearchStats stats;
    QElapsedTimer timer;
    timer.start();
    TryGetBatch1Solution(classes, linked, batchPlayers, batch, {}, lists, &stats);
    times.push_back(timer.elapsed());
    choices = stats.nodes;
    exhausted = exhausted || stats.budgetExhausted;
    if (stats.budgetExhausted)
      reason = stats.reason;
  }
  std::sort(times.begin(), times.end());
  const QString lists = half ? QStringLiteral("lists=half")
                             : QStringLiteral("mustnot=%1%2").arg(exact ? "" : "upto").arg(mustNot);
  std::printf("classes=%d linked=%d %s runs=%d choices=%llu exhausted=%d min_ms=%lld "
              "median_ms=%lld max_ms=%lld%s\n",
              classes, linked, qPrintable(lists), runs, static_cast<unsigned long long>(choices),
              exhausted ? 1 : 0, static_cast<long long>(times.front()),
              static_cast<long long>(times[times.size() / 2]), static_cast<long long>(times.back()),
              reason.isEmpty() ? "" : qPrintable(QStringLiteral(" reason=") + reason));
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--case"));
  if (args.contains(QStringLiteral("--table")) || at > 0) {
    const QString wanted = at > 0 && at + 1 < args.size() ? args[at + 1] : QString();
    bool any = false;
    for (const bzrdrawcases::Case &c : bzrdrawcases::schoolTable())
      if (wanted.isEmpty() || c.name == wanted) {
        runCase(c, wanted.isEmpty());
        any = true;
      }
    if (!any) {
      std::fprintf(stderr, "no case named %s\n", qPrintable(wanted));
      return 2;
    }
    std::fflush(stdout);
    return 0;
  }
  return runBatchSeries(args);
}
