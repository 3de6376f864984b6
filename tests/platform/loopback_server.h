// A scripted HTTP peer on a free loopback port, for tests of the program's exchanges: it accepts
// connections one after another on its own thread, reads each request (header and, when it
// announces a Content-Length, its body), keeps the raw bytes, and lets the test's handler answer
// however it likes: properly, partly, late, never, or not at all.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testing_support {

class TLoopbackConnection {
 public:
  explicit TLoopbackConnection(int fd, const std::atomic<bool>& stopping)
      : fd_(fd), stopping_(stopping) {}

  const std::string& Request() const { return request_; }
  // Sends bytes; false once the peer has gone.
  bool Send(std::string_view bytes);
  // Waits until the peer closes its side, the server stops or the time is up (in ms).
  void WaitForPeerClose(int maxMilliseconds);

 private:
  friend class TLoopbackServer;
  int fd_;
  const std::atomic<bool>& stopping_;
  std::string request_;
};

class TLoopbackServer {
 public:
  using THandler = std::function<void(TLoopbackConnection&)>;

  // Listens on 127.0.0.1 at a port the system picks.
  explicit TLoopbackServer(THandler handler);
  ~TLoopbackServer();

  int Port() const { return port_; }
  std::string Address(const std::string& path) const;
  // The raw requests received so far, in order.
  std::vector<std::string> Requests() const;

  // A whole reply with the given status line, extra header lines and body (Content-Length and
  // "Connection: close" added).
  static std::string Reply(const std::string& statusLine, const std::string& body,
                           const std::vector<std::string>& headers = {});

 private:
  void Serve();

  THandler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A loopback port on which nothing listens (bound, then closed).
int UnusedLoopbackPort();

}  // namespace testing_support
