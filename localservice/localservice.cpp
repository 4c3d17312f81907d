#include "localservice/localservice.h"

#include "foundation/kwerror.h"
#include "localservice/guardedserver.h"
#include "localservice/isrdispatcher.h"
#include "service/soaperror.h"
#include "service/soapmime.h"

#include <QDateTime>
#include <QHostAddress>
#include <QUrlQuery>
#include <chrono>
#include <cstdio>
#include <httplib.h>
#include <semaphore>

using namespace Qt::Literals::StringLiterals;

namespace {

std::string toStd(const QByteArray &b) {
  return std::string(b.constData(), size_t(b.size()));
}

// A SOAP reply. The body is written from the encoded bytes themselves (no copy); hold, when
// given, is kept until the reply is written or the connection is gone.
void sendSoap(httplib::Response &res, int status, const SoapMessage &m,
              std::shared_ptr<void> hold = {}) {
  const auto body = std::make_shared<const SoapHttpBody>(encodeSoapBody(m));
  res.status = status;
  res.set_content_provider(size_t(body->body.size()), body->contentType.constData(),
                           [body, hold](size_t offset, size_t length, httplib::DataSink &sink) {
                             const size_t size = size_t(body->body.size());
                             if (offset >= size)
                               return false;
                             return sink.write(body->body.constData() + offset,
                                               std::min(length, size - offset));
                           });
}

// Operations whose reply can be large: a stored task.
bool largeReply(const QString &operation) {
  return operation == u"LoadInstSvr"_s;
}

// Refuses a request whose body is left unread: the connection closes after the answer.
void refuseUnread(httplib::Response &res, int status, const char *text) {
  res.status = status;
  res.set_content(text, "text/plain");
  GuardedServer::closeAfterResponse();
}

// Lets lines through at a bounded rate; a flood's lines are counted and the count logged
// when lines flow again.
class LogGate {
public:
  LogGate(std::function<void(const QString &)> sink, LogLimits limits,
          std::function<qint64()> clockMs)
      : m_sink(std::move(sink)), m_limits(limits), m_clockMs(std::move(clockMs)),
        m_lines(limits.burstLines) {}

  void write(const QString &line) {
    std::lock_guard lock(m_mutex);
    const qint64 now = m_clockMs();
    if (m_lastMs != 0)
      m_lines = qMin(double(m_limits.burstLines),
                     m_lines + double(now - m_lastMs) * m_limits.linesPerSecond / 1000);
    m_lastMs = now;
    if (m_lines < 1) {
      ++m_left;
      return;
    }
    m_lines -= 1;
    if (m_left > 0) {
      // The count takes the place of this line, which is left out in turn unless there is
      // room for it too.
      m_sink(u"(%1 log lines left out)"_s.arg(m_left));
      m_left = 0;
      if (m_lines < 1) {
        m_left = 1;
        return;
      }
      m_lines -= 1;
    }
    m_sink(line);
  }

private:
  std::mutex m_mutex;
  std::function<void(const QString &)> m_sink;
  LogLimits m_limits;
  std::function<qint64()> m_clockMs;
  double m_lines;
  qint64 m_lastMs = 0;
  qint64 m_left = 0;
};

void sendPage(httplib::Response &res, const QString &title, const QString &text) {
  const QString html = u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                       "</head><body><h1>%1</h1><p>%2</p></body></html>"_s.arg(title, text);
  res.set_content(toStd(html.toUtf8()), "text/html; charset=utf-8");
}

// Whether the service wrote a line of its own during the call this thread answers.
thread_local bool t_callLogged = false;

} // namespace

LocalService::LocalService(LocalServiceOptions options) : m_options(std::move(options)) {
  if (!m_options.log)
    m_options.log = [](const QString &line) {
      const QByteArray text =
          (QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz "_s) + line).toUtf8();
      std::fprintf(stderr, "%s\n", text.constData());
      std::fflush(stderr);
    };
  if (!m_options.clockMs)
    m_options.clockMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
  if (!m_options.steadyMs)
    m_options.steadyMs = SteadyClockMs;
  // The log's bound is a rate: a wall clock set back must not shut the log for that long.
  auto gate = std::make_shared<LogGate>(m_options.log, m_options.logLimits, m_options.steadyMs);
  m_boundedLog = [gate](const QString &line) { gate->write(line); };
  // The service's own lines name operations and parts of requests: escaped like the rest.
  m_log = [bounded = m_boundedLog](const QString &line) { bounded(escapeLogText(line)); };
}

LocalService::~LocalService() {
  stop();
}

QString LocalService::baseAddress() const {
  QString host = m_options.listen;
  if (host.contains(u':'))
    host = u"["_s + host + u"]"_s;
  if (host == u"0.0.0.0"_s)
    host = u"127.0.0.1"_s;
  return u"http://%1:%2"_s.arg(host).arg(m_port);
}

QString LocalService::endpoint() const {
  return baseAddress() + kIsrPath;
}

void LocalService::start() {
  LocalIsrConfig config;
  config.dataDir = m_options.dataDir;
  config.forcedVerificationKey = m_options.forcedVerificationKey;
  config.seedPassword = m_options.seedPassword;
  // LocalIsr escapes its lines itself. A line it writes during a call says what the call
  // did: the call's own "ok" line is then left out.
  config.log = [bounded = m_boundedLog](const QString &line) {
    t_callLogged = true;
    bounded(line);
  };
  config.phone = m_options.log;
  config.limits = m_options.loginLimits;
  config.clockMs = m_options.clockMs;
  config.steadyMs = m_options.steadyMs;
  config.baseAddress = [this] { return baseAddress(); };
  m_isr = std::make_unique<LocalIsr>(config);

  m_server = std::make_unique<GuardedServer>(m_options.limits);
  // The SOAP handler reads its body itself, within the bounds of its operation; the other
  // routes take no body beyond the small one a request head may bring.
  m_server->set_payload_max_length(size_t(kMaxSoapBodyBytes));
  // A reply goes out as its head and its body: without this, the body waits for the
  // client's delayed acknowledgement of the head (some 40 ms a call).
  m_server->set_tcp_nodelay(true);
  const std::string soapPath = toStd(kIsrPath.toUtf8());
  m_server->set_pre_routing_handler(
      [soapPath](const httplib::Request &req, httplib::Response &res) {
        if (req.method == "POST" && req.path == soapPath)
          return httplib::Server::HandlerResponse::Unhandled;
        if (req.get_header_value<uint64_t>("Content-Length") <= uint64_t(kMaxPublicRequestBytes) &&
            !req.has_header("Transfer-Encoding")) {
          // A page's request is whole: its connection is not closed to make room.
          GuardedServer::holdConnection();
          return httplib::Server::HandlerResponse::Unhandled;
        }
        refuseUnread(res, 413, "request too large");
        return httplib::Server::HandlerResponse::Handled;
      });

  m_server->Post(toStd(kIsrPath.toUtf8()),
                 [this](const httplib::Request &req, httplib::Response &res,
                        const httplib::ContentReader &reader) { handleSoap(req, res, reader); });
  m_server->Get("/welcome.mht", [this](const httplib::Request &, httplib::Response &res) {
    res.set_content(toStd(m_isr->welcomePage()), "message/rfc822");
  });
  // The program of the self-update and its signature, when a test has set one.
  for (const bool sig : {false, true}) {
    m_server->Get(sig ? "/download/PelsaClient.sig" : "/download/PelsaClient",
                  [this, sig](const httplib::Request &, httplib::Response &res) {
                    QByteArray program, signature;
                    if (!m_isr->clientUpdate(program, signature)) {
                      res.status = 404;
                      return;
                    }
                    res.set_content(toStd(sig ? signature : program), "application/octet-stream");
                  });
  }
  m_server->Get("/", [](const httplib::Request &, httplib::Response &res) {
    sendPage(res, u"Pelsa 均衡分班"_s, u"本地开发服务的首页。"_s);
  });
  m_server->Get("/help", [](const httplib::Request &, httplib::Response &res) {
    sendPage(res, u"帮助"_s, u"本地开发服务的帮助页。"_s);
  });
  m_server->Get("/paike", [](const httplib::Request &, httplib::Response &res) {
    sendPage(res, u"排课"_s, u"本地开发服务的排课页。"_s);
  });
  if (m_options.testHooks) {
    m_server->Get("/test/sms", [this](const httplib::Request &req, httplib::Response &res) {
      const QString mp = QString::fromStdString(req.get_param_value("mp"));
      res.set_content(toStd(m_isr->lastSmsCode(mp).toUtf8()), "text/plain");
    });
    m_server->Post("/test/fault", [this](const httplib::Request &req, httplib::Response &res) {
      FaultKind kind{};
      if (!faultKindFromText(QString::fromStdString(req.get_param_value("kind")), kind)) {
        res.status = 400;
        return;
      }
      const QString op = QString::fromStdString(req.get_param_value("op"));
      const int count =
          req.has_param("count") ? std::atoi(req.get_param_value("count").c_str()) : 1;
      const int delay = std::atoi(req.get_param_value("delay").c_str());
      injectFault(op, kind, count, delay);
      res.set_content("ok", "text/plain");
    });
  }

  const std::string host = toStd(m_options.listen.toUtf8());
  // SO_REUSEADDR only (a restart may bind at once), never SO_REUSEPORT: a second service on
  // a port in use must fail instead of sharing the port and splitting the calls between two
  // stores.
  m_server->set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  if (m_options.port == 0) {
    m_port = m_server->bind_to_any_port(host);
    if (m_port <= 0)
      kwRaise(u"无法监听 %1"_s.arg(m_options.listen));
  } else {
    if (!m_server->bind_to_port(host, m_options.port))
      kwRaise(u"无法监听 %1:%2（端口已被占用？）"_s.arg(m_options.listen).arg(m_options.port));
    m_port = m_options.port;
  }
  m_stopping = false;
  m_thread = std::thread([this] { m_server->listen_after_bind(); });
  // A stop() before the server runs is lost (it would then listen for ever and stop() would
  // wait on it): start returns once the server listens.
  for (int i = 0; i < 5000 && !m_server->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  m_log(u"listening on "_s + endpoint());
}

void LocalService::stop() {
  m_stopping = true;
  if (m_server)
    m_server->stop();
  if (m_thread.joinable())
    m_thread.join();
}

void LocalService::injectFault(const QString &operation, FaultKind kind, int count, int delayMs) {
  std::lock_guard lock(m_faultMutex);
  for (int i = 0; i < count; ++i)
    m_faults[operation].append({kind, delayMs});
}

void LocalService::clearFaults() {
  std::lock_guard lock(m_faultMutex);
  m_faults.clear();
}

int LocalService::requestCount(const QString &operation) {
  std::lock_guard lock(m_faultMutex);
  return m_requests.value(operation);
}

bool LocalService::faultKindFromText(const QString &text, FaultKind &kind) {
  static const QHash<QString, FaultKind> kinds = {
      {u"refuse"_s, FaultKind::Refuse}, {u"fault"_s, FaultKind::SoapFault},
      {u"503"_s, FaultKind::Http503},   {u"delay"_s, FaultKind::Delay},
      {u"drop"_s, FaultKind::Drop},     {u"expired"_s, FaultKind::Expired},
      {u"lose"_s, FaultKind::LoseReply}};
  auto it = kinds.constFind(text);
  if (it == kinds.constEnd())
    return false;
  kind = it.value();
  return true;
}

bool LocalService::takeFault(const QString &operation, Fault &fault) {
  std::lock_guard lock(m_faultMutex);
  auto it = m_faults.find(operation);
  if (it == m_faults.end() || it->isEmpty())
    return false;
  fault = it->takeFirst();
  return true;
}

void LocalService::sleepMs(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!m_stopping && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool LocalService::readSoapBody(const httplib::Request &req, httplib::Response &res,
                                const httplib::ContentReader &reader, QByteArray &body,
                                std::optional<LargeBody> &large) {
  QByteArray action = QByteArray::fromStdString(req.get_header_value("SOAPAction")).trimmed();
  if (action.size() >= 2 && action.startsWith('"') && action.endsWith('"'))
    action = action.mid(1, action.size() - 2);
  const QString actionText = QString::fromUtf8(action);
  const QString operation =
      actionText.startsWith(kIsrActionPrefix) ? actionText.mid(kIsrActionPrefix.size()) : QString();
  const IsrRequestKind kind = isrRequestKind(operation);
  // The body an operation can need: before login only small texts; a task upload's envelope
  // must arrive whole (and its user be known) before anything of its attachment is kept.
  const qint64 first =
      kind == IsrRequestKind::Authenticated ? kMaxSoapEnvelopeBytes : kMaxPublicRequestBytes;
  const qint64 whole = kind == IsrRequestKind::TaskUpload ? kMaxSoapBodyBytes : first;
  if (req.has_header("Content-Length") &&
      req.get_header_value<uint64_t>("Content-Length") > uint64_t(whole)) {
    m_log(u"%1: request of %2 bytes refused unread"_s.arg(operation).arg(
        req.get_header_value("Content-Length").c_str()));
    refuseUnread(res, 413, "request too large");
    return false;
  }
  GuardedServer::allowBody(first);
  const QByteArray contentType = QByteArray::fromStdString(req.get_header_value("Content-Type"));
  enum class Refusal { None, TooLarge, Unknown, Busy, Malformed } refusal = Refusal::None;
  QString detail;
  QString faultCode;
  bool userKnown = kind != IsrRequestKind::TaskUpload;
  // The upload of a session that is over: the rest of the body is read and dropped, and the
  // fault told after it, so that the client sees the fault and not a broken connection.
  bool draining = false;
  qint64 drained = 0;
  const bool read = reader([&](const char *data, size_t size) {
    if (draining) {
      drained += qint64(size);
      if (drained > whole) {
        refusal = Refusal::TooLarge;
        return false;
      }
      return true;
    }
    if (body.size() + qint64(size) > (userKnown ? whole : first)) {
      refusal = Refusal::TooLarge;
      return false;
    }
    body.append(data, qsizetype(size));
    if (!userKnown) {
      try {
        if (const std::optional<QByteArray> envelope = rootEnvelopeOfPrefix(contentType, body)) {
          const SoapMessage m = SoapMessage::fromXml(*envelope);
          if (!m_isr->checkCredentials(m.text(u"UserCode"_s), m.text(u"PW"_s))) {
            refusal = Refusal::Unknown;
            return false;
          }
          userKnown = true;
          GuardedServer::allowBody(whole);
          // A known user's upload is not closed to make room for others.
          GuardedServer::holdConnection();
        }
      } catch (const SoapFaultError &e) {
        detail = e.message();
        faultCode = e.faultCode();
        if (isSessionOver(e)) {
          // The token of a known user whose session is over.
          draining = true;
          drained = body.size();
          body.clear();
          GuardedServer::allowBody(whole);
          GuardedServer::holdConnection();
          return true;
        }
        // An unreadable envelope.
        refusal = Refusal::Malformed;
        return false;
      }
    }
    if (kind == IsrRequestKind::TaskUpload && body.size() > kMaxPublicRequestBytes && !large) {
      // A large body: one of the few read at a time.
      if (!m_largeBodies.try_acquire()) {
        refusal = Refusal::Busy;
        return false;
      }
      large.emplace(m_largeBodies);
    }
    return true;
  });
  switch (refusal) {
  case Refusal::None:
    break;
  case Refusal::TooLarge:
    m_log(operation + u": request too large, refused"_s);
    refuseUnread(res, 413, "request too large");
    return false;
  case Refusal::Unknown:
    m_log(operation + u": task upload of an unknown user, refused"_s);
    sendSoap(res, 500, SoapMessage::makeFault(u"SOAP-ENV:Client"_s, u"身份验证失败"_s));
    GuardedServer::closeAfterResponse();
    return false;
  case Refusal::Busy:
    m_log(operation + u": too many large requests at once, refused"_s);
    refuseUnread(res, 503, "service busy");
    return false;
  case Refusal::Malformed:
    m_log(u"bad request: "_s + detail);
    sendSoap(res, 500, SoapMessage::makeFault(faultCode, detail));
    GuardedServer::closeAfterResponse();
    return false;
  }
  if (!read) {
    refuseUnread(res, 400, "request incomplete");
    return false;
  }
  if (draining) {
    m_log(u"%1: %2"_s.arg(operation, detail));
    sendSoap(res, 500, SoapMessage::makeFault(faultCode, detail));
    return false;
  }
  return true;
}

void LocalService::handleSoap(const httplib::Request &req, httplib::Response &res,
                              const httplib::ContentReader &reader) {
  std::optional<LargeBody> large; // held until the answer is made
  // Bounds per caller (wrong passwords) know the caller by its address.
  LocalIsr::setCaller(QString::fromStdString(req.remote_addr));
  SoapMessage request;
  {
    QByteArray body;
    if (!readSoapBody(req, res, reader, body, large))
      return;
    // The request is whole: its connection is not closed to make room for others.
    GuardedServer::holdConnection();
    try {
      request =
          decodeSoapBody(QByteArray::fromStdString(req.get_header_value("Content-Type")), body);
      if (request.isFault())
        throw SoapFaultError(u"SOAP-ENV:Client"_s, u"a fault is no request"_s);
      QByteArray action = QByteArray::fromStdString(req.get_header_value("SOAPAction")).trimmed();
      if (action.size() >= 2 && action.startsWith('"') && action.endsWith('"'))
        action = action.mid(1, action.size() - 2);
      if (QString::fromUtf8(action) != kIsrActionPrefix + request.element())
        throw SoapFaultError(u"SOAP-ENV:Client"_s, u"SOAPAction does not name the operation"_s);
    } catch (const SoapFaultError &e) {
      m_log(u"bad request: "_s + e.message());
      sendSoap(res, 500, SoapMessage::makeFault(e.faultCode(), e.message()));
      return;
    }
  } // the body is gone: the request holds its parameters and attachments

  const QString op = request.element();
  {
    std::lock_guard lock(m_faultMutex);
    ++m_requests[op];
  }
  Fault fault{};
  const bool faulted = takeFault(op, fault);
  if (faulted) {
    switch (fault.kind) {
    case FaultKind::Refuse:
      m_isr->refuseOnce(op);
      break;
    case FaultKind::SoapFault:
      m_log(op + u": SOAP fault (fault injection)"_s);
      sendSoap(res, 500, SoapMessage::makeFault(u"SOAP-ENV:Server"_s, u"injected fault"_s));
      return;
    case FaultKind::Expired:
      m_log(op + u": expired login (fault injection)"_s);
      sendSoap(res, 500, SoapMessage::makeFault(kSessionExpiredFaultCode, kSessionExpiredText));
      return;
    case FaultKind::Http503:
      m_log(op + u": HTTP 503 (fault injection)"_s);
      res.status = 503;
      res.set_content("service unavailable", "text/plain");
      return;
    case FaultKind::Delay:
      m_log(op + u": delayed %1 ms (fault injection)"_s.arg(fault.delayMs));
      sleepMs(fault.delayMs);
      break;
    case FaultKind::LoseReply:
      break;
    case FaultKind::Drop:
      m_log(op + u": connection dropped (fault injection)"_s);
      // Promise a long body, send a few bytes of it, then give up: the connection closes.
      res.set_content_provider(4096, "text/xml; charset=utf-8",
                               [](size_t offset, size_t, httplib::DataSink &sink) {
                                 if (offset > 0)
                                   return false;
                                 sink.write("<?xml", 5);
                                 return true;
                               });
      return;
    }
  }

  // A large reply takes one of the few slots for as long as it is held, waiting its turn.
  std::shared_ptr<void> replySlot;
  if (largeReply(op)) {
    if (!m_largeReplies.try_acquire_for(std::chrono::milliseconds(kLargeReplyWaitMs))) {
      m_log(op + u": too many large replies at once, refused"_s);
      res.status = 503;
      res.set_content("service busy", "text/plain");
      return;
    }
    replySlot = std::shared_ptr<void>(nullptr, [this](void *) { m_largeReplies.release(); });
  }
  try {
    t_callLogged = false;
    sendSoap(res, 200, dispatchIsrRequest(*m_isr, request), replySlot);
    if (!t_callLogged)
      m_log(op + u": ok"_s);
    if (faulted && fault.kind == FaultKind::LoseReply) {
      m_log(op + u": reply lost (fault injection)"_s);
      GuardedServer::dropConnection();
    }
  } catch (const SoapFaultError &e) {
    m_log(op + u": fault "_s + e.message());
    sendSoap(res, 500, SoapMessage::makeFault(e.faultCode(), e.message()));
  } catch (const std::exception &e) {
    m_log(op + u": internal error "_s + QString::fromUtf8(e.what()));
    sendSoap(res, 500, SoapMessage::makeFault(u"SOAP-ENV:Server"_s, u"internal error"_s));
  }
}
