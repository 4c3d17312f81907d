// The kw-localservice program itself: starts on a free loopback port, says where it listens,
// answers, and stops cleanly on SIGTERM.

#include "service/soapisr.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(ServiceProgram, ListensOnLoopbackAnswersAndStopsOnSigterm) {
  CoreAppScope app;
  const QString program =
      QCoreApplication::applicationDirPath() + u"/../localservice/kw-localservice"_s;
  ASSERT_TRUE(QFileInfo(program).isExecutable()) << "kw-localservice not built next to the tests";

  QTemporaryDir dir;
  QProcess p;
  p.setProgram(program);
  p.setArguments({u"--port"_s, u"0"_s, u"--data"_s, dir.path()});
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start();
  ASSERT_TRUE(p.waitForStarted(10000));
  QString out;
  const QRegularExpression ready(u"listening on (http://127\\.0\\.0\\.1:\\d+/soap/ISr)\\n"_s);
  QRegularExpressionMatch m;
  while (!(m = ready.match(out)).hasMatch() && p.waitForReadyRead(20000))
    out += QString::fromUtf8(p.readAllStandardOutput());
  ASSERT_TRUE(m.hasMatch()) << out.toStdString();
  EXPECT_TRUE(out.contains(u"demonstration account demo"_s)) << "printed on first start";

  SoapIsr isr{QUrl(m.captured(1))};
  QByteArray a;
  EXPECT_TRUE(isr.TryQueryFirst(u"Pelsa"_s, a));

  ::kill(pid_t(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
}
