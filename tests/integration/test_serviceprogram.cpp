// The kw-localservice program itself: starts on a free loopback port, says where it listens,
// answers, keeps a second service off its port, and stops cleanly on SIGTERM.

#include "service/soapisr.h"
#include "support/serviceprogram.h"
#include "support/testenv.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>
#include <csignal>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(ServiceProgram, ListensOnLoopbackAnswersAndStopsOnSigterm) {
  CoreAppScope app;
  const QString program = ServiceProgramPath();
  ASSERT_TRUE(QFileInfo(program).isExecutable()) << "kw-localservice not built next to the tests";

  // A password of the operator's own is set, never shown, and never on the command line
  // (the process list shows that): from a file or from the environment.
  const QString secret = u"s3cret-Pa55word"_s;
  for (const bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "file" : "environment");
    QTemporaryDir dir;
    QProcess p;
    QStringList args{u"--port"_s, u"0"_s, u"--data"_s, dir.path()};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (fromFile) {
      QFile f(dir.filePath(u"seed.txt"_s));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(secret.toUtf8() + "\n");
      f.close();
      args << u"--seed-password-file"_s << f.fileName();
    } else {
      env.insert(u"KW_SEED_PASSWORD"_s, secret);
    }
    p.setProcessEnvironment(env);
    QString out;
    const QString endpoint = StartServiceProgram(p, args, out);
    ASSERT_FALSE(endpoint.isEmpty()) << out.toStdString();
    EXPECT_TRUE(out.contains(u"demonstration account demo"_s)) << "printed on first start";
    EXPECT_TRUE(out.contains(u"the password given to it"_s)) << out.toStdString();

    // A second service on the port in use refuses to start, and says why: the calls are
    // never split between two stores.
    {
      QTemporaryDir other;
      QProcess second;
      second.setProgram(program);
      second.setArguments(
          {u"--port"_s, QString::number(QUrl(endpoint).port()), u"--data"_s, other.path()});
      second.start();
      ASSERT_TRUE(second.waitForFinished(20000));
      EXPECT_EQ(second.exitCode(), 1);
      EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError()).contains(u"端口已被占用"_s));
    }

    SoapIsr isr{QUrl(endpoint)};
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

  // The old way is refused with a word on the new ones.
  QTemporaryDir dir;
  QProcess p;
  p.start(program, {u"--port"_s, u"0"_s, u"--data"_s, dir.path(), u"--seed-password"_s, secret});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 2);
  EXPECT_TRUE(p.readAllStandardError().contains("--seed-password-file"));
}
