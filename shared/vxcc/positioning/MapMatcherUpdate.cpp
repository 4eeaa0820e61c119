// The location update: a position becomes the raw and the shown one, is reported, and
// reaches the marker.

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/positioning/records/VXMatchedPositionCallback.h"
#include "shared/vxcc/render/MapRenderer.h"

bool MapMatcher::updateLocation(const GpsPosition& position, int32_t mode) {
  engineLog(EngineLogModule::MapMatcher, "Updating location in %d  mode to (%f, %f) -> %f", mode,
            position.latitude, position.longitude, position.course);
  engineLog(EngineLogModule::MapMatcher, "Updating location to: %f %f, heading %f",
            position.latitude, position.longitude, position.course);
  if (isEmptyPosition(position)) {
    return false;
  }
  std::lock_guard guard(matcherLock_);
  if (shuttingDown_.load()) {
    return false;
  }
  updateMode_ = mode;
  if (mode == kStartingNavigation) {
    engineLog(EngineLogModule::MapMatcher, "Starting navigation");
    matchedPosition = MatchedPosition();
    std::lock_guard filterGuard(fixFilter_.mutex());
    fixFilter_.recentPositions.clear();
  }
  rawPosition = position;
  keepRawPosition();
  if (shuttingDown_.load()) {
    return false;
  }
  // Without matching the shown position is the fix itself.
  engineLog(EngineLogModule::MapMatcher, "Non matched mode");
  const double compass = orientedCompassHeading();
  double filteredSpeed = 0;
  {
    std::lock_guard filterGuard(fixFilter_.mutex());
    filteredSpeed = fixFilter_.filteredSpeed;
  }
  // Without matching only the position part changes: the match keeps its identifiers.
  static_cast<GpsPosition&>(matchedPosition) = GpsPosition(
      rawPosition.latitude, rawPosition.longitude, compass != -1.0 ? compass : rawPosition.course,
      filteredSpeed, rawPosition.accuracy, rawPosition.time);
  matchedPosition.advanced = false;
  publishMatchedPosition();

  if (shuttingDown_.load()) {
    return false;
  }
  if (renderer_ != nullptr && matchedPosition.accuracy >= 0) {
    renderer_->setCCPAccuracy(static_cast<float>(matchedPosition.accuracy));
  }
  notifyNewPosition(getNavigationMode() == kRealGpsNavigation ? rawPosition : matchedPosition);
  return true;
}

void MapMatcher::publishMatchedPosition() {
  const VXMatchedPositionRecord record{matchedPosition.latitude, matchedPosition.longitude,
                                       matchedPosition.course, matchedPosition.speed,
                                       matchedPosition.accuracy};
  VXCallbackRegistry::instance().invoke<VXMatchedPositionCallback>(kMatchedPositionSlot, record);
}

void MapMatcher::notifySpeed() {
  SegmentForMatching matched;
  copyMatchedSegment(matched);
  const double threshold = matched.roadType == 9 || matched.roadType == 10 ? 5.0 : 20.0;
  double filteredSpeed = 0;
  {
    std::lock_guard filterGuard(fixFilter_.mutex());
    filteredSpeed = fixFilter_.filteredSpeed;
  }
  if (filteredSpeed > threshold) {
    return;
  }
  const bool reduced = fixFilter_.tickSpeedClock(true);
  engineLog(EngineLogModule::MapMatcher, "speed clock: %s", reduced ? "YES" : "NO");
  if (reduced) {
    std::lock_guard filterGuard(fixFilter_.mutex());
    matchedPosition.speed = fixFilter_.filteredSpeed;
  }
}
