// The worker's step with a real fix, and the location update that shows it.

#include <cmath>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/positioning/records/VXMatchedPositionCallback.h"
#include "shared/vxcc/render/MapRenderer.h"

namespace {

constexpr int32_t kRealGpsNavigation = 4;
constexpr int32_t kStartingNavigation = 4;
// A fix at most this inaccurate (metres), with a course and a speed, is good.
constexpr double kGoodAccuracy = 3 * 30.0;
constexpr int kRotationChannel = 4;

bool followsPositionHeading(int32_t followerMode) {
  return followerMode == 2 || followerMode == 3;
}

}  // namespace

void MapMatcher::positionerStep() {
  GpsPosition position;
  int32_t mode = 0;
  const int32_t source = sourceType();
  if (source == kRealSource) {
    engineLog(EngineLogModule::MapMatcher, "POSITIONER: real");
    position = takeSourcePosition(realPositioner_);
    mode = 0;
  }
  if (shuttingDown_.load()) {
    return;
  }
  engineLog(EngineLogModule::MapMatcher, "POSITIONER: current position - %f %f", position.latitude,
            position.longitude);
  const bool newPosition = !isEmptyPosition(position);
  {
    std::lock_guard guard(matcherLock_);
    if (newPosition) {
      engineLog(EngineLogModule::MapMatcher, "POSITIONER: have new position");
      fixFilter_.addAccuracySample(position.accuracy);
      bool noFixYet = false;
      {
        std::lock_guard filterGuard(fixFilter_.mutex());
        noFixYet = fixFilter_.recentPositions.empty();
      }
      if (noFixYet) {
        fixFilter_.processFix(position, false);
        rawPosition = fixFilter_.copyNewestFix();
      }
    } else {
      engineLog(EngineLogModule::MapMatcher, "POSITIONER: no new position");
      notifySpeed();
    }
  }
  if (shuttingDown_.load()) {
    return;
  }
  const bool good =
      position.accuracy <= kGoodAccuracy && position.course >= 0 && position.speed >= 0;
  engineLog(EngineLogModule::MapMatcher, "POSITIONER: good position -> %s", good ? "YES" : "NO");
  if (newPosition && (good || !matchedMode_.load() || getNavigationMode() == kRealGpsNavigation)) {
    engineLog(EngineLogModule::MapMatcher, "Normal update");
    updateLocation(position, mode);
  }
}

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

void MapMatcher::notifyNewPosition(const GpsPosition& position) {
  const int32_t followerMode = followerMode_.load();
  engineLog(EngineLogModule::MapMatcher, "Notifying a new position: %f %f, course %f",
            position.latitude, position.longitude, position.course);
  engineLog(EngineLogModule::MapMatcher, "Smoother config: follow ccp = %s, follower mode = %d",
            followCcp_.load() ? "true" : "false", followerMode);
  GpsPosition shown = position;
  double rotationTarget = shown.course;
  if (followerMode < 3) {
    shown.course = orientedCompassHeading();
    rotationTarget = followerMode == 1 ? fixFilter_.getCourseFromHistory() : shown.course;
  }
  engineLog(EngineLogModule::MapMatcher, "Altered position: %f %f, course %f", shown.latitude,
            shown.longitude, shown.course);
  if (updateMode_ != kStartingNavigation && animationThread_ != nullptr && positionSmoothing_) {
    AnimationThread& record = *animationThread_;
    record.positionSmoother.setFollowHeading(matchedMode_.load() &&
                                             followsPositionHeading(followerMode));
    if ((!matchedMode_.load() && followsPositionHeading(followerMode)) || followerMode == 1) {
      const auto target = static_cast<float>(rotationTarget);
      const bool rotatingThere =
          record.smoother.isChannelAnimating(kRotationChannel) &&
          std::fabs(record.smoother.track(kRotationChannel).targetValueX - target) <= 10.0;
      if (!rotatingThere) {
        record.smoother.setSpeedFactor(kRotationChannel, 60.0f, 1);
        record.smoother.setEasing(kRotationChannel, 0, 1);
        record.smoother.animateHeadingUntimed(target);
      }
    }
    record.onNewPosition(shown);
    if (renderer_ != nullptr && getNavigationMode() == kRealGpsNavigation) {
      renderer_->pedestrianTrail().logPosition(shown.x, shown.y);
    }
  } else if (renderer_ != nullptr) {
    renderer_->setCCPPositionGPS(shown.longitude, shown.latitude,
                                 static_cast<float>(shown.accuracy), followCcp_.load() ? 1 : 0);
    renderer_->setCCPHeading(static_cast<float>(shown.course),
                             followsPositionHeading(followerMode) ? 1 : 0);
    VXRedrawFlags::instance().raise();
  }
  positionNotified_ = true;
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

int32_t MapMatcher::getGpsAccuracy() {
  std::lock_guard guard(matcherLock_);
  return fixFilter_.getAccuracyLevel();
}

bool MapMatcher::positionSettled() {
  if (realPositioner_.active.load()) {
    std::lock_guard guard(realPositioner_.positionLock);
    if (!isEmptyPosition(realPositioner_.latest)) {
      return false;
    }
  }
  AnimationThread* record = animationThread();
  return record == nullptr || record->positionSmoother.isCaughtUp();
}
