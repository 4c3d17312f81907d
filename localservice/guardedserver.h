#pragma once
// The local service's HTTP server: cpp-httplib's request handling over connections that this
// class reads itself, so that what a client can hold is bounded:
// - a request (line, headers and a small body) must arrive whole within requestMs of the
//   first wait for it, however slowly its bytes trickle in, and within headBytes; a handler
//   that accepts a larger body grants it the bytes and time at the slowest accepted rate
//   (allowBody);
// - the connections are served by a pool of threads threads; at most maxWaiting more wait
//   for one, further ones are closed at once;
// - when connections wait for a thread, or a client address would hold more than
//   connectionsPerClient, connections that hold a thread without a request are closed to
//   make room: first those idle between requests (the oldest first), then those whose
//   request is still arriving after slowRequestMs. A request that has arrived whole, or
//   whose handler holds it (holdConnection), is never closed so, nor its reply: a client
//   that sends its requests at once is always served.
// - a response must be taken within writeMs plus its size at slowestReplyBytesPerSecond.
// A handler may ask for its connection to be closed after the response (closeAfterResponse),
// when it refused a body without reading it.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <list>
#include <map>
#include <mutex>
#include <string>

struct ConnectionLimits {
  int threads = 64;
  int connectionsPerClient = 32;
  int maxWaiting = 256;
  int requestMs = 10000;
  int slowRequestMs = 1000;
  int keepAliveMs = 1000;
  int writeMs = 30000;
  int requestsPerConnection = 100;
  long long headBytes = 64 * 1024;
  long long slowestBodyBytesPerSecond = 64 * 1024;
  // A reply must be taken at this rate at least (after writeMs of grace), or the connection
  // is closed: a client that does not read cannot keep a reply, and what it holds, for ever.
  long long slowestReplyBytesPerSecond = 64 * 1024;
};

class GuardedServer : public httplib::Server {
public:
  explicit GuardedServer(const ConnectionLimits &limits);

  // For the handler of the request being served on the calling thread: a body of up to
  // bytes may follow; the bytes and the time the request may take grow accordingly.
  static void allowBody(long long bytes);
  // For the handler of the request being served on the calling thread: the connection is
  // closed once the response is written.
  static void closeAfterResponse();
  // For the handler of the request being served on the calling thread: the request is
  // whole, or its sender known; its connection is not closed to make room for others.
  static void holdConnection();
  // For the handler of the request being served on the calling thread: the connection is
  // closed at once, nothing of the response is sent (tests: a reply lost on the way).
  static void dropConnection();

  // The state of a connection, as far as making room goes.
  enum class Use { Idle, Arriving, Held };
  struct Connection {
    socket_t fd;
    std::string client;
    std::atomic<Use> use{Use::Idle};
    std::atomic<std::chrono::steady_clock::rep> sinceTicks{0};
    bool closing = false;
  };

private:
  class Pool;
  friend class Pool;
  bool process_and_close_socket(socket_t sock) override;
  Connection *enter(socket_t fd, const std::string &client);
  void leave(Connection *connection);
  // Closes up to count connections that hold a thread without a request (of client only,
  // when given); returns how many it closed or found closing.
  int makeRoom(int count, const std::string *client = nullptr);

  ConnectionLimits m_limits;
  std::mutex m_mutex;
  std::list<Connection> m_connections;
};
