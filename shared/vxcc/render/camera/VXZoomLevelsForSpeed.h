#pragma once

// One entry of navigation's automatic zoom: the zoom level for a speed range.
struct VXZoomLevelsForSpeed {
  float minSpeed = 0.0f;
  float maxSpeed = 0.0f;
  float zoomLevel = 0.0f;

  bool operator==(const VXZoomLevelsForSpeed&) const = default;
};
