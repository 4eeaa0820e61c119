#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "shared/vxcc/router/manager/IRouteReceiver.h"

// Stands in for the map matcher: records what the route manager tells it, from any thread.
class RecordingRouteReceiver : public IRouteReceiver {
 public:
  void onRouteSignaled() override;
  void onRouteTrafficUpdate(float remainingTime, float newDuration) override;

  int signalCount() const;
  std::vector<std::pair<float, float>> trafficUpdates() const;
  // Whether at least `count` signals came within the time.
  bool waitForSignals(int count, std::chrono::milliseconds timeout) const;
  bool waitForTrafficUpdates(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  int signals_ = 0;
  std::vector<std::pair<float, float>> trafficUpdates_;
};
