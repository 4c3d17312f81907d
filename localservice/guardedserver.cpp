#include "localservice/guardedserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Waits for events on fd for at most ms milliseconds (none when ms <= 0).
bool waitFor(int fd, short events, long long ms) {
  if (ms <= 0)
    return false;
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, int(std::min<long long>(ms, 60000)));
    if (n < 0 && errno == EINTR)
      continue;
    return n > 0;
  }
}

void addressOf(const sockaddr_storage &a, std::string &ip, int &port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (a.ss_family == AF_INET) {
    const auto *v4 = reinterpret_cast<const sockaddr_in *>(&a);
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
  } else if (a.ss_family == AF_INET6) {
    const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&a);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  }
  ip = text;
}

// A connection's socket as cpp-httplib reads and writes it, every read bounded by the
// deadline of the request being read.
class DeadlineStream final : public httplib::Stream {
public:
  DeadlineStream(socket_t fd, const ConnectionLimits &limits)
      : m_fd(fd), m_writeMs(limits.writeMs),
        m_replyRate(std::max<long long>(1, limits.slowestReplyBytesPerSecond)) {}

  // The connection's record: its use is marked as requests come and go.
  void track(GuardedServer::Connection *c) { m_connection = c; }
  void mark(GuardedServer::Use use) {
    if (!m_connection || m_connection->use == use)
      return;
    m_connection->sinceTicks = Clock::now().time_since_epoch().count();
    m_connection->use = use;
  }

  // A new request: at most budget bytes to arrive by deadline.
  void startRequest(Clock::time_point deadline, long long budget) {
    m_deadline = deadline;
    m_used = 0;
    m_budget = budget;
    m_written = -1;
    mark(GuardedServer::Use::Idle);
  }
  void allow(Clock::time_point deadline, long long bytes) {
    m_deadline = std::max(m_deadline, deadline);
    m_budget = std::max(m_budget, m_used + bytes);
  }
  // Bytes of a next request within ms.
  bool waitForRequest(int ms) const { return m_at < m_have || waitFor(m_fd, POLLIN, ms); }

  bool is_readable() const override {
    return m_at < m_have || waitFor(m_fd, POLLIN, remainingMs());
  }
  bool is_writable() const override { return waitFor(m_fd, POLLOUT, m_writeMs); }

  ssize_t read(char *ptr, size_t size) override {
    if (m_used >= m_budget)
      return -1; // more than the request may hold
    size = size_t(std::min<long long>(size, m_budget - m_used));
    const ssize_t n = take(ptr, size);
    if (n > 0) {
      if (m_used == 0 && m_connection && m_connection->use == GuardedServer::Use::Idle)
        mark(GuardedServer::Use::Arriving);
      m_used += n;
    }
    return n;
  }
  ssize_t take(char *ptr, size_t size) {
    if (m_at < m_have) {
      const size_t n = std::min(size, m_have - m_at);
      std::memcpy(ptr, m_buffer.data() + m_at, n);
      m_at += n;
      return ssize_t(n);
    }
    if (!waitFor(m_fd, POLLIN, remainingMs()))
      return -1; // the request's time is up
    if (size >= m_buffer.size())
      return receive(ptr, size);
    const ssize_t n = receive(m_buffer.data(), m_buffer.size());
    if (n <= 0)
      return n;
    m_have = size_t(n);
    m_at = std::min(size, m_have);
    std::memcpy(ptr, m_buffer.data(), m_at);
    return ssize_t(m_at);
  }

  ssize_t write(const char *ptr, size_t size) override {
    mark(GuardedServer::Use::Held);
    if (dropped)
      return -1;
    // The reply's bytes so far and these must be taken by writeMs after its start plus their
    // time at the slowest accepted rate.
    if (m_written < 0) {
      m_written = 0;
      m_replyStart = Clock::now();
    }
    const auto due =
        m_replyStart +
        std::chrono::milliseconds(m_writeMs + (m_written + (long long)size) * 1000 / m_replyRate);
    const long long left =
        std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
    if (!waitFor(m_fd, POLLOUT, std::min<long long>(m_writeMs, left)))
      return -1; // (none when the reply is already late)
    for (;;) {
      const ssize_t n = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR)
        continue;
      if (n > 0)
        m_written += n;
      return n;
    }
  }

  void get_remote_ip_and_port(std::string &ip, int &port) const override {
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    if (::getpeername(m_fd, reinterpret_cast<sockaddr *>(&a), &length) == 0)
      addressOf(a, ip, port);
  }
  void get_local_ip_and_port(std::string &ip, int &port) const override {
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &length) == 0)
      addressOf(a, ip, port);
  }
  socket_t socket() const override { return m_fd; }

  bool closeRequested = false;
  bool dropped = false;

private:
  long long remainingMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
  }
  ssize_t receive(char *ptr, size_t size) {
    for (;;) {
      const ssize_t n = ::recv(m_fd, ptr, size, 0);
      if (n < 0 && errno == EINTR)
        continue;
      return n;
    }
  }

  socket_t m_fd;
  int m_writeMs;
  long long m_replyRate;
  // Bytes of the current reply written (-1: none begun) and when it began.
  long long m_written = -1;
  Clock::time_point m_replyStart;
  GuardedServer::Connection *m_connection = nullptr;
  Clock::time_point m_deadline = Clock::now();
  long long m_used = 0;
  long long m_budget = 0;
  std::array<char, 4096> m_buffer{};
  size_t m_at = 0;
  size_t m_have = 0;
};

struct Current {
  DeadlineStream *stream = nullptr;
  const ConnectionLimits *limits = nullptr;
};
thread_local Current t_current;
// Set while a connection accepted beyond every bound is handed over only to be closed.
thread_local bool t_refuse = false;

} // namespace

// The threads that serve the connections. A connection that has to wait for one makes room:
// at once when it is accepted, and again whenever the server has nothing to accept.
class GuardedServer::Pool final : public httplib::TaskQueue {
public:
  Pool(GuardedServer &server, int threads) : m_server(server) {
    for (int i = 0; i < threads; ++i)
      m_threads.emplace_back([this] { work(); });
  }

  void enqueue(std::function<void()> fn) override {
    bool refuse = false;
    {
      std::lock_guard lock(m_mutex);
      refuse = int(m_jobs.size()) >= m_server.m_limits.maxWaiting;
      if (!refuse)
        m_jobs.push_back(std::move(fn));
    }
    if (refuse) {
      t_refuse = true;
      fn();
      t_refuse = false;
      return;
    }
    m_ready.notify_one();
    on_idle();
  }

  void on_idle() override {
    int waiting = 0;
    {
      std::lock_guard lock(m_mutex);
      waiting = int(m_jobs.size()) - m_idle;
    }
    if (waiting > 0)
      m_server.makeRoom(waiting);
  }

  void shutdown() override {
    {
      std::lock_guard lock(m_mutex);
      m_stopping = true;
    }
    m_ready.notify_all();
    for (std::thread &t : m_threads)
      t.join();
  }

private:
  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(m_mutex);
        ++m_idle;
        m_ready.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        --m_idle;
        if (m_jobs.empty())
          return; // stopping
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
      }
      job();
    }
  }

  GuardedServer &m_server;
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<std::function<void()>> m_jobs;
  std::vector<std::thread> m_threads;
  int m_idle = 0;
  bool m_stopping = false;
};

GuardedServer::GuardedServer(const ConnectionLimits &limits) : m_limits(limits) {
  new_task_queue = [this] { return new Pool(*this, m_limits.threads); };
  // Room is made for waiting connections also while none are accepted.
  set_idle_interval(std::chrono::milliseconds(50));
}

void GuardedServer::allowBody(long long bytes) {
  if (!t_current.stream)
    return;
  const long long ms =
      t_current.limits->requestMs + bytes * 1000 / t_current.limits->slowestBodyBytesPerSecond;
  // Chunked bodies bring their framing: room for it beyond the payload.
  t_current.stream->allow(Clock::now() + std::chrono::milliseconds(ms),
                          2 * bytes + t_current.limits->headBytes);
}

void GuardedServer::closeAfterResponse() {
  if (t_current.stream)
    t_current.stream->closeRequested = true;
}

void GuardedServer::holdConnection() {
  if (t_current.stream)
    t_current.stream->mark(Use::Held);
}

void GuardedServer::dropConnection() {
  if (!t_current.stream)
    return;
  t_current.stream->dropped = true;
  t_current.stream->closeRequested = true;
  ::shutdown(t_current.stream->socket(), SHUT_RDWR);
}

int GuardedServer::makeRoom(int count, const std::string *client) {
  std::lock_guard lock(m_mutex);
  const auto now = Clock::now().time_since_epoch().count();
  const auto slow =
      std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(m_limits.slowRequestMs))
          .count();
  std::vector<Connection *> idle, arriving;
  int closing = 0;
  for (Connection &c : m_connections) {
    if (client && c.client != *client)
      continue;
    if (c.closing)
      ++closing;
    else if (c.use == Use::Idle)
      idle.push_back(&c);
    else if (c.use == Use::Arriving && now - c.sinceTicks >= slow)
      arriving.push_back(&c);
  }
  auto oldestFirst = [](const Connection *a, const Connection *b) {
    return a->sinceTicks < b->sinceTicks;
  };
  std::sort(idle.begin(), idle.end(), oldestFirst);
  std::sort(arriving.begin(), arriving.end(), oldestFirst);
  idle.insert(idle.end(), arriving.begin(), arriving.end());
  // Connections already closing count: they free their threads in a moment.
  int made = closing;
  for (Connection *c : idle) {
    if (made >= count)
      break;
    // The connection's own thread closes its socket, after it has left the list under this
    // lock: the socket shut down here is still this connection's.
    c->closing = true;
    ::shutdown(c->fd, SHUT_RDWR);
    ++made;
  }
  return made;
}

GuardedServer::Connection *GuardedServer::enter(socket_t fd, const std::string &client) {
  int held = 0;
  {
    std::lock_guard lock(m_mutex);
    for (const Connection &c : m_connections)
      held += c.client == client && !c.closing ? 1 : 0;
  }
  // A client at its bound: its own idle or slow connections make room, or this one goes.
  if (held >= m_limits.connectionsPerClient && makeRoom(1, &client) < 1)
    return nullptr;
  std::lock_guard lock(m_mutex);
  Connection &c = m_connections.emplace_back();
  c.fd = fd;
  c.client = client;
  c.sinceTicks = Clock::now().time_since_epoch().count();
  return &c;
}

void GuardedServer::leave(Connection *connection) {
  std::lock_guard lock(m_mutex);
  m_connections.remove_if([connection](const Connection &c) { return &c == connection; });
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  DeadlineStream stream(sock, m_limits);
  std::string client;
  int port = 0;
  stream.get_remote_ip_and_port(client, port);
  bool served = false;
  Connection *connection = t_refuse ? nullptr : enter(sock, client);
  if (connection) {
    stream.track(connection);
    t_current = {&stream, &m_limits};
    const auto requestTime = std::chrono::milliseconds(m_limits.requestMs);
    for (int n = 0; n < m_limits.requestsPerConnection && svr_sock_ != INVALID_SOCKET; ++n) {
      if (n > 0) {
        stream.mark(Use::Idle);
        if (!stream.waitForRequest(m_limits.keepAliveMs))
          break;
      }
      stream.startRequest(Clock::now() + requestTime, m_limits.headBytes);
      bool closed = false;
      served = process_request(stream, n + 1 == m_limits.requestsPerConnection, closed, nullptr);
      if (!served || closed || stream.closeRequested)
        break;
    }
    t_current = {};
    leave(connection);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return served;
}
