/*
 * Implements the privacy filter's two walks over one shared distance test. The start walk anchors
 * on the first accurate fix with finite coordinates, then offers each later fix to the test until
 * it reports achieved, and finally zeroes startDistance_. The end walk starts from a batch's last
 * position, goes backwards through the same test, and holds back every position after the first
 * one that passes. The test passes a fix at once beyond 300 m of air distance. Otherwise it
 * requires a step of at least 5 m, a heading close to the running mean, enough accumulated travel
 * and at least 70 m of air distance. The start walk keeps its progress in members; cutEnd uses
 * locals so it can stay const.
 */
#include "shared/vxcc/fcd/TripPrivacyFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/Mercator.h"

namespace {

// Each end distance is this plus a draw from 0 to kDistanceSpread, so it lies between 100 and 199
// metres.
constexpr int kMinimumDistance = 100;
constexpr int kDistanceSpread = 99;
constexpr uint32_t kWorstAccuracy = 50;
constexpr double kAirDistanceForPrivacy = 300.0;
constexpr double kShortestStep = 5.0;
constexpr double kLeastAirDistance = 70.0;
constexpr double kLargestDeviation = 90.0;
constexpr double kBearingEarthRadius = 6367444.0;
constexpr double kRadiansPerDegree = 0.0174532925;
constexpr double kDegreesPerRadian = 57.2957795;

// An unmeasured position: nothing known, no altitude, course or speed.
VxFcd::Location unmeasuredLocation() {
  VxFcd::Location location;
  location.altitude = -1.0f;
  location.course = -1.0f;
  location.speed = -1.0f;
  return location;
}

// A fix whose coordinates are not numbers measures nothing; letting it into the distance
// test would turn the travelled length and the mean heading into NaN for good.
bool hasFiniteCoordinates(const VxFcd::Location& location) {
  return std::isfinite(location.latitude) && std::isfinite(location.longitude);
}

}  // namespace

double fcdGroundDistance(double latitude1, double longitude1, double latitude2, double longitude2) {
  return greatCircleMetresOfDegrees(longitude1, latitude1, longitude2, latitude2);
}

double fcdBearing(const VxFcd::Location& reference, const VxFcd::Location& position) {
  const double latitudeDifference =
      (static_cast<double>(position.latitude) - reference.latitude) * kRadiansPerDegree;
  const double longitudeDifference =
      (static_cast<double>(position.longitude) - reference.longitude) * kRadiansPerDegree;
  const double north = latitudeDifference * kBearingEarthRadius;
  const double east = longitudeDifference *
                      std::cos(static_cast<double>(reference.latitude) * kRadiansPerDegree) *
                      kBearingEarthRadius;
  const double length = std::sqrt(north * north + east * east);
  // Coinciding points have no direction; returning 0 here keeps the division below from producing
  // NaN.
  if (length == 0.0) {
    return 0.0;
  }
  // The clamp keeps rounding from pushing the ratio past 1, where asin would return NaN.
  const double sine = std::clamp(std::fabs(north) / length, -1.0, 1.0);
  const double angle = std::round(std::asin(sine) * kDegreesPerRadian);
  // The quadrant comes from the signs of the differences. For example, due east gives angle 0 and
  // 90 - 0 = 90, and due south gives angle 90 and 90 + 90 = 180.
  if (latitudeDifference >= 0.0) {
    return longitudeDifference >= 0.0 ? 90.0 - angle : 270.0 + angle;
  }
  return longitudeDifference >= 0.0 ? 90.0 + angle : 270.0 - angle;
}

TripPrivacyFilter::TripPrivacyFilter(bool withoutPrivacy, const FcdSeams& seams)
    : lastPosition_(unmeasuredLocation()), anchor_(unmeasuredLocation()) {
  if (withoutPrivacy) {
    return;
  }
  // The start distance is drawn before the end distance, so a check's draw sequence fixes which
  // value each one gets.
  startDistance_ = kMinimumDistance + seams.draw(0, kDistanceSpread);
  endDistance_ = kMinimumDistance + seams.draw(0, kDistanceSpread);
}

// The seams are empty, but draw is never called because withoutPrivacy is true.
TripPrivacyFilter::TripPrivacyFilter() : TripPrivacyFilter(true, FcdSeams{}) {}

int TripPrivacyFilter::indexAchievedAtEndForLength(const VxFcd::Location& reference,
                                                   VxFcd::Location& lastAccepted,
                                                   const VxFcd::Location& candidate,
                                                   int requiredLength, double& travelled,
                                                   double& meanDeviation, int& deviationCount) {
  engineLog(EngineLogModule::Fcd, "indexAchievedAtEndForLength()");
  if (!hasFiniteCoordinates(candidate)) {
    engineLog(EngineLogModule::Fcd, "Ignoring position without finite coordinates");
    return kNotYet;
  }
  const double air = fcdGroundDistance(reference.latitude, reference.longitude, candidate.latitude,
                                       candidate.longitude);
  if (air > kAirDistanceForPrivacy) {
    engineLog(EngineLogModule::Fcd, "Privacy achieved through air distance (%f meters)", air);
    return kAchieved;
  }
  const double step = fcdGroundDistance(lastAccepted.latitude, lastAccepted.longitude,
                                        candidate.latitude, candidate.longitude);
  if (step < kShortestStep) {
    engineLog(EngineLogModule::Fcd, "Position too close to last one %f", travelled);
    return kNotYet;
  }
  const double bearing = fcdBearing(reference, candidate);
  engineLog(EngineLogModule::Fcd, "New distance is %f and new heading is %f", step, bearing);
  // Folds the bearing into its distance from north, from 0 to 180; a bearing of 270 gives 90.
  double deviation = std::fmod(bearing, 360.0);
  if (deviation > 180.0) {
    deviation = 360.0 - deviation;
  }
  const double previousMean = meanDeviation;
  engineLog(EngineLogModule::Fcd, "Deviation %f and mean deviation %f", deviation, previousMean);
  // The mean and count change even for a fix rejected below. For example, a previous mean of 10
  // with a count of 1 and a deviation of 120 gives a mean of 65 and a count of 2, and the call
  // still reports an aberration because 110 > 90.
  meanDeviation = (deviation + previousMean * deviationCount) / (deviationCount + 1);
  ++deviationCount;
  if (std::fabs(deviation - previousMean) > kLargestDeviation) {
    engineLog(EngineLogModule::Fcd, "Heading aberration");
    return kHeadingAberration;
  }
  // Only a fix accepted here becomes the base for the next step and adds to travelled; rejected
  // fixes leave both untouched.
  lastAccepted = candidate;
  travelled += step;
  if (travelled < requiredLength) {
    engineLog(EngineLogModule::Fcd, "Insufficient distance %f", travelled);
    return kNotYet;
  }
  // A route that loops back can cover the required length while staying under 70 m of air
  // distance; it keeps returning kNotYet.
  if (air >= kLeastAirDistance) {
    engineLog(EngineLogModule::Fcd,
              "Privacy achieved for current data with a distance of %f and a heading of %f",
              travelled, meanDeviation);
    return kAchieved;
  }
  engineLog(EngineLogModule::Fcd, "Insufficient air distance %f", air);
  return kNotYet;
}

void TripPrivacyFilter::acknowledgePosition(const VxFcd::Location& location) {
  engineLog(EngineLogModule::Fcd, "acknowledgePosition(%f, %f)", location.latitude,
            location.longitude);
  // A zero start distance means either a filter without privacy or a start already achieved.
  if (startDistance_ == 0) {
    engineLog(EngineLogModule::Fcd, "Start privacy already achieved");
    return;
  }
  // Compared unsigned, so that a negative accuracy is as bad as a large one.
  if (static_cast<uint32_t>(location.horizontalAccuracy) > kWorstAccuracy) {
    engineLog(EngineLogModule::Fcd, "Ignoring bad accuracy %d", location.horizontalAccuracy);
    return;
  }
  // The first usable fix seeds the walk with a count of 1 and a mean of 0, which is what cutEnd
  // also starts from.
  if (state_ == 0) {
    if (!hasFiniteCoordinates(location)) {
      engineLog(EngineLogModule::Fcd, "Ignoring position without finite coordinates");
      return;
    }
    anchor_ = location;
    lastPosition_ = location;
    deviationCount_ = 1;
    meanDeviation_ = 0.0;
    travelled_ = 0.0;
    state_ = 1;
    return;
  }
  if (indexAchievedAtEndForLength(anchor_, lastPosition_, location, startDistance_, travelled_,
                                  meanDeviation_, deviationCount_) != kAchieved) {
    return;
  }
  engineLog(EngineLogModule::Fcd, "START PRIVACY ACHIEVED");
  startDistance_ = 0;
}

void TripPrivacyFilter::cutEnd(std::vector<VxFcd::Location>& positions,
                               std::vector<VxFcd::Location>& heldBack) const {
  engineLog(EngineLogModule::Fcd, "End distance is %d", endDistance_);
  // With fewer than two positions there is no walk, since the last position is only the reference.
  if (positions.size() < 2 || endDistance_ == 0) {
    return;
  }
  const VxFcd::Location reference = positions.back();
  VxFcd::Location lastAccepted = reference;
  double travelled = 0.0;
  double meanDeviation = 0.0;
  int deviationCount = 1;
  // A walk that never leaves the end zone holds the whole batch back: every position of it
  // lies near the end.
  std::size_t cut = 0;
  // Counts down from size - 2 to 0; testing k-- > 0 stops before the unsigned index wraps around.
  // For size 5 it visits 3, 2, 1, 0.
  for (std::size_t k = positions.size() - 1; k-- > 0;) {
    if (indexAchievedAtEndForLength(reference, lastAccepted, positions[k], endDistance_, travelled,
                                    meanDeviation, deviationCount) == kAchieved) {
      // The passing position stays in the batch. For example, a pass at k = 2 in a batch of 5
      // holds back positions 3 and 4.
      cut = k + 1;
      break;
    }
  }
  engineLog(EngineLogModule::Fcd, "Cutting at end from %ld to %ld", static_cast<long>(cut),
            static_cast<long>(positions.size()));
  const auto first = positions.begin() + static_cast<std::ptrdiff_t>(cut);
  heldBack.insert(heldBack.end(), first, positions.end());
  positions.erase(first, positions.end());
}
