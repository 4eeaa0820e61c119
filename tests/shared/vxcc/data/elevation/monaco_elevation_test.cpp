// Monaco's compiled heights read through the engine's map access over a copy of the Monaco
// data: the map compiler's spot heights at their samples, and sea level along the coast.

#include <gtest/gtest.h>
#include <json/json.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/tools/mapc/MonacoManifest.h"

namespace {

constexpr uint8_t kRenderer = 1;
constexpr uint16_t kSea = 1012;

using monaco_manifest::SpotHeight;

class MonacoElevationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    Json::Value manifest;
    ASSERT_TRUE(monaco_manifest::read(manifest));
    spots = monaco_manifest::spotHeights(manifest);
    ASSERT_FALSE(spots.empty());

    access = std::make_unique<MapAccess>(monaco.parameters, 102400, registry);
    ASSERT_EQ(access->currentVersion(), MonacoMapCopy::kVersion);
  }

  // The engine's height query, which never downloads here: the tiles are on the device.
  float heightAt(double x, double y) {
    return access->elevationManager().getElevation(x, y, ElevationManager::kQueryLevel,
                                                   ElevationManager::kAllComponents, false);
  }

  MonacoMapCopy monaco;
  std::vector<SpotHeight> spots;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
};

TEST_F(MonacoElevationTest, EverySpotHeightIsReadAtItsSampleRoundedTo4Metres) {
  // Spot heights sharing a sample give it their mean.
  std::map<std::pair<int, int>, std::pair<double, int>> samples;
  for (const SpotHeight& spot : spots) {
    auto& [sum, count] = samples[{spot.sample.x, spot.sample.y}];
    sum += spot.metres;
    ++count;
  }
  for (const auto& [sample, heights] : samples) {
    const double mean = heights.first / heights.second;
    EXPECT_EQ(heightAt(sample.first, sample.second),
              4.0f * static_cast<float>(std::lround(mean / 4)))
        << sample.first << "," << sample.second << " of " << heights.second << " spot heights";
  }
}

// A coast point reads between the sea samples (0 m) and the land samples around it, so only
// those whose four samples all lie at sea read 0; the coast must hold such points away from
// every spot height, and none of them may read below sea level.
TEST_F(MonacoElevationTest, CoastPointsFarFromSpotHeightsReadSeaLevel) {
  std::vector<uint32_t> ids;
  access->getShapesTree(0).query(MonacoMapCopy::box(), 1, 31, ids);
  ASSERT_FALSE(ids.empty());
  int farPoints = 0;
  int atSeaLevel = 0;
  for (const uint32_t id : ids) {
    const std::shared_ptr<ShapeTile> tile = access->getShapeTile(0, id, kRenderer);
    ASSERT_NE(tile, nullptr) << id;
    const auto range = tile->featureIndex.find(kSea);
    if (range == tile->featureIndex.end()) {
      continue;
    }
    for (int32_t p = range->second.firstPolygon;
         p < range->second.firstPolygon + range->second.polygonCount; ++p) {
      const ShapePolygon& polygon = tile->polygons[static_cast<size_t>(p)];
      int32_t point = polygon.firstPoint;
      for (const int16_t size : polygon.ringSizes) {
        for (int32_t i = 0; i < size; ++i, ++point) {
          const MercatorPosition local = tile->points[static_cast<size_t>(point)];
          const MercatorPosition at{local.x + tile->box.x0, local.y + tile->box.y0};
          bool nearSpotHeight = false;
          for (const SpotHeight& spot : spots) {
            nearSpotHeight = nearSpotHeight || mercatorDistanceMeters(at, spot.position) <= 100 ||
                             mercatorDistanceMeters(at, spot.sample) <= 100;
          }
          if (nearSpotHeight) {
            continue;
          }
          const float metres = heightAt(at.x, at.y);
          EXPECT_GE(metres, 0.0f) << "tile " << id << " at " << at.x << "," << at.y;
          ++farPoints;
          atSeaLevel += metres == 0.0f ? 1 : 0;
        }
      }
    }
  }
  EXPECT_GT(farPoints, 0);
  EXPECT_GT(atSeaLevel, 0) << "of " << farPoints << " coast points";
}

}  // namespace
