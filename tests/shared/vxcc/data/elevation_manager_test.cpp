// Elevation tiles and their manager: tile ids, the tile file's decoding, the lookups and
// downloads of the height queries, over hand tiles in a scratch data folder.
#include <gtest/gtest.h>

#include "shared/vxcc/base/LzmaBuffer.h"
#include "shared/vxcc/data/ElevationManager.h"
#include "tests/shared/vxcc/data/ElevationTileFixture.h"

namespace {

namespace fixture = elevation_fixture;

TEST(ElevationTileIdTest, PartsAreMaskedToTheirWidths) {
  EXPECT_EQ(ElevationManager::tileIdAt(32768 * 5 + 7, 32768 * 9, 1), fixture::kExampleTileId);
  EXPECT_EQ(ElevationManager::tileIdAt(32768 * 1023, 32768 * 1023, 1), fixture::tileId(1023, 1023));
  EXPECT_EQ(ElevationManager::tileIdAt(32768 * 6, 32768 * 9, 2), fixture::tileId(3, 4, 2));
}

TEST(ElevationTileFixtureTest, HandTilesExpandToTheirDeltas) {
  for (const auto& deltas : {fixture::flat(), fixture::oneDelta(), fixture::ramp()}) {
    const std::vector<uint8_t> packed = fixture::pack(deltas);
    ASSERT_GT(packed.size(), 5u);
    MemoryStream expanded(16);
    uint32_t length = static_cast<uint32_t>(packed.size());
    ASSERT_TRUE(lzmaDecompressBuffer(packed.data(), length, expanded));
    EXPECT_EQ(std::vector<uint8_t>(expanded.start(), expanded.dataEnd()),
              fixture::rawBytes(deltas));
  }
}

}  // namespace
