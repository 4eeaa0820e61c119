#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "shared/vxcc/render/camera/VXZoomLevelsForSpeed.h"

// What the navigation auto-zoom reads of the road ahead; the map matcher answers it.
class AutoZoomRoadSource {
 public:
  // Metres to the current advice; 10000 without a route or a current advice.
  virtual int32_t getDistanceToAdvice() = 0;
  // The matched road's category: 'A', 'B' or 'S'.
  virtual char getRoadCategory() = 0;

 protected:
  ~AutoZoomRoadSource() = default;
};

// The zoom of the flat view at a speed below every band of the table, or without a table.
constexpr float kDefaultAutoZoom = 17.5f;

// The ground span the 3D view shows for a road category, the distance to the next advice
// (metres) and the speed (km/h): wider on faster roads, at higher speeds and with the advice
// far ahead. Other categories get 3.
float roadCategorySpan(int32_t adviceDistance, float speedKmh, char category);
// The zoom level that shows that span, within 17.5 to 18.5.
float roadCategoryZoom(int32_t adviceDistance, float speedKmh, char category);

// The speed bands of the flat view's auto-zoom, from the kit's triples: bands with a bound or a
// zoom that is not a number, or whose minimum lies above its maximum, are dropped, and so is a
// band that an earlier one of the input contains (of equal bands the first wins); the zooms are
// clamped into [minZoom, maxZoom]. The bands come sorted by (minimum, maximum), each minimum
// raised to the previous band's maximum so that they do not overlap. Nothing when no band
// remains.
std::optional<std::vector<VXZoomLevelsForSpeed>> speedZoomTable(
    const std::vector<VXZoomLevelsForSpeed>& levels, float minZoom, float maxZoom);
// The zoom of the last band whose minimum the speed (km/h) reaches; kDefaultAutoZoom when none
// does.
float zoomForSpeed(const std::vector<VXZoomLevelsForSpeed>& table, float speedKmh);
