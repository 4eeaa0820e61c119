#include "shared/vxcc/positioning/tracker/PoiTrackedPlace.h"

#include <cmath>

namespace {

// The remainder is exact, so that no heading, however large, lands on 360 or off the
// circle.
double headingIntoCircle(double heading) {
  if (heading == -1.0) {
    return heading;
  }
  const double remainder = std::fmod(heading, 360.0);
  if (remainder >= 0.0) {
    return remainder;
  }
  // A tiny negative remainder rounds up to 360 itself.
  const double raised = remainder + 360.0;
  return raised < 360.0 ? raised : 0.0;
}

}  // namespace

std::optional<VXTrackablePOI> trackedPlaceOf(const VXTrackablePOI& place, int32_t type) {
  if (!std::isfinite(place.latitude) || !std::isfinite(place.longitude) ||
      !std::isfinite(place.heading)) {
    return std::nullopt;
  }
  VXTrackablePOI tracked = place;
  tracked.type = type;
  tracked.heading = headingIntoCircle(place.heading);
  return tracked;
}
