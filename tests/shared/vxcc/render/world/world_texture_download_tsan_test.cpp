// A world texture tile that no local source has, fetched from the map data stand-in while
// its nearest local ancestor stands in.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/render/world/WorldTextures.h"
#include "tests/shared/vxcc/data/downloads/tile_downloader_fixture.h"
#include "tools/standin/GzipWriter.h"

namespace downloader_test {
namespace {

using standin::MapDataScript;
using WorldTextureDownloads = DownloaderTest;

TEST_F(WorldTextureDownloads, AMissingTileIsFetchedOnceWhileItsAncestorStandsIn) {
  const std::string tile = standin::zlibCompress(std::string(kWorldTexturePayloadBytes, '\x55'));
  const std::string missing = "textures/v1/" + worldTextureTileName({3, 1, 1});
  service.script(served(missing), MapDataScript::bytes(tile).held());
  const std::string ancestor = local("textures/v1/" + worldTextureTileName({2, 1, 1}));
  ASSERT_TRUE(makeDirRecursive(ancestor.substr(0, ancestor.rfind('/'))));
  writeWholeFile(ancestor, tile);

  WorldTextureFolders folders;
  folders.rootTexturesFolder = local("textures/v1/");
  WorldTextures world(folders, 8, 1u << 20, {}, nullptr, &downloader);
  world.setViewSize(640, 960, 1.0f);
  // Zoom 7.6 is level 4: layer 3, whose tile (1, 1) is only on the server.
  const WorldTextureBox box{10.0f, 10.0f, 20.0f, 20.0f};
  EXPECT_TRUE(world.requestTile(box, 7.6f));
  EXPECT_EQ(world.requestSet(), (std::set<WorldTextureKey>{{2, 1, 1}}));
  DownloadRequest merged;
  int priority = -1;
  ASSERT_TRUE(downloader.pendingState(missing, merged, priority));
  EXPECT_EQ(merged.components, 255);
  EXPECT_EQ(merged.kind, kDownloadWorldTexture);
  ASSERT_TRUE(service.waitForHeld(1, 10s));
  // Asked again while the download is pending: not queued a second time.
  EXPECT_TRUE(world.requestTile(box, 7.6f));
  service.releaseHeld();
  ASSERT_TRUE(settles(missing));
  EXPECT_EQ(service.hits(served(missing)), 1u);
  // Arrived: the tile itself is read from then on.
  world.popRequest();
  EXPECT_TRUE(world.requestTile(box, 7.6f));
  EXPECT_EQ(world.requestSet(), (std::set<WorldTextureKey>{{3, 1, 1}}));
  const auto image = world.loadTileFile({3, 1, 1});
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->payload.front(), 0x55);
}

}  // namespace
}  // namespace downloader_test
