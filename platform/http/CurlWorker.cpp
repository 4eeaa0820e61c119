/*
 * Runs HTTP transfers on one worker thread through a libcurl multi handle. start queues a Transfer
 * under the mutex and wakes the thread. Each turn of run takes in queued transfers, configures
 * their easy handles, drives curl_multi_perform and ends transfers that libcurl reports done. It
 * then ends transfers that are cancelled or idle too long, and polls. Each Transfer is the context
 * of its own header, body and progress callbacks, which update its response, abortReason and
 * lastActivity. Its observer gets response at most once and then finished. After stop, queued and
 * active transfers end as cancelled and run returns.
 */
#include "platform/http/CurlWorker.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "platform/http/RedirectPolicy.h"

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// How often the worker looks at time-outs and cancel flags while transfers run.
constexpr int kBusyPollMilliseconds = 25;
// The idle wait can be long because start, stop and wake interrupt curl_multi_poll through
// curl_multi_wakeup.
constexpr int kIdlePollMilliseconds = 1000;
// Redirect hops followed: a moved file takes one or two; a longer chain is a loop or a
// detour, not an answer.
constexpr long kMaxRedirects = 5;
// Transfers beyond this many to one host wait for a connection, as in a browser.
constexpr long kMaxConnectionsPerHost = 6;

// call_once runs curl_global_init a single time per process, even when workers are created on
// several threads.
void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// CR and LF would split a header line, and NUL would cut the C string libcurl is given.
bool hasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos ||
         text.find('\0') != std::string_view::npos;
}

// Builds a throwaway HttpResponse only to reuse its header lookup, so names match under
// HttpResponse::header's rules.
bool hasHeader(const HttpHeaders& headers, std::string_view name) {
  HttpResponse view;
  view.headers = headers;
  return view.header(name).has_value();
}

// The hosts that bypass a proxy set in the environment: those it names, and always
// the loopback addresses, which a proxy elsewhere cannot reach.
std::string hostsBypassingProxy() {
  std::string hosts = "localhost,127.0.0.1,::1";
  for (const char* variable : {"no_proxy", "NO_PROXY"}) {
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
      hosts += ',';
      hosts += value;
      break;
    }
  }
  return hosts;
}

// Strips spaces and tabs at the front, and also CR and LF at the back. A header line "Name: v\r\n"
// becomes "Name: v", and the blank line ending a block becomes empty.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

// One request's state. It is held by unique_ptr, first in incoming_ and then in run's active list.
// Its address is the callback context given to libcurl, and the unique_ptr keeps that address
// fixed while it moves between vectors.
struct CurlWorker::Transfer {
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  HttpRequest request;
  std::shared_ptr<TransferObserver> observer;
  std::shared_ptr<TransferControl> control;

  HttpResponse response;  // the header block being read, then the final one
  // Guards deliverResponse so the observer sees response at most once, whether it is first called
  // by a body chunk or by finish.
  bool responseDelivered = false;
  std::optional<HttpError> abortReason;
  // Updated by header and body callbacks and by progress that moved bytes. run ends the transfer
  // when this lies further back than request.timeout.
  SteadyClock::time_point lastActivity = SteadyClock::now();
  curl_off_t lastDownloaded = 0;
  curl_off_t lastUploaded = 0;
  // Body bytes of the answer being read, held to the request's limit.
  std::uint64_t bodyBytes = 0;
  // Where every followed redirect must stay, when the request says so.
  std::optional<UrlOrigin> pinnedOrigin;
  // libcurl writes its error detail here through CURLOPT_ERRORBUFFER, so the buffer lives exactly
  // as long as the easy handle.
  char errorText[CURL_ERROR_SIZE] = {};

  // The easy handle is cleaned up before the header list it points to is freed.
  ~Transfer() {
    if (easy != nullptr) {
      curl_easy_cleanup(easy);
    }
    curl_slist_free_all(headerList);
  }

  void deliverResponse() {
    if (!responseDelivered) {
      responseDelivered = true;
      observer->response(response);
    }
  }

  bool followsRedirects() const {
    return request.followRedirects && (request.method == "GET" || request.method == "HEAD");
  }

  // Judged once the header block of a redirect has arrived, before libcurl follows it:
  // REDIR_PROTOCOLS cannot say "not down from https", nor keep a request on its origin.
  std::optional<HttpError> refusedRedirect() const {
    // Only a 3xx answer with a Location header, on a request that follows redirects, is checked.
    // Every other answer passes through unchanged.
    if (!followsRedirects() || response.status < 300 || response.status > 399) {
      return std::nullopt;
    }
    const auto location = response.header("Location");
    if (!location) {
      return std::nullopt;
    }
    // The address that answered, against which libcurl resolves the Location; unknown,
    // nothing is followed.
    char* current = nullptr;
    const bool known =
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &current) == CURLE_OK && current != nullptr;
    if (auto why = redirectRefusal(known ? current : "", *location, pinnedOrigin)) {
      return HttpError{HttpErrorKind::Redirect, response.status,
                       "The answer was not followed: " + *why + "."};
    }
    return std::nullopt;
  }

  void finish(const std::optional<HttpError>& error, bool cancelled) {
    if (!cancelled && !error) {
      deliverResponse();
    }
    observer->finished(response, error, cancelled);
  }

  // Returning anything other than length makes libcurl abort the transfer. Returning 0 is how a
  // cancel or a refused redirect stops it.
  static size_t onHeader(char* bytes, size_t size, size_t count, void* context) {
    auto& self = *static_cast<Transfer*>(context);
    const size_t length = size * count;
    if (self.control->cancelled.load()) {
      return 0;
    }
    self.lastActivity = SteadyClock::now();
    const std::string_view line = trimmed(std::string_view(bytes, length));
    if (line.empty()) {
      // The end of a header block.
      if (auto refused = self.refusedRedirect()) {
        self.abortReason = std::move(refused);
        return 0;
      }
    } else if (line.starts_with("HTTP/")) {
      // A new block: an interim answer or a redirect came before.
      self.response = HttpResponse{};
      // Resetting the response and body count per block makes the last block win. After "100
      // Continue" and then "200 OK", only the 200 and its headers remain.
      self.bodyBytes = 0;
      const auto space = line.find(' ');
      if (space != std::string_view::npos) {
        long status = 0;
        // Takes up to three digits after the first space. "HTTP/1.1 404 Not Found" gives 404, and
        // "HTTP/2 200" gives 200. A non-digit sets -1, which max turns into 0.
        for (char c : line.substr(space + 1, 3)) {
          status = (c >= '0' && c <= '9') ? status * 10 + (c - '0') : -1;
          if (status < 0) {
            break;
          }
        }
        self.response.status = std::max(status, 0L);
      }
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      // Both name and value are trimmed. Repeated names are kept in arrival order, and lines
      // without a colon are ignored.
      self.response.headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                         std::string(trimmed(line.substr(colon + 1))));
    }
    return length;
  }

  static size_t onBody(char* bytes, size_t size, size_t count, void* context) {
    auto& self = *static_cast<Transfer*>(context);
    const size_t length = size * count;
    if (self.control->cancelled.load()) {
      return 0;
    }
    self.lastActivity = SteadyClock::now();
    // The first body chunk delivers the headers before any data reaches the observer.
    self.deliverResponse();
    // Comparing with the remaining budget avoids overflow in bodyBytes + length. With limit 1000
    // and 900 bytes read, a 200-byte chunk exceeds 100 and aborts. bodyBytes never passes the
    // limit, since it grows only after this check.
    if (const auto limit = self.request.maxBodyBytes; limit && length > *limit - self.bodyBytes) {
      self.abortReason =
          HttpError{HttpErrorKind::BodyTooLarge, self.response.status,
                    "The answer is larger than " + std::to_string(*limit) + " bytes."};
      return 0;
    }
    self.bodyBytes += length;
    // A non-empty error from the observer, such as a failed file write, stops the transfer and
    // becomes its reported error.
    if (auto error = self.observer->data(bytes, length)) {
      self.abortReason = std::move(error);
      return 0;
    }
    return length;
  }

  // A non-zero return aborts the transfer. run then sees the cancel flag and reports the transfer
  // as cancelled.
  static int onProgress(void* context, curl_off_t, curl_off_t downloaded, curl_off_t,
                        curl_off_t uploaded) {
    auto& self = *static_cast<Transfer*>(context);
    if (self.control->cancelled.load()) {
      return 1;
    }
    // Only a change in byte counts counts as activity. A stalled connection that keeps calling
    // back still times out.
    if (downloaded != self.lastDownloaded || uploaded != self.lastUploaded) {
      self.lastDownloaded = downloaded;
      self.lastUploaded = uploaded;
      self.lastActivity = SteadyClock::now();
    }
    return 0;
  }

  // Sets the easy handle up; an error when the request cannot be sent as given.
  std::optional<HttpError> configure(const std::string& userAgent, const std::string& noProxy) {
    // easy is stored before any validation, so ~Transfer frees it on every early error return
    // below.
    easy = curl_easy_init();
    if (easy == nullptr) {
      return HttpError{HttpErrorKind::Network, 0, "The transfer could not be created."};
    }
    if (request.url.empty() || hasLineBreak(request.url) || hasLineBreak(request.method) ||
        request.method.empty()) {
      return HttpError{HttpErrorKind::InvalidRequest, 0, "The request is not well formed."};
    }
    for (const auto& [name, value] : request.headers) {
      if (name.empty() || hasLineBreak(name) || hasLineBreak(value) ||
          name.find(':') != std::string::npos) {
        return HttpError{HttpErrorKind::InvalidRequest, 0,
                         "The header \"" + (hasLineBreak(name) ? std::string("?") : name) +
                             "\" is not well formed."};
      }
      headerList = curl_slist_append(headerList, (name + ": " + value).c_str());
    }
    // A body is sent at once rather than after a 100-continue round trip.
    if (!hasHeader(request.headers, "Expect")) {
      // An empty "Expect:" removes the header libcurl would add on its own.
      headerList = curl_slist_append(headerList, "Expect:");
    }
    // A body goes with the content type its caller gave, or with none: libcurl's form
    // type is never made up for bytes that are not a form.
    if (!hasHeader(request.headers, "Content-Type")) {
      // An empty "Content-Type:" likewise removes libcurl's default form type.
      headerList = curl_slist_append(headerList, "Content-Type:");
    }

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // Addresses come from answers of the service too: never file:, ftp: and the like.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Stops libcurl from using signals, which a process with other threads cannot share with it.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    // Only the connect phase gets a libcurl limit. The inactivity limit on the rest is enforced by
    // run using lastActivity.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);

    if (followsRedirects()) {
      // Only bodiless requests follow redirects: a form body (a password, say) is never
      // replayed to an address the answer chose.
      curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
      // A sixth hop fails the transfer with a libcurl error instead of being followed.
      curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
      if (request.redirectsStayOnOrigin) {
        // The origin of the first address is what refusedRedirect compares every later hop with.
        pinnedOrigin = urlOrigin(request.url);
        if (!pinnedOrigin) {
          return HttpError{HttpErrorKind::InvalidRequest, 0,
                           "The request's address is not http or https."};
        }
      }
    }
    // HEAD asks for headers only, and POST uses libcurl's POST. Any other method except GET is
    // sent as a custom request string.
    if (request.method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.method == "POST") {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
    } else if (request.method != "GET") {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    // POST always sends a body, even of size 0. PUT, DELETE and other methods send one only when
    // it is non-empty, and GET and HEAD never do.
    if (request.method != "GET" && request.method != "HEAD" &&
        (request.method == "POST" || !request.body.empty())) {
      // Giving the size first lets the body hold NUL bytes, since libcurl then does not measure it
      // as a string.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body.size()));
      // libcurl does not copy POSTFIELDS, so the body must stay valid. It lives in this Transfer's
      // request for as long as easy does.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    }
    return std::nullopt;
  }

  // The platform's URL error number of a transport failure.
  long errorCodeFor(CURLcode code) const {
    switch (code) {
      case CURLE_OPERATION_TIMEDOUT:
        return HttpErrorCode::kTimedOut;
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpErrorCode::kCannotFindHost;
      case CURLE_COULDNT_CONNECT: {
        long osError = 0;
        // A connect failure is split by the OS error: ENETUNREACH means no network at all, and
        // anything else means this host could not be reached.
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
        return osError == ENETUNREACH ? HttpErrorCode::kNotConnectedToInternet
                                      : HttpErrorCode::kCannotConnectToHost;
      }
      case CURLE_PARTIAL_FILE:
      case CURLE_RECV_ERROR:
      case CURLE_SEND_ERROR:
      case CURLE_GOT_NOTHING:
        return HttpErrorCode::kNetworkConnectionLost;
      case CURLE_WEIRD_SERVER_REPLY:
        return HttpErrorCode::kBadServerResponse;
      default:
        return HttpErrorCode::kUnknown;
    }
  }

  HttpError errorFor(CURLcode code) const {
    // When a callback aborted the transfer, libcurl's own code only reflects that abort, so the
    // stored reason is reported instead.
    if (abortReason) {
      return *abortReason;
    }
    const long status = response.status;
    if (code == CURLE_OPERATION_TIMEDOUT) {
      return timedOut();
    }
    if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) {
      return HttpError{HttpErrorKind::InvalidRequest, status, curl_easy_strerror(code)};
    }
    std::string message = curl_easy_strerror(code);
    // libcurl's detail text is appended only when it wrote any, as in "Couldn't connect to server:
    // <detail>".
    if (errorText[0] != '\0') {
      message += ": ";
      message += errorText;
    }
    return HttpError{HttpErrorKind::Network, status, message, errorCodeFor(code)};
  }

  HttpError timedOut() const {
    return HttpError{HttpErrorKind::TimedOut, response.status, "The request timed out.",
                     HttpErrorCode::kTimedOut};
  }
};

std::shared_ptr<CurlWorker> CurlWorker::create(std::string userAgent) {
  std::shared_ptr<CurlWorker> worker(new CurlWorker(std::move(userAgent)));
  // The thread holds a raw pointer, so it does not keep the worker alive. The destructor stops the
  // thread before the members go away.
  worker->thread_ = std::thread([raw = worker.get()] { raw->run(); });
  return worker;
}

CurlWorker::CurlWorker(std::string userAgent)
    : userAgent_(std::move(userAgent)), noProxy_(hostsBypassingProxy()) {
  initialiseCurlOnce();
  multi_ = curl_multi_init();
  // Transfers past six to the same host wait in the multi handle for a free connection.
  curl_multi_setopt(static_cast<CURLM*>(multi_), CURLMOPT_MAX_HOST_CONNECTIONS,
                    kMaxConnectionsPerHost);
}

CurlWorker::~CurlWorker() {
  // The thread is stopped before the multi handle it uses is cleaned up.
  stop();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpTransfer CurlWorker::start(HttpRequest request, std::shared_ptr<TransferObserver> observer,
                               std::shared_ptr<TransferControl> control) {
  // weak_from_this works only because create is the sole constructor path and always owns the
  // worker through a shared_ptr.
  control->worker = weak_from_this();
  auto transfer = std::make_unique<Transfer>();
  transfer->request = std::move(request);
  transfer->observer = std::move(observer);
  transfer->control = control;
  bool refused = false;
  {
    std::lock_guard lock(mutex_);
    refused = stopping_;
    if (!refused) {
      incoming_.push_back(std::move(transfer));
    }
  }
  // A refused transfer is finished here, on the caller's thread and not the worker's. transfer is
  // still valid because it was moved into incoming_ only when accepted.
  if (refused) {
    control->cancelled.store(true);
    transfer->observer->finished(HttpResponse{}, std::nullopt, true);
  } else {
    wake();
  }
  return HttpTransfer(control);
}

void CurlWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake();
  // Joining from the worker thread itself would wait forever, so a stop from inside a callback
  // only sets the flag.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
    thread_.join();
  }
}

void CurlWorker::wake() {
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void CurlWorker::run() {
  auto* multi = static_cast<CURLM*>(multi_);
  std::vector<std::unique_ptr<Transfer>> active;

  // Takes the transfer out of the multi handle and tells its end; returns the next one.
  const auto finish = [&](std::vector<std::unique_ptr<Transfer>>::iterator position,
                          const std::optional<HttpError>& error, bool cancelled) {
    // The transfer is moved out before erase and removed from the multi handle before finish. It
    // is then destroyed when the lambda returns, which cleans up its easy handle.
    std::unique_ptr<Transfer> transfer = std::move(*position);
    auto next = active.erase(position);
    curl_multi_remove_handle(multi, transfer->easy);
    transfer->finish(error, cancelled);
    return next;
  };

  for (;;) {
    std::vector<std::unique_ptr<Transfer>> arrived;
    bool stopping = false;
    {
      std::lock_guard lock(mutex_);
      // Swapping takes the whole queue while holding the lock only briefly, so start is never
      // blocked by configuration work.
      arrived.swap(incoming_);
      stopping = stopping_;
    }
    for (auto& transfer : arrived) {
      if (stopping || transfer->control->cancelled.load()) {
        transfer->finish(std::nullopt, true);
        continue;
      }
      // A request that cannot be configured ends with its error, not as cancelled, and never
      // reaches the multi handle.
      if (auto error = transfer->configure(userAgent_, noProxy_)) {
        transfer->finish(error, false);
        continue;
      }
      curl_multi_add_handle(multi, transfer->easy);
      // The clock restarts here, so time spent in the queue is not counted as inactivity.
      transfer->lastActivity = SteadyClock::now();
      active.push_back(std::move(transfer));
    }
    if (stopping) {
      while (!active.empty()) {
        finish(active.begin(), std::nullopt, true);
      }
      return;
    }

    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) {
        continue;
      }
      const CURLcode code = message->data.result;
      // Transfers are found by their easy pointer with a linear search over active.
      const auto position = std::find_if(active.begin(), active.end(), [&](const auto& transfer) {
        return transfer->easy == message->easy_handle;
      });
      if (position == active.end()) {
        continue;
      }
      // A cancel wins over libcurl's result. A transfer aborted by a callback after a cancel is
      // reported as cancelled, with no error.
      const bool cancelled = (*position)->control->cancelled.load();
      std::optional<HttpError> error;
      if (!cancelled && code != CURLE_OK) {
        error = (*position)->errorFor(code);
      }
      finish(position, error, cancelled);
    }

    const auto now = SteadyClock::now();
    for (auto position = active.begin(); position != active.end();) {
      Transfer& transfer = **position;
      if (transfer.control->cancelled.load()) {
        position = finish(position, std::nullopt, true);
      } else if (now - transfer.lastActivity > transfer.request.timeout) {
        // With a 30 s timeout, a transfer that moves no bytes for 30.025 s ends here as timed out.
        position = finish(position, transfer.timedOut(), false);
      } else {
        ++position;
      }
    }

    // Waits for socket activity, a wakeup, or 25 ms while transfers run (1 s when idle), then
    // starts the next turn.
    curl_multi_poll(multi, nullptr, 0,
                    active.empty() ? kIdlePollMilliseconds : kBusyPollMilliseconds, nullptr);
  }
}

}  // namespace platform
