#pragma once
// The local service's HTTP server: cpp-httplib's request handling over connections that this
// class reads itself, so that what a client can hold is bounded:
// - a request (line, headers and a small body) must arrive whole within requestMs of the
//   first wait for it, however slowly its bytes trickle in, and within headBytes; a handler
//   that accepts a larger body grants it the bytes and time at the slowest accepted rate
//   (allowBody);
// - each client address holds at most connectionsPerClient connections; more are closed at once;
// - the connections are served by a pool of threads threads, so that slow clients cannot
//   take all of them while connectionsPerClient stays below it.
// A handler may ask for its connection to be closed after the response (closeAfterResponse),
// when it refused a body without reading it.

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>

struct ConnectionLimits {
  int threads = 64;
  int connectionsPerClient = 32;
  int requestMs = 10000;
  int keepAliveMs = 1000;
  int writeMs = 30000;
  int requestsPerConnection = 100;
  long long headBytes = 64 * 1024;
  long long slowestBodyBytesPerSecond = 64 * 1024;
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

private:
  bool process_and_close_socket(socket_t sock) override;
  bool enter(const std::string &client);
  void leave(const std::string &client);

  ConnectionLimits m_limits;
  std::mutex m_mutex;
  std::map<std::string, int> m_active;
};
