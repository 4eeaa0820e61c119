// The heat map's box test and its collection of places from Monaco's place tiles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/overlays/heatmap/HeatMapPoints.h"
#include "shared/vxcc/overlays/reach/DriveHullOverlay.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"

namespace {

// Component mask with every bit set, passed to both getPOITile and collectHeatPoints.
constexpr uint8_t kAllComponents = 255;

// The box is the view grown by a tenth of each half size, 100 in x and 50 in y, so 10,000..12,000
// becomes 9,900..12,100; heatMapBoxChanged returns true when it sets the box and false when the
// view leaves it as it is.
TEST(HeatMapBoxTest, TheBoxFollowsTheViewWithATenthOfMargin) {
  // A view 2,000 × 1,000 units about (11,000, 20,500): half sizes 1,000 and 500.
  const MercatorBox view{10000, 20000, 12000, 21000};
  HeatMapBox box;
  ASSERT_TRUE(heatMapBoxChanged(box, view, 11000.0, 20500.0));
  EXPECT_EQ(box.minX, 9900);
  EXPECT_EQ(box.minY, 19950);
  EXPECT_EQ(box.maxX, 12100);
  EXPECT_EQ(box.maxY, 21050);
  EXPECT_FALSE(heatMapBoxChanged(box, view, 11000.0, 20500.0));

  struct Case {
    const char* name;
    int32_t dx;
    int32_t dy;
    int32_t grow;  // on every side
    bool changed;
  };
  // A shift of 90 keeps the view 10 inside the box, while one of 100 makes an edge meet it and
  // counts as a change; growing by 100 meets it too. Shrinking by 30 keeps the box, by 200, a
  // fifth of the half width 1,000, it changes.
  for (const Case& c : {Case{"within the margin", 90, -40, 0, false},
                        Case{"right edge reaches the box", 100, 0, 0, true},
                        Case{"bottom edge reaches the box", 0, 50, 0, true},
                        Case{"left edge reaches the box", -100, 0, 0, true},
                        Case{"zoomed out past the margin", 0, 0, 100, true},
                        Case{"zoomed in a little", 0, 0, -30, false},
                        Case{"zoomed in to a fifth inside", 0, 0, -200, true}}) {
    SCOPED_TRACE(c.name);
    // Each case starts from a copy so that no case moves another's box.
    HeatMapBox moved = box;
    const MercatorBox next{view.minX + c.dx - c.grow, view.minY + c.dy - c.grow,
                           view.maxX + c.dx + c.grow, view.maxY + c.dy + c.grow};
    EXPECT_EQ(heatMapBoxChanged(moved, next, 11000.0 + c.dx, 20500.0 + c.dy), c.changed);
  }
  // The first update after a switch: the box's minimum x is 0.
  HeatMapBox reset = box;
  reset.minX = 0;
  // A minimum x of 0 forces a change even though the view has not moved.
  EXPECT_TRUE(heatMapBoxChanged(reset, view, 11000.0, 20500.0));
}

// setHeatMap sets heatMapOn and the filter at once, but heatMapShown only becomes true at the next
// updateHeatMap.
TEST(HeatMapSwitchTest, TheHostsSwitchWaitsForTheNextUpdateWhichRebuildsAtOnce) {
  DriveHullOverlay overlay;
  VXViewState view;
  view.zoom = 15.0f;
  view.centerX = 11000.0;
  view.centerY = 20500.0;
  view.visibleAreas[0] = {10000, 20000, 12000, 21000};
  overlay.setHeatMap(true, 1, {5, 9}, false);
  EXPECT_TRUE(overlay.heatMapOn());
  EXPECT_EQ(overlay.heatMapFilter(), (std::vector<int>{5, 9}));
  EXPECT_FALSE(overlay.heatMapShown());

  // The view has not moved since the box was last set, yet the first update rebuilds.
  overlay.updateHeatMap(view);
  EXPECT_TRUE(overlay.heatMapShown());
  EXPECT_EQ(overlay.heatMapBox().minX, 9900);
  EXPECT_EQ(overlay.heatMapBox().maxY, 21050);
  // Reads and clears the tile's dirty flag under its lock, so each call tells whether a rebuild
  // happened since the previous call.
  const auto rebuilt = [&overlay] {
    std::lock_guard guard(overlay.heatMapTile().lock);
    return std::exchange(overlay.heatMapTile().dirty, false);
  };
  EXPECT_TRUE(rebuilt());
  overlay.updateHeatMap(view);
  // Same view, so no rebuild.
  EXPECT_FALSE(rebuilt());
  // Switched again at zoom 10: applied, but nothing is built outside the zooms.
  overlay.setHeatMap(true, 1, {5}, false);
  view.zoom = 10.0f;
  overlay.updateHeatMap(view);
  EXPECT_TRUE(overlay.heatMapShown());
  // Drains the flag left by the switch so the next check sees only the second zoom-10 update.
  rebuilt();
  overlay.updateHeatMap(view);
  EXPECT_FALSE(rebuilt());
  // At zoom 12 the same view builds again.
  view.zoom = 12.0f;
  overlay.updateHeatMap(view);
  EXPECT_TRUE(rebuilt());

  // Switching off also waits: the heat map stays shown until the next update, which turns it off
  // and leaves no legend font.
  overlay.setHeatMap(false, 1, {5}, true);
  EXPECT_TRUE(overlay.heatMapShown());
  overlay.updateHeatMap(view);
  EXPECT_FALSE(overlay.heatMapShown());
  EXPECT_FALSE(overlay.heatMapOn());
  EXPECT_EQ(overlay.legendFont(), nullptr);
}

class HeatPointsTest : public ::testing::Test {
 protected:
  // Needs the compiled Monaco data; each .spt file in its cache folder is a place tile named by
  // its id. Every place read with all components becomes a weight-1 point under its category, the
  // expected data the collector must match.
  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    access = std::make_unique<MapAccess>(monaco.parameters, 64u << 20, registry);
    for (const auto& entry : std::filesystem::directory_iterator(monaco.cacheFolder())) {
      if (entry.path().extension() != ".spt") {
        continue;
      }
      const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
      const auto tile = access->getPOITile(0, id, kAllComponents, 0);
      ASSERT_NE(tile, nullptr);
      for (const POIRecord& place : tile->pois) {
        places[place.category].push_back({place.x, place.y, 1});
      }
    }
    ASSERT_FALSE(places.empty());
  }

  // Orders by x then y so two collections compare regardless of the order they were gathered in.
  static std::vector<HeatPoint> sorted(std::vector<HeatPoint> points) {
    std::sort(points.begin(), points.end(), [](const HeatPoint& a, const HeatPoint& b) {
      return std::pair(a.x, a.y) < std::pair(b.x, b.y);
    });
    return points;
  }
  // Equal sizes and, pairwise, equal x, y and weight.
  static bool same(const std::vector<HeatPoint>& a, const std::vector<HeatPoint>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const HeatPoint& p, const HeatPoint& q) {
             return p.x == q.x && p.y == q.y && p.weight == q.weight;
           });
  }

  MonacoMapCopy monaco;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
  std::map<uint16_t, std::vector<HeatPoint>> places;
};

TEST_F(HeatPointsTest, ThePlacesOfTheFilterInsideTheBoxEndsIncluded) {
  // The two most frequent categories, over the west half of the data and over all of it.
  std::vector<std::pair<std::size_t, uint16_t>> counts;
  for (const auto& [code, list] : places) {
    counts.push_back({list.size(), code});
  }
  // Sorting (count, code) pairs in reverse puts the most frequent category first, with ties going
  // to the larger code.
  std::sort(counts.rbegin(), counts.rend());
  const TileBox extent = MonacoMapCopy::box();
  const uint16_t first = counts[0].second;
  const uint16_t second = counts[1].second;
  // The full extent and its west half; the expected points are those of the two categories, with
  // both bounds of the box inclusive.
  for (const HeatMapBox& box :
       {HeatMapBox{extent.x0, extent.y0, extent.x1, extent.y1},
        HeatMapBox{extent.x0, extent.y0, (extent.x0 + extent.x1) / 2, extent.y1}}) {
    std::vector<HeatPoint> expected;
    for (const uint16_t code : {first, second}) {
      for (const HeatPoint& place : places[code]) {
        if (place.x >= box.minX && place.x <= box.maxX && place.y >= box.minY &&
            place.y <= box.maxY) {
          expected.push_back(place);
        }
      }
    }
    std::vector<HeatPoint> points;
    // A filter repeats and carries codes no place has.
    EXPECT_TRUE(collectHeatPoints(*access, 0, box, {first, -1, second, first, 70000, 65536},
                                  kAllComponents, points));
    // The results equal the expected points exactly, so repeated codes add no duplicates and -1,
    // 65536 and 70000 add nothing.
    EXPECT_TRUE(same(sorted(points), sorted(expected)));
    EXPECT_FALSE(points.empty());
  }

  // A place on the box's corner counts.
  const HeatPoint corner = places[first].front();
  std::vector<HeatPoint> points;
  EXPECT_TRUE(collectHeatPoints(*access, 0, {corner.x, corner.y, corner.x, corner.y}, {first},
                                kAllComponents, points));
  EXPECT_TRUE(std::any_of(points.begin(), points.end(), [&corner](const HeatPoint& p) {
    return p.x == corner.x && p.y == corner.y;
  }));
}

TEST_F(HeatPointsTest, NothingToMatchIsCompleteAndAMissingTileIsNot) {
  const TileBox extent = MonacoMapCopy::box();
  const HeatMapBox box{extent.x0, extent.y0, extent.x1, extent.y1};
  const uint16_t code = places.begin()->first;
  // Without a tile on disk the answer is incomplete (its download is the engine test's); an
  // empty filter or one of codes past 16 bits reads no tile and is complete.
  std::string removed;
  for (const auto& entry : std::filesystem::directory_iterator(monaco.cacheFolder())) {
    if (entry.path().extension() == ".spt") {
      removed = entry.path().filename();
      break;
    }
  }
  // The first .spt file found is deleted, leaving one tile of the data unreadable.
  ASSERT_TRUE(std::filesystem::remove(monaco.cacheFolder() + removed));
  std::vector<HeatPoint> points;
  EXPECT_TRUE(collectHeatPoints(*access, 0, box, {}, kAllComponents, points));
  EXPECT_TRUE(collectHeatPoints(*access, 0, box, {-1, 65536, 70000}, kAllComponents, points));
  // Neither complete call added any point.
  EXPECT_TRUE(points.empty());
  // A filter with a category that has places reports false, since one of the tiles it needs is
  // gone.
  EXPECT_FALSE(collectHeatPoints(*access, 0, box, {code}, kAllComponents, points));
}

}  // namespace
