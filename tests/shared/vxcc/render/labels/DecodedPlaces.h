#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/POITile.h"

// The places of a map version's POI tiles, as decoded: how the place layout tests find their
// places in the data rather than at places typed in.
struct DecodedPlace {
  uint16_t category = 0;
  int32_t x = 0;
  int32_t y = 0;
  std::string name;
};

inline std::vector<DecodedPlace> decodedPlaces(MapAccess& access,
                                               const std::filesystem::path& cacheFolder) {
  std::vector<DecodedPlace> places;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(cacheFolder, error)) {
    if (entry.path().extension() != ".spt") {
      continue;
    }
    const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
    const auto tile = access.getPOITile(0, id, 255, 0);
    if (tile == nullptr) {
      continue;
    }
    for (const POIRecord& poi : tile->pois) {
      places.push_back({poi.category, poi.x, poi.y, poi.name});
    }
  }
  return places;
}

// The centre of the square of `side` Mercator units holding the most places that `counts`
// accepts, and how many it holds.
inline std::pair<vec2<double>, int> densestPlaces(
    const std::vector<DecodedPlace>& places, double side,
    const std::function<bool(const DecodedPlace&)>& counts) {
  // Quarter cells, summed over windows of four by four.
  const double cell = side / 4.0;
  std::map<std::pair<int64_t, int64_t>, int> cells;
  for (const DecodedPlace& place : places) {
    if (counts(place)) {
      ++cells[{static_cast<int64_t>(std::floor(place.x / cell)),
               static_cast<int64_t>(std::floor(place.y / cell))}];
    }
  }
  std::pair<vec2<double>, int> best{{0.0, 0.0}, 0};
  for (const auto& [corner, unused] : cells) {
    int sum = 0;
    for (int64_t dx = 0; dx < 4; ++dx) {
      for (int64_t dy = 0; dy < 4; ++dy) {
        const auto found = cells.find({corner.first + dx, corner.second + dy});
        sum += found != cells.end() ? found->second : 0;
      }
    }
    if (sum > best.second) {
      best = {{(static_cast<double>(corner.first) + 2.0) * cell,
               (static_cast<double>(corner.second) + 2.0) * cell},
              sum};
    }
  }
  return best;
}
