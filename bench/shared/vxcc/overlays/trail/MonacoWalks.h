#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/render/LongestRoad.h"

// The longest element of a road type in the compiled Monaco tiles, in Mercator, and the day
// style, loaded once per benchmark process.
struct MonacoWalks {
  static constexpr int kPrimary = 13;
  static constexpr int kFootway = 29;

  std::vector<vec2<double>> longestPrimary;
  std::vector<vec2<double>> longestFootway;
  StyleCollection style;
  bool loaded = false;

  static MonacoWalks& instance() {
    static MonacoWalks walks;
    return walks;
  }

 private:
  MonacoWalks() {
    const std::string folder = std::string(YPK_SOURCE_STYLES) + "DayStyle/";
    style.prepareLoad(0, folder, folder + "daystyle.json", 1, 2);
    if (!style.load()) {
      return;
    }
    MonacoMapCopy monaco;
    if (!monaco.available()) {
      return;
    }
    MapVersionRegistry registry;
    MapAccess access(monaco.parameters, 0, registry);
    longestPrimary = longestRoad(access, monaco.cacheFolder(), kPrimary);
    longestFootway = longestRoad(access, monaco.cacheFolder(), kFootway);
    loaded = longestPrimary.size() >= 2 && longestFootway.size() >= 2;
  }
};

// A walk of `count` positions along the footway there and back, a little off each time,
// the way a pedestrian's fixes arrive.
inline std::vector<vec2<double>> walkAlong(const std::vector<vec2<double>>& path,
                                           std::size_t count) {
  std::vector<vec2<double>> walk;
  std::vector<vec2<double>> dense;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const double dx = path[i].x - path[i - 1].x;
    const double dy = path[i].y - path[i - 1].y;
    const int steps = std::max(1, static_cast<int>(std::hypot(dx, dy) / 4.0));
    for (int s = 0; s < steps; ++s) {
      dense.push_back({path[i - 1].x + dx * s / steps, path[i - 1].y + dy * s / steps});
    }
  }
  for (std::size_t i = 0; walk.size() < count; ++i) {
    const std::size_t round = i / dense.size();
    const std::size_t k = round % 2 == 0 ? i % dense.size() : dense.size() - 1 - i % dense.size();
    const double jitter = static_cast<double>((i * 7919) % 5) - 2.0;
    walk.push_back({dense[k].x + jitter, dense[k].y - jitter});
  }
  return walk;
}
