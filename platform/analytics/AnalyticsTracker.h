#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/analytics/AnalyticsHit.h"
#include "platform/analytics/AnalyticsSink.h"
#include "platform/runloop/Timer.h"

namespace platform {

// Queues analytics hits and hands them to its sink when dispatched: on dispatch(),
// and every dispatch interval while the main loop runs. Use it on the main thread.
class AnalyticsTracker {
 public:
  AnalyticsTracker(std::string trackingId, std::shared_ptr<AnalyticsSink> sink);
  AnalyticsTracker(const AnalyticsTracker&) = delete;
  AnalyticsTracker& operator=(const AnalyticsTracker&) = delete;

  const std::string& trackingId() const { return trackingId_; }

  // A positive interval dispatches on a timer of the main loop; zero or less only
  // on dispatch().
  void setDispatchInterval(std::chrono::duration<double> interval);
  std::chrono::duration<double> dispatchInterval() const { return dispatchInterval_; }

  void sendEvent(std::string category, std::string action, std::optional<std::string> label,
                 std::optional<double> value);
  void setScreenName(std::string name);
  const std::string& screenName() const { return screenName_; }
  void sendScreenView();

  // Hands the queued hits to the sink, in the order they were made.
  void dispatch();
  std::size_t queuedHitCount() const { return queued_.size(); }

 private:
  const std::string trackingId_;
  std::shared_ptr<AnalyticsSink> sink_;
  std::chrono::duration<double> dispatchInterval_{0};
  Timer dispatchTimer_;
  std::string screenName_;
  std::vector<AnalyticsHit> queued_;
};

// The process's trackers and the sink they send to. Until a sink is set, hits are
// dropped when dispatched; tests set a recording sink.
class Analytics {
 public:
  static Analytics& shared();

  void setSink(std::shared_ptr<AnalyticsSink> sink);
  // A new tracker sending to the current sink; it becomes the default tracker.
  std::shared_ptr<AnalyticsTracker> trackerWithTrackingId(std::string trackingId);
  std::shared_ptr<AnalyticsTracker> defaultTracker() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<AnalyticsSink> sink_;
  std::shared_ptr<AnalyticsTracker> defaultTracker_;
};

}  // namespace platform
