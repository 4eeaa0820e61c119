#include "shared/vxcc/positioning/MapMatcher.h"

#include "shared/vxcc/data/MapAccess.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/RouteManager.h"

MapMatcher::MapMatcher(MapAccess* mapAccess, RouteManager* routeManager,
                       const VxRouterInitParameters& routerParameters, bool realTime)
    : mapAccess_(mapAccess),
      routeManager_(routeManager),
      routerParameters_(routerParameters),
      realTime_(realTime),
      segmentMatcher_(mapAccess),
      worker_("positioner", kPositionerPeriod, [this] { positionerStep(); }) {
  worker_.start();
  if (routeManager_ != nullptr) {
    routeManager_->setMatcher(this);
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

void MapMatcher::setNavigationMode(int32_t mode) {
  std::lock_guard guard(matcherLock_);
  navigationMode_.store(mode);
  if (renderer_ != nullptr) {
    renderer_->setPositionNotFromGPS(mode != 4);
  }
}

void MapMatcher::positionerStep() {
  // No position source delivers fixes yet, so a tick only honours shutdown.
  if (shuttingDown_.load()) {
    return;
  }
}

AnimationThread* MapMatcher::usePositionSmoothing(bool on, VXViewState& view) {
  std::lock_guard guard(matcherLock_);
  positionSmoothing_ = on;
  if (on && animationThread_ == nullptr) {
    animationThread_ = std::make_unique<AnimationThread>(view);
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
