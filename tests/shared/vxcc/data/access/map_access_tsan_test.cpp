// Map access read from several threads at once, as the renderer, router, matcher and
// search do: the one-time loads of a slot's meta files and the tile and text fetches.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// Four reader threads share one MapAccess built over a copy of the compiled Monaco version. The
// shapes and attributes meta files are moved aside before construction, so each thread's first
// load of them happens while the others are reading. Each reader queries the shapes tree, fetches
// a road tile and reads up to eight of its texts. Meanwhile, the main thread moves the two files
// back and sets released. At the end, both items must have loaded and the readers must have seen
// tiles and shapes.
constexpr uint32_t kVersion = 20150413;
constexpr TileBox kWorld{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                         std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};

TEST(MapAccessThreadsTest, MetaFilesLoadOnceWhileOtherThreadsReadTilesAndTexts) {
  const char* dataDir = std::getenv("YPK_DATA_DIR");
  ASSERT_NE(dataDir, nullptr);
  const fs::path compiled = fs::path(dataDir) / "maps" / "v1" / std::to_string(kVersion);
  ASSERT_TRUE(fs::is_directory(compiled)) << "run the monaco_maps target first";
  ScratchFolder scratch;
  const fs::path local = fs::path(scratch.path()) / "v1" / std::to_string(kVersion);
  fs::create_directories(local);
  fs::copy(compiled, local, fs::copy_options::recursive);
  // Held back so that the readers race their first load.
  const fs::path shapes = local / "meta" / "shapes";
  const fs::path attributes = local / "meta" / "attributes";
  fs::rename(shapes, local / "shapes.later");
  fs::rename(attributes, local / "attributes.later");

  MapVersionRegistry registry;
  VXInitParameters parameters;
  parameters.dataPaths[0] = scratch.path();
  MapAccess access(parameters, 102400, registry);
  std::vector<uint32_t> roadIds;
  // Roads are present at start, so this collects every road tile id the readers cycle through.
  access.getRoadsTree(0).query(kWorld, 1, 31, roadIds);
  ASSERT_FALSE(roadIds.empty());

  std::atomic<bool> released{false};
  std::atomic<int> roadTiles{0};
  std::atomic<int> shapeQueries{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      // Each reader runs at least 40 rounds and keeps going until the files are back, so some of
      // its rounds come after the release.
      for (int round = 0; round < 40 || !released.load(); ++round) {
        std::vector<uint32_t> ids;
        access.getShapesTree(0).query(kWorld, 1, 31, ids);
        if (!ids.empty()) {
          shapeQueries.fetch_add(1);
        }
        // Adding t offsets each thread's starting tile, so the threads fetch different tiles in
        // the same round.
        const uint32_t id = roadIds[static_cast<std::size_t>(round + t) % roadIds.size()];
        // A road tile needs the slot's attributes, so this returns null until the attributes file
        // has been moved back and loaded.
        if (const std::shared_ptr<RoadTile> tile = access.getRoadTile(0, id, 2, 0)) {
          roadTiles.fetch_add(1);
          char text[64];
          bool started = false;
          for (std::size_t s = 0; s < tile->segments.size() && s < 8; ++s) {
            access.readTextBucket(0, tile->segments[s].valueA, 2, text, sizeof(text), started);
          }
        }
      }
    });
  }
  // The files return only after every reader has started, so the first successful load races the
  // readers' ongoing getter calls.
  fs::rename(local / "shapes.later", shapes);
  fs::rename(local / "attributes.later", attributes);
  released.store(true);
  for (std::thread& reader : readers) {
    reader.join();
  }
  EXPECT_FALSE(access.getShapesTree(0).isEmpty());
  EXPECT_GT(access.getAttributes(0).count, 0u);
  EXPECT_GT(roadTiles.load(), 0);
  EXPECT_GT(shapeQueries.load(), 0);
}

}  // namespace
