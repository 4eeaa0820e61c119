#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "tests/shared/vxcc/render/DecodedRoadTiles.h"

// One road element of a map version with the texts its first segment names, read from the
// version's text buckets: how the label tests find streets by their names and references in
// the data instead of at places typed in.
struct NamedRoad {
  int32_t code = 0;
  std::string name;
  // The reference as the data gives it ("A 8"), empty without one.
  std::string reference;
  double length = 0.0;
  std::vector<vec2<double>> points;

  // The point halfway along the element.
  vec2<double> middle() const {
    double left = length / 2.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
      const vec2<double> a = points[i - 1];
      const vec2<double> b = points[i];
      const double segment = std::hypot(b.x - a.x, b.y - a.y);
      if (segment >= left && segment > 0.0) {
        return {a.x + (b.x - a.x) * left / segment, a.y + (b.y - a.y) * left / segment};
      }
      left -= segment;
    }
    return points.empty() ? vec2<double>{0.0, 0.0} : points.back();
  }
};

// Every road element of the version with a name or a reference.
inline std::vector<NamedRoad> namedRoads(MapAccess& access,
                                         const std::filesystem::path& cacheFolder) {
  const RoadAttributeTable attributes = access.getAttributes(0);
  const auto readText = [&access](uint32_t id) {
    std::array<char, 1024> buffer{};
    bool started = false;
    if ((id & 0xFFFFF) == 0 ||
        !access.readTextBucket(0, id, 255, buffer.data(), buffer.size(), started)) {
      return std::string();
    }
    buffer.back() = '\0';
    return std::string(buffer.data());
  };
  std::vector<NamedRoad> roads;
  forEachDecodedRoadTile(access, cacheFolder, [&](const RoadTile& tile) {
    for (uint32_t e = 0; e < tile.elements.size(); ++e) {
      const uint32_t first = tile.elements[e].firstSegment;
      if (first >= tile.segments.size()) {
        continue;
      }
      const RoadSegment& segment = tile.segments[first];
      NamedRoad road;
      road.name = readText(segment.valueA);
      road.reference = readText(segment.valueB);
      if (road.name.empty() && road.reference.empty()) {
        continue;
      }
      road.code = attributes.contains(segment.attributeIndex)
                      ? static_cast<int32_t>(attributes.type(segment.attributeIndex))
                      : -1;
      const MercatorPosition* begin = nullptr;
      const MercatorPosition* end = nullptr;
      tile.getRoadPoints(e, begin, end);
      road.length = roadLength(begin, end);
      for (const MercatorPosition* p = begin; p != nullptr && p < end; ++p) {
        road.points.push_back(
            {static_cast<double>(p->x) + tile.box.x0, static_cast<double>(p->y) + tile.box.y0});
      }
      if (road.points.size() >= 2) {
        roads.push_back(std::move(road));
      }
    }
  });
  return roads;
}

// The longest element matching `keep`, or null.
template <typename Keep>
const NamedRoad* longestNamedRoad(const std::vector<NamedRoad>& roads, Keep&& keep) {
  const NamedRoad* best = nullptr;
  for (const NamedRoad& road : roads) {
    if (keep(road) && (best == nullptr || road.length > best->length)) {
      best = &road;
    }
  }
  return best;
}
