/*
 * Finds, across the compiled Monaco road tiles, the longest element whose first segment has type
 * kPrimary or kFootway, keeps its points in absolute Mercator coordinates, and holds the day
 * style. All of this loads once through the instance() singleton. loaded is true only when the
 * style loaded, the map copy exists and both paths have at least two points. walkAlong turns a
 * path into a dense, jittered sequence of positions that goes forward and back along it.
 */
#pragma once

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/Vec2.h"
#include "shared/vxcc/data/MapAccess.h"
#include "shared/vxcc/data/MapVersionRegistry.h"
#include "shared/vxcc/data/RoadTile.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"

// The longest element of a road type in the compiled Monaco tiles, in Mercator, and the day
// style, loaded once per benchmark process.
struct MonacoWalks {
  static constexpr int kPrimary = 13;
  static constexpr int kFootway = 29;

  std::vector<vec2<double>> longestPrimary;
  std::vector<vec2<double>> longestFootway;
  StyleCollection style;
  bool loaded = false;

  // Built on the first call; callers must check loaded before using the paths or the style.
  static MonacoWalks& instance() {
    static MonacoWalks walks;
    return walks;
  }

 private:
  MonacoWalks() {
    const std::string folder = std::string(YPK_SOURCE_STYLES) + "DayStyle/";
    style.prepareLoad(0, folder, folder + "daystyle.json", 1, 2);
    // Each early return leaves loaded false and the paths empty or partial.
    if (!style.load()) {
      return;
    }
    MonacoMapCopy monaco;
    if (!monaco.available()) {
      return;
    }
    MapVersionRegistry registry;
    MapAccess access(monaco.parameters, 0, registry);
    const RoadAttributeTable attributes = access.getAttributes(0);
    double primaryLength = 0.0;
    double footwayLength = 0.0;
    for (const auto& entry : std::filesystem::directory_iterator(monaco.cacheFolder())) {
      if (entry.path().extension() != ".rng") {
        continue;
      }
      // The tile id is the numeric stem of each .rng cache file name; strtoul yields 0 for a stem
      // that is not a number.
      const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
      const auto tile = access.getRoadTile(0, id, 255, RoadTileDecodeOptions::kElementBoxes);
      if (tile == nullptr) {
        continue;
      }
      for (uint32_t e = 0; e < tile->elements.size(); ++e) {
        // An element's road type is taken from its first segment only.
        const RoadSegment& segment = tile->segments[tile->elements[e].firstSegment];
        const int type = attributes.type(segment.attributeIndex);
        if (type != kPrimary && type != kFootway) {
          continue;
        }
        const MercatorPosition* begin = nullptr;
        const MercatorPosition* end = nullptr;
        tile->getRoadPoints(e, begin, end);
        double length = 0.0;
        // Length is the sum of straight distances between consecutive points. The tile box origin
        // cancels in the differences, so it is added only when points are stored.
        for (const MercatorPosition* p = begin + 1; p < end; ++p) {
          length += std::hypot(static_cast<double>(p->x) - (p - 1)->x,
                               static_cast<double>(p->y) - (p - 1)->y);
        }
        // The references select the primary or the footway record, so one comparison updates
        // whichever type matched; a tie keeps the element found first.
        double& best = type == kPrimary ? primaryLength : footwayLength;
        std::vector<vec2<double>>& points = type == kPrimary ? longestPrimary : longestFootway;
        if (length > best) {
          best = length;
          points.clear();
          for (const MercatorPosition* p = begin; p < end; ++p) {
            // Tile-relative positions are shifted by the tile box origin to absolute coordinates.
            points.push_back({static_cast<double>(p->x) + tile->box.x0,
                              static_cast<double>(p->y) + tile->box.y0});
          }
        }
      }
    }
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
    // Each path segment is cut into steps of about 4 units, at least one; a segment 10 units long
    // gives 2 steps, at 0 and 5. Only segment start points and interior steps are added, so the
    // path's last point never appears.
    const int steps = std::max(1, static_cast<int>(std::hypot(dx, dy) / 4.0));
    for (int s = 0; s < steps; ++s) {
      dense.push_back({path[i - 1].x + dx * s / steps, path[i - 1].y + dy * s / steps});
    }
  }
  // Index i runs over the dense list in rounds, forward on even rounds and backward on odd ones;
  // with 3 dense points the order is 0,1,2,2,1,0,0,1 and so on.
  for (std::size_t i = 0; walk.size() < count; ++i) {
    const std::size_t round = i / dense.size();
    const std::size_t k = round % 2 == 0 ? i % dense.size() : dense.size() - 1 - i % dense.size();
    // The jitter is an integer from −2 to 2; it is added to x and subtracted from y.
    const double jitter = static_cast<double>((i * 7919) % 5) - 2.0;
    walk.push_back({dense[k].x + jitter, dense[k].y - jitter});
  }
  return walk;
}
