/*
 * Exercises TileCache against real files in version cache folders made under a scratch folder:
 * scanning them, evicting by size and least recent use, decoding tiles and reading texts. A tile's
 * key is its numeric file name shifted left by two with the type in the low bits; the names here
 * use .spt for 0, .rng for 1 and .sng for 2. The cache gets its list of versions from the
 * fixture's lambda. Files a test writes reach the cache through reload, addEntry or the
 * tile-written callback.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/data/cache/TileCache.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

constexpr uint32_t kVersion = 20150413;
constexpr uint32_t kOlderVersion = 20140101;

// A shape tile body with no names and no groups over the box (0, 0, 0, 0), padded.
std::string shapeFile(size_t padding) {
  // A flag byte, then version 1 (read back by the decode test), then 16 zero bytes for the box and
  // 2 for the empty names and groups: 20 bytes before the padding.
  std::string file(1, '\0');
  file += '\x01';
  file += std::string(16, '\0');
  file += std::string(2, '\0');
  file += std::string(padding, 'p');
  return file;
}

class TileCacheTest : public ::testing::Test {
 protected:
  TileCacheTest() {
    VXInitParameters parameters;
    parameters.dataPaths[0] = folder_ / "data";
    registry_.init("", parameters);
    registry_.createVersionFolders(kVersion);
    registry_.createVersionFolders(kOlderVersion);
  }

  std::string cachePath(uint32_t version, const std::string& name) {
    return registry_.getCachePath(version) + name;
  }
  void write(uint32_t version, const std::string& name, const std::string& bytes,
             int64_t accessTime = 0) {
    const std::string path = cachePath(version, name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    if (accessTime != 0) {
      // Sets both access and modification times, which the scan uses to order tiles oldest first.
      const timespec times[2] = {{accessTime, 0}, {accessTime, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
  }
  bool exists(uint32_t version, const std::string& name) {
    return std::filesystem::exists(cachePath(version, name));
  }

  ScratchFolder folder_;
  MapVersionRegistry registry_;
  std::vector<uint32_t> versions_{kVersion, kOlderVersion};
  // Declared after registry_ and versions_, so both exist when the cache is built; the lambda
  // reads versions_ on each call.
  TileCache cache_{registry_, [this] { return versions_; }};
};

TEST_F(TileCacheTest, LimitsOutsideTenToFiveHundredMebibytesAreRefused) {
  // Both bounds, 10 MiB and 500 MiB, are accepted, and one byte beyond either is refused.
  EXPECT_TRUE(cache_.setLimit(10485760));
  EXPECT_TRUE(cache_.setLimit(524288000));
  EXPECT_FALSE(cache_.setLimit(10485759));
  EXPECT_FALSE(cache_.setLimit(524288001));
}

TEST_F(TileCacheTest, ScanEntersOnlyTileFilesOldestFirst) {
  const std::string tile = shapeFile(10);
  write(kVersion, "3.sng", tile, 3000);
  write(kVersion, "1.rng", tile, 1000);
  write(kOlderVersion, "2.spt", tile, 2000);
  // None of these counts: other extensions, an id with letters, an id too large for 32 bits, an
  // empty id, a temp suffix and upper case.
  for (const char* other : {"4.wng", "5.tstext", "6.index", "12a.rng", "99999999999.rng", ".rng",
                            "7.rng.tmp", "8.RNG"}) {
    write(kVersion, other, tile);
  }
  std::filesystem::create_directory(cachePath(kVersion, "9.rng"));
  // A folder named like a tile and a link to a tile are both left out of the scan.
  std::filesystem::create_symlink(cachePath(kVersion, "3.sng"), cachePath(kVersion, "10.sng"));
  cache_.reload();
  const std::vector<TileCacheEntry> entries = cache_.entries();
  ASSERT_EQ(entries.size(), 3u);
  // The order follows the access times 1000, 2000 and 3000 across both versions; each file is 30
  // bytes, the 20-byte body plus 10 of padding.
  EXPECT_EQ(entries[0].key, 1u << 2 | 1);
  EXPECT_EQ(entries[1].key, 2u << 2 | 0);
  EXPECT_EQ(entries[1].version, kOlderVersion);
  EXPECT_EQ(entries[2].key, 3u << 2 | 2);
  EXPECT_EQ(cache_.getSize(), 3 * tile.size());
  // A second reload does not rescan.
  write(kVersion, "11.rng", tile);
  cache_.reload();
  EXPECT_EQ(cache_.entries().size(), 3u);
}

TEST_F(TileCacheTest, EvictsTheLeastRecentlyUsedDownToThreeQuarters) {
  // The 20 body bytes plus the padding make each file exactly 1 MiB.
  const std::string mebibyte = shapeFile(1048576 - 20);
  for (int id = 1; id <= 9; ++id) {
    write(kVersion, std::to_string(id) + ".sng", mebibyte, 1000 + id);
  }
  cache_.reload();
  ASSERT_TRUE(cache_.setLimit(10485760));
  // Reading tile 1 makes it the most recently used.
  ASSERT_TRUE(cache_.getTile(kVersion, 1u << 2 | 2, 0));
  for (int id = 10; id <= 11; ++id) {
    write(kVersion, std::to_string(id) + ".sng", mebibyte);
    // The write is reported through the registered callback slot, which adds the entry and may
    // evict.
    ASSERT_TRUE(VXCallbackRegistry::instance().invoke<TileCache::TileFileWritten>(
        TileCache::kTileFileWrittenSlot, kVersion, static_cast<uint32_t>(id) << 2 | 2,
        static_cast<int64_t>(mebibyte.size())));
  }
  // After tile 11 the total is 11 MiB. Eviction runs down to 7.5 MiB, 7864320 bytes, which takes
  // four files, because removing three would leave 8 MiB.
  EXPECT_LE(cache_.getSize(), 7864320u);
  // 11 MiB over a 10 MiB limit: the four oldest go (2 to 5), tile 1 stays.
  for (int id = 2; id <= 5; ++id) {
    EXPECT_FALSE(exists(kVersion, std::to_string(id) + ".sng")) << id;
  }
  for (int id : {1, 6, 7, 8, 9, 10, 11}) {
    EXPECT_TRUE(exists(kVersion, std::to_string(id) + ".sng")) << id;
  }
  EXPECT_EQ(cache_.getSize(), 7u * mebibyte.size());
}

TEST_F(TileCacheTest, EntriesAreCountedOncePerVersionAndKey) {
  cache_.reload();
  cache_.addEntry(kVersion, 5u << 2 | 1, 100);
  // A second add for the same version and key replaces 100 with 150. The older version's 10 counts
  // separately, and a size of -1 adds nothing.
  cache_.addEntry(kVersion, 5u << 2 | 1, 150);
  cache_.addEntry(kOlderVersion, 5u << 2 | 1, 10);
  cache_.addEntry(kVersion, 6u << 2 | 1, -1);
  EXPECT_EQ(cache_.getSize(), 160u);
  EXPECT_EQ(cache_.entries().size(), 2u);
  // A negative argument removes nothing, while zero removes every entry.
  cache_.deleteOlderThan(-1);
  EXPECT_EQ(cache_.entries().size(), 2u);
  cache_.deleteOlderThan(0);
  EXPECT_TRUE(cache_.entries().empty());
  EXPECT_EQ(cache_.getSize(), 0u);
}

TEST_F(TileCacheTest, EvictionNeverRemovesAFolder) {
  cache_.reload();
  std::filesystem::create_directories(cachePath(kVersion, "4.rng/inner"));
  write(kVersion, "5.rng", "x");
  cache_.addEntry(kVersion, 4u << 2 | 1, 50);
  cache_.addEntry(kVersion, 5u << 2 | 1, 1);
  // The entry for the folder 4.rng leaves the count, but only the plain file is deleted from disk.
  cache_.deleteAll();
  EXPECT_TRUE(std::filesystem::is_directory(cachePath(kVersion, "4.rng/inner")));
  EXPECT_FALSE(exists(kVersion, "5.rng"));
  EXPECT_EQ(cache_.getSize(), 0u);
}

TEST_F(TileCacheTest, TilesDecodeOrGiveNone) {
  cache_.reload();
  EXPECT_FALSE(cache_.getTile(kVersion, 1u << 2 | 2, 0));
  EXPECT_FALSE(cache_.hasTile(kVersion, 1u << 2 | 2));
  write(kVersion, "1.sng", shapeFile(0));
  EXPECT_TRUE(cache_.hasTile(kVersion, 1u << 2 | 2));
  const DecodedTile shape = cache_.getTile(kVersion, 1u << 2 | 2, 0);
  ASSERT_TRUE(shape.shape);
  EXPECT_EQ(shape.shape->version, 1);
  write(kVersion, "2.sng", "");
  EXPECT_FALSE(cache_.getTile(kVersion, 2u << 2 | 2, 0));
  // Four bytes: the flag, the version and two zeros, short of the 20-byte body.
  write(kVersion, "3.sng", std::string("\0\x01\0\0", 4));
  EXPECT_FALSE(cache_.getTile(kVersion, 3u << 2 | 2, 0));
  write(kVersion, "4.rng", std::string("\x01\x5D\0\0", 4));
  EXPECT_FALSE(cache_.getTile(kVersion, 4u << 2 | 1, 0));
  // The same bytes under the fourth type, 3, give no tile either.
  EXPECT_FALSE(cache_.getTile(kVersion, 4u << 2 | 3, 0));
  // Only the flag: the decoder reports the empty body and the empty tile is handed out.
  write(kVersion, "5.spt", std::string(1, '\0'));
  testing::internal::CaptureStdout();
  const DecodedTile empty = cache_.getTile(kVersion, 5u << 2 | 0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot open POI tile 5!\n");
  ASSERT_TRUE(empty.poi);
  EXPECT_TRUE(empty.poi->pois.empty());
}

TEST_F(TileCacheTest, TextsFollowTheVersion) {
  cache_.reload();
  write(kOlderVersion, "3.tstext", std::string("Old Road\0Older\0", 15));
  write(kVersion, "3.tstext", std::string("New Road\0", 9));
  std::string text;
  // Text numbers start at 1, so index 1 is the bucket's first string.
  ASSERT_TRUE(cache_.getText(kOlderVersion, 3, 1, text));
  EXPECT_EQ(text, "Old Road");
  ASSERT_TRUE(cache_.getText(kVersion, 3, 1, text));
  EXPECT_EQ(text, "New Road");
  EXPECT_FALSE(cache_.getText(kVersion, 3, 2, text));
  char buffer[4];
  // A four-byte buffer takes the first three characters of "Older" and the terminator.
  ASSERT_TRUE(cache_.getText(kOlderVersion, 3, 2, buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "Old");
  EXPECT_FALSE(cache_.getText(kOlderVersion, 3, 2, buffer, 0));
  EXPECT_FALSE(cache_.getText(kVersion, 4, 1, text));
  // A malformed bucket (prefix reuse on its first text) is refused whole.
  write(kVersion, "6.tstext", std::string("\x05oops\0", 6));
  EXPECT_FALSE(cache_.getText(kVersion, 6, 1, text));
  // A refused bucket file is also deleted from the cache folder.
  EXPECT_FALSE(exists(kVersion, "6.tstext"));
  write(kVersion, "7.tstext", std::string("no terminator"));
  EXPECT_FALSE(cache_.getText(kVersion, 7, 1, text));
}

}  // namespace
