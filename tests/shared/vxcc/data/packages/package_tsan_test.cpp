/*
 * Reads road tiles and texts through one PackageManager from several threads at once over ten
 * packages written into a version folder set up by MapVersionRegistry. One test checks that every
 * read succeeds and that the number of open .tsm descriptors stays within
 * PackageManager::kOpenFileLimit. The other checks that concurrent unpacking of one tile leaves
 * exactly one whole cache file. The packages must be written before reloadAll for the manager to
 * see them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/data/packages/PackageManager.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/packages/PackageFixture.h"

// Packages read from several threads at once, as the renderer, router, matcher and search
// do, under the open-file limit. Bodies are stored raw: the expansion is the same code on
// every thread, and its 16 MiB dictionary would only slow the sanitizers down.
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kVersion = 20150413;
constexpr int kPackages = 10;
constexpr int kThreads = 4;
constexpr int kRounds = 20;

class PackageThreadsTest : public ::testing::Test {
 protected:
  // folder_ is declared before registry_ and packages_, so it exists when the data path is built
  // from it, and registry_ exists before packages_ takes it.
  PackageThreadsTest() {
    VXInitParameters parameters;
    parameters.dataPaths[0] = folder_ / "data";
    registry_.init("", parameters);
    registry_.createVersionFolders(kVersion);
    for (int p = 0; p < kPackages; ++p) {
      PackageContent content;
      content.texts = {{static_cast<uint32_t>(p + 1), textBucketBody()}};
      // Package p holds road tiles 1000 + p and 1001 + p, both raw, and text bucket p + 1.
      content.roads = {{static_cast<uint32_t>(1000 + p),
                        {mapc::storedTileBytes(roadBody(p), false),
                         mapc::storedTileBytes(roadBody(p + 100), false)}}};
      writeWholeFile(registry_.getPackagePath(kVersion) + "strip" + std::to_string(p) + ".tsm",
                     packageBytes(content));
    }
    packages_.reloadAll();
  }

  ScratchFolder folder_;
  MapVersionRegistry registry_;
  PackageManager packages_{registry_, [] { return std::vector<uint32_t>{kVersion}; }};
};

// Counts descriptors of this process whose target ends in .tsm (Linux /proc). A descriptor closed
// during the scan gives an error and is not counted.
int openPackageFiles() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error).extension() == ".tsm" && !error) {
      ++count;
    }
  }
  return count;
}

TEST_F(PackageThreadsTest, ConcurrentReadsAllSucceedUnderTheOpenFileLimit) {
  std::atomic<int> failures{0};
  std::atomic<int> mostOpen{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < kThreads; ++t) {
    readers.emplace_back([&, t] {
      std::string text;
      for (int round = 0; round < kRounds; ++round) {
        for (int p = 0; p < kPackages; ++p) {
          // Thread t starts 3t packages further on, e.g. thread 2 at package 6, so the threads
          // spread over different files.
          const int package = (p + t * 3) % kPackages;
          const uint32_t id = static_cast<uint32_t>(1000 + package);
          // Round parity alternates between the run's two tiles.
          if (!packages_.getTile(kVersion, (id + static_cast<uint32_t>(round % 2)) << 2 | 1, 0)
                   .road) {
            failures.fetch_add(1);
          }
          if (!packages_.readText(kVersion, package + 1, 2, text) || text != "Rue Grimaldi Nord") {
            failures.fetch_add(1);
          }
          const int open = openPackageFiles();
          int seen = mostOpen.load();
          // Raises mostOpen to open unless another thread has already stored a larger value.
          while (open > seen && !mostOpen.compare_exchange_weak(seen, open)) {
          }
        }
      }
    });
  }
  for (std::thread& reader : readers) {
    reader.join();
  }
  EXPECT_EQ(failures.load(), 0);
  // Fewer readers than the limit always leave a package whose file can be closed.
  EXPECT_LE(mostOpen.load(), static_cast<int>(PackageManager::kOpenFileLimit));
}

// Two threads unpacking one tile write through names of their own, so the cache file is
// always whole.
TEST_F(PackageThreadsTest, SameTileReadTogetherLeavesAWholeCacheCopy) {
  const uint32_t key = 1000u << 2 | 1;
  // The expected cache copy is a zero byte followed by the raw body.
  const std::string expected = std::string(1, '\0') + roadBody(0);
  const std::string cacheFile = registry_.getCachePath(kVersion) + "1000.rng";
  std::vector<std::thread> readers;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    readers.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        if (!packages_.getTile(kVersion, key, 0).road) {
          failures.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& reader : readers) {
    reader.join();
  }
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(readWholeFile(cacheFile), expected);
  // Only the final cache file may remain in the cache folder.
  int files = 0;
  for ([[maybe_unused]] const auto& entry :
       fs::directory_iterator(registry_.getCachePath(kVersion))) {
    ++files;
  }
  EXPECT_EQ(files, 1);
}

}  // namespace
