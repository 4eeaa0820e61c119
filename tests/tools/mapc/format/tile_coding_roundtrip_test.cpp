/*
 * Round-trips the low-level tile codings the mapc writers produce: varints, Morton-code deltas
 * between positions, stored-tile wrapping with optional compression, boxes quantised outward into
 * four bytes, and the tile index tree. Each test writes with the mapc side and reads with the
 * engine side, and the random cases use fixed seeds so a failure repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "shared/vxcc/data/access/TileIndexTree.h"
#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/data/formats/StoredTileFile.h"
#include "shared/vxcc/data/formats/Varint.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tools/mapc/format/ByteWriter.h"
#include "tools/mapc/format/MortonCode.h"
#include "tools/mapc/format/StoredTileWriter.h"
#include "tools/mapc/format/TileIndexTreeWriter.h"

namespace {

MemoryStream view(std::string& bytes) {
  return MemoryStream(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
}

TEST(TileCodingRoundTripTest, VarintsReadBackWhatWasWritten) {
  // Values on both sides of the 7-bit group limits (127/128, 16383/16384) and the 32-bit and
  // 64-bit extremes.
  const std::vector<uint64_t> unsignedValues = {
      0, 1, 127, 128, 16383, 16384, 0xFFFFFFFFu, uint64_t{1} << 35, ~uint64_t{0}};
  const std::vector<int64_t> signedValues = {0,   1,         -1,        63,        -64,      64,
                                             -65, INT32_MIN, INT32_MAX, INT64_MIN, INT64_MAX};
  mapc::ByteWriter writer;
  for (uint64_t v : unsignedValues) {
    writer.varint(v);
  }
  for (int64_t v : signedValues) {
    writer.signedVarint(v);
  }
  MemoryStream stream = view(writer.bytes());
  for (uint64_t expected : unsignedValues) {
    uint64_t v = 0;
    ASSERT_TRUE(readVarint64(stream, v));
    EXPECT_EQ(v, expected);
  }
  for (int64_t expected : signedValues) {
    int64_t v = 0;
    ASSERT_TRUE(readSignedVarint64(stream, v));
    EXPECT_EQ(v, expected);
  }
  // All values read back with no bytes left over, so the encoding carries no padding or
  // terminator.
  EXPECT_EQ(stream.remaining(), 0u);
}

TEST(TileCodingRoundTripTest, MortonDeltasLeadTheReaderToEachPosition) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> coordinate(0, (1 << 25) - 1);
  // Codes are shifted left by two, which leaves room for node key bits; the mapc Morton code must
  // equal the engine's position code.
  const uint64_t start = mapc::mortonCode(1000, 2000) << 2;
  EXPECT_EQ(start, positionCode(1000, 2000) << 2);
  mapc::MortonDeltaCoder coder(start);
  mapc::ByteWriter writer;
  std::vector<std::pair<int32_t, int32_t>> points;
  for (int i = 0; i < 200; ++i) {
    points.emplace_back(coordinate(random), coordinate(random));
    // The coder remembers the last code, so each delta is from the previous point rather than from
    // the start; the reader below matches this by summing the deltas.
    writer.signedVarint(coder.deltaTo(mapc::mortonCode(static_cast<uint32_t>(points.back().first),
                                                       static_cast<uint32_t>(points.back().second))
                                      << 2));
  }
  MemoryStream stream = view(writer.bytes());
  uint64_t running = start;
  for (const auto& [x, y] : points) {
    int64_t delta = 0;
    ASSERT_TRUE(readSignedVarint64(stream, delta));
    // The sum is done in uint64_t, so a negative delta wraps back to the right code.
    running += static_cast<uint64_t>(delta);
    int32_t rx = 0;
    int32_t ry = 0;
    BitDeinterleaveTables::deinterleave(running >> 2, rx, ry);
    EXPECT_EQ(rx, x);
    EXPECT_EQ(ry, y);
  }
}

TEST(TileCodingRoundTripTest, StoredTilesDecodeToTheirBody) {
  const std::string body = "body bytes " + std::string(300, 'z');
  // The same output stream is reused for both passes; each decode must leave exactly the body in
  // it.
  MemoryStream decoded(16);
  for (const bool compress : {false, true}) {
    const std::string stored = mapc::storedTileBytes(body, compress);
    ASSERT_FALSE(stored.empty());
    // The first byte marks the body as stored plain (0) or compressed (1).
    EXPECT_EQ(stored[0], compress ? '\1' : '\0');
    if (compress) {
      EXPECT_EQ(stored.substr(1, 5), std::string("\x5D\0\0\0\1", 5));
    }
    ASSERT_TRUE(
        decodeStoredTile(reinterpret_cast<const uint8_t*>(stored.data()), stored.size(), decoded));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoded.start()), decoded.size()), body);
  }
}

TEST(TileCodingRoundTripTest, QuantisedBoxesContainTheTrueBox) {
  std::mt19937 random(11);
  for (int i = 0; i < 2000; ++i) {
    std::uniform_int_distribution<int32_t> any(0, 1 << 25);
    int32_t a = any(random), b = any(random), c = any(random), d = any(random);
    // The frame is a random box inside [0, 1 << 25], and the box is drawn inside the frame; either
    // may collapse to a line or a point.
    const TileBox frame{std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
    std::uniform_int_distribution<int32_t> inX(frame.x0, frame.x1), inY(frame.y0, frame.y1);
    a = inX(random), b = inX(random), c = inY(random), d = inY(random);
    const TileBox box{std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
    uint8_t bytes[4];
    mapc::quantiseOutward(box, frame, bytes);
    const TileBox decoded = TileIndexTree::dequantise(bytes, frame);
    // The engine's dequantise and the writer's decodeQuantised must agree, and since the edges are
    // rounded outward the result must contain the true box.
    EXPECT_EQ(decoded, mapc::decodeQuantised(bytes, frame));
    EXPECT_TRUE(decoded.contains(box)) << i;
  }
}

class TreeRoundTripTest : public ::testing::Test {
 protected:
  // Writes the tree to a scratch file and loads it as the engine does; trunc makes a second call
  // replace the first tree.
  void writeAndLoad(const std::vector<mapc::TreeItem>& items) {
    const std::string bytes = mapc::writeTileIndexTree(items);
    const std::string path = folder_ / "tree";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_TRUE(tree_.loadFromFile(path));
  }
  ScratchFolder folder_;
  TileIndexTree tree_;
};

TEST_F(TreeRoundTripTest, QueriesEqualABruteForceFilter) {
  std::mt19937 random(2015);
  std::vector<mapc::TreeItem> items;
  std::uniform_int_distribution<int32_t> position(8000000, 8100000);
  std::uniform_int_distribution<int32_t> extent(0, 3000);
  std::uniform_int_distribution<int> level(1, 17);
  // Ids run from 1 to 3000, so items[id - 1] finds an item's source below.
  for (uint32_t id = 1; id <= 3000; ++id) {
    const int32_t x = position(random);
    const int32_t y = position(random);
    items.push_back(
        {id, static_cast<uint8_t>(level(random)), {x, y, x + extent(random), y + extent(random)}});
  }
  writeAndLoad(items);

  std::vector<uint32_t> allIds;
  std::vector<TileBox> allBoxes;
  std::vector<uint8_t> allLevels;
  // A query over the whole plane with level 31 returns every item, each with its quantised box,
  // which must contain the true box, and its exact level.
  tree_.queryWithBoxes({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 31, allIds, allBoxes,
                       allLevels);
  ASSERT_EQ(allIds.size(), items.size());
  for (size_t i = 0; i < allIds.size(); ++i) {
    const mapc::TreeItem& item = items[allIds[i] - 1];
    EXPECT_TRUE(allBoxes[i].contains(item.box)) << allIds[i];
    EXPECT_EQ(allLevels[i], item.level);
  }
  for (int q = 0; q < 500; ++q) {
    const int32_t x = position(random);
    const int32_t y = position(random);
    const TileBox box{x, y, x + extent(random) * 5, y + extent(random) * 5};
    const int minimum = level(random);
    const int maximum = std::uniform_int_distribution<int>(minimum, 18)(random);
    std::vector<uint32_t> expected;
    for (size_t i = 0; i < allIds.size(); ++i) {
      // The brute-force check filters on the stored boxes, not the true ones, and keeps the order
      // of the full query, so query must return the same ids in the same order.
      if (allLevels[i] >= minimum && allLevels[i] <= maximum && allBoxes[i].meets(box)) {
        expected.push_back(allIds[i]);
      }
    }
    std::vector<uint32_t> found;
    tree_.query(box, minimum, maximum, found);
    ASSERT_EQ(found, expected) << "query " << q;
  }
}

TEST_F(TreeRoundTripTest, SmallTreesAndOneItem) {
  writeAndLoad({{42, 3, {5, 6, 7, 8}}});
  std::vector<uint32_t> ids;
  std::vector<TileBox> boxes;
  std::vector<uint8_t> levels;
  tree_.queryWithBoxes({0, 0, 100, 100}, 31, ids, boxes, levels);
  EXPECT_EQ(ids, std::vector<uint32_t>{42});
  // With a single item, the stored box comes back equal to the true box.
  EXPECT_EQ(boxes, (std::vector<TileBox>{TileBox{5, 6, 7, 8}}));
  // No items still makes a tree the engine loads (a zero-size one would be fetched
  // again), and it holds nothing.
  writeAndLoad({});
  ids.clear();
  tree_.queryWithBoxes({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 31, ids, boxes, levels);
  EXPECT_TRUE(ids.empty());
}

}  // namespace
