/*
 * Runs HTTP exchanges through one curl easy handle driven by a multi handle, so the calling thread
 * can poll and call OnIdle between bursts of transfer. Perform sets the options of one exchange,
 * points both callbacks at an Exchange record on its own stack, and loops over curl_multi_perform
 * and curl_multi_poll until curl reports the transfer done or the caller aborts; only then does it
 * decide the outcome. The callbacks catch exceptions from the caller's handlers into that record
 * and stop the transfer, and Perform rethrows them once curl has returned. A Detach guard takes
 * the handle out of the multi handle and clears its pointers into the exchange on every way out,
 * so the same easy handle, with its cookies, serves the next exchange.
 */
#include "platform/http_client.h"

#include <curl/curl.h>

#include <exception>
#include <memory>

namespace platform {
namespace {

// curl's process-wide initialisation, done once before the first handle.
void InitialiseCurl() {
  // A function-local static runs its initialiser only once, even when clients are built at the
  // same time on several threads.
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// curl_slist_append returns the head of the grown list, or null while leaving the old list whole,
// which the unique_ptr then still frees. The release before reset matters: the head is usually the
// same pointer, and reset with the current pointer would free the very nodes the grown list still
// uses.
void Append(Slist& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (!grown) throw std::bad_alloc();
  list.release();
  list.reset(grown);
}

// Case-insensitive match of "Name:" at the start of a line; the character right after the name
// must be the colon, so "Accept-Language: da" does not count as Accept.
bool HasHeader(const std::vector<std::string>& headers, std::string_view name) {
  for (const std::string& line : headers) {
    if (line.size() > name.size() && line[name.size()] == ':' &&
        curl_strnequal(line.c_str(), name.data(), name.size())) {
      return true;
    }
  }
  return false;
}

}  // namespace

// What the callbacks of one exchange share with Perform.
struct THttpClient::Exchange {
  const THttpEvents* events;
  std::exception_ptr error;  // raised by a caller's handler; rethrown once curl has returned
  std::string statusLine;    // of the final reply
  // Parsed from the latest status line; 0 until one has been read.
  int status = 0;
};

THttpClient::THttpClient() {
  InitialiseCurl();
  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
  if (!easy_ || !multi_) throw std::bad_alloc();
  CURL* easy = static_cast<CURL*>(easy_);
  // curl then uses no signals for its time-outs, which a program with several threads needs.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROXY, "");       // whatever the environment names
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // the cookie engine, with no file
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &THttpClient::HeaderCallback);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &THttpClient::WriteCallback);
}

THttpClient::~THttpClient() {
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
  curl_easy_cleanup(static_cast<CURL*>(easy_));
}

// Only sets a flag, which the Perform loop reads after its next poll; since Perform clears the
// flag when it starts and ends, an Abort on an idle client cannot cancel a later exchange.
void THttpClient::Abort() {
  if (busy_) abort_ = true;
}

// curl calls this once for each header line, with its line break, so the CR LF is stripped first.
// Returning anything but length makes curl fail the transfer.
size_t THttpClient::HeaderCallback(char* data, size_t size, size_t count, void* context) {
  auto& exchange = *static_cast<Exchange*>(context);
  const size_t length = size * count;
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  try {
    if (line.starts_with("HTTP/")) {
      exchange.statusLine = line;
      const size_t space = line.find(' ');
      exchange.status = 0;
      // The digits right after the first space: "HTTP/1.1 204 No Content" gives 204. A "100
      // Continue" reply sets 100, and the final reply's line overwrites it.
      for (size_t i = space == std::string_view::npos ? line.size() : space + 1;
           i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        exchange.status = exchange.status * 10 + (line[i] - '0');
      }
    }
    if (line.empty()) {
      // The blank line after an interim (1xx) reply is not the end of the reply's header.
      if (exchange.status >= 200 && exchange.events->OnHeaderEnd) exchange.events->OnHeaderEnd();
    } else if (exchange.events->OnHeaderLine) {
      exchange.events->OnHeaderLine(line);
    }
  } catch (...) {
    exchange.error = std::current_exception();
    return 0;  // ends the transfer
  }
  return length;
}

size_t THttpClient::WriteCallback(char* data, size_t size, size_t count, void* context) {
  auto& exchange = *static_cast<Exchange*>(context);
  const size_t length = size * count;
  try {
    if (exchange.events->OnData) exchange.events->OnData(std::string_view(data, length));
  } catch (...) {
    exchange.error = std::current_exception();
    // Tells curl to stop the transfer with a write error.
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

int THttpClient::Perform(const THttpRequest& request, const THttpEvents& events) {
  CURL* easy = static_cast<CURL*>(easy_);
  CURLM* multi = static_cast<CURLM*>(multi_);
  // curl holds the address of this stack record only while the handle runs inside this call;
  // Detach clears the pointers into it before the record goes away.
  Exchange exchange{&events, nullptr, {}, 0};
  char errorText[CURL_ERROR_SIZE] = {};

  // Every option that differs between exchanges is set anew (no curl_easy_reset: it would
  // forget the cookie engine, whose cookies this client keeps for its whole life).
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(request.connectTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.transferTimeout.count()));
  // A limit of 1 byte a second held for stallTimeout seconds is how a stall is detected; a limit
  // of 0 turns the check off.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, request.stallTimeout.count() > 0 ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stallTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                   request.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);

  // Declared before detach, so it is destroyed after Detach has taken the list away from the
  // handle.
  Slist headers;
  for (const std::string& line : request.headers) Append(headers, line);
  // Header lines curl would add on its own are sent empty, which drops them.
  if (!HasHeader(request.headers, "Accept")) Append(headers, "Accept:");
  if (request.method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // Never a null pointer: curl would then read the body from standard input.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.empty() ? "" : request.body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
    // An empty Expect header stops curl from sending "Expect: 100-continue" and waiting for an
    // interim reply before the body.
    Append(headers, "Expect:");
    if (!HasHeader(request.headers, "Content-Type")) Append(headers, "Content-Type:");
  } else {
    // Puts the handle back to GET after an earlier POST on it; CURLOPT_CUSTOMREQUEST then only
    // replaces the method's name.
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    if (request.method != "GET") {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
  }
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());

  abort_ = false;
  busy_ = true;
  struct Detach {
    THttpClient* client;
    CURLM* multi;
    CURL* easy;
    ~Detach() {
      curl_multi_remove_handle(multi, easy);
      // Nothing of this exchange (its header list, error text, body) stays referenced.
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
      curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      client->busy_ = false;
      client->abort_ = false;
    }
  };
  // Detach does not exist yet here, so busy_ is reset by hand.
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    busy_ = false;
    throw THttpError("Cannot start the request", 0);
  }
  Detach detach{this, multi, easy};

  CURLcode result = CURLE_OK;
  bool finished = false;
  bool aborted = false;
  while (!finished) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      throw THttpError("The request failed", 0);
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        result = message->data.result;
        finished = true;
      }
    }
    // A transfer that stops running without a CURLMSG_DONE message falls through to "ended without
    // a reply" below.
    if (finished || running == 0) break;
    // Waits at most 20 ms for activity, which bounds the gap between OnIdle calls.
    curl_multi_poll(multi, nullptr, 0, 20, nullptr);
    if (events.OnIdle && !events.OnIdle()) abort_ = true;
    if (abort_) {
      aborted = true;
      break;
    }
  }
  // A handler's own exception comes first, since curl's result is then only the write error it
  // caused; an abort comes before every other failure.
  if (exchange.error) std::rethrow_exception(exchange.error);
  if (aborted) throw THttpAborted();
  if (!finished) throw THttpError("The request ended without a reply", 0);
  if (result != CURLE_OK) {
    // The status is nonzero when a status line arrived before the failure, as when the connection
    // breaks in the middle of the body.
    throw THttpError(errorText[0] ? errorText : curl_easy_strerror(result), exchange.status);
  }
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400) {
    throw THttpError(
        exchange.statusLine.empty() ? "HTTP error " + std::to_string(status) : exchange.statusLine,
        static_cast<int>(status));
  }
  return static_cast<int>(status);
}

std::string PerformForText(THttpClient& client, const THttpRequest& request) {
  std::string text;
  THttpEvents events;
  events.OnData = [&text](std::string_view data) {
    // Written as a subtraction, which cannot overflow because text never grows past kMaxTextReply.
    // With 10 bytes of room left, a 20-byte piece throws; WriteCallback catches that and Perform
    // rethrows it.
    if (data.size() > kMaxTextReply - text.size()) {
      throw THttpError("The reply of the server is too long", 0);
    }
    text += data;
  };
  client.Perform(request, events);
  return text;
}

}  // namespace platform
