#pragma once

#include <string>

#include "tools/guidegen/OsmExtract.h"

namespace guidegen {

// The radius of the circle that stands for a city known only by its place node.
inline constexpr double kPlaceRadiusMetres = 2000;

// The area a city's guide covers, and what it was taken from in words.
struct CityArea {
  Boundary boundary;
  std::string source;
};

// The area of the city named `name`: its administrative boundary of level 8, else of level
// 7, else of level 6 (independent cities are often one of those), else a circle of
// kPlaceRadiusMetres around a place node of that name (a city before a town before a
// village before any other place). Among boundaries of one level, the one with the most
// rings. Throws std::runtime_error when the extract holds none of these.
CityArea findCityArea(const Extract& extract, const std::string& name);

}  // namespace guidegen
