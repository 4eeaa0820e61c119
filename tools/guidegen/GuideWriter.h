#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/guidegen/CityArea.h"
#include "tools/guidegen/OsmExtract.h"

namespace guidegen {

struct CityRequest {
  std::string name;
  std::string mapCode;  // empty: the city's folder key
};

// Writes the guide the guide service serves, for the cities in argument order (ids
// "1", "2", ...): DIR/cities.json, DIR/activities.plist, DIR/pickers.json, and per
// city DIR/guides/<id>/{articles.json,html.zip,dates.json}, the spot pictures in
// DIR/upload/<Key>/iphone/, six previews in DIR/media/previews/, and each activity's map
// marker in DIR/markers/<activity id>.png (see MarkerImages.h). Answers each city's
// area (see findCityArea) in argument order. Throws std::runtime_error, before writing
// anything, for a city without an area, and for a file that cannot be written.
std::vector<CityArea> writeGuide(const Extract& extract, const std::vector<CityRequest>& cities,
                                 const std::filesystem::path& outputFolder);

}  // namespace guidegen
