#pragma once

// The smallest and largest zoom level a map view allows. The engine raises the minimum to
// at least 1 and lowers the maximum to at most 18.999.
struct TSMapZoomLimits {
  float mapZoomLimitMin = 0.0f;
  float mapZoomLimitMax = 0.0f;

  bool operator==(const TSMapZoomLimits&) const = default;
};
