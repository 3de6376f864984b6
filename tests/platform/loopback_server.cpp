#include "tests/platform/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <stdexcept>

namespace testing_support {
namespace {

int BoundLoopbackSocket() {
  // SOCK_CLOEXEC keeps the descriptor out of any child processes the program starts.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd == -1) throw std::runtime_error("socket failed");
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, and PortOf reads back the one it chose.
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == -1) {
    ::close(fd);
    throw std::runtime_error("bind failed");
  }
  return fd;
}

int PortOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// The Content-Length a request header announces, or 0.
size_t AnnouncedLength(const std::string& header) {
  std::string lower;
  // Lowercasing maps each character one to one, so an index found in lower is valid in header too.
  for (char c : header) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The leading "\r\n" limits the match to the start of a header line.
  const size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  try {
    // 17 is the length of "\r\ncontent-length:". For "...\r\nContent-Length: 12\r\n...", stoul
    // skips the space, stops at the "\r", and gives 12.
    return std::stoul(header.substr(at + 17));
  } catch (const std::exception&) {
    return 0;  // not a number: read what comes until the peer stops sending
  }
}

// True when fd became readable within the time (in ms), checking the stop flag meanwhile.
bool WaitReadable(int fd, int milliseconds, const std::atomic<bool>& stopping) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // A 20 ms poll slice means the stop flag is checked at least that often during long waits.
  while (!stopping && std::chrono::steady_clock::now() < end) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 20) > 0) return true;
  }
  return false;
}

}  // namespace

bool TLoopbackConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE. A short
    // send loops over the remaining bytes.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

void TLoopbackConnection::WaitForPeerClose(int maxMilliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMilliseconds);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    // The +1 keeps a remainder below 1 ms from truncating to 0, which would make WaitReadable
    // return at once.
    if (!WaitReadable(fd_, static_cast<int>(left.count()) + 1, stopping_)) return;
    // A result of 0 means the peer closed its side. Data read here is thrown away.
    if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return;
  }
}

// The thread starts only after the listen succeeds, so a throwing constructor never leaves a
// thread running.
TLoopbackServer::TLoopbackServer(THandler handler) : handler_(std::move(handler)) {
  listener_ = BoundLoopbackSocket();
  port_ = PortOf(listener_);
  if (::listen(listener_, 16) == -1) throw std::runtime_error("listen failed");
  thread_ = std::thread([this] { Serve(); });
}

TLoopbackServer::~TLoopbackServer() {
  // Serve sees the flag within one poll slice. The listener is closed only after the join, so
  // Serve never uses a closed descriptor.
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

std::string TLoopbackServer::Address(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> TLoopbackServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy taken under the lock, because the server thread appends while tests read.
  return requests_;
}

std::string TLoopbackServer::Reply(const std::string& statusLine, const std::string& body,
                                   const std::vector<std::string>& headers) {
  std::string reply = statusLine + "\r\n";
  for (const std::string& line : headers) reply += line + "\r\n";
  // Content-Length plus "Connection: close" lets the client find the end of the body without
  // chunking.
  reply += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  return reply + body;
}

void TLoopbackServer::Serve() {
  while (!stopping_) {
    if (!WaitReadable(listener_, 50, stopping_)) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd == -1) continue;
    TLoopbackConnection connection(fd, stopping_);
    // The read goes straight into the connection's own buffer, so the handler sees it through
    // Request().
    std::string& request = connection.request_;
    char buffer[65536];
    size_t headerEnd = std::string::npos;
    size_t wanted = 0;
    while (!stopping_) {
      // Reading is complete once the header, the 4-byte blank line and the announced body are in.
      // For a blank line at 100 and a Content-Length of 12, that means 116 bytes.
      if (headerEnd != std::string::npos && request.size() >= headerEnd + 4 + wanted) break;
      // Five seconds of silence, a closed peer, or a stop ends the read. Whatever arrived is still
      // recorded.
      if (!WaitReadable(fd, 5000, stopping_)) break;
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.append(buffer, static_cast<size_t>(got));
      if (headerEnd == std::string::npos) {
        headerEnd = request.find("\r\n\r\n");
        // The length is taken only when the blank line is first found.
        if (headerEnd != std::string::npos) wanted = AnnouncedLength(request.substr(0, headerEnd));
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The request is stored before the handler runs, so it is kept even if the handler never
      // answers.
      requests_.push_back(request);
    }
    // With no handler, the connection is closed without a reply. Shutting down the write side
    // first sends the peer an orderly end of stream.
    if (handler_) handler_(connection);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
  }
}

// Binding and then closing leaves a port that was free just now and on which nothing listens.
int UnusedLoopbackPort() {
  const int fd = BoundLoopbackSocket();
  const int port = PortOf(fd);
  ::close(fd);
  return port;
}

}  // namespace testing_support
