#pragma once

#include <cstdint>
#include <vector>

// A junction to draw as a visual advice image, as it crosses the flat interface.
// Angles are in degrees, 0 along +x and counter-clockwise; the approach comes from 270.
struct VXCrossingDescriptor {
  enum CrossingType : int32_t { kCrossing = 0, kRoundabout = 1, kUTurn = 2 };

  int32_t crossingType = kCrossing;
  // The street to take.
  float routeAngle = 0.0f;
  bool turnToRight = false;
  // Traffic drives on the left, so roundabouts turn clockwise.
  bool directionUK = false;
  // The other streets that may and may not be entered.
  std::vector<float> allowedRoutesAngles;
  std::vector<float> forbiddenRoutesAngles;

  // Whether both draw the same picture: two U-turns need only turn the same way; the
  // left-hand flag only matters for roundabouts.
  friend bool operator==(const VXCrossingDescriptor& a, const VXCrossingDescriptor& b);
};

// The key order of the cached advice images: route angle, type, the two flags, then the
// allowed and the forbidden angles, each list lexicographically. A NaN angle sorts after
// every number and alike with another NaN, so the order stays strict and weak.
bool crossingStreetLess(const VXCrossingDescriptor& a, const VXCrossingDescriptor& b);

// crossingStreetLess as the comparator of an ordered container.
struct CrossingStreetLess {
  bool operator()(const VXCrossingDescriptor& a, const VXCrossingDescriptor& b) const {
    return crossingStreetLess(a, b);
  }
};
