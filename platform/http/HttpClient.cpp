/*
 * Builds each request on the client's CurlWorker. Every public call makes a TransferControl and an
 * observer suited to how the body is used: kept whole up to the answer limit, passed on as events,
 * or written to a file. It hands both to the worker, which returns the handle. Observers run on
 * the worker thread, and each result they report passes through deliver(). deliver() posts the
 * result to a queue and drops it if the transfer was cancelled by the time it runs. sendForJson is
 * send() plus a check of the kept body on the main queue.
 */
#include "platform/http/HttpClient.h"

#include <algorithm>
#include <cctype>

#include "platform/http/CurlWorker.h"
#include "platform/http/FileBodyObserver.h"
#include "platform/json/JsonValue.h"
#include "platform/runloop/Dispatch.h"

namespace platform {
namespace {

// Runs `action` on the queue (the main queue when none is given) unless the transfer is
// cancelled by then.
void deliver(const std::shared_ptr<TransferControl>& control, std::function<void()> action,
             const std::shared_ptr<DispatchQueue>& queue = nullptr) {
  // A null queue means the main queue.
  DispatchQueue& target = queue != nullptr ? *queue : mainQueue();
  target.async([control, action = std::move(action)] {
    // The flag is read when the block runs, not when it is queued, so a cancel made on the main
    // thread before then suppresses the block.
    if (!control->cancelled.load()) {
      action();
    }
  });
}

// Keeps the whole body, up to a limit.
class BufferObserver final : public TransferObserver {
 public:
  using Ended = std::function<void(const HttpResponse&, std::string, std::optional<HttpError>)>;

  BufferObserver(std::shared_ptr<TransferControl> control, std::size_t limit, Ended ended,
                 std::shared_ptr<DispatchQueue> queue)
      : control_(std::move(control)),
        limit_(limit),
        ended_(std::move(ended)),
        queue_(std::move(queue)) {}

  void response(const HttpResponse&) override {}

  std::optional<HttpError> data(const char* bytes, std::size_t size) override {
    // This is a subtraction rather than a sum so it cannot overflow: body_ never passes limit_.
    // Example: limit 10, body 8, chunk 3 gives 3 > 2, so the call fails and nothing is appended.
    if (size > limit_ - body_.size()) {
      return HttpError{HttpErrorKind::BodyTooLarge, 0,
                       "The answer is larger than " + std::to_string(limit_) + " bytes."};
    }
    body_.append(bytes, size);
    return std::nullopt;
  }

  void finished(const HttpResponse& response, const std::optional<HttpError>& error,
                bool cancelled) override {
    // A cancelled transfer reports nothing.
    if (cancelled) {
      return;
    }
    std::optional<HttpError> outcome = error;
    // The BodyTooLarge error from data() carries status 0; the answer's status is filled in here.
    if (outcome && outcome->status == 0) {
      outcome->status = response.status;
    }
    deliver(
        control_,
        [ended = std::move(ended_), response, body = std::move(body_), outcome]() mutable {
          ended(response, std::move(body), outcome);
        },
        queue_);
  }

 private:
  std::shared_ptr<TransferControl> control_;
  const std::size_t limit_;
  Ended ended_;
  std::shared_ptr<DispatchQueue> queue_;
  std::string body_;
};

// Moves every event to the main queue.
class StreamObserver final : public TransferObserver {
 public:
  StreamObserver(std::shared_ptr<TransferControl> control, HttpStreamHandlers handlers)
      : control_(std::move(control)),
        handlers_(std::make_shared<HttpStreamHandlers>(std::move(handlers))) {}

  void response(const HttpResponse& response) override {
    // Each queued block shares the one heap copy of the handlers instead of copying them.
    deliver(control_, [handlers = handlers_, response] {
      if (handlers->response) {
        handlers->response(response);
      }
    });
  }

  std::optional<HttpError> data(const char* bytes, std::size_t size) override {
    // The bytes are copied into a string because the block runs later on the main queue, after
    // this call has returned.
    deliver(control_, [handlers = handlers_, bytes = std::string(bytes, size)] {
      if (handlers->data) {
        handlers->data(bytes);
      }
    });
    // Never stops the transfer: nothing is kept, so no limit applies.
    return std::nullopt;
  }

  void finished(const HttpResponse& response, const std::optional<HttpError>& error,
                bool cancelled) override {
    if (cancelled) {
      return;
    }
    std::optional<HttpError> outcome = error;
    if (outcome && outcome->status == 0) {
      outcome->status = response.status;
    }
    // Exactly one of failure and finish runs, chosen by whether there is an outcome.
    deliver(control_, [handlers = handlers_, outcome] {
      if (outcome) {
        if (handlers->failure) {
          handlers->failure(*outcome);
        }
      } else if (handlers->finish) {
        handlers->finish();
      }
    });
  }

 private:
  std::shared_ptr<TransferControl> control_;
  std::shared_ptr<HttpStreamHandlers> handlers_;
};

// mediaType comes lower-cased from HttpResponse::mediaType, so only the listed type is folded.
// "Application/JSON" in the list matches "application/json". An empty media type matches only an
// empty entry.
bool isAcceptable(const std::string& mediaType, const std::vector<std::string>& acceptable) {
  return std::any_of(acceptable.begin(), acceptable.end(), [&](const std::string& type) {
    return type.size() == mediaType.size() &&
           std::equal(type.begin(), type.end(), mediaType.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == b;
           });
  });
}

// Judges a whole answer as JSON: status, content type, then the text.
std::optional<HttpError> judgeJson(const HttpResponse& response, const std::string& body,
                                   const std::vector<std::string>& acceptable, PlistValue& json) {
  // The checks run in this order, and the first that fails decides the error.
  if (!response.isSuccess()) {
    return HttpError{HttpErrorKind::Status, response.status,
                     "The server answered with status " + std::to_string(response.status) + "."};
  }
  const std::string mediaType = response.mediaType();
  if (!isAcceptable(mediaType, acceptable)) {
    return HttpError{HttpErrorKind::ContentType, response.status,
                     "The answer's content type \"" + mediaType + "\" is not accepted."};
  }
  std::string reason;
  auto parsed = parseJson(body, &reason);
  if (!parsed) {
    return HttpError{HttpErrorKind::Unparsable, response.status,
                     "The answer is not JSON: " + reason};
  }
  // json is set only when every check passes.
  json = std::move(*parsed);
  return std::nullopt;
}

}  // namespace

// worker_ is declared after options_, so it can read options_.userAgent here.
HttpClient::HttpClient(HttpClientOptions options)
    : options_(std::move(options)), worker_(CurlWorker::create(options_.userAgent)) {}

HttpClient::~HttpClient() {
  worker_->stop();
}

HttpClient& HttpClient::shared() {
  // A function-local static, made on first use.
  static HttpClient client;
  return client;
}

HttpTransfer HttpClient::send(HttpRequest request, Completion completion,
                              std::shared_ptr<DispatchQueue> deliveryQueue) {
  auto control = std::make_shared<TransferControl>();
  // Adapts the caller's completion to BufferObserver's Ended signature, which takes the error by
  // value.
  auto observer = std::make_shared<BufferObserver>(
      control, options_.answerLimit,
      [completion = std::move(completion)](const HttpResponse& response, std::string body,
                                           std::optional<HttpError> error) {
        completion(response, std::move(body), error);
      },
      std::move(deliveryQueue));
  return worker_->start(std::move(request), std::move(observer), std::move(control));
}

HttpTransfer HttpClient::sendForJson(HttpRequest request, std::vector<std::string> acceptableTypes,
                                     JsonCompletion completion) {
  // Built on send(), so the answer limit and main-queue delivery apply. The JSON is judged on the
  // main queue inside the completion.
  return send(
      std::move(request),
      [acceptableTypes = std::move(acceptableTypes), completion = std::move(completion)](
          const HttpResponse& response, std::string body, const std::optional<HttpError>& error) {
        // Transport and limit errors pass through with a null value; the body is not looked at.
        if (error) {
          completion(response, PlistValue{}, error);
          return;
        }
        PlistValue json;
        const auto judged = judgeJson(response, body, acceptableTypes, json);
        // json is moved out only when judged is empty.
        completion(response, judged ? PlistValue{} : std::move(json), judged);
      });
}

HttpTransfer HttpClient::stream(HttpRequest request, HttpStreamHandlers handlers) {
  auto control = std::make_shared<TransferControl>();
  // No limit applies here: StreamObserver keeps nothing.
  auto observer = std::make_shared<StreamObserver>(control, std::move(handlers));
  return worker_->start(std::move(request), std::move(observer), std::move(control));
}

HttpTransfer HttpClient::download(HttpRequest request, std::filesystem::path file,
                                  DownloadCompletion completion) {
  auto control = std::make_shared<TransferControl>();
  auto observer = std::make_shared<FileBodyObserver>(
      std::move(file),
      [control, completion = std::move(completion)](
          const HttpResponse& response, const std::optional<HttpError>& error, bool cancelled) {
        // A cancel is honoured twice: here when the worker reports it, and in deliver() when it
        // comes after the block was queued. FileBodyObserver has already removed the file in both
        // cases.
        if (!cancelled) {
          deliver(control, [completion, response, error] { completion(response, error); });
        }
      });
  return worker_->start(std::move(request), std::move(observer), std::move(control));
}

}  // namespace platform
