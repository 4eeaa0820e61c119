#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "shared/vxcc/positioning/records/GpsPosition.h"

// The matcher's gate for raw fixes: it tells a new position from a repeat of the last
// accepted one, repairs a missing course and speed from the movement, keeps the accepted
// fixes and the filtered speed, and keeps the GPS accuracy level.
class GpsFixFilter {
 public:
  static constexpr std::size_t kMostRecentPositions = 50;

  // Filters one fix under the mutex. Afterwards samePosition tells whether it brought no
  // new position; an accepted fix joins recentPositions (at most kMostRecentPositions) and sets
  // filteredSpeed. `strictCourse` makes a turn of the course count as a new position.
  void processFix(const GpsPosition& fix, bool strictCourse);
  // One tick of the speed clock while the position stands; true when it lowered the speed.
  // `takeLock` false when the caller holds the mutex.
  bool tickSpeedClock(bool takeLock);
  // The horizontal accuracy of a new fix: the level follows the newest sample (the average
  // of the last five from the tenth on), and a change is reported through the accuracy
  // callback, under this filter's mutex and the slot's.
  void addAccuracySample(double accuracy);
  // A compass heading in degrees: the first one is kept as given, later ones move the kept
  // heading 95 % of the way towards them, in whole degrees within [0, 360). A heading that
  // is not a number or infinite is refused.
  void setCompassHeading(double heading);
  // The newest accepted fix, the default position before any, copied under the mutex.
  GpsPosition copyNewestFix();
  // The course over ground of the accepted fixes, -1 before one could be taken.
  double getCourseFromHistory();
  // 0 before the first accuracy sample, then 1 poor, 2 medium, 3 good.
  int32_t getAccuracyLevel();
  // The device lost its position: no accuracy samples, level 1, and the accuracy
  // callback told so, even when the level already was 1. The callback runs under
  // this filter's mutex and its slot's.
  void reportLocationUnknown();

  // Guards every field. The filter's own, taken below the matcher's lock and never the
  // other way round.
  std::mutex& mutex() { return mutex_; }

  int32_t invalidCount = 0;
  bool samePosition = false;
  double compassHeading = -1.0;
  double historyCourse = -1.0;
  int32_t speedClockCount = 0;
  double filteredSpeed = 0.0;
  int32_t accuracyLevel = 0;
  std::vector<GpsPosition> recentPositions;
  std::vector<double> accuracySamples;
  int32_t accuracySampleCount = 0;
  int32_t deviceOrientation = 1;

 private:
  bool isSamePosition(GpsPosition& fix, bool strictCourse);
  void estimateSpeed();

  std::mutex mutex_;
};
