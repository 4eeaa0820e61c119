// The worker's step: the selected source's newest position, taken and tested.

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/render/MapRenderer.h"

namespace {

// A fix at most this inaccurate (metres), with a course and a speed, is good.
constexpr double kGoodAccuracy = 3 * 30.0;
// The simulation moves metres per 300-ms step; the matcher reads metres per second.
constexpr double kStepsPerSecond = 1000.0 / 300.0;
// Good fixes that end dead reckoning in a tunnel; steps that speak for a tunnel before one
// is entered.
constexpr int32_t kFixesLeavingTunnel = 10;
// With the post-increment test in testTunnelAhead, the tunnel is entered on the tenth counted
// step: counts 0 to 8 return, and count 9 enters.
constexpr int32_t kFixesEnteringTunnel = 10;
// A tunnel candidate nearer than this (world units) may be entered; the bearings towards it
// and the last course must not both turn away from it by this many degrees.
constexpr float kTunnelNearDistance = 75.0f;
constexpr double kTunnelTurn = 45.0;
// A last good fix this inaccurate (metres) is weak; a raw fix this far (metres) from the
// matched position has left it.
constexpr double kWeakAccuracy = 4 * 30.0;
constexpr double kTunnelJumpMetres = 30.0;
// A standing marker turns to the matched course when it is off by more (degrees).
constexpr double kHeadingTolerance = 2.0;

}  // namespace

// Runs one step on the selected source's newest position. The first fix seeds the fix filter. A
// pending forced reprocess or a simulated position then ends the step. Otherwise the fix becomes a
// normal update, a counted tunnel exit or a tunnel test, and positions are dead-reckoned while a
// tunnel is active. The mode given to updateLocation is 0 for real, 1 for replay, 2 for simulation
// and 3 for a reckoned tunnel position.
void MapMatcher::positionerStep() {
  GpsPosition position;
  int32_t mode = 0;
  switch (sourceType()) {
    case kRealSource:
      engineLog(EngineLogModule::MapMatcher, "POSITIONER: real");
      position = takeSourcePosition(realPositioner_);
      mode = 0;
      break;
    case kReplaySource:
      engineLog(EngineLogModule::MapMatcher, "POSITIONER: replay");
      replayPositioner_.step();
      position = takeSourcePosition(replayPositioner_);
      engineLog(EngineLogModule::MapMatcher, "current position %g %g", position.latitude,
                position.longitude);
      mode = 1;
      break;
    case kSimulationSource:
      engineLog(EngineLogModule::MapMatcher, "POSITIONER: route");
      routePositioner_.step();
      position = takeSourcePosition(routePositioner_);
      // The simulated speed is in metres per step. For example, 5 metres per step times 1000/300
      // gives about 16.7 metres per second.
      position.speed *= kStepsPerSecond;
      mode = 2;
      break;
    default:
      return;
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
        // The fix filter's mutex is taken inside matcherLock, the same order setDeviceOrientation
        // uses.
        std::lock_guard filterGuard(fixFilter_.mutex());
        noFixYet = fixFilter_.recentPositions.empty();
      }
      // Only the very first fix goes straight through the filter here, so rawPosition holds a
      // position before later steps read it.
      if (noFixYet) {
        fixFilter_.processFix(position, false);
        rawPosition = fixFilter_.copyNewestFix();
        keepRawPosition();
      }
    } else {
      engineLog(EngineLogModule::MapMatcher, "POSITIONER: no new position");
      // standStill runs with matcherLock held, which is why it reads updateMode_ directly instead
      // of calling updateMode().
      standStill();
    }
  }
  if (shuttingDown_.load()) {
    return;
  }
  // A forced reprocess takes over the whole step. The flag stays set while updateLocation returns
  // false, so the position is retried on the next step.
  if (forceReprocess_.load() && !tunnelPositioner_.tunnelActive.load() && updateMode() != 3) {
    bool done = false;
    if (newPosition) {
      engineLog(EngineLogModule::MapMatcher, "Reprocessing current position");
      done = updateLocation(position, updateMode());
    } else {
      engineLog(EngineLogModule::MapMatcher, "Reprocessing last position");
      GpsPosition last;
      {
        std::lock_guard guard(matcherLock_);
        last = rawPosition;
      }
      done = updateLocation(last, updateMode());
    }
    forceReprocess_.store(!done);
    return;
  }
  // Simulated positions skip the quality and tunnel tests. A step with no position updates
  // nothing.
  if (mode == 2) {
    engineLog(EngineLogModule::MapMatcher, "Positioning in simulation");
    if (newPosition) {
      updateLocation(position, 2);
    }
    return;
  }
  // A good fix has accuracy of 90 metres or better and a non-negative course and speed: accuracy
  // 90, course 0, speed 0 passes, while accuracy 91 or course -1 fails.
  const bool good =
      position.accuracy <= kGoodAccuracy && position.course >= 0 && position.speed >= 0;
  engineLog(EngineLogModule::MapMatcher, "POSITIONER: good position -> %s", good ? "YES" : "NO");
  // A poor fix is still used when the matcher is not in matched mode or navigation runs on real
  // GPS.
  if (newPosition && (good || !matchedMode_.load() || getNavigationMode() == kRealGpsNavigation)) {
    if (!tunnelPositioner_.tunnelActive.load()) {
      engineLog(EngineLogModule::MapMatcher, "Normal update");
      {
        std::lock_guard guard(matcherLock_);
        // An accepted update clears the tunnel-entry count, so entering needs ten counted steps
        // with no accepted fix between them.
        badFixCount = 0;
        lastGoodFix = position;
        tunnelPositioner_.setLastGoodPosition(position);
      }
      updateLocation(position, mode);
      std::lock_guard guard(matcherLock_);
      ++goodFixCount;
    } else {
      std::lock_guard guard(matcherLock_);
      // Inside a tunnel, good fixes are only counted, starting from the zero set on entry, and the
      // tenth ends dead reckoning.
      if (++goodFixCount == kFixesLeavingTunnel) {
        engineLog(EngineLogModule::MapMatcher, "Enough good positions received, exiting tunnel");
        badFixCount = 0;
        tunnelPositioner_.exitTunnel();
      }
    }
  } else if (!tunnelPositioner_.tunnelActive.load()) {
    testTunnelAhead();
  }
  if (!shuttingDown_.load() && tunnelPositioner_.tunnelActive.load()) {
    engineLog(EngineLogModule::MapMatcher, "Updating inside tunnel");
    GpsPosition reckoned;
    {
      // A navigation stopped on another thread resets the tunnel under matcherLock.
      std::lock_guard guard(matcherLock_);
      tunnelPositioner_.step();
      reckoned = takeSourcePosition(tunnelPositioner_);
    }
    if (!isEmptyPosition(reckoned)) {
      updateLocation(reckoned, 3);
    } else {
      engineLog(EngineLogModule::MapMatcher, "Will handle tunnel");
      std::lock_guard guard(matcherLock_);
      GpsPosition perStep = rawPosition;
      // handleTunnelEntry takes speed per step, so a raw 10 metres per second becomes 3 metres per
      // step.
      perStep.speed /= kStepsPerSecond;
      segmentMatcher_.handleTunnelEntry(perStep);
    }
  }
}

int32_t MapMatcher::updateMode() {
  std::lock_guard guard(matcherLock_);
  return updateMode_;
}

// Handles a step with no new position: it reports the speed, picks up a route change, and may turn
// a standing marker to the matched course.
void MapMatcher::standStill() {
  if (!tunnelPositioner_.tunnelActive.load() && updateMode_ != 3) {
    notifySpeed();
  }
  bool routeChanged = false;
  bool rerouted = false;
  bool freeDriveEvent = false;
  routeFollower_.acknowledgeRoute(getNavigationMode(), routeChanged, rerouted, freeDriveEvent);
  if (freeDriveEvent) {
    engineLog(EngineLogModule::MapMatcher, "Freedrive callback called!");
  }
  if (routeChanged) {
    engineLog(EngineLogModule::MapMatcher, "Route changed");
    // A changed route drops the kept route advice and, when a raw position exists, forces that
    // position to be matched again on the next step.
    forgetRouteAdvice();
    if (!isEmptyPosition(rawPosition)) {
      engineLog(EngineLogModule::MapMatcher, "POSITIONER: force reprocess position");
      forceReprocess_.store(true);
    }
    if (!rerouted) {
      engineLog(EngineLogModule::MapMatcher, "We have a new route");
      rawPosition.speed = 0;
      keepRawPosition();
    }
  }
  // The heading correction applies only with a renderer, follower mode 2, navigation not on real
  // GPS, no reprocess pending and a known matched course.
  if (forceReprocess_.load() || getNavigationMode() == kRealGpsNavigation ||
      renderer_ == nullptr || followerMode_.load() != 2 || matchedPosition.course == -1.0) {
    return;
  }
  // While standing the marker turns to the matched course, unless the smoother still moves it.
  bool smootherBusy = false;
  if (animationThread_ != nullptr && positionSmoothing_) {
    AnimationThread& record = *animationThread_;
    smootherBusy = !record.positionSmoother.isCaughtUp() ||
                   record.smoother.isChannelAnimating(ViewSmoother::kChannelRotation) ||
                   record.smoother.isChannelAnimating(ViewSmoother::kChannelHeading);
  }
  // The marker turns only when the smoother is idle and the headings differ by more than 2
  // degrees, so small drift causes no redraw.
  if (!smootherBusy &&
      headingDifference(renderer_->getCCPHeading(), matchedPosition.course) > kHeadingTolerance) {
    renderer_->setCCPHeading(static_cast<float>(matchedPosition.course), 1);
    VXRedrawFlags::instance().raise();
  }
}

void MapMatcher::testTunnelAhead() {
  std::lock_guard guard(matcherLock_);
  const bool routeMode = routeFollower_.route() != nullptr;
  SegmentForMatching tunnel;
  tunnelPositioner_.getTunnelSegment(tunnel, routeMode);
  // towards stays -1 when the tunnel has no point after pointIndex, and -1 then fails the towards
  // test below.
  double towards = -1.0;
  const bool named = tunnel.tileId != -1 && !tunnel.points.empty();
  if (named && tunnel.pointIndex >= 0 &&
      static_cast<std::size_t>(tunnel.pointIndex) + 1 < tunnel.points.size()) {
    const MercatorPosition next = tunnel.points[tunnel.pointIndex + 1];
    GpsPosition ahead;
    const vec2<double> degrees = mercatorToGPS(next.x, next.y);
    placeAt(ahead, degrees.y, degrees.x);
    towards = movementBearing(lastGoodFix, ahead);
  }
  if (!named || !(tunnel.distance < kTunnelNearDistance)) {
    return;
  }
  // A mismatch needs both the bearing to the next tunnel point and the last good course to be 45
  // degrees or more off the tunnel heading.
  const bool mismatch = headingDifference(towards, tunnel.heading) >= kTunnelTurn &&
                        headingDifference(lastGoodFix.course, tunnel.heading) >= kTunnelTurn;
  // A last good fix is weak at 120 metres accuracy or worse, with a NaN accuracy, or with a
  // negative speed or course.
  const bool weakLastFix = !(lastGoodFix.accuracy < kWeakAccuracy) || lastGoodFix.speed < 0 ||
                           lastGoodFix.course < 0;
  const double jump = positionDistanceMetres(matchedPosition, rawPosition);
  // A step speaks for the tunnel when the heading towards it agrees, the matched position lies
  // over 30 metres from the raw fix, or the last good fix is weak.
  if (!((towards >= 0 && !mismatch) || jump > kTunnelJumpMetres || weakLastFix)) {
    return;
  }
  if (badFixCount++ < kFixesEnteringTunnel - 1) {
    return;
  }
  badFixCount = 0;
  goodFixCount = 0;
  engineLog(EngineLogModule::MapMatcher, "Entering tunnel; Last GPS position speed is %f",
            rawPosition.speed / kStepsPerSecond);
  // The tunnel is entered with the matched speed turned back into metres per step, in route mode
  // when a route is set.
  tunnelPositioner_.enterTunnel(matchedPosition.speed / kStepsPerSecond, routeMode);
}
