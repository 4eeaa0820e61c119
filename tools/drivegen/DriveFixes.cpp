/*
 * Turns each drive sample into one true fix and one reported fix. Four noise values are drawn for
 * each sample, in a fixed order and before the tunnel check, so the noise stream stays the same
 * whether fixes are held or not.
 */
#include "tools/drivegen/DriveFixes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/drivegen/SeededNoise.h"

namespace {

constexpr double kReportedAccuracy = 8.0;
constexpr double kHeldAccuracy = 250.0;
constexpr double kCourseSigma = 3.0;
constexpr double kSpeedSpread = 0.5;
// The sphere of the engine's distances.
constexpr double kSphereRadiusMetres = 6372564.0;
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// Wraps degrees into [0, 360): -2 gives 358 and 365 gives 5.
double intoCircle(double degrees) {
  return degrees - std::floor(degrees / 360.0) * 360.0;
}

}  // namespace

DriveFixes makeDriveFixes(const std::vector<DriveSample>& samples, const DriveArguments& drive) {
  SeededNoise noise(drive.seed);
  DriveFixes fixes;
  // The last reported fix that was not held.
  std::size_t held = 0;
  // holding is never reset, and only a non-held fix sets it, so the very first sample always gets
  // a noisy fix even inside a tunnel.
  bool holding = false;
  for (const DriveSample& sample : samples) {
    fixes.truth.emplace_back(sample.latitude, sample.longitude, sample.bearing, drive.speed, 0.0,
                             sample.time);
    const double north = noise.gaussian(drive.noise);
    const double east = noise.gaussian(drive.noise);
    const double course = intoCircle(sample.bearing + noise.gaussian(kCourseSigma));
    // Clamped so that noise never gives a negative speed.
    const double speed = std::max(drive.speed + noise.uniform(kSpeedSpread), 0.0);
    if (drive.holdInTunnels && sample.inTunnel && holding) {
      const double heldLatitude = fixes.reported[held].latitude;
      const double heldLongitude = fixes.reported[held].longitude;
      fixes.reported.emplace_back(heldLatitude, heldLongitude, -1.0, -1.0, kHeldAccuracy,
                                  sample.time);
      continue;
    }
    // Noise in metres becomes degrees of arc on the sphere: 4 m north is about 0.000036 degrees.
    const double latitude = sample.latitude + north / kSphereRadiusMetres * kDegreesPerRadian;
    // A metre east spans more longitude away from the equator; at 60 degrees of latitude, cos is
    // 0.5, so the shift doubles.
    const double longitude =
        sample.longitude +
        east / (kSphereRadiusMetres * std::cos(sample.latitude / kDegreesPerRadian)) *
            kDegreesPerRadian;
    fixes.reported.emplace_back(latitude, longitude, course, speed, kReportedAccuracy, sample.time);
    held = fixes.reported.size() - 1;
    holding = true;
  }
  return fixes;
}
