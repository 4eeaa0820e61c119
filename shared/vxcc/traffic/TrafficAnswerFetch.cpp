/*
 * Fetches one traffic answer over HTTP and reports it as a tile status. A failed or bodiless
 * request, or an empty body, counts as failed; a stop requested while waiting counts as not done;
 * otherwise the body is handed over. Each body received without a stop adds its size to a
 * process-wide counter, and log lines are worded after the download's kind.
 */
#include "shared/vxcc/traffic/TrafficAnswerFetch.h"

#include <atomic>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/HttpRequest.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"

namespace {

// Attempts of one traffic request.
constexpr int kTrafficRequestAttempts = 2;

// Shared by every fetching thread; atomic so concurrent additions are not lost.
std::atomic<int64_t> bytesReceived{0};

void logNotResponding(TrafficAnswerKind kind) {
  switch (kind) {
    case TrafficAnswerKind::kFlow:
      engineLog(EngineLogModule::TrafficManager, "Traffic server not responding\n");
      return;
    case TrafficAnswerKind::kIncidents:
      engineLog(EngineLogModule::TrafficManager, "Traffic server incidents not responding\n");
      return;
    case TrafficAnswerKind::kCustom:
      engineLog(EngineLogModule::TrafficManager, "Traffic server custom not responding\n");
      return;
  }
}

void logSize(TrafficAnswerKind kind, int64_t size, int64_t total) {
  if (kind == TrafficAnswerKind::kIncidents) {
    engineLog(EngineLogModule::TrafficManager, "SIZE = %d TOTAL = %d\n", static_cast<int>(size),
              static_cast<int>(total));
  } else {
    engineLog(EngineLogModule::TrafficManager, "SIZE = %d TOTAL= %d\n", static_cast<int>(size),
              static_cast<int>(total));
  }
}

}  // namespace

bool trafficConnectionAvailable() {
  if (tessara::HTTP::HttpManager::getInstance().isOnline()) {
    return true;
  }
  engineLog(EngineLogModule::TrafficManager, "No HTTP connection\n");
  return false;
}

int32_t fetchTrafficAnswer(const std::string& url, TrafficAnswerKind kind,
                           std::unique_ptr<MemoryStream>& body) {
  tessara::HTTP::HttpRequest request(kTrafficRequestAttempts);
  request.acceptCompressed = true;
  if (!request.execute(url, "") || request.ownBody == nullptr) {
    logNotResponding(kind);
    return kTrafficTileFailed;
  }
  // Checked before counting, so a body received after a stop request is neither counted nor handed
  // over.
  if (TrafficManager::stopRequested()) {
    return kTrafficTileNotDone;
  }
  const auto size = static_cast<int64_t>(request.ownBody->size());
  // fetch_add answers the total before this body, so its size is added again to log the new total.
  const int64_t total = bytesReceived.fetch_add(size) + size;
  logSize(kind, size, total);
  if (size == 0) {
    engineLog(EngineLogModule::TrafficManager, "Response data not valid\n");
    return kTrafficTileFailed;
  }
  body = std::move(request.ownBody);
  return kTrafficTileDone;
}

int64_t trafficBytesReceived() {
  return bytesReceived.load();
}
