/*
 * Trackers queue hits stamped with their tracking id and the screen name current at the call. They
 * hand the whole queue to their sink on dispatch, either called directly or from a repeating
 * main-loop timer. Analytics keeps one process-wide sink and the latest tracker it made, reading
 * and writing both under its mutex.
 */
#include "platform/analytics/AnalyticsTracker.h"

namespace platform {
namespace {

// Used when a tracker is given no sink, so sink_ is never null and dispatch can call it without a
// check.
class DroppingSink final : public AnalyticsSink {
 public:
  void send(const std::vector<AnalyticsHit>&) override {}
};

}  // namespace

AnalyticsTracker::AnalyticsTracker(std::string trackingId, std::shared_ptr<AnalyticsSink> sink)
    : trackingId_(std::move(trackingId)),
      sink_(sink ? std::move(sink) : std::make_shared<DroppingSink>()) {}

void AnalyticsTracker::setDispatchInterval(std::chrono::duration<double> interval) {
  dispatchInterval_ = interval;
  // The old timer is stopped before any new one is made, so changing the interval never leaves two
  // timers dispatching.
  dispatchTimer_.cancel();
  if (interval.count() > 0) {
    dispatchTimer_ =
        Timer::repeating(std::chrono::duration_cast<Duration>(interval), [this] { dispatch(); });
  }
}

void AnalyticsTracker::sendEvent(std::string category, std::string action,
                                 std::optional<std::string> label, std::optional<double> value) {
  AnalyticsHit hit;
  hit.kind = AnalyticsHitKind::Event;
  hit.trackingId = trackingId_;
  hit.category = std::move(category);
  hit.action = std::move(action);
  hit.label = std::move(label);
  hit.value = value;
  hit.screenName = screenName_;
  queued_.push_back(std::move(hit));
}

void AnalyticsTracker::setScreenName(std::string name) {
  screenName_ = std::move(name);
}

void AnalyticsTracker::sendScreenView() {
  AnalyticsHit hit;
  hit.kind = AnalyticsHitKind::ScreenView;
  hit.trackingId = trackingId_;
  hit.screenName = screenName_;
  queued_.push_back(std::move(hit));
}

void AnalyticsTracker::dispatch() {
  if (queued_.empty()) {
    return;
  }
  std::vector<AnalyticsHit> hits;
  // Swapping empties the queue before the send, so each hit goes out once and hits queued later
  // wait for the next dispatch.
  hits.swap(queued_);
  sink_->send(hits);
}

Analytics& Analytics::shared() {
  static Analytics analytics;
  return analytics;
}

void Analytics::setSink(std::shared_ptr<AnalyticsSink> sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

std::shared_ptr<AnalyticsTracker> Analytics::trackerWithTrackingId(std::string trackingId) {
  std::lock_guard lock(mutex_);
  // The tracker keeps the sink that is current when it is made, so a later setSink reaches only
  // trackers made after it. Calling this again replaces the default tracker.
  defaultTracker_ = std::make_shared<AnalyticsTracker>(std::move(trackingId), sink_);
  return defaultTracker_;
}

std::shared_ptr<AnalyticsTracker> Analytics::defaultTracker() const {
  std::lock_guard lock(mutex_);
  return defaultTracker_;
}

}  // namespace platform
