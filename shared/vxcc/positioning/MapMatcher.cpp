// The matcher's construction, its sources and modes, and what other parts of the engine set
// or ask of it.

#include "shared/vxcc/positioning/MapMatcher.h"


#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/PolylineDistance.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/route/RouteSegment.h"
#include "shared/vxcc/traffic/RoutingTrafficSource.h"

namespace {

// Smoother channel that is stopped when navigation ends while auto-zoom animates it.
constexpr int kZoomChannel = 2;
// Metres to the advice while there is none.
constexpr int32_t kNoAdviceDistance = 10000;

}  // namespace

// Members are built in declaration order, not list order: segmentMatcher_ gets routeFollower_ and
// tunnelPositioner_, both declared before it, and worker_ is declared last, so everything a step
// touches exists before the worker starts.
MapMatcher::MapMatcher(MapAccess* mapAccess, RouteManager* routeManager,
                       const VxRouterInitParameters& routerParameters, bool realTime,
                       ReplayPositioner::Clock replayClock)
    : mapAccess_(mapAccess),
      routeManager_(routeManager),
      routerParameters_(routerParameters),
      realTime_(realTime),
      replayPositioner_(std::move(replayClock)),
      routeFollower_(adviceFiles, routeManager, mapAccess),
      segmentMatcher_(mapAccess, routeFollower_, tunnelPositioner_),
      worker_("positioner", realTime ? kPositionerPeriod : PeriodicThread::kWakeOnly, [this] {
        positionerStep();
        // Without real time the steps follow each other without pause.
        if (!realTime_) {
          worker_.wakeUp();
        }
      }) {
  replayPositioner_.useTiming = realTime;
  // The device source starts active while sourceType_ stays -1, so a first selectPositioner(0)
  // still clears the recent fixes and the match history.
  realPositioner_.active.store(true);
  usePOITracker(true);
  worker_.start();
  // With kWakeOnly the worker waits for a wake-up; this one starts the chain of back-to-back
  // steps.
  if (!realTime_) {
    worker_.wakeUp();
  }
  if (routeManager_ != nullptr) {
    routeManager_->setMatcher(this);
  }
}

MapMatcher::~MapMatcher() {
  shutdown();
  // The traffic manager must not call an observer whose overrides are gone.
  detachFromTrafficManager();
}

void MapMatcher::shutdown() {
  // Set before the worker is stopped, so a step still running can end its update early.
  shuttingDown_.store(true);
  worker_.stop();
  // Taken after the worker is stopped, so no step holds matcherLock while the record's ticker
  // stops.
  if (AnimationThread* record = animationThread()) {
    record->stop();
  }
}

void MapMatcher::setInitParameter(int32_t adviceDistance) {
  routeFollower_.adviceDistance.store(adviceDistance);
}

void MapMatcher::setAdviceFlags(bool onNewRoute, bool onReroute) {
  std::lock_guard guard(matcherLock_);
  adviceOnNewRoute_ = onNewRoute;
  adviceOnReroute_ = onReroute;
}

bool MapMatcher::selectPositioner(int32_t type) {
  // Checked before locking: an unknown type changes nothing.
  if (type != kRealSource && type != kReplaySource && type != kSimulationSource) {
    return false;
  }
  std::lock_guard guard(matcherLock_);
  if (type == sourceType_) {
    return true;
  }
  // Exactly one source is left active.
  realPositioner_.active.store(type == kRealSource);
  replayPositioner_.active.store(type == kReplaySource);
  routePositioner_.active.store(type == kSimulationSource);
  {
    // The filter and history mutexes are taken inside matcherLock; fixes and matches from the
    // previous source are dropped so they do not mix with the new one's.
    std::lock_guard filterGuard(fixFilter_.mutex());
    fixFilter_.recentPositions.clear();
  }
  {
    std::lock_guard historyGuard(segmentMatcher_.historyMutex);
    segmentMatcher_.matchHistory.clear();
  }
  sourceType_ = type;
  return true;
}

bool MapMatcher::startPositionReplay(const std::string& path) {
  // Held before the source starts, so that the worker cannot step it and take the first
  // entry before the start does.
  std::lock_guard guard(matcherLock_);
  if (!replayPositioner_.start(path, realTime_)) {
    return false;
  }
  // The first entry becomes the raw position, is copied for the traffic thread, and
  // forceReprocess_ makes the next step process it.
  rawPosition = takeSourcePosition(replayPositioner_);
  keepRawPosition();
  forceReprocess_.store(true);
  return true;
}

bool MapMatcher::startRouteSimulation() {
  std::vector<int32_t> points;
  // The route's points are handed to the simulation before matcherLock is taken.
  routeFollower_.getRoutePoints(points);
  routePositioner_.setPoints(points);
  std::lock_guard guard(matcherLock_);
  if (!routePositioner_.start()) {
    return false;
  }
  rawPosition = takeSourcePosition(routePositioner_);
  keepRawPosition();
  forceReprocess_.store(true);
  // The next step starts a navigation afresh from this position.
  updateMode_ = kStartingNavigation;
  return true;
}

void MapMatcher::keepRawPosition() {
  // The traffic thread reads rawCopy_ under this mutex alone.
  std::lock_guard guard(rawCopyMutex_);
  rawCopy_ = rawPosition;
}

void MapMatcher::setRenderer(MapRenderer* renderer) {
  // A null renderer is ignored, so this call never clears the stored one.
  if (renderer == nullptr) {
    return;
  }
  std::lock_guard guard(matcherLock_);
  renderer_ = renderer;
}

void MapMatcher::clearMemory() {
  std::lock_guard guard(matcherLock_);
  // clearMatchState expects matcherLock, held here.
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
  adviceFiles.clear();
}

void MapMatcher::setGpsTuningParameters(int32_t kind, int32_t factor, double base,
                                        int32_t limit) {
  std::lock_guard guard(matcherLock_);
  routeFollower_.setGpsTuningParameters(kind, factor, base, limit);
}

void MapMatcher::rerouteWithTraffic() {
  std::lock_guard guard(matcherLock_);
  SegmentForMatching matched;
  // The segment matcher's lock is taken inside matcherLock for the copy.
  copyMatchedSegment(matched);
  routeFollower_.rerouteWithTraffic(this, rawPosition, matched);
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

void MapMatcher::setNavigationMode(int32_t mode, VXViewState* view) {
  engineLog(EngineLogModule::MapMatcher, "Setting navigation mode: %d", mode);
  std::lock_guard guard(matcherLock_);
  navigationMode_.store(mode);
  matchedMode_.store(mode != kNoNavigation);
  if (mode != kNoNavigation) {
    // followMutex_ is taken after matcherLock_; the flag and the record's copy of it change
    // together.
    std::lock_guard follow(followMutex_);
    followCcp_.store(true);
    if (animationRecord_ != nullptr) {
      animationRecord_->positionSmoother.setFollowPosition(true);
    }
  }
  // Modes other than 0 and 4 set follower mode 3; the others leave it as it was.
  if (mode != kNoNavigation && mode != kRealGpsNavigation) {
    followerMode_.store(3);
  }
  if (renderer_ != nullptr) {
    renderer_->setPositionNotFromGPS(mode != kRealGpsNavigation);
  }
  positionSmoothing_ = mode != kNoNavigation;
  if (mode != kNoNavigation) {
    // Without a view no record is made, though smoothing is switched on.
    if (view != nullptr) {
      ensureAnimationRecord(*view);
    }
    // The starting update mode and forced reprocessing make the next step restart navigation from
    // the last raw position.
    updateMode_ = kStartingNavigation;
    forceReprocess_.store(true);
    positionNotified_ = false;
    replayDeferredTraffic();
    return;
  }
  // Mode 0 only: the advisor's navigation flag, the tunnel dead reckoning and the followed route
  // are released.
  currentAdvisor()->clearNavigationFlag();
  tunnelPositioner_.reset();
  routeFollower_.releaseRoute();
  if (animationThread_ != nullptr) {
    AnimationThread& record = *animationThread_;
    record.positionSmoother.reset();
    // The zoom channel is stopped only while it animates and the record's autoZoomAnimating flag
    // is set.
    if (record.smoother.isChannelAnimating(kZoomChannel) && record.autoZoomAnimating.load()) {
      record.smoother.stopAnimation(kZoomChannel, 1);
    }
  }
  replayDeferredTraffic();
}

void MapMatcher::replayDeferredTraffic() {
  // A deferred traffic update runs with an empty tile list once the mode has changed, on either
  // branch.
  if (routeFollower_.trafficUpdateDeferred.load()) {
    trafficUpdateCore({});
  }
}

AnimationThread& MapMatcher::ensureAnimationRecord(VXViewState& view) {
  // Made once; later calls return the existing record whatever view they pass.
  if (animationThread_ == nullptr) {
    animationThread_ = std::make_unique<AnimationThread>(view, renderer_, nullptr, this);
    // Follow and heading state are copied in, and the record published, under followMutex_, so
    // setCcpFollowing, which skips matcherLock, never misses the new record.
    std::lock_guard follow(followMutex_);
    animationThread_->positionSmoother.setFollowPosition(followCcp_.load());
    const int32_t mode = followerMode_.load();
    animationThread_->positionSmoother.setFollowHeading(mode == 2 || mode == 3);
    animationRecord_ = animationThread_.get();
  }
  return *animationThread_;
}

AnimationThread* MapMatcher::usePositionSmoothing(bool on, VXViewState& view) {
  std::lock_guard guard(matcherLock_);
  // Switching off keeps the record alive.
  positionSmoothing_ = on;
  if (on) {
    ensureAnimationRecord(view);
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
  {
    std::lock_guard follow(followMutex_);
    followCcp_.store(on);
    if (animationRecord_ != nullptr) {
      animationRecord_->positionSmoother.setFollowPosition(on);
    }
  }
  if (routeManager_ != nullptr) {
    routeManager_->trySetAutoUniqueId(!on);
  }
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
  // animationThread() and renderer() each take matcherLock briefly; modes 2 and 3 follow the
  // heading, the same rule ensureAnimationRecord applies.
  if (AnimationThread* record = animationThread()) {
    record->positionSmoother.setFollowHeading(mode == 2 || mode == 3);
  }
  if (mode == 2 || mode == 3) {
    if (MapRenderer* shown = renderer()) {
      shown->applyHeadingRotation();
    }
  }
}

GpsPosition MapMatcher::getCurrentPosition(bool matched) {
  std::lock_guard guard(matcherLock_);
  // A matched position still at 0, 0 was never placed.
  if (matched && getNavigationMode() != kRealGpsNavigation && !isEmptyPosition(matchedPosition)) {
    engineLog(EngineLogModule::MapMatcher,
              "Returning location(matched) as (%f, %f) with heading %f", matchedPosition.latitude,
              matchedPosition.longitude, matchedPosition.course);
    return matchedPosition;
  }
  // Reached in real-GPS navigation, when the raw position is asked for, or before matching placed
  // one, e.g. mode 1 with matchedPosition still at 0,0.
  engineLog(EngineLogModule::MapMatcher, "Returning location as (%f, %f) with heading %f",
            rawPosition.latitude, rawPosition.longitude, rawPosition.course);
  return rawPosition;
}

double MapMatcher::getCurrentSpeed() {
  std::lock_guard guard(fixFilter_.mutex());
  return fixFilter_.filteredSpeed;
}

int32_t MapMatcher::getGpsAccuracy() {
  std::lock_guard guard(matcherLock_);
  // matcherLock first, then the filter's mutex inside getAccuracyLevel.
  return fixFilter_.getAccuracyLevel();
}

char MapMatcher::getRoadCategory() {
  SegmentForMatching matched;
  copyMatchedSegment(matched);
  // Example: road level 3 gives 'B'; level 0 or 5 gives 'S'.
  switch (matched.roadLevel) {
    case 1:
      return 'A';
    case 2:
    case 3:
      return 'B';
    default:
      return 'S';
  }
}

int32_t MapMatcher::getDistanceToAdvice() {
  // Without a route the advisor is not consulted.
  if (routeFollower_.routeCopy() == nullptr) {
    return kNoAdviceDistance;
  }
  const std::shared_ptr<TsAdvisor> advisor = currentAdvisor();
  std::lock_guard guard(advisor->mutex);
  // The advice is read under the advisor's mutex; no current advice also gives 10000.
  const std::shared_ptr<TsAdvice> advice = advisor->currentAdvice.load();
  return advice != nullptr ? advice->info.distanceToManeuver : kNoAdviceDistance;
}

void MapMatcher::getNearestRoutePointIndex(MercatorPosition& point, int32_t* index) {
  std::shared_ptr<RouteItem> element;
  MercatorPosition position;
  {
    // Element and position are copied under matcherLock; the search runs without it.
    std::lock_guard guard(matcherLock_);
    element = matchedPosition.routeItem;
    position = {matchedPosition.x, matchedPosition.y};
  }
  std::size_t piece = 0;
  float distance = 0.0f;
  int32_t found = -1;
  // Reset first, so a failed search leaves (0,0) and -1.
  point = {0, 0};
  if (element != nullptr && nearestPiece(position, element->points, piece, distance)) {
    found = static_cast<int32_t>(piece);
    point = element->points[piece];
  }
  if (index != nullptr) {
    *index = found;
  }
}

void MapMatcher::attachToTrafficManager() {
  std::shared_ptr<RoutingTrafficSource> source;
  {
    // Check and store happen under one lock, so two attaches register once; a null running source
    // leaves the matcher detached, and a later call tries again.
    std::lock_guard guard(trafficMutex_);
    if (trafficManager_ != nullptr) {
      return;
    }
    trafficManager_ = runningRoutingTrafficSource();
    source = trafficManager_;
  }
  // Outside the mutex: the source tells its observers under its own lock, and an update asks
  // whether the matcher is attached.
  if (source != nullptr) {
    source->addRoutingObserver(this);
  }
}

void MapMatcher::detachFromTrafficManager() {
  std::shared_ptr<RoutingTrafficSource> attached;
  {
    std::lock_guard guard(trafficMutex_);
    // Taken out under the mutex, so attachedToTraffic answers false before the observer is
    // removed.
    attached = std::move(trafficManager_);
    trafficManager_.reset();
  }
  // Outside the mutex: removal waits for an update in progress, which may ask for it.
  if (attached != nullptr) {
    attached->removeRoutingObserver(this);
  }
}

bool MapMatcher::attachedToTraffic() {
  std::lock_guard guard(trafficMutex_);
  return trafficManager_ != nullptr;
}

void MapMatcher::trafficUpdateCore(const std::vector<uint32_t>& tileIds) {
  GpsPosition raw;
  {
    // Reads rawCopy_, never matcherLock; the segment copy takes only the segment matcher's lock.
    std::lock_guard guard(rawCopyMutex_);
    raw = rawCopy_;
  }
  routeFollower_.trafficUpdate(
      tileIds, getNavigationMode(), attachedToTraffic(), raw,
      [this](SegmentForMatching& segment) { copyMatchedSegment(segment); }, this);
}

void MapMatcher::onRouteTrafficUpdate(float remainingTime, float newDuration) {
  SegmentForMatching matched;
  copyMatchedSegment(matched);
  routeFollower_.routeTrafficUpdate(remainingTime, newDuration, matched);
}

void MapMatcher::onRouteSignaled() {
  routeFollower_.onRouteSignaled();
}

bool MapMatcher::positionSettled() {
  // A fix the worker has not taken from the device source means not settled; replay and simulation
  // sources are not checked.
  if (realPositioner_.active.load()) {
    std::lock_guard guard(realPositioner_.positionLock);
    if (!isEmptyPosition(realPositioner_.latest)) {
      return false;
    }
  }
  AnimationThread* record = animationThread();
  // Without a record nothing is left to play back.
  return record == nullptr || record->positionSmoother.isCaughtUp();
}
