// HTTP client adapter (libcurl): one blocking exchange at a time, for every exchange the program
// makes with its service — the upload's POST, the HTTP/1.0 GETs kept as text, and the download
// that reports its header lines and data as they arrive and can be aborted.
//
// The request carries exactly the header lines the caller gives (plus Host, and Content-Length
// for a body); curl's own Accept, Expect and Content-Type are suppressed, no proxy is used
// whatever the environment says, and redirects are not followed. Cookies a service sets are kept
// by the client object and sent back on its later requests.
//
// Every byte of the reply body is handed to OnData before Perform decides the outcome, so a
// caller keeps what arrived also when the exchange fails. Perform raises THttpError for a failed
// connection, a time-out, a connection broken mid-reply, or a status of 400 or more; THttpAborted
// when the caller aborted. An error raised by one of the caller's event handlers ends the exchange
// and leaves Perform as it was raised.
//
// While it waits, Perform calls OnIdle about every 20 ms on the calling thread (a window can keep
// handling its events there, and may call Abort() from them).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class THttpError : public std::runtime_error {
 public:
  // status: the reply's status code, or 0 when no complete status arrived.
  THttpError(const std::string& message, int status)
      : std::runtime_error(message), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

class THttpAborted : public THttpError {
 public:
  THttpAborted() : THttpError("Operation aborted", 0) {}
};

struct THttpRequest {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;             // a full "http://host[:port]/path?query" address
  // Header lines "Name: value", sent in this order after Host.
  std::vector<std::string> headers;
  std::string_view body;  // sent as it is, with its Content-Length (POST)
  bool http10 = false;    // HTTP/1.0 instead of HTTP/1.1
  std::chrono::milliseconds connectTimeout{15000};
  std::chrono::milliseconds transferTimeout{120000};  // the whole exchange, connection included
  // When no byte arrives for this long (whole seconds) the exchange fails; 0 never.
  std::chrono::seconds stallTimeout{0};
};

struct THttpEvents {
  // Each header line of the reply as received, status line included, without its line break.
  std::function<void(std::string_view line)> OnHeaderLine;
  // After the last header line of the final reply, before its body.
  std::function<void()> OnHeaderEnd;
  // Each piece of the reply body, in order.
  std::function<void(std::string_view data)> OnData;
  // While waiting; returning false aborts the exchange.
  std::function<bool()> OnIdle;
};

class THttpClient {
 public:
  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  // Runs the exchange; returns the reply's status code (below 400).
  int Perform(const THttpRequest& request, const THttpEvents& events);

  // Ends the running exchange with THttpAborted; does nothing when the client is idle.
  void Abort();
  bool Busy() const { return busy_; }

 private:
  struct Exchange;
  static size_t HeaderCallback(char* data, size_t size, size_t count, void* exchange);
  static size_t WriteCallback(char* data, size_t size, size_t count, void* exchange);

  void* easy_;   // CURL*
  void* multi_;  // CURLM*
  std::atomic<bool> abort_{false};
  bool busy_ = false;
};

// Runs an exchange whose reply is a short text (a version, an acknowledgement) and returns its
// body; raises as Perform does, and THttpError for a body longer than kMaxTextReply bytes.
inline constexpr size_t kMaxTextReply = 1 << 20;
std::string PerformForText(THttpClient& client, const THttpRequest& request);

}  // namespace platform
