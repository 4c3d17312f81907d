// Division engine benchmark: a seeded synthetic school is divided and one line of
// key=value figures is printed. Run by hand; not part of the tests.
//
//   division-bench --school S|M|L [--seed N] [--placement-out FILE] [--csv-out FILE]
//                  [--xls-out FILE]
//   division-bench --students N --classes N --subjects N [--seed N]
//   division-bench --csv-in FILE [--attrs A,B] --classes N
//   division-bench --flat --school S|M|L [--seed N] [--reference] [--xls-out FILE]
//   any of them with --threads N: N scoring threads besides the caller (0: the caller
//   alone); without it the engine's default (the processors the process may run on)
//
// By default the school becomes a task (subjects, the total as a composite subject,
// presets on 5% of the students, automatic counting segments on the total) divided by
// ExecuteStudentDivision. Attributes, bundles and scatter groups are not in the task model
// yet, so the task run has none; --flat feeds the same kind of school, with them, straight
// into the engine's flat state.
//
// S: 300 students, 8 classes; M: 1000, 20; L: 2000, 30. Each school has its subjects plus
// a total, gender and two attributes of 3-5 values, two- and three-member bundles,
// scatter groups of 4, presets on 5% of the students and counting segments on the total.
// --reference also runs the full rotor list with apply-evaluate-undo tries and reports
// whether both reach the same placement. --xls-out writes the result workbook of the divided
// school and adds the time it took (xls_ms).

#include "engine/divisionops.h"
#include "engine/divisionstate.h"
#include "engine/evalcore.h"
#include "engine/evo.h"
#include "engine/exportfigures.h"
#include "engine/placement.h"
#include "engine/rotors.h"
#include "engine/scorepool.h"
#include "foundation/kwcommon.h"
#include "foundation/kwerror.h"
#include "foundation/randomsource.h"
#include "model/ckbook.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/kubject.h"
#include "model/kun.h"
#include "model/kwexports.h"
#include "model/mubject.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"
#include "model/san.h"
#include "model/student.h"
#include "model/xmformula.h"
#include "service/clientuser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

struct School {
  int students = 300, classes = 8, subjects = 9;
  std::uint64_t seed = 1;
  std::unique_ptr<TEvalCore> core;
  std::unique_ptr<TDivisionState> state;
  QList<int> averageItems;
  QList<QList<int>> attributeItems;
  // What the result workbook shows: marks per subject, segment items on the total, the
  // attribute value of every student per attribute.
  std::vector<std::vector<double>> marks;
  QList<int> segmentItems;
  std::vector<std::vector<int>> attributeValues;

  void build() {
    RandomSource::setSeed(seed);
    core = std::make_unique<TEvalCore>(classes, students);
    const double share = double(students) / classes;
    const QList<double> sizes(classes, share);
    std::vector<std::vector<std::pair<int, double>>> touches{size_t(students)};
    // subjects - 1 direct subjects and their total.
    const int direct = std::max(1, subjects - 1);
    marks.assign(size_t(direct + 1), std::vector<double>(size_t(students), 0.0));
    for (int s = 0; s < students; ++s) {
      const double ability = RandomSource::unit();
      for (int j = 0; j < direct; ++j) {
        const double m =
            std::round((40 + 55 * ability + 30 * (RandomSource::unit() - 0.5)) * 2) / 2;
        marks[size_t(j)][size_t(s)] = std::clamp(m, 0.0, 100.0);
        marks[size_t(direct)][size_t(s)] += marks[size_t(j)][size_t(s)];
      }
    }
    for (int j = 0; j <= direct; ++j) {
      double total = 0;
      for (int s = 0; s < students; ++s)
        total += marks[size_t(j)][size_t(s)];
      const int item = core->addAverageItem(1.0, j == direct ? 4.0 : 1.0, students, total);
      averageItems.append(item);
      for (int s = 0; s < students; ++s)
        touches[size_t(s)].push_back({item, marks[size_t(j)][size_t(s)]});
      if (j != direct)
        continue;
      // Counting segments on the total: the top and bottom tenths and quarters.
      std::vector<double> sorted = marks[size_t(j)];
      std::sort(sorted.begin(), sorted.end());
      const double cuts[4][2] = {{0.9, 2}, {0.75, 0.9}, {-1, 0.1}, {0.1, 0.25}};
      for (const auto &cut : cuts) {
        const double lo = cut[0] < 0 ? -1 : sorted[size_t(cut[0] * (students - 1))];
        const double hi = cut[1] > 1 ? 1e9 : sorted[size_t(cut[1] * (students - 1))];
        QList<int> who;
        for (int s = 0; s < students; ++s) {
          const double m = marks[size_t(j)][size_t(s)];
          if (m > lo && m <= hi)
            who.append(s);
        }
        const int seg = core->addShareItem(1.0, (who.size() / double(classes) / 15 + 1) * 0.125,
                                           int(who.size()), double(who.size()), sizes, students);
        segmentItems.append(seg);
        for (const int s : who)
          touches[size_t(s)].push_back({seg, 1.0});
      }
    }
    // Gender and two attributes of 3-5 values.
    for (const int values : {2, 3 + int(RandomSource::below(3)), 3 + int(RandomSource::below(3))}) {
      std::vector<int> value(size_t(students), 0);
      std::vector<int> counts(size_t(values), 0);
      for (int s = 0; s < students; ++s) {
        value[size_t(s)] = int(RandomSource::below(std::uint64_t(values)));
        ++counts[size_t(value[size_t(s)])];
      }
      QList<int> items;
      for (int v = 0; v < values; ++v) {
        const int item =
            core->addShareItem(1.0, (counts[size_t(v)] / double(classes) / 15 + 1) * 0.125,
                               counts[size_t(v)], double(counts[size_t(v)]), sizes, students);
        items.append(item);
        for (int s = 0; s < students; ++s)
          if (value[size_t(s)] == v)
            touches[size_t(s)].push_back({item, 1.0});
      }
      attributeItems.append(items);
      attributeValues.push_back(value);
    }
    // Scatter groups of 4.
    for (int g = 0; g < students / 100; ++g) {
      const int item = core->addScatterItem(1.0);
      for (const std::uint64_t s : {RandomSource::below(std::uint64_t(students)),
                                    RandomSource::below(std::uint64_t(students)),
                                    RandomSource::below(std::uint64_t(students)),
                                    RandomSource::below(std::uint64_t(students))})
        touches[size_t(s)].push_back({item, 0});
    }
    for (int s = 0; s < students; ++s)
      for (auto [item, value] : touches[size_t(s)])
        core->addTouch(s, item, value);
    core->finishBuild();

    state = std::make_unique<TDivisionState>(
        *core, QList<TDivisionState::ClassInfo>(classes, TDivisionState::ClassInfo{-1}));
    QList<int> all;
    for (int c = 0; c < classes; ++c)
      all.append(c);
    const int whole = state->addGroup(all, students, 0);
    QList<int> oneGroup;
    for (int c = 0; c < classes; ++c)
      oneGroup.append(state->addGroup({c}, share, 0));
    for (int s = 0; s < students; ++s)
      state->setStudentGroup(s, RandomSource::below(20) == 0
                                    ? oneGroup[int(RandomSource::below(std::uint64_t(classes)))]
                                    : whole);
    // Bundles: 1% of the students in pairs, 0.5% in threes, from distinct students.
    const int pairs = std::max(1, students / 100), triples = std::max(1, students / 200);
    int next = 0;
    for (int k = 0; k < pairs + triples; ++k) {
      QList<int> members;
      for (int i = 0; i < (k < pairs ? 2 : 3); ++i) {
        members.append(next);
        state->setStudentGroup(next, whole);
        next += 17;
      }
      state->addBundle(members);
    }
  }
};

// The result workbook's read-out of the divided school, figures from the evaluation core.
TExportData exportDataOf(const School &school) {
  const TEvalCore &core = *school.core;
  TExportData d;
  d.brandNameCH = QStringLiteral("基准");
  for (int c = 0; c < school.classes; ++c)
    d.banNames.append(QStringLiteral("%1班").arg(c + 1));
  const int direct = int(school.marks.size()) - 1;
  for (int j = 0; j <= direct; ++j) {
    const int item = school.averageItems[j];
    TExportSubject s;
    s.name = j == direct ? QStringLiteral("总分") : QStringLiteral("科目%1").arg(j + 1);
    const QList<double> averages = core.classAverages(item);
    for (int c = 0; c < school.classes; ++c)
      s.classAverages.append(
          core.classContributors(item, c) > 0 ? std::optional<double>(averages[c]) : std::nullopt);
    s.average = core.total(item) / core.contributors(item);
    s.averageSpread = MeanAbsDeviationOf(averages);
    s.largestGap = averages[IndexOfMax(averages)] - averages[IndexOfMin(averages)];
    if (j == direct) {
      const QStringList titles = {QStringLiteral("前10%"), QStringLiteral("10%-25%"),
                                  QStringLiteral("后10%"), QStringLiteral("后10%-25%")};
      for (int k = 0; k < school.segmentItems.size(); ++k) {
        TExportCount count{titles.value(k), {}};
        for (int c = 0; c < school.classes; ++c)
          count.perClass.append(core.classTotal(school.segmentItems[k], c));
        s.published.append(count);
      }
    }
    d.subjects.append(s);
  }
  for (int a = 0; a < school.attributeItems.size(); ++a) {
    const QString name = a == 0 ? QStringLiteral("性别") : QStringLiteral("属性%1").arg(a);
    d.categoryNames.append(name);
    TExportCategory cat{name, {}};
    for (int v = 0; v < school.attributeItems[a].size(); ++v) {
      TExportCount count{a == 0 ? (v == 0 ? QStringLiteral("男") : QStringLiteral("女"))
                                : QStringLiteral("值%1").arg(v + 1),
                         {}};
      for (int c = 0; c < school.classes; ++c)
        count.perClass.append(core.classTotal(school.attributeItems[a][v], c));
      cat.values.append(count);
    }
    d.balancedCategories.append(cat);
  }
  for (int s = 0; s < school.students; ++s) {
    TExportStudent st;
    st.name = QStringLiteral("生%1").arg(s + 1);
    st.ban = school.state->classOf(s);
    for (const auto &m : school.marks)
      st.marks.append(m[size_t(s)]);
    for (int a = 0; a < int(school.attributeValues.size()); ++a)
      st.categoryValues.append(
          d.balancedCategories[a].values[school.attributeValues[size_t(a)][size_t(s)]].title);
    d.students.append(st);
  }
  return d;
}

double peakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

// --- The task mode ---

struct TaskSchool {
  QStringList names;
  QStringList subjects;      // direct subjects
  QList<QStringList> marks;  // per student, per direct subject
  QStringList presets;       // per student
  QStringList attributes;    // attribute names
  QList<QStringList> values; // per student, per attribute
  QList<QList<int>> bundles; // student positions
  QList<QList<int>> scatterGroups;
};

TaskSchool generateTaskSchool(int students, int classes, int subjects, std::uint64_t seed) {
  RandomSource::setSeed(seed);
  TaskSchool t;
  const int direct = std::max(1, subjects - 1);
  for (int j = 0; j < direct; ++j)
    t.subjects.append(QStringLiteral("科目%1").arg(j + 1));
  for (int s = 0; s < students; ++s) {
    t.names.append(QStringLiteral("生%1").arg(s + 1));
    const double ability = RandomSource::unit();
    QStringList row;
    for (int j = 0; j < direct; ++j) {
      const double m = std::round((40 + 55 * ability + 30 * (RandomSource::unit() - 0.5)) * 2) / 2;
      row.append(QString::number(std::clamp(m, 0.0, 100.0)));
    }
    t.marks.append(row);
    QString preset;
    if (RandomSource::below(20) == 0) {
      const int c = int(RandomSource::below(std::uint64_t(classes))) + 1;
      preset = RandomSource::below(2) == 0 ? QStringLiteral("%1班").arg(c)
                                           : QStringLiteral("-%1班").arg(c);
    }
    t.presets.append(preset);
  }
  // Gender and two attributes of 3-5 values.
  t.attributes = {QStringLiteral("性别"), QStringLiteral("属性1"), QStringLiteral("属性2")};
  const int counts[3] = {2, 3 + int(RandomSource::below(3)), 3 + int(RandomSource::below(3))};
  for (int s = 0; s < students; ++s) {
    QStringList v;
    v.append(RandomSource::below(2) == 0 ? QStringLiteral("男") : QStringLiteral("女"));
    for (int a = 1; a < 3; ++a)
      v.append(QStringLiteral("值%1").arg(RandomSource::below(std::uint64_t(counts[a])) + 1));
    t.values.append(v);
  }
  // Bundles (1% of the students in pairs, 0.5% in threes) of students without presets,
  // and scatter groups of 4.
  const int pairs = std::max(1, students / 100), triples = std::max(1, students / 200);
  int next = 0;
  for (int k = 0; k < pairs + triples; ++k) {
    QList<int> members;
    while (members.size() < (k < pairs ? 2 : 3) && next < students) {
      if (t.presets[next].isEmpty())
        members.append(next);
      next += 7;
    }
    if (members.size() >= 2)
      t.bundles.append(members);
  }
  for (int g = 0; g < students / 100; ++g) {
    QList<int> members;
    while (members.size() < 4) {
      const int s = int(RandomSource::below(std::uint64_t(students)));
      if (!members.contains(s))
        members.append(s);
    }
    t.scatterGroups.append(members);
  }
  return t;
}

bool readCsv(const QString &path, const QStringList &attrs, TaskSchool &t) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    return false;
  QTextStream in(&f);
  const QStringList header = in.readLine().split(u',');
  if (header.isEmpty() || header[0].trimmed() != QStringLiteral("姓名"))
    return false;
  QList<int> subjectColumns, attributeColumns;
  for (int k = 1; k < header.size(); ++k) {
    if (attrs.contains(header[k].trimmed())) {
      attributeColumns.append(k);
      t.attributes.append(header[k].trimmed());
    } else {
      subjectColumns.append(k);
      t.subjects.append(header[k].trimmed());
    }
  }
  while (!in.atEnd()) {
    const QStringList cells = in.readLine().split(u',');
    if (cells.size() < 1 || cells[0].trimmed().isEmpty())
      continue;
    t.names.append(cells[0].trimmed());
    QStringList row;
    for (const int k : subjectColumns)
      row.append(k < cells.size() ? cells[k].trimmed() : QString());
    t.marks.append(row);
    t.presets.append(QString());
    QStringList v;
    for (const int k : attributeColumns)
      v.append(k < cells.size() ? cells[k].trimmed() : QString());
    t.values.append(v);
  }
  return true;
}

bool writeCsv(const QString &path, const TaskSchool &t) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
    return false;
  QTextStream out(&f);
  out << QStringLiteral("姓名");
  for (const QString &s : t.subjects)
    out << ',' << s;
  for (const QString &a : t.attributes)
    out << ',' << a;
  out << '\n';
  for (int i = 0; i < t.names.size(); ++i) {
    out << t.names[i];
    for (const QString &m : t.marks[i])
      out << ',' << m;
    for (const QString &v : t.values.value(i))
      out << ',' << v;
    out << '\n';
  }
  return true;
}

int runTask(const TaskSchool &school, int classes, std::uint64_t seed, const QString &placementOut,
            const QString &xlsOut) {
  ModelStartup();
  CKBook()->Mubject.Maverage.班均SD = 2.0;
  CKBook()->Mubject.MextremeHLSides[TMextremeKind::meH].Mexpara.班积SD增一基数 = 15.0;
  CKBook()->Mubject.MextremeHLSides[TMextremeKind::meL].Mexpara.班积SD增一基数 = 15.0;
  CKBook()->Kubject.Divisitem.班积SD增一基数 = 15.0;
  std::unique_ptr<TInst> inst = TInst::CreateAsNewTask();
  QStringList bans;
  for (int c = 1; c <= classes; ++c)
    bans.append(QStringLiteral("%1班").arg(c));
  inst->SetBans(bans);
  TMubjects &mubjects = TMubjects::Of(inst.get());
  for (const QString &s : school.subjects)
    mubjects.NewItemDM(s);
  QStringList terms;
  for (const QString &s : school.subjects)
    terms.append(QStringLiteral("1*") + s);
  TMubject *total = mubjects.NewItemXM(QStringLiteral("总分"),
                                       TXMFormulaHelper::StringTo(mubjects, terms.join(u'+')));
  for (const QString &a : school.attributes)
    inst->Kubjects->NewItem(a);
  for (int i = 0; i < school.names.size(); ++i) {
    TStudent::TRow row;
    row.Divistrings = school.values.value(i);
    row.Xingming = school.names[i];
    row.DMarks = school.marks[i];
    row.预涉Text = school.presets[i];
    TStudent::CreateFromRow(row, false);
  }
  inst->DoAfterStudentsLoaded();
  for (int k = 0; k < school.bundles.size(); ++k)
    inst->Kuns->Add(QStringLiteral("捆%1").arg(k + 1), school.bundles[k]);
  for (int g = 0; g < school.scatterGroups.size(); ++g)
    inst->Sans->Add(QStringLiteral("散%1").arg(g + 1), school.scatterGroups[g]);
  // Automatic counting segments on the total, both sides.
  for (const TMextremeKind side : {TMextremeKind::meH, TMextremeKind::meL}) {
    PMexpInfo item = total->Mexpr->AddFacadeItem(total->Mexpr->CreateMexpInfo_Amily(side), true);
    total->Mexpr->doObjOfFacadeItem(item);
  }

  RandomSource::setSeed(seed * 7919);
  QElapsedTimer timer;
  timer.start();
  try {
    ExecuteStudentDivision(false);
  } catch (const KwError &e) {
    std::fprintf(stderr, "division failed: %s\n", qPrintable(e.message()));
    return 1;
  }
  const qint64 wallMs = timer.elapsed();
  const TDivisionRunFigures figures = LastDivisionRunFigures();
  TEVO *evo = inst->ObjEV();
  double maxSpread = 0, meanSpread = 0;
  for (const auto &rec : evo->Mubjects()) {
    const double gap = rec->Maverage->CalcSettled各班功均最大相差();
    maxSpread = std::max(maxSpread, gap);
    meanSpread += gap / double(evo->Mubjects().size());
  }
  double maxCountDev = 0;
  for (const auto &item : evo->Items())
    if (auto *d = dynamic_cast<const TEVDivisitem *>(item.get())) {
      const QList<double> totals = d->Settled各班功积(), targets = d->F各班功积目标();
      for (int c = 0; c < totals.size(); ++c)
        maxCountDev = std::max(maxCountDev, std::fabs(totals[c] - targets[c]));
    }
  double scatterPairs = 0;
  for (auto *san : evo->Sans())
    scatterPairs -= san->FEvaluation();
  // The result workbook of the divided task, marks shown.
  QString xlsFigure;
  if (!xlsOut.isEmpty()) {
    ClientUser().cuv.iv_M = true;
    QElapsedTimer t;
    t.start();
    TExportData d;
    ReadExportData(*inst, d);
    QString error;
    if (!ExportDivisionResultToXLS(d, xlsOut, &error)) {
      std::fprintf(stderr, "%s\n", qPrintable(error));
      return 1;
    }
    xlsFigure = QStringLiteral(" xls_ms=%1").arg(t.elapsed());
  }
  std::printf(
      "students=%d classes=%d seed=%llu wall_ms=%lld passes=%d tries=%lld accepted=%lld "
      "ceilinged=%lld workers=%d evaluation=%.17g oracle_evaluation=%.17g max_avg_spread=%.4f "
      "mean_avg_spread=%.4f max_count_dev=%.3f scatter_pairs=%g peak_rss_mb=%.1f place_ms=%lld "
      "improve_ms=%lld%s\n",
      int(school.names.size()), classes, (unsigned long long)seed, (long long)wallMs,
      figures.passes, figures.tries, figures.accepted, figures.ceilinged, figures.workers,
      evo->Evaluation(), evo->Core().oracleEvaluation(), maxSpread, meanSpread, maxCountDev,
      scatterPairs, peakRssMb(), figures.placeMs, figures.improveMs, qPrintable(xlsFigure));
  if (!placementOut.isEmpty()) {
    QFile f(placementOut);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(placementOut));
      return 1;
    }
    QTextStream out(&f);
    for (TStudent *s : inst->Students())
      out << s->SN1() << ',' << s->Xingming() << ','
          << (s->SettledBan ? s->SettledBan->Name() : QString()) << '\n';
  }
  inst.reset();
  ModelShutdown();
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  School school;
  bool reference = false;
  QString placementOut;
  QString xlsOut;
  bool flat = false;
  QString csvIn, csvOut;
  QStringList attrs;
  int threads = -1;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    const QString a = args[i];
    auto next = [&] { return i + 1 < args.size() ? args[++i] : QString(); };
    if (a == QLatin1String("--school")) {
      const QString s = next();
      if (s == QLatin1String("S")) {
        school.students = 300;
        school.classes = 8;
      } else if (s == QLatin1String("M")) {
        school.students = 1000;
        school.classes = 20;
      } else if (s == QLatin1String("L")) {
        school.students = 2000;
        school.classes = 30;
      } else {
        std::fprintf(stderr, "unknown school %s\n", qPrintable(s));
        return 2;
      }
    } else if (a == QLatin1String("--students")) {
      school.students = next().toInt();
    } else if (a == QLatin1String("--classes")) {
      school.classes = next().toInt();
    } else if (a == QLatin1String("--subjects")) {
      school.subjects = next().toInt();
    } else if (a == QLatin1String("--seed")) {
      school.seed = next().toULongLong();
    } else if (a == QLatin1String("--reference")) {
      reference = true;
    } else if (a == QLatin1String("--placement-out")) {
      placementOut = next();
    } else if (a == QLatin1String("--xls-out")) {
      xlsOut = next();
    } else if (a == QLatin1String("--flat")) {
      flat = true;
    } else if (a == QLatin1String("--csv-in")) {
      csvIn = next();
    } else if (a == QLatin1String("--csv-out")) {
      csvOut = next();
    } else if (a == QLatin1String("--threads")) {
      bool ok = false;
      threads = next().toInt(&ok);
      if (!ok || threads < 0 || threads > 64) {
        std::fprintf(stderr, "--threads takes 0 to 64\n");
        return 2;
      }
      TScorePool::setDefaultWorkers(threads);
    } else if (a == QLatin1String("--attrs")) {
      attrs = next().split(u',', Qt::SkipEmptyParts);
    } else {
      std::fprintf(stderr, "unknown option %s\n", qPrintable(a));
      return 2;
    }
  }
  if (school.students <= 0 || school.classes <= 0 || school.classes > 127 ||
      school.students > 32767) {
    std::fprintf(stderr, "bad school size\n");
    return 2;
  }
  if (!flat) {
    TaskSchool t;
    if (!csvIn.isEmpty()) {
      if (!readCsv(csvIn, attrs, t)) {
        std::fprintf(stderr, "cannot read %s (header row 姓名, subjects...)\n", qPrintable(csvIn));
        return 2;
      }
    } else {
      t = generateTaskSchool(school.students, school.classes, school.subjects, school.seed);
    }
    if (!csvOut.isEmpty() && !writeCsv(csvOut, t)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(csvOut));
      return 1;
    }
    try {
      return runTask(t, school.classes, school.seed, placementOut, xlsOut);
    } catch (const KwError &e) {
      // A list the task refuses (a mark that is not a number, a duplicate name...).
      std::fprintf(stderr, "cannot use %s: %s\n",
                   qPrintable(csvIn.isEmpty() ? QStringLiteral("the school") : csvIn),
                   qPrintable(e.message()));
      return 1;
    }
  }
  school.build();
  QElapsedTimer timer;
  timer.start();
  RandomSource::setSeed(school.seed * 7919);
  PlaceInitially(*school.state, nullptr);
  const TImproveStats stats = ImproveByRotors(*school.state, nullptr, TRotorTry::Scored, threads);
  const qint64 wallMs = timer.elapsed();

  TEvalCore &core = *school.core;
  double maxSpread = 0, meanSpread = 0;
  for (const int item : school.averageItems) {
    const QList<double> a = core.classAverages(item);
    const double spread =
        *std::max_element(a.begin(), a.end()) - *std::min_element(a.begin(), a.end());
    maxSpread = std::max(maxSpread, spread);
    meanSpread += spread / school.averageItems.size();
  }
  double maxCountDev = 0;
  for (const auto &items : school.attributeItems)
    for (const int item : items) {
      const QList<double> targets = core.classTargets(item);
      for (int c = 0; c < core.classCount(); ++c)
        maxCountDev = std::max(maxCountDev, std::fabs(core.classTotal(item, c) - targets[c]));
    }
  double scatterPairs = 0;
  for (int i = 0; i < core.itemCount(); ++i)
    if (core.kind(i) == TEvalCore::ItemKind::Scatter)
      scatterPairs -= core.itemEvaluation(i);

  QString line = QStringLiteral("students=%1 classes=%2 seed=%3 wall_ms=%4 passes=%5 tries=%6 "
                                "accepted=%7 ceilinged=%8 workers=%9")
                     .arg(school.students)
                     .arg(school.classes)
                     .arg(school.seed)
                     .arg(wallMs)
                     .arg(stats.passes)
                     .arg(stats.tries)
                     .arg(stats.accepted)
                     .arg(stats.ceilinged)
                     .arg(stats.workers);
  line += QStringLiteral(" evaluation=%1 oracle_evaluation=%2")
              .arg(core.evaluation(), 0, 'g', 17)
              .arg(core.oracleEvaluation(), 0, 'g', 17);
  line += QStringLiteral(" max_avg_spread=%1 mean_avg_spread=%2 max_count_dev=%3 "
                         "scatter_pairs=%4 peak_rss_mb=%5")
              .arg(maxSpread, 0, 'f', 4)
              .arg(meanSpread, 0, 'f', 4)
              .arg(maxCountDev, 0, 'f', 3)
              .arg(scatterPairs)
              .arg(peakRssMb(), 0, 'f', 1);
  if (reference) {
    School other;
    other.students = school.students;
    other.classes = school.classes;
    other.subjects = school.subjects;
    other.seed = school.seed;
    other.build();
    RandomSource::setSeed(school.seed * 7919);
    PlaceInitially(*other.state, nullptr);
    QElapsedTimer t2;
    t2.start();
    TRotorRunner runner(*other.state, TRotorTry::ApplyUndo);
    const std::vector<TRotor> list = BuildRotorList(*other.state, runner.inputs());
    while (runner.RunRotorPass(list, nullptr) > 0) {
    }
    line += QStringLiteral(" reference_ms=%1 reference_same=%2")
                .arg(t2.elapsed())
                .arg(other.state->classes() == school.state->classes() ? 1 : 0);
  }
  if (!xlsOut.isEmpty()) {
    QElapsedTimer t3;
    t3.start();
    QString error;
    if (!ExportDivisionResultToXLS(exportDataOf(school), xlsOut, &error)) {
      std::fprintf(stderr, "%s\n", qPrintable(error));
      return 1;
    }
    line += QStringLiteral(" xls_ms=%1").arg(t3.elapsed());
  }
  std::printf("%s\n", qPrintable(line));
  if (!placementOut.isEmpty()) {
    QFile f(placementOut);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(placementOut));
      return 1;
    }
    QTextStream out(&f);
    for (int s = 0; s < school.students; ++s)
      out << (s + 1) << ",生" << (s + 1) << "," << (school.state->classOf(s) + 1) << "班\n";
  }
  return 0;
}
