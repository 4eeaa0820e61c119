#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/guidegen/OsmExtract.h"

namespace guidegen {

struct CityRequest {
  std::string name;
  std::string mapCode;  // empty: the city's folder key
};

// Writes DIR/cities.json, DIR/activities.plist and DIR/guides/<id>/articles.json
// for the cities, in argument order. Throws std::runtime_error for a city without
// an administrative boundary of level 8 or a file that cannot be written.
void writeGuide(const Extract& extract, const std::vector<CityRequest>& cities,
                const std::filesystem::path& outputFolder);

}  // namespace guidegen
