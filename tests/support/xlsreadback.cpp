#include "support/xlsreadback.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

QStringList xlsDump(const QString &file) {
  QProcess p;
  // Debian's Python modules belong to /usr/bin/python3, whatever comes first on PATH.
  p.start(QStringLiteral("/usr/bin/python3"),
          {QDir::cleanPath(QStringLiteral(KW_FIXTURES_DIR "/../tools/xlsdump.py")), file});
  if (!p.waitForFinished(60000)) {
    ADD_FAILURE() << "xlsdump did not finish: " << p.errorString().toStdString();
    return {};
  }
  const QString err = QString::fromUtf8(p.readAllStandardError());
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << "xlrd refused " << file.toStdString() << ": " << err.toStdString();
    return {};
  }
  // xlrd's notes about odd records go to stderr; a file we wrote should give none.
  EXPECT_TRUE(err.trimmed().isEmpty()) << err.toStdString();
  return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList linesStarting(const QStringList &lines, const QString &prefix) {
  QStringList out;
  for (const QString &l : lines)
    if (l.startsWith(prefix))
      out.append(l);
  return out;
}
