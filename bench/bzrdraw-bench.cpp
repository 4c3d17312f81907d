// Times the batch choice of the head-teacher draw: n classes, the first k head teachers
// linked (the batch, without presets of their own), every other one kept out of up to m
// random classes (or exactly m with --exact). Prints one key=value line.
//   bzrdraw-bench [--classes N] [--linked K] [--mustnot M] [--exact] [--seed S] [--runs R]

#include "engine/bzrdrawsolver.h"
#include "foundation/randomsource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  int classes = 30, linked = 4, mustNot = 3, runs = 5;
  bool exact = false;
  std::uint64_t seed = 1;
  const QStringList args = app.arguments();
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
  for (int r = 0; r < runs; ++r) {
    QList<QList<int>> lists;
    for (int p = 0; p < classes; ++p) {
      QList<int> all;
      for (int b = 0; b < classes; ++b)
        all.append(b);
      if (p >= linked) {
        const int count = exact ? mustNot : int(gen() % std::uint64_t(mustNot + 1));
        for (int j = 0; j < count;) {
          const int b = int(gen() % std::uint64_t(classes));
          if (all.removeAll(b))
            ++j;
        }
      }
      lists.append(all);
    }
    QList<int> batchPlayers, batch;
    for (int p = 0; p < linked; ++p)
      batchPlayers.append(p);
    DrawSearchStats stats;
    QElapsedTimer timer;
    timer.start();
    TryGetBatch1Solution(classes, linked, batchPlayers, batch, {}, lists, &stats);
    times.push_back(timer.elapsed());
    choices = stats.nodes;
    exhausted = exhausted || stats.budgetExhausted;
  }
  std::sort(times.begin(), times.end());
  std::printf(
      "classes=%d linked=%d mustnot=%s%d runs=%d choices=%llu exhausted=%d min_ms=%lld "
      "median_ms=%lld max_ms=%lld\n",
      classes, linked, exact ? "" : "upto", mustNot, runs, static_cast<unsigned long long>(choices),
      exhausted ? 1 : 0, static_cast<long long>(times.front()),
      static_cast<long long>(times[times.size() / 2]), static_cast<long long>(times.back()));
  return 0;
}
