#pragma once

#include <memory>
#include <string>

// How the place tracker detects the places of one type: the distances along the road and
// through the air within which a place counts, the turns allowed before it, the worst GPS
// accuracy still tested, the distance-after-turn test and the speed from which it is
// skipped, whether a U-turn drops a place, and whether a warning is played. The defaults are
// the kit's own; the engine's differ.
class TSTrackablePOIRule {
 public:
  static std::shared_ptr<TSTrackablePOIRule> trackablePOIRule() {
    return std::make_shared<TSTrackablePOIRule>();
  }

  // Metres.
  int routeDistance() const { return routeDistance_; }
  void setRouteDistance(int distance) { routeDistance_ = distance; }
  int aerialDistance() const { return aerialDistance_; }
  void setAerialDistance(int distance) { aerialDistance_ = distance; }
  int numberOfTurns() const { return numberOfTurns_; }
  void setNumberOfTurns(int turns) { numberOfTurns_ = turns; }
  int maxGPSAccuracy() const { return maxGPSAccuracy_; }
  void setMaxGPSAccuracy(int accuracy) { maxGPSAccuracy_ = accuracy; }
  // Metres per second.
  double minSpeedIgnoreDistanceAfterTurn() const { return minSpeedIgnoreDistanceAfterTurn_; }
  void setMinSpeedIgnoreDistanceAfterTurn(double speed) {
    minSpeedIgnoreDistanceAfterTurn_ = speed;
  }
  int maxDistanceAfterTurn() const { return maxDistanceAfterTurn_; }
  void setMaxDistanceAfterTurn(int distance) { maxDistanceAfterTurn_ = distance; }
  bool eliminateIfUTurn() const { return eliminateIfUTurn_; }
  void setEliminateIfUTurn(bool eliminate) { eliminateIfUTurn_ = eliminate; }
  bool playAudioWarning() const { return playAudioWarning_; }
  void setPlayAudioWarning(bool play) { playAudioWarning_ = play; }

  // Every value but the audio warning.
  std::string description() const;

 private:
  int routeDistance_ = 1500;
  int aerialDistance_ = 3000;
  int numberOfTurns_ = 2;
  int maxGPSAccuracy_ = 100;
  // 80 km/h.
  double minSpeedIgnoreDistanceAfterTurn_ = 22.22222222222222;
  int maxDistanceAfterTurn_ = 300;
  bool eliminateIfUTurn_ = true;
  bool playAudioWarning_ = false;
};
