// The worker's step: the selected source's newest position, taken and tested.

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"

namespace {

// A fix at most this inaccurate (metres), with a course and a speed, is good.
constexpr double kGoodAccuracy = 3 * 30.0;
// The simulation moves metres per 300-ms step; the matcher reads metres per second.
constexpr double kStepsPerSecond = 1000.0 / 300.0;

}  // namespace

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
        std::lock_guard filterGuard(fixFilter_.mutex());
        noFixYet = fixFilter_.recentPositions.empty();
      }
      if (noFixYet) {
        fixFilter_.processFix(position, false);
        rawPosition = fixFilter_.copyNewestFix();
        keepRawPosition();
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
    {
      std::lock_guard guard(matcherLock_);
      badFixCount = 0;
      lastGoodFix = position;
    }
    updateLocation(position, mode);
    std::lock_guard guard(matcherLock_);
    ++goodFixCount;
  }
}
