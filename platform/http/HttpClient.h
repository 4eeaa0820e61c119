#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/HttpError.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"
#include "platform/http/HttpTransfer.h"
#include "platform/plist/PlistValue.h"
#include "platform/runloop/DispatchQueue.h"

namespace platform {

class CurlWorker;

// The content types every JSON answer is accepted with.
inline const std::vector<std::string>& jsonContentTypes() {
  static const std::vector<std::string> types{"application/json", "text/json", "text/javascript"};
  return types;
}

struct HttpClientOptions {
  // The largest body a whole-body or JSON request takes in; a larger answer fails.
  std::size_t answerLimit = 32 * 1024 * 1024;
  std::string userAgent = "YonderPicks";
};

// Handlers of a body streamed through events, all run on the main queue in this
// order: response once, data any number of times, then finish or failure once.
struct HttpStreamHandlers {
  std::function<void(const HttpResponse&)> response;
  std::function<void(const std::string& bytes)> data;
  std::function<void()> finish;
  std::function<void(const HttpError&)> failure;
};

// An HTTP client over libcurl. Transfers run on one worker thread of the client;
// completions and events arrive on the main queue, which the application (or a
// test) pumps. There is no response cache, and TLS certificates are always checked
// as libcurl does by default. Request bodies are never logged or put into errors.
class HttpClient {
 public:
  using Completion = std::function<void(const HttpResponse& response, std::string body,
                                        const std::optional<HttpError>& error)>;
  using JsonCompletion = std::function<void(const HttpResponse& response, PlistValue json,
                                            const std::optional<HttpError>& error)>;
  using DownloadCompletion =
      std::function<void(const HttpResponse& response, const std::optional<HttpError>& error)>;

  explicit HttpClient(HttpClientOptions options = {});
  // Cancels every transfer still running; none of them delivers anything more.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The process's client.
  static HttpClient& shared();

  const HttpClientOptions& options() const { return options_; }

  // The whole answer, whatever its status (the caller judges it). Errors: transport
  // failures and a body over the answer limit. The completion runs on `deliveryQueue`,
  // or on the main queue when none is given.
  HttpTransfer send(HttpRequest request, Completion completion,
                    std::shared_ptr<DispatchQueue> deliveryQueue = nullptr);

  // A JSON answer: a status of 200 to 299, a media type among `acceptableTypes`
  // (compared without regard to case) and a body that parses as JSON; anything
  // else completes with an error and a null value.
  HttpTransfer sendForJson(HttpRequest request, std::vector<std::string> acceptableTypes,
                           JsonCompletion completion);

  // The body through events, however large; nothing is kept by the client.
  HttpTransfer stream(HttpRequest request, HttpStreamHandlers handlers);

  // The body written to `file` as it arrives. Only an answer of 200 to 299 that
  // arrives whole counts: otherwise the file is removed (or never made) and the
  // completion gets the error.
  HttpTransfer download(HttpRequest request, std::filesystem::path file,
                        DownloadCompletion completion);

 private:
  friend class DownloadOperation;
  friend class ResumableDownload;

  HttpClientOptions options_;
  std::shared_ptr<CurlWorker> worker_;
};

}  // namespace platform
