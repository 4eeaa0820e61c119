#include <gtest/gtest.h>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/data/downloads/TileDownloadRequests.h"
#include "tests/shared/vxcc/data/downloads/tile_downloader_fixture.h"
#include "tools/standin/GzipWriter.h"

// Answers that arrive complete but are not what they claim to be: nothing may be
// installed, nobody told, no temporary file left, and the next ask fetches again.
namespace downloader_test {
namespace {

using standin::MapDataScript;

using TileDownloaderHostile = DownloaderTest;

constexpr uint32_t kRoadKey = 4321u << 2 | 1;

// Flag 1, valid LZMA properties, then a range coder that does not start with 0.
const std::string kBadLzmaRoad =
    std::string("\x01\x5d\x00\x00\x00\x01\xff", 7) + MapDataScript::garbage(3000).body.value();

TEST_F(TileDownloaderHostile, RoadTileThatDoesNotDecompressIsAFailedTransfer) {
  const std::string name = std::to_string(kVersion) + "/cache/4321.rng";
  service.script(served(name), MapDataScript::bytes(kBadLzmaRoad));
  for (std::size_t ask = 1; ask <= 2; ++ask) {
    downloadTile(downloader, kVersion, kRoadKey, 1, 1, 10);
    ASSERT_TRUE(settles(name));
    EXPECT_EQ(service.hits(served(name)), ask);
    EXPECT_FALSE(isRegularFile(local(name)));
    EXPECT_TRUE(leftovers(root).empty());
  }
  EXPECT_TRUE(recorded().empty());
}

// Only "roads" is missing, so only it is fetched, and no other meta file re-enters the
// metadata chain.
class HostileRoadsTree : public DownloaderTest,
                         public ::testing::WithParamInterface<MapDataScript (*)()> {
 protected:
  void SetUp() override {
    DownloaderTest::SetUp();
    for (const char* file : {"attributes", "elevations", "version.txt", "bikeAttributes"}) {
      const std::string bytes = std::string("opaque ") + file;
      writeFile(local(std::to_string(kVersion) + "/meta/" + file), bytes.data(), bytes.size());
    }
  }
};

TEST_P(HostileRoadsTree, IsNotInstalledAndIsAskedForAgain) {
  const std::string name = std::to_string(kVersion) + "/meta/roads";
  service.script(served(name) + ".gz", GetParam()());
  for (std::size_t ask = 1; ask <= 2; ++ask) {
    downloader.downloadMetadata(kVersion);
    ASSERT_TRUE(settles(name));
    EXPECT_EQ(service.hits(served(name) + ".gz"), ask);
    EXPECT_FALSE(isRegularFile(local(name)));
    EXPECT_TRUE(leftovers(root).empty());
    EXPECT_EQ(downloader.getMetadataStatus(kVersion), 0);
  }
  EXPECT_TRUE(recorded().empty());
}

MapDataScript notGzip() {
  return MapDataScript::garbage(5000, 3);
}
MapDataScript gzipOfNothing() {
  return MapDataScript::bytes(standin::GzipWriter().write(""));
}
MapDataScript gzipBomb() {
  return MapDataScript::gzipBomb();
}

std::string answerName(const ::testing::TestParamInfo<MapDataScript (*)()>& info) {
  static const char* const kNames[] = {"NotGzip", "GzipOfNothing", "GzipBomb1GiB"};
  return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(Answers, HostileRoadsTree,
                         ::testing::Values(&notGzip, &gzipOfNothing, &gzipBomb), answerName);

}  // namespace
}  // namespace downloader_test
