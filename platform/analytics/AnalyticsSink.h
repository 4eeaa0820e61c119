#pragma once

#include <mutex>
#include <vector>

#include "platform/analytics/AnalyticsHit.h"

namespace platform {

// Where dispatched hits go: the analytics service, or a record in tests.
class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;
  virtual void send(const std::vector<AnalyticsHit>& hits) = 0;
};

// Keeps every hit it is handed, in order. Safe from any thread.
class RecordingAnalyticsSink final : public AnalyticsSink {
 public:
  void send(const std::vector<AnalyticsHit>& hits) override {
    std::lock_guard lock(mutex_);
    hits_.insert(hits_.end(), hits.begin(), hits.end());
  }

  std::vector<AnalyticsHit> hits() const {
    std::lock_guard lock(mutex_);
    return hits_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<AnalyticsHit> hits_;
};

}  // namespace platform
