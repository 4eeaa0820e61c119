// A roads tree whose ids leave gaps and run past what a segment id can hold, over Monaco's
// tiles. The routing map is one per process: this executable's map is this tree's.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"
#include "tools/mapc/format/TileIndexTreeWriter.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMonaco = 20150413;
constexpr TileBox kWorld{0, 0, 34000000, 34000000};

TEST(RoutingMapTreeIdsTest, TablesFollowTheLargestIdAndIdsPastEighteenBitsAreSkipped) {
  RouterLogFolder log;
  ScratchFolder scratch;
  const char* dataDir = std::getenv("YPK_DATA_DIR");
  const fs::path compiled =
      fs::path(dataDir == nullptr ? "" : dataDir) / "maps" / "v1" / std::to_string(kMonaco);
  const fs::path version = fs::path(scratch.path()) / "v1" / std::to_string(kMonaco);
  fs::create_directories(version);
  fs::copy(compiled / "meta", version / "meta");
  fs::copy(compiled / "cache", version / "cache");

  // Monaco's own tree gives the boxes; the new tree keeps its last tile and adds two ids no
  // segment id can carry.
  std::vector<mapc::TreeItem> items;
  {
    MapVersionRegistry registry;
    VXInitParameters parameters;
    parameters.dataPaths[0] = scratch.path();
    MapAccess access(parameters, 102400, registry);
    std::vector<uint32_t> ids;
    std::vector<TileBox> boxes;
    std::vector<uint8_t> levels;
    access.getRoadsTree(0).queryWithBoxes(kWorld, 5, ids, boxes, levels);
    ASSERT_GE(ids.size(), 2u);
    const std::size_t last = std::max_element(ids.begin(), ids.end()) - ids.begin();
    items.push_back({ids[last], static_cast<uint8_t>(levels[last] & 0x1F), boxes[last]});
    items.push_back({1u << 18, 5, boxes[last]});
    items.push_back({(1u << 18) + 7, 5, boxes[last]});
  }
  writeWholeFile((version / "meta" / "roads").string(), mapc::writeTileIndexTree(items));

  MapVersionRegistry registry;
  VXInitParameters parameters;
  parameters.dataPaths[0] = scratch.path();
  MapAccess access(parameters, 102400, registry);
  std::shared_ptr<CRoutingMap> map =
      CRoutingMap::createInstance(&access, 5, VxRouterInitParameters{});
  ASSERT_TRUE(map->loadFunctionalClasses());
  const RoutingGraphTables& tables = CRoutingMap::tables();
  EXPECT_EQ(tables.tileCount, items[0].id);
  EXPECT_TRUE(tables.isLoaded(items[0].id));
  EXPECT_GT(tables.totalSegments, 0u);
  EXPECT_FALSE(map->loadTile(1u << 18, {}));
  const std::string text = log.text();
  EXPECT_NE(text.find("Roads tree: tile id 262144 skipped"), std::string::npos) << text;
  EXPECT_NE(text.find("Roads tree: tile id 262151 skipped"), std::string::npos) << text;
}

}  // namespace
