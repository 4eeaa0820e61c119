#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "shared/vxcc/data/formats/TileBox.h"

namespace mapc {

struct MercatorPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const MercatorPoint&, const MercatorPoint&) = default;
};

// Polygons on the Mercator grid that answer which of them holds a point; each carries a
// value of its owner's choosing.
class AreaIndex {
 public:
  // `order` breaks ties between polygons of equal area: the lower one wins.
  void add(std::vector<std::vector<MercatorPoint>> rings, int64_t value, int order = 0);
  // The value of the smallest polygon (by area) holding the point, or `none`; with
  // `accept`, only among the polygons whose value it accepts.
  int64_t smallestContaining(MercatorPoint point, int64_t none,
                             const std::function<bool(int64_t)>& accept = {}) const;
  bool empty() const { return polygons_.empty(); }

 private:
  // A ring edge from `a` to `b`, the point before `a` on its ring.
  struct Edge {
    MercatorPoint a;
    MercatorPoint b;
  };
  // The box is cut into bands of equal height; each band lists the edges that reach into
  // it, so a point's ray meets only the edges of its own band, and a country or state
  // with a hundred thousand points costs a road a few dozen edge tests.
  struct Polygon {
    TileBox box;
    double area = 0;
    int64_t value = 0;
    int order = 0;
    int64_t bandCount = 1;
    std::vector<uint32_t> bandStarts;  // band b's edges: [bandStarts[b], bandStarts[b + 1])
    std::vector<Edge> bandEdges;
  };
  static int64_t bandOf(const Polygon& polygon, int32_t y);
  static void indexEdges(Polygon& polygon, const std::vector<std::vector<MercatorPoint>>& rings);
  static bool contains(const Polygon& polygon, MercatorPoint point);

  std::vector<Polygon> polygons_;
};

// Twice the signed area of a ring (counter-clockwise positive in x-east, y-up terms).
double doubledRingArea(const std::vector<MercatorPoint>& ring);

// The area centroid of the rings (holes subtract); the first point for degenerate rings.
MercatorPoint ringsCentroid(const std::vector<std::vector<MercatorPoint>>& rings);

}  // namespace mapc
