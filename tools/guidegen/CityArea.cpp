/*
 * Finds the area a named city covers in an extract. Administrative boundaries of levels 8, 7 and 6
 * are tried in turn, and only when none matches are the place nodes of that name ranked and the
 * best one turned into a 64-point circle polygon. Each result carries a text saying where it came
 * from.
 */
#include "tools/guidegen/CityArea.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace guidegen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadiusMetres = 6371008.8;
constexpr int kCirclePoints = 64;

// The comparison is strict, so among boundaries with equally many rings the first in extract order
// wins. Returns null when none has both the level and the exact name.
const Boundary* boundaryOfLevel(const Extract& extract, const std::string& name, int level) {
  const Boundary* found = nullptr;
  for (const auto& boundary : extract.boundaries) {
    if (boundary.adminLevel == level && boundary.name == name &&
        (found == nullptr || boundary.rings.size() > found->rings.size())) {
      found = &boundary;
    }
  }
  return found;
}

// Gives city 0, town 1 and village 2. Any other kind gets 3, the index std::find returns at the
// table's end, and a lower rank wins.
int placeRank(const std::string& kind) {
  static const char* const kRanked[] = {"city", "town", "village"};
  const auto* found = std::find(std::begin(kRanked), std::end(kRanked), kind);
  return static_cast<int>(found - std::begin(kRanked));
}

Boundary circleAround(const Place& place) {
  // The box starts inverted so that the first point sets both corners.
  Boundary circle{place.name, 0, {{}}, {180, 90}, {-180, -90}};
  // For 2000 m this is about 0.018 degrees. The longitude span widens by 1/cos(latitude), doubling
  // at 60 degrees, so the circle stays round on the ground.
  const double latitudeSpan = kPlaceRadiusMetres / kEarthRadiusMetres * 180 / kPi;
  const double longitudeSpan = latitudeSpan / std::cos(place.position.lat * kPi / 180);
  for (int i = 0; i < kCirclePoints; ++i) {
    const double angle = 2 * kPi * i / kCirclePoints;
    const LonLat point{place.position.lon + longitudeSpan * std::cos(angle),
                       place.position.lat + latitudeSpan * std::sin(angle)};
    circle.rings.front().push_back(point);
    circle.southWest = {std::min(circle.southWest.lon, point.lon),
                        std::min(circle.southWest.lat, point.lat)};
    circle.northEast = {std::max(circle.northEast.lon, point.lon),
                        std::max(circle.northEast.lat, point.lat)};
  }
  return circle;
}

}  // namespace

CityArea findCityArea(const Extract& extract, const std::string& name) {
  for (const int level : {8, 7, 6}) {
    if (const Boundary* boundary = boundaryOfLevel(extract, name, level)) {
      return {*boundary, "administrative boundary of level " + std::to_string(level)};
    }
  }
  const Place* best = nullptr;
  for (const auto& place : extract.places) {
    if (place.name == name && (best == nullptr || placeRank(place.kind) < placeRank(best->kind))) {
      best = &place;
    }
  }
  if (best != nullptr) {
    // Reads, for example, "place=town node 42 with a radius of 2000 m".
    return {circleAround(*best), "place=" + best->kind + " node " + std::to_string(best->osmId) +
                                     " with a radius of " +
                                     std::to_string(static_cast<int>(kPlaceRadiusMetres)) + " m"};
  }
  throw std::runtime_error(
      "no administrative boundary of level 8, 7 or 6 and no place node named \"" + name + "\"");
}

}  // namespace guidegen
