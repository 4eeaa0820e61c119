#include "app/map/DefaultRegion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kFallbackZoom = 14.0f;

// The record's number under the key; none when absent or not finite.
std::optional<double> finiteNumber(const CityRecord& city, const char* key) {
  const auto found = city.find(key);
  if (found == city.end()) {
    return std::nullopt;
  }
  const double value = numberValue(found->second);
  return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

TSCoordinateRegion defaultRegion(const std::optional<CityRecord>& city) {
  TSCoordinateRegion region{{0, 0}, kFallbackZoom};
  if (!city) {
    return region;
  }
  region.center.latitude = finiteNumber(*city, "citycenterlatitude").value_or(0);
  region.center.longitude = finiteNumber(*city, "citycenterlongitude").value_or(0);
  const double zoom = finiteNumber(*city, "citymapzoom").value_or(0);
  if (zoom > 0) {
    // A zoom beyond float's range goes on as the largest float: the engine clamps it.
    constexpr double kLargest = std::numeric_limits<float>::max();
    region.zoomLevel = static_cast<float>(std::min(zoom, kLargest));
  }
  return region;
}
