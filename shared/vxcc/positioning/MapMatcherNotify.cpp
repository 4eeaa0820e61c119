// Handing the shown position on: to the position smoother or the renderer's marker, turned
// by the compass heading and the device orientation.

#include <cmath>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/render/MapRenderer.h"

namespace {

constexpr int kRotationChannel = 4;

bool followsPositionHeading(int32_t followerMode) {
  return followerMode == 2 || followerMode == 3;
}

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
                                 accuracyRadius(shown.accuracy), followCcp_.load() ? 1 : 0);
    renderer_->setCCPHeading(static_cast<float>(shown.course),
                             followsPositionHeading(followerMode) ? 1 : 0);
    VXRedrawFlags::instance().raise();
  }
  positionNotified_ = true;
}

double MapMatcher::orientedCompassHeading() {
  std::lock_guard filterGuard(fixFilter_.mutex());
  return headingForOrientation(fixFilter_.compassHeading, fixFilter_.deviceOrientation);
}

// The orientation turns the heading where it is shown, never the heading kept: turning the
// kept one as well would turn the shown heading twice.
void MapMatcher::setDeviceOrientation(int32_t orientation) {
  {
    std::lock_guard guard(matcherLock_);
    std::lock_guard filterGuard(fixFilter_.mutex());
    fixFilter_.deviceOrientation = orientation;
  }
  notifyHeadingChange();
}

bool MapMatcher::reportNewHeading(double heading) {
  // A compass gives degrees within a turn; anything else (not finite, -1 for none, or far
  // outside) would be kept and shown as a heading.
  if (!std::isfinite(heading) || heading < 0.0 || heading > 360.0) {
    return false;
  }
  fixFilter_.setCompassHeading(heading);
  notifyHeadingChange();
  return true;
}

void MapMatcher::notifyHeadingChange() {
  if (followerMode_.load() == 3) {
    return;
  }
  std::lock_guard guard(matcherLock_);
  if (getNavigationMode() == kRealGpsNavigation && !isEmptyPosition(rawPosition)) {
    notifyNewPosition(rawPosition);
    return;
  }
  if (isEmptyPosition(matchedPosition)) {
    return;
  }
  if (!matchedMode_.load()) {
    matchedPosition.course = orientedCompassHeading();
  }
  notifyNewPosition(matchedPosition);
}
