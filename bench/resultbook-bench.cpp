// Writes the result workbook of a synthetic divided school and prints the time on one line.
// Usage: resultbook-bench [--students N] [--classes N] [--out FILE]

#include "model/kwexports.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  int students = 2000, classes = 30;
  QString out;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("--students"))
      students = args[i + 1].toInt();
    else if (args[i] == QLatin1String("--classes"))
      classes = args[i + 1].toInt();
    else if (args[i] == QLatin1String("--out"))
      out = args[i + 1];
  }
  QTemporaryDir dir;
  if (out.isEmpty())
    out = dir.filePath(QStringLiteral("result.xls"));

  std::mt19937_64 rng(7); // fixed: the figures are comparable between runs
  std::uniform_real_distribution<double> mark(30, 100);
  TExportData d;
  d.brandNameCH = QStringLiteral("基准");
  d.bzrsHaved = true;
  const QStringList subjects = {QStringLiteral("语文"), QStringLiteral("数学"),
                                QStringLiteral("英语"), QStringLiteral("物理"),
                                QStringLiteral("化学"), QStringLiteral("总分")};
  for (int c = 0; c < classes; ++c) {
    d.banNames.append(QStringLiteral("%1班").arg(c + 1));
    d.bzrNames.append(QStringLiteral("老师%1").arg(c + 1));
  }
  for (const QString &s : subjects) {
    TExportSubject sub;
    sub.name = s;
    for (int c = 0; c < classes; ++c)
      sub.classAverages.append(mark(rng));
    sub.average = 70;
    sub.averageSpread = 1.5;
    sub.largestGap = 4.25;
    for (const char *t : {"≥90", "[60-90)", "<60"})
      sub.published.append({QString::fromUtf8(t), QList<double>(classes, 3)});
    d.subjects.append(sub);
  }
  d.categoryNames = {QStringLiteral("性别"), QStringLiteral("生源")};
  d.balancedCategories = {{QStringLiteral("性别"),
                           {{QStringLiteral("男"), QList<double>(classes, 30)},
                            {QStringLiteral("女"), QList<double>(classes, 30)}}}};
  d.noteNames = {QStringLiteral("备注")};
  for (int s = 0; s < students; ++s) {
    TExportStudent st;
    st.name = QStringLiteral("学生%1").arg(s + 1);
    st.ban = s % classes;
    for (int i = 0; i < subjects.size(); ++i)
      st.marks.append(mark(rng));
    st.categoryValues = {s % 2 ? QStringLiteral("男") : QStringLiteral("女"),
                         QStringLiteral("本地")};
    st.notes = {s % 10 ? QString() : QStringLiteral("走读")};
    d.students.append(st);
  }

  QElapsedTimer t;
  t.start();
  QString error;
  const bool ok = ExportDivisionResultToXLS(d, out, &error);
  const qint64 ms = t.elapsed();
  if (!ok) {
    std::fprintf(stderr, "resultbook-bench: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("resultbook-bench: %d students, %d classes, %lld ms\n", students, classes,
              static_cast<long long>(ms));
  return 0;
}
