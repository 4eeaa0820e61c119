/*
 * Tests TxgPackageInfo and TxgPackageInfoWrapper. TxgPackageInfo reads one .txg texture package: a
 * magic value at both ends, a region, a count at byte 20 and 20-byte entries from byte 24.
 * TxgPackageInfoWrapper keeps an ordered list of packages loaded from a folder and answers tile
 * requests from the first package holding the tile, reading the bytes from its file. Each test
 * gets a scratch folder and a fresh registry.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/data/packages/TxgPackageInfo.h"
#include "shared/vxcc/data/packages/TxgPackageInfoWrapper.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/packages/PackageFixture.h"

namespace {

// Side of a level-4 tile in region units.
constexpr int32_t kLevel4Side = 1 << 18;

class TexturePackageTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    writeWholeFile(folder_ / name, bytes);
    return folder_ / name;
  }
  // The trailing slash matters, since loaded paths are the folder followed directly by the file
  // name.
  std::string folder() const { return folder_.path() + "/"; }

  ScratchFolder folder_;
  TxgPackageInfoWrapper registry_;
};

TEST_F(TexturePackageTest, MistaggedShortOrOverlongFilesAreNotLoaded) {
  const std::string good = txgBytes(0, 0, 100, 100, {{1, 1, 4, "abc"}});
  std::string wrongHead = good;
  putU32(wrongHead, 0, 0x01ABCDEE);
  std::string wrongTail = good;
  putU32(wrongTail, good.size() - 4, 0xEFCDAB01);
  std::string hugeCount = good;
  putU32(hugeCount, 20, 0xFFFFFFFF);
  std::string countPastEnd = good;
  // A count of 2 over only one entry.
  putU32(countPastEnd, 20, 2);
  std::string dataPastEnd = good;
  putU32(dataPastEnd, 24 + 16, 4);  // length 4 runs into the trailing magic
  std::string offsetPastEnd = good;
  putU32(offsetPastEnd, 24 + 12, 0xFFFFFFFE);
  // Right magic, but only seven bytes.
  std::string seven(7, '\0');
  putU32(seven, 0, kTxgMagic);
  const std::vector<std::string> bad = {wrongHead,   wrongTail,     hugeCount, countPastEnd,
                                        dataPastEnd, offsetPastEnd, seven,     ""};
  for (size_t i = 0; i < bad.size(); ++i) {
    TxgPackageInfo package;
    EXPECT_FALSE(package.read(write("bad.txg", bad[i]))) << i;
    // The registry must refuse each bad file as well, keeping no loaded path.
    registry_.loadPackage(folder(), "bad");
    EXPECT_TRUE(registry_.loadedPaths().empty()) << i;
  }
  TxgPackageInfo package;
  EXPECT_TRUE(package.read(write("good.txg", good)));
  EXPECT_EQ(package.entryCount(), 1u);
}

TEST_F(TexturePackageTest, ReloadReplacesAndAFailedReloadDropsTheOldCopy) {
  write("a.txg", txgBytes(0, 0, 100, 100, {{1, 1, 4, "a"}}));
  write("b.txg", txgBytes(0, 0, 100, 100, {{1, 1, 4, "b"}}));
  registry_.loadPackage(folder(), "a");
  registry_.loadPackage(folder(), "b");
  // Reloading "a" removes its old copy and appends it again, so it moves behind "b".
  registry_.loadPackage(folder(), "a");
  EXPECT_EQ(registry_.loadedPaths(),
            (std::vector<std::string>{folder() + "b.txg", folder() + "a.txg"}));
  EXPECT_EQ(registry_.folder(), folder());

  write("a.txg", "broken");
  // A reload that fails also drops the copy loaded before.
  registry_.loadPackage(folder(), "a");
  EXPECT_EQ(registry_.loadedPaths(), std::vector<std::string>{folder() + "b.txg"});
  EXPECT_TRUE(registry_.removePackage(folder() + "b.txg"));
  EXPECT_FALSE(registry_.removePackage(folder() + "b.txg"));
}

// ".txg" has an empty stem and "c.txp" the wrong extension, and exactly two packages are expected.
TEST_F(TexturePackageTest, EmptyNameLoadsEveryPackageOfTheFolder) {
  write("a.txg", txgBytes(0, 0, 100, 100, {{1, 1, 4, "a"}}));
  write("b.txg", txgBytes(0, 0, 100, 100, {{2, 2, 4, "b"}}));
  write(".txg", txgBytes(0, 0, 100, 100, {}));
  write("c.txp", "not a package");
  registry_.loadPackage(folder(), "");
  EXPECT_EQ(registry_.loadedPaths().size(), 2u);
}

// The level-4 tile of row 1, column 1 covers 0 to 2^18 on both axes, edges included.
TEST_F(TexturePackageTest, TileAnswersOnlyWhereTheRegionMeetsItsSquare) {
  // Edges and corners count as meeting. INT32_MAX to INT32_MIN is a region with no points.
  struct Case {
    int32_t minX, minY, maxX, maxY;
    bool found;
  } cases[] = {
      {kLevel4Side, 0, kLevel4Side + 10, 10, true},       // touches the right edge
      {kLevel4Side + 1, 0, kLevel4Side + 10, 10, false},  // just beyond it
      {-10, kLevel4Side, 0, kLevel4Side + 5, true},       // touches a corner
      {-10, -10, -1, -1, false},
      {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, false},  // the empty region
  };
  for (const Case& c : cases) {
    TxgPackageInfo package;
    ASSERT_TRUE(package.read(
        write("t.txg", txgBytes(c.minX, c.minY, c.maxX, c.maxY, {{1, 1, 4, "tile"}}))));
    TxgTileData data;
    EXPECT_EQ(package.find({1, 1, 4}, data), c.found) << c.minX << "," << c.minY;
  }
  TxgPackageInfo package;
  ASSERT_TRUE(package.read(write("t.txg", txgBytes(0, 0, 10, 10, {{1, 1, 4, "tile"}}))));
  TxgTileData data;
  // Level 5 is not stored, and level 40 is far outside the levels in use.
  EXPECT_FALSE(package.find({1, 1, 5}, data));
  EXPECT_FALSE(package.find({1, 1, 40}, data));
}

TEST_F(TexturePackageTest, FirstLoadedPackageAnswersAndBytesAreReadFromItsFile) {
  // Row and column 0x10001 keep only their low 16 bits, so they answer for row 1, column 1 at
  // level 5.
  write("a.txg", txgBytes(0, 0, 100, 100, {{1, 1, 4, "first"}, {0x10001, 0x10001, 5, "wide"}}));
  write("b.txg", txgBytes(0, 0, 100, 100, {{1, 1, 4, "second"}}));
  registry_.loadPackage(folder(), "a");
  registry_.loadPackage(folder(), "b");
  std::vector<uint8_t> bytes;
  // "a" was loaded first, so its "first" wins over b's "second".
  ASSERT_TRUE(registry_.readTile({1, 1, 4}, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "first");
  // Only the low 16 bits of row and column count.
  ASSERT_TRUE(registry_.readTile({1, 1, 5}, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "wide");
  EXPECT_FALSE(registry_.readTile({3, 3, 4}, bytes));
  TxgTileLocation location;
  ASSERT_TRUE(registry_.findTile({1, 1, 4}, location));
  EXPECT_EQ(location.path, folder() + "a.txg");
  // The length is that of "first".
  EXPECT_EQ(location.length, 5u);
}

}  // namespace
