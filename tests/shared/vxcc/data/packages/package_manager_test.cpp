/*
 * Tests PackageManager over a scratch data folder set up through MapVersionRegistry.
 * installPackage moves or copies a download's .tsm, .vxi and .vxi.dat files into the version's
 * package folder, moves the .txg and texture tree into the textures folder, and returns a bit mask
 * of the parts that were missing. The other tests list, delete and read installed packages. Tile
 * reads pass through the disk cache and report each file written through callback slot 35, while
 * text and search-index lookups come from the installed package. The fixture supplies the loaded
 * versions and counts the reload callback for a version not loaded.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/data/packages/PackageManager.h"
#include "shared/vxcc/data/packages/TxgPackageInfoWrapper.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/packages/PackageFixture.h"

// Texture registry and callback slots are process-wide: ctest runs each test in its own
// process.
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kVersion = 20150413;
constexpr uint32_t kOtherVersion = 20160101;

struct TileFileReport {
  uint32_t version;
  uint32_t key;
  int64_t size;
};
// A global, so the free function registered in callback slot 35 can record into it. Each report
// stands for one cache file written.
std::vector<TileFileReport> tileFileReports;
void recordTileFile(uint32_t version, uint32_t key, int64_t size) {
  tileFileReports.push_back({version, key, size});
}

// Text bucket 5, road tile 100 written through storedTileBytes, and shape tile 7 stored as an LZMA
// container of an empty shape body.
PackageContent downloadContent() {
  PackageContent content;
  content.texts = {{5, textBucketBody()}};
  content.roads = {{100, {mapc::storedTileBytes(roadBody(0), true)}}};
  content.shapes = {{7, {mapc::lzmaContainerBytes(emptyShapeBody())}}};
  return content;
}

// A region holding one level-7 tile: column 68, row 47 of the 2^15-unit squares.
std::string monacoTextures() {
  return txgBytes(2200000, 1500000, 2240000, 1520000, {{47, 68, 7, "tile-7-47-68"}});
}

class PackageManagerTest : public ::testing::Test {
 protected:
  // Before each test the constructor points data path 0 at the scratch folder, creates the folders
  // for kVersion and makes an empty download folder.
  PackageManagerTest() {
    VXInitParameters parameters;
    parameters.dataPaths[0] = folder_ / "data";
    registry_.init("", parameters);
    registry_.createVersionFolders(kVersion);
    download_ = folder_ / "download";
    fs::create_directories(download_);
  }

  // The four files of a package download named `name`, and a world texture folder.
  void writeDownload(const std::string& name, bool withTextures = true) {
    writeWholeFile(download_ + "/" + name + ".tsm", packageBytes(downloadContent()));
    writeWholeFile(download_ + "/" + name + ".vxi", "index");
    writeWholeFile(download_ + "/" + name + ".vxi.dat", "index data");
    if (withTextures) {
      writeWholeFile(download_ + "/" + name + ".txg", monacoTextures());
    }
    // The texture tree sits beside the package files in the download folder; a successful install
    // moves it into the textures folder.
    fs::create_directories(download_ + "/L4/row_1");
    writeWholeFile(download_ + "/L4/row_1/wtxtr_l4_r1_c1.txp", "texture");
  }
  std::string packageFolder(uint32_t version = kVersion) {
    return registry_.getPackagePath(version);
  }
  // moveFlag 1 moves the package files and 0 copies them. The callback counts reloads requested
  // for a version that is not in loaded_.
  int install(const std::string& name, uint32_t version = kVersion, int moveFlag = 1) {
    return packages_.installPackage(version, download_, moveFlag, name,
                                    [this] { ++versionReloads_; });
  }

  ScratchFolder folder_;
  MapVersionRegistry registry_;
  std::string download_;
  // Only kVersion counts as loaded, so installing under kOtherVersion triggers the reload
  // callback.
  std::vector<uint32_t> loaded_{kVersion};
  // packages_ is declared after registry_ and loaded_, so both exist when it is built from them.
  PackageManager packages_{registry_, [this] { return loaded_; }};
  int versionReloads_ = 0;
};

TEST_F(PackageManagerTest, CompleteDownloadIsMovedRescannedAndListed) {
  writeDownload("monaco");
  // Links in the texture tree, one to a folder and one to a file outside the tree, must not end up
  // in the textures folder.
  fs::create_symlink("/etc", download_ + "/L5");
  fs::create_symlink("/etc/hostname", download_ + "/L4/row_1/linked.txp");
  const int64_t size = fs::file_size(download_ + "/monaco.tsm");

  EXPECT_EQ(install("monaco"), kPackageInstalled);
  for (const char* extension : {".tsm", ".vxi", ".vxi.dat"}) {
    EXPECT_TRUE(fs::is_regular_file(packageFolder() + "monaco" + extension)) << extension;
    EXPECT_FALSE(fs::exists(download_ + "/monaco" + extension)) << extension;
  }
  const std::string textures = registry_.getTexturesPath();
  EXPECT_TRUE(fs::is_regular_file(textures + "monaco.txg"));
  EXPECT_EQ(readWholeFile(textures + "L4/row_1/wtxtr_l4_r1_c1.txp"), "texture");
  EXPECT_FALSE(fs::exists(textures + "L4/row_1/linked.txp"));
  EXPECT_FALSE(fs::exists(textures + "L5"));
  EXPECT_FALSE(fs::exists(download_ + "/L4"));
  EXPECT_EQ(versionReloads_, 0);

  // listPackages replaces the list instead of appending to it, so the stale entry is gone.
  std::vector<VXPackage> list{{"stale", 1, 1}};
  EXPECT_TRUE(packages_.listPackages(list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "monaco");
  EXPECT_EQ(list[0].version, kVersion);
  EXPECT_EQ(list[0].size, static_cast<uint64_t>(size));
  // Each road key in these tests is the tile id shifted left by two with 1 in the low bits, so 100
  // << 2 | 1 is road tile 100. It is present only under the version it was installed for.
  EXPECT_TRUE(packages_.hasTile(kVersion, 100u << 2 | 1));
  EXPECT_FALSE(packages_.hasTile(kOtherVersion, 100u << 2 | 1));
}

TEST_F(PackageManagerTest, MissingPartsSetTheirBits) {
  writeDownload("monaco", false);
  EXPECT_EQ(install("monaco"), kPackageTextureMissing);

  // Nothing to install: every bit, and no rescan of a version not loaded.
  EXPECT_EQ(install("absent", kOtherVersion), kPackageNothingInstalled);
  EXPECT_EQ(versionReloads_, 0);
  EXPECT_FALSE(fs::exists(registry_.getVersionPath(kOtherVersion)));

  // Only the .vxi exists, so the texture, tile and index-data bits are set together while the
  // index bit stays clear.
  writeWholeFile(download_ + "/partial.vxi", "index");
  EXPECT_EQ(install("partial"),
            kPackageTextureMissing | kPackageTilesMissing | kPackageIndexDataMissing);
}

TEST_F(PackageManagerTest, CopyFlagKeepsSourcesButTheTexturePackageMoves) {
  writeDownload("monaco");
  EXPECT_EQ(install("monaco", kVersion, 0), kPackageInstalled);
  EXPECT_TRUE(fs::exists(download_ + "/monaco.tsm"));
  EXPECT_TRUE(fs::exists(packageFolder() + "monaco.tsm"));
  EXPECT_FALSE(fs::exists(download_ + "/monaco.txg"));
}

TEST_F(PackageManagerTest, VersionNotLoadedIsReloadedThroughTheCaller) {
  writeDownload("monaco");
  EXPECT_EQ(install("monaco", kOtherVersion), kPackageInstalled);
  EXPECT_EQ(versionReloads_, 1);
  EXPECT_TRUE(fs::exists(packageFolder(kOtherVersion) + "monaco.tsm"));
}

// Empty names, dot segments, names with a slash and a name with an embedded NUL are refused, as
// are versions the registry cannot list. Nothing is moved, deleted or reloaded.
TEST_F(PackageManagerTest, UnsafeNamesAndUnlistableVersionsTouchNothing) {
  writeDownload("monaco");
  writeWholeFile(folder_ / "x.tsm", packageBytes(downloadContent()));
  const std::vector<std::string> names = {
      "", ".", "..", "../x", "a/b", "/etc/passwd", std::string("mon\0aco", 7)};
  for (const std::string& name : names) {
    EXPECT_EQ(install(name), kPackageNothingInstalled) << name;
    EXPECT_FALSE(packages_.deletePackage(name)) << name;
  }
  for (uint32_t version : {0u, 1234567u, 100000000u, 4294967295u}) {
    EXPECT_EQ(install("monaco", version), kPackageNothingInstalled) << version;
  }
  EXPECT_TRUE(fs::exists(folder_ / "x.tsm"));
  EXPECT_TRUE(fs::exists(download_ + "/monaco.tsm"));
  EXPECT_TRUE(fs::exists(download_ + "/monaco.txg"));
  EXPECT_TRUE(fs::exists(download_ + "/L4"));
  EXPECT_EQ(versionReloads_, 0);
}

TEST_F(PackageManagerTest, DeleteRemovesThePackageFilesOnly) {
  writeDownload("monaco");
  ASSERT_EQ(install("monaco"), kPackageInstalled);
  EXPECT_TRUE(packages_.deletePackage("monaco"));
  for (const char* extension : {".tsm", ".vxi", ".vxi.dat"}) {
    EXPECT_FALSE(fs::exists(packageFolder() + "monaco" + extension)) << extension;
  }
  EXPECT_TRUE(fs::exists(registry_.getTexturesPath() + "monaco.txg"));
  std::vector<VXPackage> list;
  packages_.listPackages(list);
  EXPECT_TRUE(list.empty());
  // Once the files are gone, deleting again fails in either letter case.
  EXPECT_FALSE(packages_.deletePackage("monaco"));
  EXPECT_FALSE(packages_.deletePackage("MONACO"));
}

TEST_F(PackageManagerTest, TileReadLeavesOneCacheCopyReportedWithItsSize) {
  VXCallbackRegistry::instance().set(35, &recordTileFile);
  writeDownload("monaco");
  ASSERT_EQ(install("monaco"), kPackageInstalled);
  const uint32_t key = 100u << 2 | 1;
  // Road tile 100 is cached as 100.rng in the cache folder of its version.
  const std::string cacheFile = registry_.getCachePath(kVersion) + "100.rng";
  const std::string payload = roadBody(0);
  for (int read = 0; read < 2; ++read) {
    const DecodedTile tile = packages_.getTile(kVersion, key, 0);
    ASSERT_TRUE(tile.road);
    // The cache copy is a zero flag byte followed by the raw road body, so its reported size is
    // the body size plus one.
    EXPECT_EQ(readWholeFile(cacheFile), std::string(1, '\0') + payload);
  }
  ASSERT_EQ(tileFileReports.size(), 2u);
  EXPECT_EQ(tileFileReports[0].version, kVersion);
  EXPECT_EQ(tileFileReports[0].key, key);
  EXPECT_EQ(tileFileReports[0].size, static_cast<int64_t>(payload.size()) + 1);
  // No temporary file is left beside it.
  for (const auto& entry : fs::directory_iterator(registry_.getCachePath(kVersion))) {
    EXPECT_EQ(entry.path().filename(), "100.rng");
  }
  // Slot 35 is process-wide, so it is cleared again before the test ends.
  VXCallbackRegistry::instance().set(35, static_cast<TileCache::TileFileWritten>(nullptr));
}

// Each read writes and reports the copy again; the disk cache counts it once.
TEST_F(PackageManagerTest, RepeatedReadsCountTheCacheCopyOnce) {
  // A second TileCache over the same registry and loaded versions. After three reads it counts the
  // single cache file once, at the body size plus the flag byte.
  TileCache cache(registry_, [this] { return loaded_; });
  cache.reload();
  writeDownload("monaco");
  ASSERT_EQ(install("monaco"), kPackageInstalled);
  for (int read = 0; read < 3; ++read) {
    ASSERT_TRUE(packages_.getTile(kVersion, 100u << 2 | 1, 0).road);
  }
  EXPECT_EQ(cache.getSize(), roadBody(0).size() + 1);
  EXPECT_EQ(cache.entries().size(), 1u);
  EXPECT_TRUE(cache.getTile(kVersion, 100u << 2 | 1, 0).road);
}

TEST_F(PackageManagerTest, TextsAndSearchIndexFolderComeFromTheInstalledPackage) {
  writeDownload("Monaco");
  ASSERT_EQ(install("Monaco"), kPackageInstalled);
  // An 8-byte buffer holds seven characters and the terminating NUL, so the text comes back cut to
  // seven characters.
  char buffer[8];
  EXPECT_TRUE(packages_.readText(kVersion, 5, 2, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "Rue Gri");
  // A bucket id that the package lacks fails and leaves the buffer empty.
  EXPECT_FALSE(packages_.readText(kVersion, 9, 1, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  std::string folder;
  // The package installed as "Monaco" is found by its lowercase name, which returns its version
  // and package folder. An unknown name returns 0.
  EXPECT_EQ(packages_.findTextIndex("monaco", folder), kVersion);
  EXPECT_EQ(folder, packageFolder());
  EXPECT_EQ(packages_.findTextIndex("nice", folder), 0u);
}

TEST_F(PackageManagerTest, TexturePackageIsLoadedOnceTheRegistryExists) {
  writeDownload("monaco");
  // No texture registry exists yet, so the first install only moves the .txg. After ensureCreated,
  // the next install also loads it, and only that later file appears in loadedPaths.
  ASSERT_EQ(TxgPackageInfoWrapper::instance(), nullptr);
  EXPECT_EQ(install("monaco"), kPackageInstalled);

  TxgPackageInfoWrapper::ensureCreated();
  writeWholeFile(download_ + "/nice.txg", monacoTextures());
  EXPECT_EQ(install("nice"),
            kPackageTilesMissing | kPackageIndexMissing | kPackageIndexDataMissing);
  const auto textures = TxgPackageInfoWrapper::instance();
  EXPECT_EQ(textures->loadedPaths(),
            std::vector<std::string>{registry_.getTexturesPath() + "nice.txg"});
  std::vector<uint8_t> bytes;
  // Lookup is by row 47, column 68 and level 7, the one entry the texture file declares.
  ASSERT_TRUE(textures->readTile({47, 68, 7}, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "tile-7-47-68");
}

// Every open ".tsm" descriptor of this process.
int openPackageFiles() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target.extension() == ".tsm") {
      ++count;
    }
  }
  return count;
}

// Ten package files are written straight into the package folder and picked up by reloadAll. Over
// three rounds of reading every tile, at most nine may be open at once, and files that were closed
// must reopen to serve each read.
TEST_F(PackageManagerTest, AtMostNinePackageFilesStayOpenAndClosedOnesReopen) {
  const std::string folder = packageFolder();
  std::vector<uint32_t> keys;
  for (uint32_t p = 0; p < 10; ++p) {
    PackageContent content;
    // Strip p holds road tile 1000 + p with its points shifted east by p, so each body differs.
    content.roads = {{1000 + p, {mapc::storedTileBytes(roadBody(static_cast<int32_t>(p)), false)}}};
    writeWholeFile(folder + "strip" + std::to_string(p) + ".tsm", packageBytes(content));
    keys.push_back((1000 + p) << 2 | 1);
  }
  packages_.reloadAll();
  EXPECT_LE(openPackageFiles(), 9);
  for (int round = 0; round < 3; ++round) {
    for (uint32_t key : keys) {
      const DecodedTile tile = packages_.getTile(kVersion, key, 0);
      ASSERT_TRUE(tile.road) << (key >> 2);
      EXPECT_LE(openPackageFiles(), 9);
    }
  }
}

}  // namespace
