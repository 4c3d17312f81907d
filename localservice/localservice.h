#pragma once
// The local stand-in of the class-division service: an HTTP server (cpp-httplib) that
// answers the ISr SOAP interface at "/soap/ISr", serves the welcome page and a few pages of
// the brand, and keeps its state in one SQLite file in its data folder. It listens on
// 127.0.0.1 unless told otherwise. For tests it offers fault injection per operation and
// the last SMS code sent to a number, in process and (with testHooks) over HTTP, and a
// newer signed program for the self-update (LocalIsr::setClientUpdate).
//
// Anyone who can reach it may send anything: a request's body is bounded by what its
// operation (named by SOAPAction) can need before a byte of it is kept, a task upload's
// envelope is read and its user checked before its attachment is, at most kMaxLargeBodies
// large bodies are read at once, at most kMaxLargeReplies large replies are held at once
// (the others wait their turn), and the connections are bounded in time and per client
// (GuardedServer).

#include "localservice/guardedserver.h"
#include "localservice/localisr.h"

#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>

// Before login a request carries small texts only.
constexpr qint64 kMaxPublicRequestBytes = qint64(64) << 10;
// Task uploads (the only large bodies) read at the same time.
constexpr int kMaxLargeBodies = 2;
// Replies that can be large (a stored task) made and held at the same time: a further one
// waits up to kLargeReplyWaitMs for one of them to be written, then is answered 503. A reply
// is written at GuardedServer's slowest accepted rate or dropped, so a slot comes free.
constexpr int kMaxLargeReplies = 4;
constexpr int kLargeReplyWaitMs = 5000;

enum class FaultKind {
  Refuse,    // the operation refuses (False, no attachment, a refusal kind or a fault)
  SoapFault, // HTTP 500 with a SOAP fault
  Http503,   // HTTP 503 without a SOAP body
  Delay,     // the reply comes after delayMs
  Drop,      // the connection is closed in the middle of the reply
  Expired,   // HTTP 500 with the fault of an expired login (kSessionExpiredFaultCode)
  LoseReply, // the operation is carried out, then the connection closes before the reply
};

// The log's bound: past a burst, lines of a flood are left out (and counted) so that the log
// grows by at most linesPerSecond. Texts sent to a phone are never left out; the SMS limits
// bound them.
struct LogLimits {
  int burstLines = 1000;
  double linesPerSecond = 5;
};

struct LocalServiceOptions {
  QString dataDir;
  QString listen = QStringLiteral("127.0.0.1");
  int port = 0; // 0: a free port
  QString forcedVerificationKey;
  QString seedPassword;
  bool testHooks = false;
  // Connections: threads, per client, the time a request may take to arrive.
  ConnectionLimits limits;
  LoginLimits loginLimits;
  LogLimits logLimits;
  // Log lines (default: stderr with a time stamp).
  std::function<void(const QString &)> log;
  // The service's clock in milliseconds since the epoch (tests move it, a day ahead of or
  // behind the client's if they like; default: the system clock): code and token lifetimes,
  // the times it records and gives local task files.
  std::function<qint64()> clockMs;
  // A monotonic clock in milliseconds (tests move it; default: steady_clock): the waits and
  // caps of password tries, SMS codes and the log.
  std::function<qint64()> steadyMs;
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
  // A slot among the kMaxLargeBodies large bodies, released with it.
  struct LargeBody {
    explicit LargeBody(std::counting_semaphore<kMaxLargeBodies> &s) : free(&s) {}
    LargeBody(const LargeBody &) = delete;
    LargeBody &operator=(const LargeBody &) = delete;
    ~LargeBody() { free->release(); }
    std::counting_semaphore<kMaxLargeBodies> *free;
  };
  // Reads a request's body within the bounds of its operation (SOAPAction); false when it
  // refused it (res then holds the answer).
  bool readSoapBody(const httplib::Request &req, httplib::Response &res,
                    const httplib::ContentReader &reader, QByteArray &body,
                    std::optional<LargeBody> &large);
  void handleSoap(const httplib::Request &req, httplib::Response &res,
                  const httplib::ContentReader &reader);
  bool takeFault(const QString &operation, Fault &fault);
  void sleepMs(int ms);

  LocalServiceOptions m_options;
  // Lines to the log, within its bound (escaped: m_log; as they are: m_boundedLog).
  std::function<void(const QString &)> m_boundedLog;
  std::function<void(const QString &)> m_log;
  std::unique_ptr<LocalIsr> m_isr;
  std::unique_ptr<GuardedServer> m_server;
  std::counting_semaphore<kMaxLargeBodies> m_largeBodies{kMaxLargeBodies};
  std::counting_semaphore<kMaxLargeReplies> m_largeReplies{kMaxLargeReplies};
  std::thread m_thread;
  int m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::mutex m_faultMutex;
  QHash<QString, QList<Fault>> m_faults;
  QHash<QString, int> m_requests;
};
