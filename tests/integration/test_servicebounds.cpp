// The local service against clients that do not play fair: bodies larger than their
// operation needs, task uploads of unknown users, slow and many connections, hostile task
// documents. Raw sockets send what the client binding never would.

#include "localservice/localservice.h"
#include "service/attachmentcodec.h"
#include "service/soaperror.h"
#include "service/soapisr.h"
#include "service/soapmime.h"
#include "support/hostileinputs.h"
#include "support/serviceprogram.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One connection to the service, written and read byte by byte as a test needs.
class RawConnection {
public:
  // from: the loopback address to connect from (127.0.0.from), 1 by default.
  explicit RawConnection(int port, int from = 1) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (from != 1) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      local.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + quint32(from));
      ::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  }
  ~RawConnection() { ::close(m_fd); }
  RawConnection(const RawConnection &) = delete;
  RawConnection &operator=(const RawConnection &) = delete;

  bool connected() const { return m_connected; }
  bool send(const QByteArray &bytes) {
    return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
  }
  // Whether the service has written or closed within ms.
  bool answered(int ms) {
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }
  // What the service wrote within ms, up to when it closed.
  QByteArray reply(int ms) {
    QByteArray out;
    char buffer[4096];
    while (answered(ms)) {
      const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
      if (n <= 0)
        break;
      out.append(buffer, n);
    }
    return out;
  }
  // Whether the service closed the connection within ms.
  bool closedWithin(int ms) {
    char buffer[4096];
    while (answered(ms)) {
      if (::recv(m_fd, buffer, sizeof buffer, 0) <= 0)
        return true;
    }
    return false;
  }

private:
  int m_fd = -1;
  bool m_connected = false;
};

QByteArray head(const char *operation, const QByteArray &type, const QByteArray &length) {
  return "POST /soap/ISr HTTP/1.1\r\nHost: x\r\nContent-Type: " + type +
         "\r\nSOAPAction: \"urn:srIntf-ISr#" + operation + "\"\r\n" + length + "\r\n";
}

class ServiceBoundsTest : public ::testing::Test {
protected:
  void start(const ConnectionLimits &limits = {}) {
    ASSERT_TRUE(m_dir.isValid());
    LocalServiceOptions o;
    o.dataDir = m_dir.path();
    o.limits = limits;
    o.log = [this](const QString &line) {
      std::lock_guard lock(m_logMutex);
      m_log.append(line);
    };
    m_service = std::make_unique<LocalService>(o);
    m_service->start();
  }
  void TearDown() override {
    if (m_service)
      m_service->stop();
  }
  std::unique_ptr<SoapIsr> client(int timeoutMs = 100000) {
    return std::make_unique<SoapIsr>(QUrl(m_service->endpoint()), timeoutMs);
  }
  bool answers() {
    QByteArray a;
    return client(5000)->TryQueryFirst(u"Pelsa"_s, a);
  }
  QString logText() {
    std::lock_guard lock(m_logMutex);
    return m_log.join(u'\n');
  }
  // Connections that send a request a byte at a time, every intervalMs, until trickling
  // stops (or the request is sent).
  struct Trickle {
    std::vector<std::unique_ptr<RawConnection>> connections;
    std::atomic<bool> stop = false;
    std::thread thread;
    Trickle(int port, int count, int intervalMs) {
      for (int i = 0; i < count; ++i)
        connections.push_back(std::make_unique<RawConnection>(port));
      thread = std::thread([this, intervalMs] {
        const QByteArray request = head("Login", "text/xml", "Content-Length: 1000\r\n");
        for (qsizetype i = 0; i < request.size() && !stop; ++i) {
          for (auto &c : connections)
            c->send(request.mid(i, 1));
          std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        }
      });
    }
    ~Trickle() { end(); }
    void end() {
      stop = true;
      if (thread.joinable())
        thread.join();
    }
  };

  QTemporaryDir m_dir;
  std::unique_ptr<LocalService> m_service;
  std::mutex m_logMutex;
  QStringList m_log;
};

} // namespace

TEST_F(ServiceBoundsTest, BodiesAreBoundedByWhatTheirOperationNeedsBeforeTheyAreRead) {
  start();
  // A body announced larger than its operation can need: refused before any of it is sent.
  {
    RawConnection c(m_service->port());
    ASSERT_TRUE(c.send(head("Login", "text/xml", "Content-Length: 200000000\r\n")));
    EXPECT_TRUE(c.reply(3000).startsWith("HTTP/1.1 413"));
  }
  // The same without a length: refused once the bytes pass the bound.
  {
    RawConnection c(m_service->port());
    ASSERT_TRUE(c.send(head("Login", "text/xml", "Transfer-Encoding: chunked\r\n")));
    // (What is sent fills the sockets' buffers too: the service reads far less of it.)
    qint64 sent = 0;
    while (!c.answered(0) && sent < (qint64(8) << 20) &&
           c.send("4000\r\n" + QByteArray(0x4000, '<') + "\r\n"))
      sent += 0x4000;
    EXPECT_TRUE(c.reply(3000).startsWith("HTTP/1.1 413"));
    EXPECT_TRUE(logText().contains(u"Login: request too large, refused"_s));
  }
  // A task upload: its envelope is read and its user checked before its attachment is.
  SoapMessage upload(u"NewInstSvr"_s);
  upload.addText(u"UserCode"_s, u"demo"_s);
  upload.addText(u"PW"_s, u"not the password"_s);
  upload.addText(u"InstName"_s, u"一年级"_s);
  upload.addInt(u"TrackCount"_s, 2);
  upload.addInt(u"StuCount"_s, 10);
  upload.addAttachment(u"Attachment"_s, QByteArray(1 << 20, 'z'));
  const SoapHttpBody body = encodeSoapBody(upload);
  {
    RawConnection c(m_service->port());
    ASSERT_TRUE(c.send(head("NewInstSvr", body.contentType,
                            "Content-Length: " + QByteArray::number(body.body.size()) + "\r\n")));
    // The envelope and a little of the attachment; the rest is never sent.
    const qsizetype envelopeEnd = body.body.indexOf(upload.toXml()) + upload.toXml().size();
    ASSERT_TRUE(c.send(body.body.left(envelopeEnd + 4096)));
    const QByteArray reply = c.reply(3000);
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 500")) << reply.left(100).constData();
    EXPECT_TRUE(reply.contains("身份验证失败"));
  }
  // A task upload whose first bytes hold no whole envelope.
  {
    RawConnection c(m_service->port());
    ASSERT_TRUE(c.send(head("NewInstSvr", body.contentType,
                            "Content-Length: " + QByteArray::number(1 << 20) + "\r\n")));
    c.send("--" + mimeParameter(body.contentType, "boundary") + "\r\n\r\n" +
           QByteArray(kMaxPublicRequestBytes, ' '));
    EXPECT_TRUE(c.reply(3000).startsWith("HTTP/1.1 413"));
  }
  // A request head beyond its bound is not read to its end; nor a body sent to a page.
  {
    RawConnection c(m_service->port());
    c.send("POST /soap/ISr HTTP/1.1\r\nHost: x\r\n");
    for (int i = 0; i < 2000 && !c.answered(0); ++i)
      c.send("X-Padding: " + QByteArray(100, 'p') + "\r\n");
    EXPECT_FALSE(c.reply(3000).startsWith("HTTP/1.1 200"));
  }
  {
    RawConnection c(m_service->port());
    ASSERT_TRUE(
        c.send("POST /welcome.mht HTTP/1.1\r\nHost: x\r\nContent-Length: 10000000\r\n\r\n"));
    EXPECT_TRUE(c.reply(3000).startsWith("HTTP/1.1 413"));
  }
  // A deep Header in a small request is a fault; the service is whole and answers.
  QByteArray deep = hostile::soapDeepHeader(30000);
  {
    RawConnection c(m_service->port());
    ASSERT_TRUE(c.send(
        head("Login", "text/xml", "Content-Length: " + QByteArray::number(deep.size()) + "\r\n") +
        deep));
    const QByteArray reply = c.reply(3000);
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 500"));
    EXPECT_TRUE(reply.contains("nesting too deep"));
  }
  EXPECT_TRUE(answers());
  EXPECT_TRUE(logText().contains(u"refused unread"_s));
}

TEST_F(ServiceBoundsTest, SlowConnectionsNeitherStallTheServiceNorStay) {
  ConnectionLimits limits;
  limits.requestMs = 2000;
  start(limits);
  // Sixteen connections that send a byte every 200 ms, as long as they are let.
  Trickle trickle(m_service->port(), 16, 200);
  // A call of the client is answered meanwhile (its time-out is 5 s, not 100 s).
  EXPECT_TRUE(answers());
  // Each slow connection is closed once its request's time is up, bytes or not.
  for (auto &c : trickle.connections)
    EXPECT_TRUE(c->closedWithin(limits.requestMs + 3000));
  trickle.end();
  EXPECT_TRUE(answers());
}

TEST_F(ServiceBoundsTest, OneClientsConnectionsAreBoundedByClosingItsIdleOnes) {
  ConnectionLimits limits;
  limits.connectionsPerClient = 4;
  limits.requestMs = 3000;
  start(limits);
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 4; ++i) {
    idle.push_back(std::make_unique<RawConnection>(m_service->port()));
    ASSERT_TRUE(idle.back()->connected());
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // taken in, in this order
  }
  RawConnection fifth(m_service->port());
  EXPECT_TRUE(idle.front()->closedWithin(1000)) << "the oldest idle one makes room";
  EXPECT_FALSE(fifth.closedWithin(200)) << "the fifth is taken in";
  EXPECT_FALSE(idle.back()->closedWithin(200)) << "the others stay until their time is up";
  for (auto &c : idle)
    EXPECT_TRUE(c->closedWithin(limits.requestMs + 3000));
  EXPECT_TRUE(answers());
}

TEST_F(ServiceBoundsTest, IdleAndSlowConnectionsShutNoCallerOut) {
  start();
  // The time of a normal call, alone and beside connections that hold threads without a
  // request: 32 idle ones from this machine (the bound per address), 100 from as many
  // addresses (beyond the threads), 32 that send their request a byte every 100 ms.
  auto timedCall = [&] {
    QElapsedTimer t;
    t.start();
    const bool ok = answers();
    return ok ? double(t.nsecsElapsed()) / 1e6 : -1.0;
  };
  auto medianCall = [&](const char *what) {
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i)
      ms.push_back(timedCall());
    std::sort(ms.begin(), ms.end());
    std::printf("a normal call, %s: median %.1f ms (min %.1f, max %.1f)\n", what, ms[2], ms[0],
                ms[4]);
    return ms;
  };
  auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
  for (const double ms : medianCall("alone"))
    EXPECT_GE(ms, 0);
  {
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 32; ++i)
      idle.push_back(std::make_unique<RawConnection>(m_service->port()));
    settle();
    for (const double ms : medianCall("32 idle connections from this machine"))
      EXPECT_GE(ms, 0) << "answered";
  }
  {
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 100; ++i)
      idle.push_back(std::make_unique<RawConnection>(m_service->port(), 2 + i));
    settle();
    for (const double ms : medianCall("100 idle connections from 100 addresses"))
      EXPECT_GE(ms, 0) << "answered";
  }
  {
    Trickle trickle(m_service->port(), 32, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    for (const double ms : medianCall("32 slow requests from this machine"))
      EXPECT_GE(ms, 0) << "answered";
    trickle.end();
  }
  // Beyond the threads and the connections waiting for one, new ones are closed at once.
  EXPECT_TRUE(answers());
}

TEST_F(ServiceBoundsTest, HostileTaskDocumentsAreRefused) {
  start();
  auto isr = client();
  QString notice;
  const QJsonObject profile =
      AttachmentToJson(isr->Login(u"Pelsa"_s, u"demo"_s, u"pelsa-demo"_s, {}, {}, notice))
          .object()
          .value(u"ClientUser"_s)
          .toObject();
  const QString pw = profile.value(u"PW"_s).toString();
  ASSERT_FALSE(pw.isEmpty());
  for (const QByteArray &task :
       {hostile::taskArrayOfZeros(kMaxJsonValues + 1),
        hostile::taskArrayOfEmptyObjects(kMaxJsonValues + 1), hostile::taskDeepArrays(100000)})
    EXPECT_FALSE(isr->NewInstSvr(u"demo"_s, pw, u"坏"_s, 2, 10, task));
  EXPECT_TRUE(isr->NewInstSvr(u"demo"_s, pw, u"好"_s, 2, 10, JsonToAttachment(QJsonObject())));
}

namespace {

// A kilobyte figure of the process's /proc status ("VmHWM", "VmRSS"); -1 when unknown.
qint64 statusKb(qint64 pid, const char *key) {
  QFile f(u"/proc/%1/status"_s.arg(pid));
  if (!f.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(QByteArray(key) + ':'))
      return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

} // namespace

// Callers that ask for a large stored task and never read the reply: the service holds a few
// such replies at a time, the others wait their turn (then are told it is busy), so its memory
// stays bounded however many ask. The service runs as its own program here, so that its peak
// memory is its own.
TEST(ServiceLargeReplies, UnreadLargeRepliesKeepTheServicesMemoryBounded) {
  CoreAppScope app;
  ASSERT_TRUE(QFileInfo(ServiceProgramPath()).isExecutable());
  QTemporaryDir dir;
  QProcess service;
  QString out;
  const QString endpoint =
      StartServiceProgram(service, {u"--port"_s, u"0"_s, u"--data"_s, dir.path()}, out);
  ASSERT_FALSE(endpoint.isEmpty()) << out.toStdString();
  const int port = QUrl(endpoint).port();
  const qint64 pid = service.processId();

  // A task of 10 MB as stored (random text compresses little).
  QByteArray noise(7 * 1024 * 1024 + 512 * 1024, Qt::Uninitialized);
  quint32 x = 2463534242u;
  for (char &c : noise) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x);
  }
  const QByteArray task = JsonToAttachment(
      QJsonObject{{u"Name"_s, u"大任务"_s}, {u"Data"_s, QString::fromLatin1(noise.toBase64())}});
  noise = {};
  std::printf("stored task: %.1f MB\n", double(task.size()) / 1e6);
  {
    SoapIsr isr{QUrl(endpoint), 100000};
    ASSERT_TRUE(isr.NewInstSvr(u"demo"_s, u"pelsa-demo"_s, u"大任务"_s, 2, 10, task));
  }
  const qint64 baseline = statusKb(pid, "VmHWM");

  // 64 callers (from two addresses: 32 connections each at most) ask for it and read nothing.
  SoapMessage request(u"LoadInstSvr"_s);
  request.addText(u"UserCode"_s, u"demo"_s);
  request.addText(u"PW"_s, u"pelsa-demo"_s);
  request.addText(u"InstName"_s, u"大任务"_s);
  const SoapHttpBody body = encodeSoapBody(request);
  const QByteArray whole =
      head("LoadInstSvr", body.contentType,
           "Content-Length: " + QByteArray::number(body.body.size()) + "\r\n") +
      body.body;
  std::vector<std::unique_ptr<RawConnection>> callers;
  for (int i = 0; i < 64; ++i) {
    callers.push_back(std::make_unique<RawConnection>(port, 2 + i % 2));
    ASSERT_TRUE(callers.back()->connected());
    ASSERT_TRUE(callers.back()->send(whole));
  }
  // Those that waited their turn in vain are answered by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(kLargeReplyWaitMs + 3000));
  const qint64 peak = statusKb(pid, "VmHWM");
  int busy = 0;
  for (auto &c : callers)
    busy += c->reply(0).startsWith("HTTP/1.1 503") ? 1 : 0;
  std::printf("service peak memory: %.0f MB after the upload, %.0f MB with 64 unread replies "
              "of the task (%d told busy)\n",
              double(baseline) / 1024, double(peak) / 1024, busy);
  EXPECT_LT(peak - baseline, 700 * 1024) << "kB";
  EXPECT_GE(busy, 64 - kMaxLargeReplies - 8);
  callers.clear();

  // Callers that read are all served, a few at a time.
  std::vector<std::thread> readers;
  std::atomic<int> served{0};
  for (int i = 0; i < 8; ++i)
    readers.emplace_back([&] {
      SoapIsr isr{QUrl(endpoint), 100000};
      QByteArray a;
      if (isr.LoadInstSvr(u"demo"_s, u"pelsa-demo"_s, u"大任务"_s, a) && a == task)
        ++served;
    });
  for (std::thread &t : readers)
    t.join();
  EXPECT_EQ(served, 8);

  ::kill(pid_t(pid), SIGTERM);
  EXPECT_TRUE(service.waitForFinished(20000));
}
