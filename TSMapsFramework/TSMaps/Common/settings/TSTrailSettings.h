/*
 * Holds the options of the trail: dotted, colour {0,0,0,1}, width 5, pedestrian trail off and
 * smoothing level 1 until they are set. Each getter and setter pair reads or replaces one field
 * without checks, and trailSettings() hands out a new shared instance holding these defaults.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Color.h"

// The trail drawn behind the current position.
class TSTrailSettings {
 public:
  static std::shared_ptr<TSTrailSettings> trailSettings() {
    return std::make_shared<TSTrailSettings>();
  }

  bool isDotted() const { return dotted_; }
  void setDotted(bool dotted) { dotted_ = dotted; }
  const platform::Color& color() const { return color_; }
  void setColor(platform::Color color) { color_ = color; }
  unsigned int width() const { return width_; }
  // Unsigned, so the width can never be negative; no upper bound is enforced here.
  void setWidth(unsigned int width) { width_ = width; }
  bool enablePedestrianTrail() const { return enablePedestrianTrail_; }
  void setEnablePedestrianTrail(bool enable) { enablePedestrianTrail_ = enable; }
  int pedestrianTrailSmoothLevel() const { return pedestrianTrailSmoothLevel_; }
  // Stored as given, with no range check.
  void setPedestrianTrailSmoothLevel(int level) { pedestrianTrailSmoothLevel_ = level; }

  // "Dotted:1 ; Color: RGBA(0,0,0,1) ; Width:5".
  std::string description() const;

 private:
  bool dotted_ = true;
  platform::Color color_{0, 0, 0, 1};
  unsigned int width_ = 5;
  bool enablePedestrianTrail_ = false;
  int pedestrianTrailSmoothLevel_ = 1;
};
