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
#include <cstring>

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
  DeadlineStream(socket_t fd, int writeMs) : m_fd(fd), m_writeMs(writeMs) {}

  // A new request: at most budget bytes to arrive by deadline.
  void startRequest(Clock::time_point deadline, long long budget) {
    m_deadline = deadline;
    m_used = 0;
    m_budget = budget;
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
    if (n > 0)
      m_used += n;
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
    if (!is_writable())
      return -1;
    for (;;) {
      const ssize_t n = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR)
        continue;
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

} // namespace

GuardedServer::GuardedServer(const ConnectionLimits &limits) : m_limits(limits) {
  const int threads = m_limits.threads;
  new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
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

bool GuardedServer::enter(const std::string &client) {
  std::lock_guard lock(m_mutex);
  int &active = m_active[client];
  if (active >= m_limits.connectionsPerClient)
    return false;
  ++active;
  return true;
}

void GuardedServer::leave(const std::string &client) {
  std::lock_guard lock(m_mutex);
  const auto it = m_active.find(client);
  if (it != m_active.end() && --it->second <= 0)
    m_active.erase(it);
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  DeadlineStream stream(sock, m_limits.writeMs);
  std::string client;
  int port = 0;
  stream.get_remote_ip_and_port(client, port);
  bool served = false;
  if (enter(client)) {
    t_current = {&stream, &m_limits};
    const auto requestTime = std::chrono::milliseconds(m_limits.requestMs);
    for (int n = 0; n < m_limits.requestsPerConnection && svr_sock_ != INVALID_SOCKET; ++n) {
      if (n > 0 && !stream.waitForRequest(m_limits.keepAliveMs))
        break;
      stream.startRequest(Clock::now() + requestTime, m_limits.headBytes);
      bool closed = false;
      served = process_request(stream, n + 1 == m_limits.requestsPerConnection, closed, nullptr);
      if (!served || closed || stream.closeRequested)
        break;
    }
    t_current = {};
    leave(client);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return served;
}
