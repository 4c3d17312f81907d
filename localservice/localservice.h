#pragma once
// The local stand-in of the class-division service: an HTTP server (cpp-httplib) that
// answers the ISr SOAP interface at "/soap/ISr", serves the welcome page and a few pages of
// the brand, and keeps its state in one SQLite file in its data folder. It listens on
// 127.0.0.1 unless told otherwise. For tests it offers fault injection per operation and
// the last SMS code sent to a number, in process and (with testHooks) over HTTP, and a
// newer signed program for the self-update (LocalIsr::setClientUpdate).

#include "localservice/localisr.h"

#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

enum class FaultKind {
  Refuse,    // the operation refuses (False, no attachment, a refusal kind or a fault)
  SoapFault, // HTTP 500 with a SOAP fault
  Http503,   // HTTP 503 without a SOAP body
  Delay,     // the reply comes after delayMs
  Drop,      // the connection is closed in the middle of the reply
};

struct LocalServiceOptions {
  QString dataDir;
  QString listen = QStringLiteral("127.0.0.1");
  int port = 0; // 0: a free port
  QString forcedVerificationKey;
  QString resetPassword;
  QString seedPassword;
  bool testHooks = false;
  // Log lines (default: stderr with a time stamp). Every line arrives escaped
  // (escapeLogText).
  std::function<void(const QString &)> log;
  // The service's clock in milliseconds since the epoch (tests move it; default: the system
  // clock): code lifetimes, waits, token lifetimes.
  std::function<qint64()> clockMs;
};

class LocalService {
public:
  explicit LocalService(LocalServiceOptions options);
  ~LocalService();
  LocalService(const LocalService &) = delete;
  LocalService &operator=(const LocalService &) = delete;

  // Opens the store (seeding it on first start) and starts listening. Raises a KwError
  // when the store cannot be opened or the address cannot be bound.
  void start();
  // Stops listening and waits for the server thread.
  void stop();

  int port() const { return m_port; }
  // "http://HOST:PORT"
  QString baseAddress() const;
  // baseAddress() + "/soap/ISr"
  QString endpoint() const;
  LocalIsr &isr() { return *m_isr; }

  // The next count calls of the operation meet the fault.
  void injectFault(const QString &operation, FaultKind kind, int count = 1, int delayMs = 0);
  void clearFaults();
  // How many well-formed requests of the operation arrived (tests: "no call was made").
  int requestCount(const QString &operation);
  static bool faultKindFromText(const QString &text, FaultKind &kind);

private:
  struct Fault {
    FaultKind kind;
    int delayMs;
  };
  void handleSoap(const httplib::Request &req, httplib::Response &res);
  bool takeFault(const QString &operation, Fault &fault);
  void sleepMs(int ms);

  LocalServiceOptions m_options;
  std::function<void(const QString &)> m_log;
  std::unique_ptr<LocalIsr> m_isr;
  std::unique_ptr<httplib::Server> m_server;
  std::thread m_thread;
  int m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::mutex m_faultMutex;
  QHash<QString, QList<Fault>> m_faults;
  QHash<QString, int> m_requests;
};
