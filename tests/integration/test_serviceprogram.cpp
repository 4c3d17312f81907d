// The kw-localservice program itself: starts on a free loopback port, says where it listens,
// answers, keeps a second service off its port, and stops cleanly on SIGTERM.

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
  // A password of the operator's own is set, never shown.
  const QString secret = u"s3cret-Pa55word"_s;
  p.setArguments({u"--port"_s, u"0"_s, u"--data"_s, dir.path(), u"--seed-password"_s, secret});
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
  EXPECT_TRUE(out.contains(u"the password given by --seed-password"_s)) << out.toStdString();

  // A second service on the port in use refuses to start, and says why: the calls are never
  // split between two stores.
  {
    QTemporaryDir other;
    QProcess second;
    second.setProgram(program);
    second.setArguments(
        {u"--port"_s, QString::number(QUrl(m.captured(1)).port()), u"--data"_s, other.path()});
    second.start();
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError()).contains(u"端口已被占用"_s));
  }

  SoapIsr isr{QUrl(m.captured(1))};
  QByteArray a;
  EXPECT_TRUE(isr.TryQueryFirst(u"Pelsa"_s, a));
  QString notice;
  EXPECT_FALSE(isr.Login(u"Pelsa"_s, u"demo"_s, secret, {}, {}, notice).isEmpty());

  ::kill(pid_t(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  out += QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_FALSE((out + QString::fromUtf8(p.readAllStandardError())).contains(secret));
}
