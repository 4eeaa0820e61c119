/*
 * Runs TileCache from four threads at once in a scratch version folder. One test mixes tile
 * decoding, entry additions and size reads; the other reads texts while other threads' reads evict
 * the buckets. Both count their outcomes in atomics and check them only after every thread has
 * joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/data/cache/TileCache.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

TEST(TileCacheThreadsTest, ConcurrentReadsAndAdditions) {
  constexpr uint32_t kVersion = 20150413;
  ScratchFolder folder;
  VXInitParameters parameters;
  parameters.dataPaths[0] = folder / "data";
  MapVersionRegistry registry;
  registry.init("", parameters);
  registry.createVersionFolders(kVersion);
  std::string body(1, '\0');
  body += '\x01';
  // The same 20-byte empty shape body that the single-threaded test decodes: flag, version 1, then
  // 18 zero bytes.
  body += std::string(18, '\0');
  for (int id = 1; id <= 8; ++id) {
    std::ofstream(registry.getCachePath(kVersion) + std::to_string(id) + ".sng", std::ios::binary)
        << body;
  }
  TileCache cache(registry, [] { return std::vector<uint32_t>{kVersion}; });
  cache.reload();
  std::atomic<int> decoded{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        const uint32_t id = static_cast<uint32_t>(1 + (round + t) % 8);
        if (cache.getTile(kVersion, id << 2 | 2, 0)) {
          decoded.fetch_add(1);
        }
        // Each thread re-adds one key of its own every round, so the 8 scanned tiles gain just 4
        // entries, 12 in all.
        cache.addEntry(kVersion, static_cast<uint32_t>(100 + t) << 2 | 1, round);
        cache.getSize();
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  // Every one of the 4 × 50 reads must decode.
  EXPECT_EQ(decoded.load(), 200);
  EXPECT_EQ(cache.entries().size(), 12u);
}

TEST(TileCacheThreadsTest, ATextIsFoundWhileOtherThreadsEvictItsBucket) {
  constexpr uint32_t kVersion = 20150413;
  constexpr int kBuckets = 9;  // more than the cache holds, so every thread evicts
  ScratchFolder folder;
  VXInitParameters parameters;
  parameters.dataPaths[0] = folder / "data";
  MapVersionRegistry registry;
  registry.init("", parameters);
  registry.createVersionFolders(kVersion);
  for (int bucket = 1; bucket <= kBuckets; ++bucket) {
    std::ofstream(registry.getCachePath(kVersion) + std::to_string(bucket) + ".tstext",
                  std::ios::binary)
        << "text " << bucket << '\0';
  }
  TileCache cache(registry, [] { return std::vector<uint32_t>{kVersion}; });
  cache.reload();
  std::atomic<int> missed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 400; ++round) {
        // Steps of 5 modulo 9 visit every bucket, and each thread starts at a different offset.
        const int bucket = 1 + (round * 5 + t * 2) % kBuckets;
        // Sixteen bytes hold "text 9" and its terminator with room to spare.
        char text[16] = "";
        if (!cache.getText(kVersion, bucket, 1, text, sizeof(text)) ||
            std::string(text) != "text " + std::to_string(bucket)) {
          missed.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(missed.load(), 0);
}

}  // namespace
