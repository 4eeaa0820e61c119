/*
 * Parses a whitespace-separated fixture found under the directory named by YPK_DATA_DIR. An "area"
 * record gives an id, a ring count, each ring's size and then all points; a "road" record gives an
 * id, a oneway flag, a point count and the points. Any other word skips the rest of its line. A
 * missing variable, a read failure, a ring count of zero or less, or a ring size above 65535 all
 * give an empty MonacoShapes.
 */
#include "tests/shared/vxcc/base/geometry/MonacoShapes.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Reads count x, y pairs and stops at the first failure, keeping the points already appended.
bool readPoints(std::istream& in, std::size_t count, std::vector<vec2<int>>& out) {
  for (std::size_t i = 0; i < count; ++i) {
    int x = 0;
    int y = 0;
    if (!(in >> x >> y)) {
      return false;
    }
    out.emplace_back(x, y);
  }
  return true;
}

}  // namespace

MonacoShapes loadMonacoShapes() {
  const char* dataDir = std::getenv("YPK_DATA_DIR");
  if (dataDir == nullptr) {
    return {};
  }
  // If the file does not open, the first read fails and the empty shapes are returned.
  std::ifstream in(std::string(dataDir) + "/shapes/monaco.txt");
  MonacoShapes shapes;
  std::string word;
  while (in >> word) {
    if (word == "area") {
      MonacoArea area;
      int rings = 0;
      if (!(in >> area.id >> rings) || rings <= 0) {
        return {};
      }
      std::size_t total = 0;
      for (int r = 0; r < rings; ++r) {
        unsigned size = 0;
        // The 65535 limit keeps each size within the uint16_t it is stored in.
        if (!(in >> size) || size > 65535) {
          return {};
        }
        area.ringSizes.push_back(static_cast<std::uint16_t>(size));
        total += size;
      }
      if (!readPoints(in, total, area.points)) {
        return {};
      }
      shapes.areas.push_back(std::move(area));
    } else if (word == "road") {
      MonacoRoad road;
      int oneway = 0;
      std::size_t count = 0;
      if (!(in >> road.id >> oneway >> count) || !readPoints(in, count, road.points)) {
        return {};
      }
      road.oneway = oneway != 0;
      shapes.roads.push_back(std::move(road));
    } else {
      std::string rest;
      std::getline(in, rest);  // header and comment lines
    }
  }
  return shapes;
}

// Subtracts the minimum x and minimum y separately, so the lower bounds become 0 and areas and
// orientation stay the same.
MonacoArea relativeToMinimumCorner(const MonacoArea& area) {
  int minX = INT_MAX;
  int minY = INT_MAX;
  for (const vec2<int>& p : area.points) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
  }
  MonacoArea moved = area;
  for (vec2<int>& p : moved.points) {
    p = {p.x - minX, p.y - minY};
  }
  return moved;
}
