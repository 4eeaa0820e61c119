/*
 * Filters raw GPS fixes into a short history of accepted positions, a smoothed speed and course, a
 * compass heading and an accuracy level, with every public entry taking the one mutex_. processFix
 * fills a fix's missing course and speed from the movement since the newest accepted fix and asks
 * isSamePosition whether the fix is new. A repeat refreshes the newest entry and ticks the speed
 * clock; a new fix is appended and estimateSpeed recomputes filteredSpeed. Accuracy samples feed a
 * three-step level whose changes go out through the callback registry. getCourseFromHistory and
 * copyNewestFix read the history that processFix writes.
 */
#include "shared/vxcc/positioning/filter/GpsFixFilter.h"

#include <algorithm>
#include <cmath>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"

namespace {

// Level 1 is the worst of the three levels that accuracyLevelOf returns, and reportLocationUnknown
// forces it.
constexpr int32_t kPoorAccuracy = 1;

}  // namespace

int32_t GpsFixFilter::getAccuracyLevel() {
  std::lock_guard lock(mutex_);
  return accuracyLevel;
}

void GpsFixFilter::reportLocationUnknown() {
  std::lock_guard lock(mutex_);
  // accuracySampleCount is left as it is, so once it is past nine the next sample is averaged only
  // over the samples gathered since, which is one at first.
  accuracySamples.clear();
  accuracyLevel = kPoorAccuracy;
  VXCallbackRegistry::instance().invoke<VXGpsAccuracyChangedCallback>(kGpsAccuracyChangedSlot,
                                                                      kPoorAccuracy);
}

namespace {

constexpr int64_t kMicrosecondsPerSecond = 1000000;

// Metres map to a level: 0 to 30 gives 3, above 30 up to 90 gives 2, and anything above 90 or
// negative gives 1. For example, 45 m gives 2.
int32_t accuracyLevelOf(int64_t metres) {
  if (metres >= 0 && metres <= 30) {
    return 3;
  }
  if (metres > 30 && metres <= 90) {
    return 2;
  }
  return kPoorAccuracy;
}

}  // namespace

void GpsFixFilter::addAccuracySample(double accuracy) {
  std::lock_guard lock(mutex_);
  // Only the last five samples are kept, so the sixth push erases the oldest one.
  accuracySamples.push_back(accuracy);
  if (accuracySamples.size() > 5) {
    accuracySamples.erase(accuracySamples.begin(), accuracySamples.end() - 5);
  }
  // This counts every sample ever given, unlike the trimmed vector, so averaging starts with the
  // tenth call.
  ++accuracySampleCount;
  // Before the tenth sample, the newest value alone decides the level.
  int64_t judged = saturatingTruncate(accuracy);
  if (accuracySampleCount > 9) {
    // Example: the last five samples 20, 25, 30, 40 and 35 sum to 150 and average 30, which is
    // level 3. A further 45 replaces the 20 and gives 175 / 5 = 35, which is level 2.
    int sum = 0;
    for (const double sample : accuracySamples) {
      sum = saturatingTruncate(static_cast<double>(sum) + sample);
    }
    // Unsigned, as the level was always judged: a negative sum reads as far too large.
    judged = static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(sum)) /
                                  accuracySamples.size());
  }
  const int32_t level = accuracyLevelOf(judged);
  // Only a change of level is reported, so a run of samples in one band causes a single callback.
  if (level != accuracyLevel) {
    accuracyLevel = level;
    VXCallbackRegistry::instance().invoke<VXGpsAccuracyChangedCallback>(kGpsAccuracyChangedSlot,
                                                                        level);
  }
}

// fix is a local copy, which isSamePosition may also rewrite, so the caller's position never
// changes.
void GpsFixFilter::processFix(const GpsPosition& given, bool strictCourse) {
  std::lock_guard lock(mutex_);
  GpsPosition fix = given;
  engineLog(EngineLogModule::MapMatcher, "New position: (%f, %f) ->%f acc:%f t:%llu speed:%f",
            fix.latitude, fix.longitude, fix.course, fix.accuracy,
            static_cast<unsigned long long>(fix.time), fix.speed);
  if (!recentPositions.empty()) {
    const GpsPosition& last = recentPositions.back();
    const double distance = positionDistanceMetres(last, fix);
    // Course and speed are derived only when the fix moved more than a metre from the newest
    // accepted one, which keeps rounding noise from producing a bearing.
    if (distance > 1.0) {
      if (fix.course == -1.0) {
        fix.course = movementBearing(last, fix);
      }
      if (fix.speed < 0) {
        // Times are in microseconds, so 20 m over 2,000,000 µs gives 20 / 2,000,000 × 1,000,000 =
        // 10 m/s. A fix no later than the last one gets 0 instead of a division by zero or a
        // negative speed.
        const int64_t elapsed = fix.time - last.time;
        fix.speed =
            elapsed <= 0 ? 0.0 : distance / static_cast<double>(elapsed) * kMicrosecondsPerSecond;
      }
      engineLog(EngineLogModule::MapMatcher,
                "New (safe) position: (%f, %f) ->%f acc:%f t:%llu speed:%f\n", fix.latitude,
                fix.longitude, fix.course, fix.accuracy, static_cast<unsigned long long>(fix.time),
                fix.speed);
    }
  }
  // Any course other than the -1 marker is brought into [0, 360): -30 becomes -30 − (−1 × 360) =
  // 330, and 370 becomes 10.
  if (fix.course != -1.0 && (fix.course < 0 || fix.course >= 360.0)) {
    fix.course -= std::floor(fix.course / 360.0) * 360.0;
  }
  // This is set before the early returns, so an empty or repeated fix leaves samePosition true,
  // and only an accepted fix clears it at the end.
  samePosition = true;
  if (isEmptyPosition(fix)) {
    engineLog(EngineLogModule::MapMatcher, "Null position entered");
    // An empty fix zeroes the speed but leaves the history untouched.
    filteredSpeed = 0.0;
    return;
  }
  if (isSamePosition(fix, strictCourse)) {
    if (!recentPositions.empty()) {
      // A repeat keeps the newest entry's place but takes the new time and speed (a negative speed
      // becomes 0), so later elapsed times and speed estimates start from this fix.
      recentPositions.back().time = fix.time;
      recentPositions.back().speed = fix.speed < 0 ? 0.0 : fix.speed;
    }
    // false is passed because mutex_ is already held here, and taking the non-recursive mutex
    // again would deadlock.
    tickSpeedClock(false);
    engineLog(EngineLogModule::MapMatcher, "Same position");
    return;
  }
  engineLog(EngineLogModule::MapMatcher, "Different position");
  speedClockCount = 0;
  recentPositions.push_back(fix);
  // At 51 entries the oldest 25 are erased, leaving 26, so trimming runs once per 25 accepted
  // fixes rather than on every fix.
  if (recentPositions.size() > kMostRecentPositions) {
    recentPositions.erase(recentPositions.begin(),
                          recentPositions.begin() + kMostRecentPositions / 2);
  }
  // This must follow the push_back, because estimateSpeed reads the new fix as the newest entry
  // and may overwrite its speed.
  estimateSpeed();
  samePosition = false;
}

void GpsFixFilter::estimateSpeed() {
  // Takes a weighted average over up to four of the newest entries with a non-negative speed, the
  // newest weighing 91 of 100. For speeds 20 then 10 the result is (91·20 + 5·10) / 96 ≈ 19.48.
  static constexpr int kWeights[] = {91, 5, 3, 1};
  const double previousSpeed = filteredSpeed;
  filteredSpeed = 0.0;
  int weightSum = 0;
  int taken = 0;
  double largestAcceleration = 0.0;
  const GpsPosition* newer = nullptr;
  for (auto entry = recentPositions.rbegin(); entry != recentPositions.rend() && taken < 4;
       ++entry) {
    if (entry->speed < 0) {
      continue;
    }
    filteredSpeed += kWeights[taken] * entry->speed;
    weightSum += kWeights[taken];
    engineLog(EngineLogModule::MapMatcher, "Speed used (%d): %f", taken, entry->speed);
    // Acceleration is the speed gain from each used entry to the newer one used before it, divided
    // by their microsecond gap and scaled to seconds. The maximum starts at 0, so only gains count
    // and braking never triggers the guard.
    if (newer != nullptr) {
      const double acceleration = (newer->speed - entry->speed) /
                                  static_cast<double>(newer->time - entry->time) *
                                  kMicrosecondsPerSecond;
      engineLog(EngineLogModule::MapMatcher, "Acceleration step is %f", acceleration);
      largestAcceleration = std::max(largestAcceleration, acceleration);
    }
    newer = &*entry;
    ++taken;
  }
  if (weightSum != 0) {
    filteredSpeed /= weightSum;
  }
  if (filteredSpeed < 0) {
    filteredSpeed = 0.0;
  }
  // A gain above 12 per second counts as a jump: the previous filtered speed stays and also
  // replaces the newest entry's speed, so the next estimate does not reuse the jump. With 20 then
  // 10 one second apart, the gain is 10 and the average stands.
  if (largestAcceleration > 12.0) {
    engineLog(EngineLogModule::MapMatcher,
              "Unrealistic acceleration, preserving previous speed: %f", previousSpeed);
    filteredSpeed = previousSpeed;
    recentPositions.back().speed = previousSpeed;
  }
  engineLog(EngineLogModule::MapMatcher, "Final speed value: %f", filteredSpeed);
}

// Decides whether a fix adds nothing over the newest accepted one. The checks run in a fixed order
// and the first that applies wins. The fix is taken by reference because its course and speed may
// be rewritten.
bool GpsFixFilter::isSamePosition(GpsPosition& fix, bool strictCourse) {
  if (recentPositions.empty()) {
    engineLog(EngineLogModule::MapMatcher, "Different position: No history");
    return false;
  }
  const GpsPosition& last = recentPositions.back();
  const double distance = positionDistanceMetres(last, fix);
  // Course and speed that are both 0, or both -1, count as carrying no direction.
  const bool bothInvalid =
      (fix.course == 0 && fix.speed == 0) || (fix.course == -1.0 && fix.speed == -1.0);
  if (bothInvalid) {
    // Because of the post-increment, the first two such fixes in a row are always repeats. From
    // the third on, only those within 20 m are; farther ones get course and speed from the
    // movement and go on through the checks. Any fix with a usable pair resets the run.
    const int32_t before = invalidCount++;
    if (before < 2 || distance <= 20.0) {
      engineLog(EngineLogModule::MapMatcher,
                "Same position: heading and speed are both invalid (-1 or 0)");
      return true;
    }
    engineLog(EngineLogModule::MapMatcher, "Overwriting the heading and speed");
    fix.course = movementBearing(last, fix);
    // Two fixes of one instant give no speed rather than an infinite one.
    const int64_t elapsed = fix.time - last.time;
    fix.speed =
        elapsed <= 0 ? 0.0 : distance / static_cast<double>(elapsed) * kMicrosecondsPerSecond;
  } else {
    invalidCount = 0;
  }
  // A fix with accuracy worse than 150 m is never a new position, even after the rewrite above.
  if (fix.accuracy > 150.0) {
    engineLog(EngineLogModule::MapMatcher, "Same position: Poor accuracy (%f)", fix.accuracy);
    return true;
  }
  if (distance > 10.0) {
    engineLog(EngineLogModule::MapMatcher, "Different position: Distant position (%f)", distance);
    return false;
  }
  const double turn = headingDifference(last.course, fix.course);
  if (!strictCourse) {
    // Only without strictCourse does a sub-metre move count as a repeat and a fix without a
    // heading count as new. A turn above 120° within 5 m is read as jitter.
    if (distance < 1.0) {
      engineLog(EngineLogModule::MapMatcher, "Same position: Very close position (%f)", distance);
      return true;
    }
    if (fix.course == -1.0) {
      engineLog(EngineLogModule::MapMatcher, "Different position: No heading");
      return false;
    }
    if (distance < 5.0 && turn > 120.0) {
      engineLog(EngineLogModule::MapMatcher,
                "Same position: Tight turn (%f) on short distance (%f)", turn, distance);
      return true;
    }
  }
  // With strictCourse, any change of course, or a compass heading that differs from the last
  // course, makes the fix new.
  if (strictCourse && (turn != 0.0 || headingDifference(compassHeading, last.course) != 0.0)) {
    engineLog(EngineLogModule::MapMatcher, "Different position: Course changed (conclusive)");
    return false;
  }
  // The bearing of the actual movement is normalised into [0, 360). The fix is noise when its
  // course is more than 60° off that bearing, or when the last course was more than 90° off it and
  // the course itself turned by less than againstFix.
  double movement = movementBearing(last, fix);
  movement -= std::floor(movement / 360.0) * 360.0;
  const double againstFix = headingDifference(movement, fix.course);
  const double againstLast = headingDifference(movement, last.course);
  if (againstFix > 60.0 || (againstLast > 90.0 && turn < againstFix)) {
    engineLog(EngineLogModule::MapMatcher, "Same position: Noise");
    return true;
  }
  engineLog(EngineLogModule::MapMatcher, "Position OK");
  return false;
}

// takeLock is false when called from processFix, which already holds the mutex.
bool GpsFixFilter::tickSpeedClock(bool takeLock) {
  std::unique_lock lock(mutex_, std::defer_lock);
  if (takeLock) {
    lock.lock();
  }
  ++speedClockCount;
  // At 7 or more the speed holds for 30 ticks; below 7 it holds for 9. Example: 10 drops to 4
  // after 30 standing ticks, then to 1.6 after 9 more.
  const int32_t limit = filteredSpeed >= 7.0 ? 30 : 9;
  if (speedClockCount < limit) {
    return false;
  }
  speedClockCount = 0;
  filteredSpeed *= 0.4;
  engineLog(EngineLogModule::MapMatcher, "Speed clock'ed to %f", filteredSpeed);
  if (filteredSpeed < 0) {
    filteredSpeed = 0.0;
  }
  return true;
}

// Computes the course over ground by walking back from the newest fix through at most nine earlier
// ones; the first that is more than 40 m away gives the bearing. Failing that, the farthest one
// checked is used if it is more than 5 m away. Otherwise the last course found is kept, which is
// -1 until one is found.
double GpsFixFilter::getCourseFromHistory() {
  std::lock_guard lock(mutex_);
  if (recentPositions.size() < 2) {
    return historyCourse;
  }
  const GpsPosition& newest = recentPositions.back();
  const std::size_t compared = std::min<std::size_t>(9, recentPositions.size() - 1);
  const GpsPosition* oldest = nullptr;
  for (std::size_t back = 1; back <= compared; ++back) {
    const GpsPosition& earlier = recentPositions[recentPositions.size() - 1 - back];
    if (positionDistanceMetres(earlier, newest) > 40.0) {
      historyCourse = movementBearing(earlier, newest);
      return historyCourse;
    }
    oldest = &earlier;
  }
  if (oldest != nullptr && positionDistanceMetres(*oldest, newest) > 5.0) {
    historyCourse = movementBearing(*oldest, newest);
  }
  return historyCourse;
}

void GpsFixFilter::setCompassHeading(double heading) {
  // Not a number or infinite is no heading at all: the smoothing below has no whole degree
  // for it, and kept unchanged it would reach every position shown.
  if (!std::isfinite(heading)) {
    return;
  }
  std::lock_guard lock(mutex_);
  if (compassHeading == -1.0) {
    compassHeading = heading;
    return;
  }
  // The kept heading moves 95 % of the signed step and is cut to whole degrees in [0, 360). Stored
  // 350 with a step of 20 gives 369, kept as 9. Stored 5 with a step of −20 gives −14, which %
  // leaves negative and the wrap below turns into 346.
  const double stored = compassHeading;
  // The sign of the step follows from the heading's distance to the direction 90° past the stored
  // one: under 90 the difference is used as it is, otherwise its negative is used.
  const double side = headingDifference(heading, stored + 90.0);
  const double difference = headingDifference(heading, stored);
  const double step = side < 90.0 ? difference : -difference;
  int whole = saturatingTruncate(stored + 0.95 * step) % 360;
  if (whole < 0) {
    whole += 360;
  }
  compassHeading = whole;
}

// Returned by value, so the caller keeps a copy after the lock is released.
GpsPosition GpsFixFilter::copyNewestFix() {
  std::lock_guard lock(mutex_);
  return recentPositions.empty() ? GpsPosition() : recentPositions.back();
}
