#include "shared/vxcc/positioning/MapMatcher.h"

#include <cmath>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/manager/RouteManager.h"

MapMatcher::MapMatcher(MapAccess* mapAccess, RouteManager* routeManager,
                       const VxRouterInitParameters& routerParameters, bool realTime)
    : mapAccess_(mapAccess),
      routeManager_(routeManager),
      routerParameters_(routerParameters),
      realTime_(realTime),
      segmentMatcher_(mapAccess),
      worker_("positioner", kPositionerPeriod, [this] { positionerStep(); }) {
  realPositioner_.active.store(true);
  worker_.start();
  if (routeManager_ != nullptr) {
    // The matcher receives no routes yet.
    routeManager_->setMatcher(nullptr);
  }
}

MapMatcher::~MapMatcher() {
  shutdown();
}

void MapMatcher::shutdown() {
  shuttingDown_.store(true);
  worker_.stop();
}

void MapMatcher::setInitParameter(int32_t adviceDistance) {
  adviceDistance_.store(adviceDistance);
}

void MapMatcher::setAdviceFlags(bool onNewRoute, bool onReroute) {
  std::lock_guard guard(matcherLock_);
  adviceOnNewRoute_ = onNewRoute;
  adviceOnReroute_ = onReroute;
}

bool MapMatcher::selectPositioner(int32_t type) {
  if (type != kRealSource && type != kReplaySource && type != kSimulationSource) {
    return false;
  }
  std::lock_guard guard(matcherLock_);
  if (type == sourceType_) {
    return true;
  }
  // Only the real source exists yet; the others are selected and give nothing.
  realPositioner_.active.store(type == kRealSource);
  {
    std::lock_guard filterGuard(fixFilter_.mutex());
    fixFilter_.recentPositions.clear();
  }
  sourceType_ = type;
  return true;
}

void MapMatcher::setRenderer(MapRenderer* renderer) {
  std::lock_guard guard(matcherLock_);
  renderer_ = renderer;
}

void MapMatcher::clearMemory() {
  std::lock_guard guard(matcherLock_);
  clearMatchState();
  if (mapAccess_ != nullptr) {
    mapAccess_->clearRoadTileMap();
  }
}

void MapMatcher::clearMatchState() {
  segmentMatcher_.clearBuffer();
}

void MapMatcher::clearVisualAdviceFiles() {
  std::lock_guard guard(matcherLock_);
  currentAdviceFiles.clear();
  nextAdviceFiles.clear();
}

int32_t MapMatcher::sourceType() {
  std::lock_guard guard(matcherLock_);
  return sourceType_;
}

bool MapMatcher::adviceOnNewRoute() {
  std::lock_guard guard(matcherLock_);
  return adviceOnNewRoute_;
}

bool MapMatcher::adviceOnReroute() {
  std::lock_guard guard(matcherLock_);
  return adviceOnReroute_;
}

MapRenderer* MapMatcher::renderer() {
  std::lock_guard guard(matcherLock_);
  return renderer_;
}

void MapMatcher::copyMatchedSegment(SegmentForMatching& segment) {
  std::lock_guard guard(segmentMatcher_.mutex());
  segment = segmentMatcher_.matchedSegment;
}

SBriefSegment MapMatcher::matchedSegment() {
  SegmentForMatching matched;
  copyMatchedSegment(matched);
  SBriefSegment brief;
  brief.tileId = matched.tileId;
  brief.segmentIndex = matched.segmentIndex;
  brief.pointIndex = matched.pointIndex;
  return brief;
}

void MapMatcher::setNavigationMode(int32_t mode) {
  std::lock_guard guard(matcherLock_);
  navigationMode_.store(mode);
  if (renderer_ != nullptr) {
    renderer_->setPositionNotFromGPS(mode != 4);
  }
}

AnimationThread* MapMatcher::usePositionSmoothing(bool on, VXViewState& view) {
  std::lock_guard guard(matcherLock_);
  positionSmoothing_ = on;
  if (on && animationThread_ == nullptr) {
    animationThread_ = std::make_unique<AnimationThread>(view, renderer_);
    std::lock_guard follow(followMutex_);
    animationThread_->positionSmoother.setFollowPosition(followCcp_.load());
    const int32_t mode = followerMode_.load();
    animationThread_->positionSmoother.setFollowHeading(mode == 2 || mode == 3);
    animationRecord_ = animationThread_.get();
  }
  return animationThread_.get();
}

AnimationThread* MapMatcher::animationThread() {
  std::lock_guard guard(matcherLock_);
  return animationThread_.get();
}

bool MapMatcher::positionSmoothing() {
  std::lock_guard guard(matcherLock_);
  return positionSmoothing_;
}

void MapMatcher::setCcpFollowing(bool on) {
  engineLog(EngineLogModule::MapMatcher, "Enabling ccp following: %s", on ? "true" : "false");
  std::lock_guard follow(followMutex_);
  followCcp_.store(on);
  if (animationRecord_ != nullptr) {
    animationRecord_->positionSmoother.setFollowPosition(on);
  }
}

GpsPosition MapMatcher::getCurrentPosition(bool matched) {
  std::lock_guard guard(matcherLock_);
  // A matched position still at 0, 0 was never placed.
  const bool placed = std::fabs(matchedPosition.longitude) >= 0.000001 ||
                      std::fabs(matchedPosition.latitude) >= 0.000001;
  if (matched && getNavigationMode() != 4 && placed) {
    engineLog(EngineLogModule::MapMatcher,
              "Returning location(matched) as (%f, %f) with heading %f", matchedPosition.latitude,
              matchedPosition.longitude, matchedPosition.course);
    return matchedPosition;
  }
  engineLog(EngineLogModule::MapMatcher, "Returning location as (%f, %f) with heading %f",
            rawPosition.latitude, rawPosition.longitude, rawPosition.course);
  return rawPosition;
}

double MapMatcher::getCurrentSpeed() {
  std::lock_guard guard(fixFilter_.mutex());
  return fixFilter_.filteredSpeed;
}

void MapMatcher::copyDebugSnapshot(MatcherDebugSnapshot& snapshot) {
  std::lock_guard guard(matcherLock_);
  // Matching keeps no debugging state of its own yet: the copy is empty.
  snapshot = MatcherDebugSnapshot{};
}

void MapMatcher::setMatchedMode(bool on) {
  matchedMode_.store(on);
  if (on) {
    forceReprocess_.store(true);
  }
}

void MapMatcher::setFollowerMode(int32_t mode) {
  engineLog(EngineLogModule::MapMatcher, "Setting follower mode to: %d", mode);
  followerMode_.store(mode);
  if (AnimationThread* record = animationThread()) {
    record->positionSmoother.setFollowHeading(mode == 2 || mode == 3);
  }
  if (mode == 2 || mode == 3) {
    if (MapRenderer* shown = renderer()) {
      shown->applyHeadingRotation();
    }
  }
}

namespace {

// A compass heading turned by the device orientation, kept within 0 to 360; -1 (none)
// stays -1.
double headingForOrientation(double heading, int32_t orientation) {
  if (heading == -1.0) {
    return heading;
  }
  switch (orientation) {
    case 2:
      heading += 90.0;
      break;
    case 3:
      heading -= 180.0;
      break;
    case 4:
      heading -= 90.0;
      break;
    default:
      break;
  }
  if (heading > 360.0) {
    heading -= 360.0;
  } else if (heading < 0.0) {
    heading += 360.0;
  }
  return heading;
}

}  // namespace

double MapMatcher::orientedCompassHeading() {
  std::lock_guard filterGuard(fixFilter_.mutex());
  return headingForOrientation(fixFilter_.compassHeading, fixFilter_.deviceOrientation);
}

void MapMatcher::setDeviceOrientation(int32_t orientation) {
  {
    std::lock_guard guard(matcherLock_);
    std::lock_guard filterGuard(fixFilter_.mutex());
    fixFilter_.deviceOrientation = orientation;
  }
  double heading = -1.0;
  {
    std::lock_guard filterGuard(fixFilter_.mutex());
    heading = headingForOrientation(fixFilter_.compassHeading, orientation);
  }
  reportNewHeading(heading);
}

void MapMatcher::reportNewHeading(double heading) {
  std::lock_guard filterGuard(fixFilter_.mutex());
  fixFilter_.compassHeading = heading;
}
