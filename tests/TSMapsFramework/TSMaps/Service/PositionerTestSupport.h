/*
 * Provides a recording delegate and a substring counter for log checks. Every callback appends to
 * its own vector under one mutex, and the accuracy and altitude callbacks also record the calling
 * thread. The constructor's flag decides what every respondsTo... query answers, so one class
 * serves both as a listening delegate and as one the positioner must skip.
 */
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TSMapsFramework/TSMaps/Service/TSPositionerService.h"

// A positioner delegate that records every report, with the thread it came on.
class RecordingPositionerDelegate : public TSPositionerServiceDelegate {
 public:
  // Passing false makes every respondsTo... answer false, so the positioner should call none of
  // the reporting methods.
  explicit RecordingPositionerDelegate(bool responds = true) : responds_(responds) {}

  bool respondsToUpdatedCurrentLocation() const override { return responds_; }
  void positionerServiceUpdatedCurrentLocation(TSPositionerService&,
                                               const platform::Location& location) override {
    std::lock_guard lock(mutex);
    locations.push_back(location);
  }
  bool respondsToUpdatedCurrentHeading() const override { return responds_; }
  void positionerServiceUpdatedCurrentHeading(TSPositionerService&,
                                              const platform::Heading& heading) override {
    std::lock_guard lock(mutex);
    headings.push_back(heading);
  }
  bool respondsToDidFailWithError() const override { return responds_; }
  void positionerServiceDidFailWithError(TSPositionerService&, int code) override {
    std::lock_guard lock(mutex);
    failures.push_back(code);
  }
  bool respondsToChangedGPSAccuracyToLevel() const override { return responds_; }
  void positionerServiceChangedGPSAccuracyToLevel(TSPositionerService&, int level) override {
    std::lock_guard lock(mutex);
    levels.push_back(level);
    accuracyThreads.push_back(std::this_thread::get_id());
  }
  bool respondsToDidChangeAuthorizationStatus() const override { return responds_; }
  void positionerServiceDidChangeAuthorizationStatus(TSPositionerService&, int status) override {
    std::lock_guard lock(mutex);
    statuses.push_back(status);
  }
  bool respondsToDidUpdateRelativeAltitude() const override { return responds_; }
  void positionerServiceDidUpdateRelativeAltitude(TSPositionerService&,
                                                  double relativeAltitude) override {
    std::lock_guard lock(mutex);
    altitudes.push_back(relativeAltitude);
    altitudeThreads.push_back(std::this_thread::get_id());
  }
  bool respondsToDidRetrieveElevation() const override { return responds_; }
  void positionerServiceDidRetrieveElevationAtCoordinate(
      TSPositionerService&, float elevation, const platform::Location& coordinate) override {
    std::lock_guard lock(mutex);
    // Successful and failed elevations share one vector, keeping request order across both. A
    // failure records 0 metres and retrieved false.
    elevations.push_back({coordinate, elevation, true});
  }
  bool respondsToDidFailToRetrieveElevation() const override { return responds_; }
  void positionerServiceDidFailToRetrieveElevationAtCoordinate(
      TSPositionerService&, const platform::Location& coordinate) override {
    std::lock_guard lock(mutex);
    elevations.push_back({coordinate, 0.0f, false});
  }

  struct Elevation {
    platform::Location coordinate;
    float metres;
    bool retrieved;
  };

  // Guards every vector below. Reports can arrive on the engine's thread or the altimeter queue,
  // so readers there lock it too.
  std::mutex mutex;
  std::vector<platform::Location> locations;
  std::vector<platform::Heading> headings;
  std::vector<int> failures;
  std::vector<int> levels;
  std::vector<std::thread::id> accuracyThreads;
  std::vector<int> statuses;
  std::vector<double> altitudes;
  std::vector<std::thread::id> altitudeThreads;
  std::vector<Elevation> elevations;

 private:
  const bool responds_;
};

// The search restarts one character past each match, so overlapping matches count. For example,
// countOf("aaa", "aa") is 2.
inline std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}
