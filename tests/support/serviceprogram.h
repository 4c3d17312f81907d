#pragma once
// The kw-localservice program built next to the tests, started as a process of its own.

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The program's path (next to the test programs' folder).
inline QString ServiceProgramPath() {
  return QCoreApplication::applicationDirPath() +
         QStringLiteral("/../localservice/kw-localservice");
}

// Starts the program with args in p (its environment as set on p) and waits until it says
// where it listens; the endpoint, empty when it did not say so in time. What it printed
// until then is added to printed.
inline QString StartServiceProgram(QProcess &p, const QStringList &args, QString &printed) {
  p.setProgram(ServiceProgramPath());
  p.setArguments(args);
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start();
  if (!p.waitForStarted(10000))
    return {};
  static const QRegularExpression ready(
      QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+/soap/ISr)\\n"));
  QRegularExpressionMatch m;
  while (!(m = ready.match(printed)).hasMatch() && p.waitForReadyRead(20000))
    printed += QString::fromUtf8(p.readAllStandardOutput());
  return m.hasMatch() ? m.captured(1) : QString();
}
