// The sea of an extract's box from hand-made coastline: cut at the box whatever sides it
// crosses, closed on the water side, with islands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/mapc/compile/SeaPolygon.h"

namespace {

using mapc::MapFeatures;
using mapc::OsmLocation;

// Positions on a grid over the box, which spans 0..10 both ways (north up); outside points
// stand for coastline kept past the box, as extracts cut by ways keep it.
OsmLocation at(double x, double y) {
  return {static_cast<int32_t>(std::lround((7.40 + x * 0.004) * 1e7)),
          static_cast<int32_t>(std::lround((43.70 + y * 0.004) * 1e7))};
}

using Points = std::vector<std::pair<double, double>>;

struct Case {
  const char* name;
  // Coastline ways, land on their left; a way whose first and last points are equal closes.
  std::vector<Points> ways;
  Points sea;
  Points land;
};

MapFeatures extract(const std::vector<Points>& ways) {
  MapFeatures features;
  features.hasBox = true;
  features.boxMin = at(0, 0);
  features.boxMax = at(10, 10);
  int64_t nextNode = 1;
  for (const Points& points : ways) {
    mapc::MapWay way;
    way.id = static_cast<int64_t>(features.ways.size()) + 1;
    way.tags.entries = {{"natural", "coastline"}};
    const int64_t firstNode = nextNode;
    for (size_t i = 0; i < points.size(); ++i) {
      const bool closes = i + 1 == points.size() && points.size() > 1 && points[i] == points[0];
      way.nodeIds.push_back(closes ? firstNode : nextNode++);
      way.locations.push_back(at(points[i].first, points[i].second));
    }
    features.ways.push_back(std::move(way));
  }
  return features;
}

// Even-odd over all rings, as the renderer and the elevation grid fill them.
bool inside(const std::vector<std::vector<OsmLocation>>& rings, OsmLocation p) {
  bool in = false;
  for (const auto& ring : rings) {
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const OsmLocation a = ring[i];
      const OsmLocation b = ring[j];
      if ((a.lat > p.lat) != (b.lat > p.lat) &&
          p.lon < a.lon + (static_cast<double>(b.lon) - a.lon) * (p.lat - a.lat) /
                              (static_cast<double>(b.lat) - a.lat)) {
        in = !in;
      }
    }
  }
  return in;
}

TEST(SeaPolygonTest, TheBoxCutsTheCoastlineOnAnySidesAndTheWaterSideIsFilled) {
  const Case cases[] = {
      {"a headland through the south side",
       {{{7, -2}, {7, 6}, {3, 6}, {3, -2}}},
       {{1, 5}, {9, 9}, {5, 8}, {9, 1}, {1, 1}},
       {{5, 3}, {5, 1}, {4, 5}}},
      {"a bay in the south-west corner, over two sides",
       {{{-3, 4}, {4, 4}, {4, -3}}},
       {{2, 2}, {0.5, 3.5}, {3.5, 0.5}},
       {{6, 6}, {6, 2}, {2, 6}, {9, 9}}},
      {"a channel to the north, over three sides in two parts",
       {{{-2, 2}, {5, 2}, {5, 12}, {7, 12}, {7, 5}, {12, 5}}},
       {{6, 8}, {2, 1}, {9, 3}, {6, 3}, {6, 9.9}},
       {{2, 5}, {9, 8}, {0.5, 9.5}}},
      {"a coastline in two ways, with an island off it",
       {{{12, 3}, {5, 3}}, {{5, 3}, {-2, 3}}, {{7, 6}, {8, 6}, {8, 7}, {7, 7}, {7, 6}}},
       {{5, 5}, {9, 9}, {6.5, 6.5}},
       {{5, 1}, {7.5, 6.5}}},
      {"an island whose coast the box cuts",
       {{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}, {-5, -5}}},
       {{8, 8}, {2, 8}, {8, 2}},
       {{2, 2}, {4.5, 0.5}}},
      {"islands alone",
       {{{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}}},
       {{1, 1}, {8, 8}, {3, 5}},
       {{3, 3}}},
      {"loose ends inside the box", {{{0.3, 4}, {9.7, 4}}}, {{5, 2}, {0.1, 1}}, {{5, 7}, {9.9, 9}}},
      {"coastline outside the box", {{{12, 2}, {12, 8}}}, {}, {{5, 5}}},
  };
  for (const Case& c : cases) {
    size_t unusable = 9;
    const auto rings = mapc::seaRings(extract(c.ways), unusable);
    EXPECT_EQ(unusable, 0u) << c.name;
    for (const auto& [x, y] : c.sea) {
      EXPECT_TRUE(inside(rings, at(x, y))) << c.name << ": sea at " << x << "," << y;
    }
    for (const auto& [x, y] : c.land) {
      EXPECT_FALSE(inside(rings, at(x, y))) << c.name << ": land at " << x << "," << y;
    }
    // Nothing reaches past the box.
    for (const auto& ring : rings) {
      for (const OsmLocation& p : ring) {
        EXPECT_TRUE(p.lon >= at(0, 0).lon && p.lon <= at(10, 10).lon && p.lat >= at(0, 0).lat &&
                    p.lat <= at(10, 10).lat)
            << c.name;
      }
    }
  }
}

TEST(SeaPolygonTest, NoBoxNoSea) {
  MapFeatures features = extract({{{-2, 2}, {12, 2}}});
  features.hasBox = false;
  size_t unusable = 0;
  EXPECT_TRUE(mapc::seaRings(features, unusable).empty());
}

}  // namespace
