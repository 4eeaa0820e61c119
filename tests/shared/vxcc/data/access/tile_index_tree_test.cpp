/*
 * Builds tree files byte by byte and checks how TileIndexTree loads, walks and queries them. Each
 * file is four little-endian int32 edges of the root frame followed by one root node. A node is a
 * four-byte size that counts its own five-byte head, then a flag byte, then boxes of four
 * quantised bytes, a variable-length id and any nested child nodes. The fixture writes every file
 * to the same scratch path before loading, so each load replaces the previous tree. Queries append
 * ids to the caller's vector, which the tests show by filling it beforehand.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "shared/vxcc/data/access/TileIndexTree.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian: 0x01020304 becomes the bytes 04 03 02 01.
void putU32(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

// Seven bits per byte, lowest first, with the high bit set on every byte but the last; 128 becomes
// 0x80 0x01 and 0xFFFFFFFF takes five bytes.
void putId(Bytes& out, uint32_t id) {
  while (id >= 0x80) {
    out.push_back(static_cast<uint8_t>(id | 0x80));
    id >>= 7;
  }
  out.push_back(static_cast<uint8_t>(id));
}

// A node: size, flags, then the contents as typed.
Bytes node(uint8_t flags, const Bytes& contents) {
  Bytes out;
  // The size also counts the four size bytes and the flag byte, so a node holding one box and a
  // one-byte id has size 10.
  putU32(out, static_cast<uint32_t>(5 + contents.size()));
  out.push_back(flags);
  out.insert(out.end(), contents.begin(), contents.end());
  return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) {
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

Bytes idBytes(uint32_t id) {
  Bytes out;
  putId(out, id);
  return out;
}

Bytes treeFile(const Bytes& rootNode) {
  Bytes file;
  // The header holds the root frame's edges, 0..255, so a quantised byte b in the root decodes to
  // the coordinate b itself.
  for (int32_t edge : {0, 0, 255, 255}) {
    putU32(file, static_cast<uint32_t>(edge));
  }
  file.insert(file.end(), rootNode.begin(), rootNode.end());
  return file;
}

class TileIndexTreeTest : public ::testing::Test {
 protected:
  // Truncating first keeps the bytes of a longer earlier tree from trailing the new one.
  bool load(const Bytes& bytes, FileLoadResult* result = nullptr) {
    const std::string path = folder_ / "tree";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return tree_.loadFromFile(path, result);
  }
  std::vector<uint32_t> query(TileBox box, int32_t minimum, int32_t maximum) {
    std::vector<uint32_t> ids;
    tree_.query(box, minimum, maximum, ids);
    return ids;
  }

  ScratchFolder folder_;
  TileIndexTree tree_;
};

constexpr TileBox kWorld{0, 0, 255, 255};

// Root frame 0..255, so quantised bytes read as coordinates there.
// Branch: first child in frame 0..255:
//   A level 2 (subtree 200..210, item 10..20, id 0) -> B level 4 per-item flag (item full
//   frame, id 127);
// second child in frame 0..51:
//   C level 5 (subtree full, item full, id 128) -> D level 3 (item 10..20, id 2^32-1).
Bytes handTree() {
  const Bytes b = node(0xA4, cat({{0, 0, 255, 255}, idBytes(127)}));
  const Bytes a = node(0xC2, cat({{200, 200, 210, 210}, {10, 10, 20, 20}, idBytes(0), b}));
  const Bytes d = node(0x83, cat({{10, 10, 20, 20}, idBytes(0xFFFFFFFFu)}));
  const Bytes c = node(0xC5, cat({{0, 0, 255, 255}, {0, 0, 255, 255}, idBytes(128), d}));
  return treeFile(node(0x60, cat({{0, 0, 255, 255}, a, {0, 0, 51, 51}, c})));
}

TEST_F(TileIndexTreeTest, WalksInPreOrderWithDecodedBoxesAndLevelBytes) {
  ASSERT_TRUE(load(handTree()));
  std::vector<uint32_t> ids;
  std::vector<TileBox> boxes;
  std::vector<uint8_t> levels;
  tree_.queryWithBoxes(kWorld, 31, ids, boxes, levels);
  // Pre-order: A, then B nested in A, then C and D. D's box bytes 10..20 in the 0..51 frame decode
  // to 10 × 51 / 255 = 2 and 20 × 51 / 255 = 4.
  EXPECT_EQ(ids, (std::vector<uint32_t>{0, 127, 128, 0xFFFFFFFFu}));
  // B decodes in A's frame (the root's), not in A's subtree box; D in the branch child's.
  EXPECT_EQ(boxes, (std::vector<TileBox>{
                       {10, 10, 20, 20}, {0, 0, 255, 255}, {0, 0, 51, 51}, {2, 2, 4, 4}}));
  // Level bytes are the flags' low bits (0xC2 gives 2), and B's per-item flag shows as the high
  // bit, 4 | 0x80.
  EXPECT_EQ(levels, (std::vector<uint8_t>{2, 4 | 0x80, 5, 3}));
}

TEST_F(TileIndexTreeTest, LevelsAndBoxesSelectItems) {
  ASSERT_TRUE(load(handTree()));
  // C lies above the maximum: skipped with D, whose own level would pass.
  EXPECT_EQ(query(kWorld, 1, 4), (std::vector<uint32_t>{0, 127}));
  // With a minimum of 3, A at level 2 is left out, yet B below it is still reached and reported.
  EXPECT_EQ(query(kWorld, 3, 31), (std::vector<uint32_t>{127, 128, 0xFFFFFFFFu}));
  // Touching A's item at a corner reports it although A's subtree box is missed.
  EXPECT_EQ(query({20, 20, 30, 30}, 1, 2), (std::vector<uint32_t>{0}));
  // Inside A's subtree box only: B, whose box is the whole frame.
  EXPECT_EQ(query({205, 205, 205, 205}, 1, 31), (std::vector<uint32_t>{127}));
  std::vector<uint32_t> kept{99};
  // queryMode1 appends to what the vector holds and takes one level. The point 3,3 misses A's item
  // and subtree boxes but lies in C's full box and in D's box 2..4.
  tree_.queryMode1({3, 3, 3, 3}, 31, kept);
  EXPECT_EQ(kept, (std::vector<uint32_t>{99, 128, 0xFFFFFFFFu}));
}

TEST_F(TileIndexTreeTest, IdsTakeOneByteForEverySevenBits) {
  struct Case {
    uint32_t id;
    size_t bytes;
  };
  for (const Case c : {Case{0, 1}, Case{127, 1}, Case{128, 2}, Case{0xFFFFFFFFu, 5}}) {
    EXPECT_EQ(idBytes(c.id).size(), c.bytes);
    // 0x81 is a lone item node at level 1 whose box is the whole frame.
    ASSERT_TRUE(load(treeFile(node(0x81, cat({{0, 0, 255, 255}, idBytes(c.id)})))));
    EXPECT_EQ(query(kWorld, 1, 31), (std::vector<uint32_t>{c.id}));
  }
}

TEST_F(TileIndexTreeTest, QuantisedBoxesRoundMinimaUpAndMaximaDown) {
  const uint8_t bytes[4] = {1, 1, 254, 254};
  // Minima round up and maxima round down: byte 1 in 100..110 is 100 + 10 / 255 ≈ 100.04, giving
  // 101, and byte 254 is about 109.96, giving 109.
  EXPECT_EQ(TileIndexTree::dequantise(bytes, {100, 200, 110, 210}), (TileBox{101, 201, 109, 209}));
  // A hostile frame spanning the whole int32 range stays defined.
  const uint8_t full[4] = {0, 0, 255, 255};
  EXPECT_EQ(TileIndexTree::dequantise(full, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}),
            (TileBox{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
}

TEST_F(TileIndexTreeTest, EntriesMapItemsToTheLargestEntryNotAbove) {
  // Entry nodes: subtree box meets, item box does not (so query walks past them).
  const Bytes twelve = node(0x81, cat({{0, 0, 10, 10}, idBytes(12)}));
  const Bytes five = node(0xC1, cat({{0, 0, 100, 100}, {0, 0, 10, 10}, idBytes(5), twelve}));
  const Bytes ten = node(0xC1, cat({{0, 0, 100, 100}, {200, 200, 255, 255}, idBytes(10), five}));
  const Bytes twentyFive = node(0x81, cat({{0, 0, 10, 10}, idBytes(25)}));
  const Bytes twenty =
      node(0xC1, cat({{0, 0, 100, 100}, {200, 200, 255, 255}, idBytes(20), twentyFive}));
  ASSERT_TRUE(load(treeFile(node(0x60, cat({{0, 0, 255, 255}, ten, {0, 0, 255, 255}, twenty})))));
  std::map<uint32_t, uint32_t> entries{{1, 1}};
  // The map's earlier pair {1, 1} is dropped. Items 5 and 12, found below ten, map to 10, and 25
  // below twenty maps to 20. Each maps to the enclosing node whose subtree box met the query while
  // its item box missed.
  tree_.queryEntries({0, 0, 100, 100}, 31, entries);
  EXPECT_EQ(entries, (std::map<uint32_t, uint32_t>{{5, 10}, {12, 10}, {25, 20}}));
  // x 240..250 misses every subtree box of 0..100, and y 0..10 misses the item boxes 200..255, so
  // the cleared map stays empty.
  tree_.queryEntries({240, 0, 250, 10}, 31, entries);
  EXPECT_TRUE(entries.empty());
}

TEST_F(TileIndexTreeTest, EmptyAndMissingFilesFindNothing) {
  std::vector<uint32_t> ids{7};
  // Before any load the tree is empty, and the query leaves the caller's 7 in place.
  tree_.query(kWorld, 1, 31, ids);
  EXPECT_EQ(ids, (std::vector<uint32_t>{7}));
  EXPECT_TRUE(tree_.isEmpty());
  FileLoadResult result = FileLoadResult::kLoaded;
  EXPECT_FALSE(tree_.loadFromFile(folder_ / "missing", &result));
  EXPECT_EQ(result, FileLoadResult::kUnreadable);
  ASSERT_TRUE(load(handTree(), &result));
  EXPECT_EQ(result, FileLoadResult::kLoaded);
  // A failed load keeps the tree loaded before it, whereas the zero-size file below empties it.
  EXPECT_FALSE(tree_.loadFromFile(folder_ / "missing"));
  EXPECT_FALSE(tree_.isEmpty());
  // A zero-size file is logged and leaves the tree empty; the process lives on.
  EXPECT_FALSE(load({}, &result));
  EXPECT_EQ(result, FileLoadResult::kDamaged);
  EXPECT_TRUE(tree_.isEmpty());
  EXPECT_TRUE(query(kWorld, 1, 31).empty());
}

TEST_F(TileIndexTreeTest, DamagedNodesEndTheirSubtreeOnly) {
  const Bytes good = node(0x81, cat({{0, 0, 255, 255}, idBytes(1)}));
  struct Case {
    const char* what;
    Bytes root;
    std::vector<uint32_t> ids;
  };
  Bytes zeroSize = node(0x81, cat({{0, 0, 255, 255}, idBytes(2)}));
  // Byte 0 is the size's low byte: 0 and then 4 make the size smaller than the five-byte head, and
  // 200 runs past the root's end.
  zeroSize[0] = 0;
  Bytes tooSmall = zeroSize;
  tooSmall[0] = 4;
  Bytes pastParent = node(0x81, cat({{0, 0, 255, 255}, idBytes(2)}));
  pastParent[0] = 200;
  // The id's only byte has its continuation bit set, and nothing follows it within the node.
  Bytes idPastNode = node(0x81, {0, 0, 255, 255, 0x80});
  const std::vector<Case> cases = {
      {"size 0", node(0x60, cat({{0, 0, 255, 255}, good, {0, 0, 255, 255}, zeroSize})), {1}},
      {"size below 5", node(0x60, cat({{0, 0, 255, 255}, good, {0, 0, 255, 255}, tooSmall})), {1}},
      {"past its parent",
       node(0x60, cat({{0, 0, 255, 255}, good, {0, 0, 255, 255}, pastParent})),
       {1}},
      {"id past its node",
       node(0x60, cat({{0, 0, 255, 255}, good, {0, 0, 255, 255}, idPastNode})),
       {1}},
      {"box past its node", node(0x60, cat({{0, 0, 255, 255}, good, {0, 0}})), {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(load(treeFile(c.root)));
    EXPECT_EQ(query(kWorld, 1, 31), c.ids);
  }
  Bytes cut = handTree();
  // Every prefix loads, even one shorter than the 16-byte header, and a query then reports no more
  // than the whole tree's four items.
  for (size_t length = 1; length < cut.size(); ++length) {
    ASSERT_TRUE(load(Bytes(cut.begin(), cut.begin() + static_cast<ptrdiff_t>(length))));
    EXPECT_LE(query(kWorld, 1, 31).size(), 4u);
  }
}

TEST_F(TileIndexTreeTest, DeepNestingDoesNotExhaustTheStack) {
  constexpr int kDepth = 100000;
  for (const bool branches : {false, true}) {
    // Each wrapper is its head and the box before the node it holds.
    const Bytes innermost = node(0x81, cat({{0, 0, 255, 255}, idBytes(9)}));
    // Four size bytes, one flag byte and one box.
    constexpr size_t kWrapperBytes = 9;
    const size_t total = kDepth * kWrapperBytes + innermost.size();
    Bytes inner;
    inner.reserve(total);
    for (size_t i = 0; i < kDepth; ++i) {
      // Each wrapper's size runs to the end of the buffer, so it covers every wrapper inside it
      // and the innermost node; the outermost wrapper's size equals total.
      putU32(inner, static_cast<uint32_t>(total - i * kWrapperBytes));
      // Both flag bytes are tried, and either way 100000 nested levels must be read without
      // running out of stack.
      inner.push_back(branches ? 0x40 : 0x41);
      inner.insert(inner.end(), {0, 0, 255, 255});
    }
    inner.insert(inner.end(), innermost.begin(), innermost.end());
    ASSERT_TRUE(load(treeFile(inner)));
    EXPECT_EQ(query(kWorld, 1, 31), (std::vector<uint32_t>{9}));
  }
}

}  // namespace
