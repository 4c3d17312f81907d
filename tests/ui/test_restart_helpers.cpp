// "重新登录" restarts the program: afterwards exactly one copy runs, and the old copy's
// web-engine helper processes have ended with it (they used to live on as long as the new
// copy, inheriting its sockets, one more pair at each restart). The probe program shows the
// program's browser and restarts through RestartProgram. Skipped where Chromium cannot
// start.

#include "ui/main/welcomebrowser.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

namespace {

// The processes whose command line has every one of parts, by process id.
QList<qint64> processesWith(const QList<QByteArray> &parts) {
  QList<qint64> found;
  const QDir proc(QStringLiteral("/proc"));
  for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number)
      continue;
    QFile cmdline(proc.filePath(entry + QStringLiteral("/cmdline")));
    if (!cmdline.open(QIODevice::ReadOnly))
      continue;
    const QByteArray line = cmdline.readAll().replace('\0', ' ');
    if (std::all_of(parts.begin(), parts.end(),
                    [&](const QByteArray &part) { return line.contains(part); }))
      found.append(pid);
  }
  return found;
}

} // namespace

class TestRestartHelpers : public QObject {
  Q_OBJECT
private slots:
  void oldCopysHelpersEndWithIt();
};

void TestRestartHelpers::oldCopysHelpersEndWithIt() {
  QString whyNot;
  if (!WebEngineCanStart(whyNot))
    QSKIP(qPrintable(QStringLiteral("Chromium cannot start here: ") + whyNot));
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // Whatever the outcome, a new copy ends when the test does.
  struct Stop {
    QString file;
    ~Stop() {
      QFile f(file);
      (void)f.open(QIODevice::WriteOnly);
    }
  } stopAtEnd{dir.filePath(QStringLiteral("stop"))};
  const QString name = QStringLiteral("kwrestartprobe%1").arg(::getpid());
  const QByteArray helper = "QtWebEngineProcess";
  const QByteArray named = "--application-name=" + name.toUtf8();
  QProcess first;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KW_PROBE_DIR"), dir.path());
  env.insert(QStringLiteral("KW_PROBE_NAME"), name);
  first.setProcessEnvironment(env);
  first.setProcessChannelMode(QProcess::ForwardedChannels);
  first.start(QStringLiteral(KW_RESTART_PROBE), {});
  QVERIFY(first.waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("ready"))), 60000);
  // The first copy's helpers run.
  QVERIFY(!processesWith({helper, named}).isEmpty());

  // The restart: the first copy ends, the new one runs, the old helpers end.
  QFile go(dir.filePath(QStringLiteral("go")));
  QVERIFY(go.open(QIODevice::WriteOnly));
  go.close();
  QVERIFY(first.waitForFinished(30000));
  QCOMPARE(first.exitStatus(), QProcess::NormalExit);
  QCOMPARE(first.exitCode(), 0);
  QFile pidFile(dir.filePath(QStringLiteral("new.pid")));
  QTRY_VERIFY_WITH_TIMEOUT(pidFile.exists() && pidFile.size() > 0, 20000);
  QVERIFY(pidFile.open(QIODevice::ReadOnly));
  const qint64 newCopy = pidFile.readAll().toLongLong();
  QVERIFY(newCopy > 0);
  QTRY_COMPARE_WITH_TIMEOUT(processesWith({helper, named}).size(), 0, 20000);
  // Exactly one copy of the program runs: the new one.
  const QByteArray probe = QByteArray(KW_RESTART_PROBE);
  const QList<qint64> copies = processesWith({probe});
  QCOMPARE(copies, QList<qint64>{newCopy});
  QCOMPARE(::kill(pid_t(newCopy), 0), 0);

  QFile stop(stopAtEnd.file);
  QVERIFY(stop.open(QIODevice::WriteOnly));
  stop.close();
  QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(newCopy), 0) != 0, 20000);
}

QTEST_MAIN(TestRestartHelpers)
#include "test_restart_helpers.moc"
