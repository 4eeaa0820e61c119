#pragma once

#include <vector>

#include "shared/vxcc/fcd/FcdSeams.h"
#include "shared/vxcc/fcd/VxFcdSamples.h"

// Withholds the positions around both ends of a trip: the start until the trip has moved
// far enough from its first usable position, and at the end of each batch the positions
// that lie too close to the batch's last one.
class TripPrivacyFilter {
 public:
  // The results of indexAchievedAtEndForLength.
  static constexpr int kAchieved = 0;
  static constexpr int kNotYet = 1;
  static constexpr int kHeadingAberration = 2;

  // Without privacy both distances stay 0; otherwise each is 100 + draw(0, 99) metres,
  // the start distance drawn first.
  TripPrivacyFilter(bool withoutPrivacy, const FcdSeams& seams);
  // A filter without privacy, for a record that has no trip yet.
  TripPrivacyFilter();

  // Offers a position recorded while start privacy is not achieved.
  void acknowledgePosition(const VxFcd::Location& location);
  bool isStartPrivacyAchieved() const { return startDistance_ == 0; }

  // The distance test both ends share: kAchieved, kNotYet or kHeadingAberration.
  static int indexAchievedAtEndForLength(const VxFcd::Location& reference,
                                         VxFcd::Location& lastAccepted,
                                         const VxFcd::Location& candidate, int requiredLength,
                                         double& travelled, double& meanDeviation,
                                         int& deviationCount);

  // Moves the positions at the end of `positions` that lie within the end distance of its
  // last one to the end of `heldBack`, in order. A batch of fewer than two positions, or a
  // filter without privacy, is left alone; a batch whose walk never leaves the end zone is
  // moved whole, since every one of its positions is near the end.
  void cutEnd(std::vector<VxFcd::Location>& positions,
              std::vector<VxFcd::Location>& heldBack) const;

  int startDistance() const { return startDistance_; }
  int endDistance() const { return endDistance_; }

 private:
  VxFcd::Location lastPosition_;
  VxFcd::Location anchor_;
  int state_ = 0;
  int deviationCount_ = 0;
  double meanDeviation_ = 0.0;
  double travelled_ = 0.0;
  int startDistance_ = 0;
  int endDistance_ = 0;
};

// Great-circle metres between two points in degrees, as both privacy tests measure.
double fcdGroundDistance(double latitude1, double longitude1, double latitude2,
                         double longitude2);
// Compass bearing in whole degrees from the reference to the position; 0 when they coincide.
double fcdBearing(const VxFcd::Location& reference, const VxFcd::Location& position);
