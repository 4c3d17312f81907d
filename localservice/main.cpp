// kw-localservice: the local stand-in of the class-division service.
//   --port N          port to listen on (0: a free one; default 8717)
//   --data DIR        folder of the store (default ./localservice-data)
//   --listen ADDR     address to listen on (default 127.0.0.1; anything else on purpose only)
//   --install FILE    an installation file: the forced-verification key is read from it, so
//                     service and client share it
//   --seed-password-file FILE
//                     the demonstration account's password when the store is created: the
//                     file's first line (never printed); or the environment variable
//                     KW_SEED_PASSWORD. Not on the command line: anyone may read that in the
//                     process list.
//   --test-hooks      serve /test/sms and /test/fault for tests driving the service
// Prints "listening on http://HOST:PORT/soap/ISr" when ready; stops on SIGTERM or SIGINT.

#include "foundation/kwerror.h"
#include "localservice/localservice.h"
#include "localservice/seeddata.h"
#include "service/installsettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <optional>
#include <pthread.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The first line of the file, without its line end; none when it cannot be read or is empty.
std::optional<QString> passwordFromFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return std::nullopt;
  QByteArray line = f.readLine(4096);
  while (line.endsWith('\n') || line.endsWith('\r'))
    line.chop(1);
  if (line.isEmpty())
    return std::nullopt;
  return QString::fromUtf8(line);
}

} // namespace

int main(int argc, char *argv[]) {
  // Block the stop signals in every thread; the main thread waits for them below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  LocalServiceOptions options;
  options.port = 8717;
  options.dataDir = QStringLiteral("localservice-data");
  auto usage = [] {
    std::fprintf(stderr, "usage: kw-localservice [--port N] [--data DIR] [--listen ADDR] "
                         "[--install FILE] [--seed-password-file FILE] [--test-hooks]\n");
    return 2;
  };
  // The environment's password is taken, then removed: no program started later inherits it.
  if (const QByteArray pw = qgetenv("KW_SEED_PASSWORD"); !pw.isEmpty())
    options.seedPassword = QString::fromUtf8(pw);
  qunsetenv("KW_SEED_PASSWORD");
  for (int i = 1; i < args.size(); ++i) {
    const QString &a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == QLatin1String("--port") && hasValue) {
      bool ok = false;
      options.port = args[++i].toInt(&ok);
      if (!ok || options.port < 0 || options.port > 65535)
        return usage();
    } else if (a == QLatin1String("--data") && hasValue) {
      options.dataDir = args[++i];
    } else if (a == QLatin1String("--listen") && hasValue) {
      options.listen = args[++i];
    } else if (a == QLatin1String("--install") && hasValue) {
      try {
        const InstallSettings s = InstallSettings::loadFrom(args[++i]);
        options.forcedVerificationKey = s.forcedVerificationKey;
      } catch (const KwError &e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
      }
    } else if (a == QLatin1String("--seed-password-file") && hasValue) {
      const std::optional<QString> pw = passwordFromFile(args[++i]);
      if (!pw) {
        std::fprintf(stderr, "no password in %s\n", args[i].toLocal8Bit().constData());
        return 1;
      }
      options.seedPassword = *pw;
    } else if (a == QLatin1String("--seed-password")) {
      std::fprintf(stderr, "--seed-password is not taken (the process list shows it): use "
                           "--seed-password-file FILE or KW_SEED_PASSWORD\n");
      return 2;
    } else if (a == QLatin1String("--test-hooks")) {
      options.testHooks = true;
    } else {
      return usage();
    }
  }

  LocalService service(options);
  try {
    service.start();
  } catch (const KwError &e) {
    std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
    return 1;
  }
  if (service.isr().seededNow()) {
    // A password of the operator's own is said to be set, not shown.
    const QString pw = options.seedPassword.isEmpty() ? u"password "_s + SeedData::kDemoPassword
                                                      : u"the password given to it"_s;
    std::printf("seeded a new store: demonstration account %s, %s, mobile %s\n",
                SeedData::kDemoUserCode.toUtf8().constData(), pw.toUtf8().constData(),
                SeedData::kDemoMobile.toUtf8().constData());
  }
  std::printf("listening on %s\n", service.endpoint().toUtf8().constData());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  std::fprintf(stderr, "stopping (signal %d)\n", signal);
  service.stop();
  return 0;
}
