#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "shared/vxcc/positioning/sources/Positioner.h"

// Simulated driving along a route's polyline: each matcher step moves the car by the
// simulation speed, in metres per step, on the straight bearing of the current segment.
struct RoutePositioner : Positioner {
  // The route polyline as Mercator integers x0, y0, x1, y1, ...
  void setPoints(const std::vector<int32_t>& newPoints);
  // Puts the car at the start of the first segment. False when the source is not selected
  // or the polyline has fewer than two points.
  bool start();
  // False when the source is not selected or no simulation runs.
  bool stop();
  // Add, subtract or assign metres per step; a speed below 0 is stored as 0. Answer
  // whether the source is selected.
  bool increaseSpeed(int32_t step);
  bool decreaseSpeed(int32_t step);
  bool setSpeed(int32_t newSpeed);
  // One matcher step of the simulation while it is selected and running. At the end of the
  // route the car stays at its last position, with the time refreshed.
  void step();

  double currentSpeed();

  std::vector<int32_t> points;
  // Guards every simulation field, and the newest position while simulating.
  std::mutex simLock;
  double speed = 5.0;
  // Index in `points` of the current segment's first x.
  int32_t segmentIndex = 0;
  double travelled = 0.0;
  double remaining = 0.0;
  // Whole-degree bearing of the current segment.
  double heading = 0.0;
  GpsPosition lastEmitted;

 private:
  bool changeSpeed(double newSpeed);
  void enterSegment();
  void advance(double distance);
  void setLatest(const GpsPosition& position);
};
