#include "shared/vxcc/router/server/RouteServerGet.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/HttpRequest.h"
#include "shared/vxcc/base/http/usage/UsageReporter.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

namespace {

using tessara::HTTP::HttpManager;
using tessara::HTTP::HttpRequest;

constexpr int32_t kApiCodeFailed = 690;

// A refused connection is tried again after a pause that doubles up to a ceiling, so a
// server that is down is neither hammered nor left untried for long. The pause is cut into
// short steps so that a cancel, going offline or the host turning the internet off ends
// it at once.
constexpr std::chrono::milliseconds kFirstPause{250};
constexpr std::chrono::milliseconds kLongestPause{4000};
constexpr std::chrono::milliseconds kPauseStep{50};

bool online() {
  return HttpManager::getInstance().isOnline();
}

bool cleared(const std::atomic<bool>* flag) {
  return flag != nullptr && !flag->load();
}

// The first computation-hanging notice after more than 10 s, the following ones after
// steps that double from 8.5 s.
class HangingNotices {
 public:
  explicit HangingNotices(double start) : start_(start) {}

  void sendWhenDue(double now) {
    const double waited = now - start_;
    if (waited <= next_) {
      return;
    }
    engineLog(EngineLogModule::Router,
              "Get response from server: total wait: %f seconds. Send "
              "onlineRouteComputationHanging()",
              waited);
    VXCallbackRegistry::instance().invoke<VXRouteComputationHangingCallback>(
        kOnlineRouteComputationHangingSlot, static_cast<int32_t>(std::lround(waited)));
    step_ *= 2.0;
    next_ += step_;
  }

 private:
  double start_;
  double next_ = 10.0;
  double step_ = 8.5;
};

// One attempt: true when an answer of any HTTP status arrived whole into the request's
// own memory.
bool fetchAnswer(HttpRequest& request, const std::string& url) {
  if (url.empty()) {
    request.error = HttpRequest::kEmptyUrl;
    return false;
  }
  request.url = url;
  if (!request.send()) {
    return false;
  }
  // receive(false) still answers false for a status other than 200 whose body arrived.
  return request.receive(false) ||
         (request.error == HttpRequest::kNoError && request.status != 0 && !request.cancelled);
}

bool parseAnswer(const HttpRequest& request, Json::Value& root) {
  root = Json::Value();
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  const char* begin = "";
  const char* end = begin;
  if (request.ownBody != nullptr) {
    begin = reinterpret_cast<const char*>(request.ownBody->start());
    end = begin + request.ownBody->size();
  }
  std::string errors;
  return reader->parse(begin, end, &root, &errors) && (root.isNull() || root.isObject());
}

}  // namespace

int32_t performRouteServerGet(const std::string& url, bool singleAttempt,
                              const std::atomic<bool>* keepRunning,
                              const std::atomic<bool>* internetAvailable, Json::Value& root,
                              RetryClock& clock) {
  if (!online()) {
    return kApiCodeAppOffline;
  }
  if (cleared(internetAvailable)) {
    return kApiCodeInternetOff;
  }
  HangingNotices notices(clock.seconds());
  std::chrono::milliseconds pause = kFirstPause;
  for (;;) {
    engineLog(EngineLogModule::Router, "Performing GET %s", url.c_str());
    HttpRequest request(1);
    const bool answered = fetchAnswer(request, url);
    UsageReporter::instance().countRequest(request.status);
    if (answered) {
      if (parseAnswer(request, root)) {
        return kApiCodeSuccess;
      }
      engineLogError(EngineLogModule::Router, "response json parse failed");
      return kApiCodeFailed;
    }
    if (cleared(keepRunning)) {
      return kApiCodeCanceled;
    }
    engineLog(EngineLogModule::Router, "Not ok. Return code %d", request.error);
    if (!online()) {
      engineLog(EngineLogModule::Router, "App offline, fail.");
      return kApiCodeAppOffline;
    }
    if (singleAttempt || (request.error != HttpRequest::kCannotConnect &&
                          request.error != HttpRequest::kSendFailed)) {
      return kApiCodeFailed;
    }
    notices.sendWhenDue(clock.seconds());
    for (auto waited = std::chrono::milliseconds::zero(); waited < pause; waited += kPauseStep) {
      if (cleared(internetAvailable)) {
        return kApiCodeInternetOff;
      }
      clock.pause(std::min(kPauseStep, pause - waited));
      if (cleared(keepRunning)) {
        return kApiCodeCanceled;
      }
      if (!online()) {
        engineLog(EngineLogModule::Router, "App offline, fail.");
        return kApiCodeAppOffline;
      }
      notices.sendWhenDue(clock.seconds());
    }
    if (cleared(internetAvailable)) {
      return kApiCodeInternetOff;
    }
    pause = std::min(pause * 2, kLongestPause);
  }
}
