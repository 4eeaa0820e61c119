/*
 * Installs and reads the package folders that the map compiler builds from the Monaco extract,
 * through the flat package calls. SetUp needs the compiler's output under YPK_DATA_DIR, copies the
 * compiled version's meta folder into a scratch data root and starts the engine, which TearDown
 * finalizes. downloadCopy gives each test its own copy of a package folder with two small index
 * files added. Tiles, texts and textures are then read back through the package manager, the map
 * access and the texture wrapper, and compared with the compiler's cache files.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/StoredTileFile.h"
#include "shared/vxcc/data/packages/TxgPackageInfoWrapper.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "shared/vxcc/interface/data/VXPackageInterface.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/search/MapSearch.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/packages/PackageFixture.h"

// The package download folders that the map compiler makes from the Monaco extract, installed
// through the flat interface. Every test starts the one engine of its process.
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kVersion = 20150413;

std::string dataDir() {
  const char* data = std::getenv("YPK_DATA_DIR");
  return data != nullptr ? data : "";
}

// Every open ".tsm" descriptor of this process.
int openPackageFiles() {
  int count = 0;
  // Each entry of /proc/self/fd is a link to what that descriptor has open, so this count works
  // only where that folder exists, as on Linux.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // A descriptor can close between listing and reading its link; read_symlink then sets error
    // and the entry is not counted.
    if (fs::read_symlink(entry.path(), error).extension() == ".tsm" && !error) {
      ++count;
    }
  }
  return count;
}

// The tile keys the compiled version's cache holds, from its file names.
std::vector<uint32_t> compiledTileKeys() {
  std::vector<uint32_t> keys;
  for (const auto& entry : fs::directory_iterator(dataDir() + "/maps/v1/20150413/cache")) {
    const std::string name = entry.path().filename().string();
    const std::string extension = entry.path().extension().string();
    // The extension picks the low two bits: ".spt" gives 0, ".rng" 1 and ".sng" 2; any other file
    // is skipped below.
    const uint32_t kind = extension == ".spt" ? 0 : extension == ".rng" ? 1 : 2;
    if (extension == ".spt" || extension == ".rng" || extension == ".sng") {
      // The file's numeric name goes above those two bits: "37.rng" gives 37 << 2 | 1 = 149, and
      // key >> 2 and key & 3 give back 37 and 1.
      keys.push_back(static_cast<uint32_t>(std::stoul(name)) << 2 | kind);
    }
  }
  return keys;
}

class MonacoPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    packages = dataDir() + "/packages/";
    ASSERT_TRUE(fs::exists(packages + "monaco/monaco.tsm")) << "run the monaco_maps target";
    root = scratch / "data/v1/";
    parameters.dataPaths[0] = scratch / "data";
    parameters.preinstalledMapsPath = scratch / "bundle";
    parameters.styleId = 1;
    parameters.styleFolderPath = scratch.path();
    parameters.styleFilePath = scratch / "style.json";
    writeWholeFile(scratch / "style.json", "{}");
    fs::create_directories(root + "20150413");
    // The meta folder is copied before VX_Initialize, so the version's meta is already on disk
    // when the engine starts.
    fs::copy(dataDir() + "/maps/v1/20150413/meta", root + "20150413/meta",
             fs::copy_options::recursive);
    ASSERT_TRUE(VX_Initialize(parameters));
  }
  void TearDown() override { VX_Finalize(); }

  // A copy of the compiler's download folder, so the build's data stay as they are.
  std::string downloadCopy(const std::string& name) {
    const std::string folder = scratch / ("download-" + name);
    fs::copy(packages + name, folder, fs::copy_options::recursive);
    // The two index files get short fixed text and sit next to the copied .tsm in the new
    // download-<name> folder.
    writeWholeFile(folder + "/" + name + ".vxi", "index");
    writeWholeFile(folder + "/" + name + ".vxi.dat", "index data");
    return folder;
  }

  ScratchFolder scratch;
  std::string packages;
  std::string root;
  VXInitParameters parameters;
};

TEST_F(MonacoPackageTest, CompiledPackagePassesTheCheckAndDamagedCopiesFail) {
  const std::string folder = downloadCopy("monaco");
  // The untouched compiled file passes the check.
  EXPECT_TRUE(VX_CheckPackage(folder.c_str(), "monaco.tsm"));
  const std::string good = readWholeFile(folder + "/monaco.tsm");
  std::string zeroed = good;
  putU64(zeroed, kRoadOffsetAt, 0);
  std::string decreasing = good;
  putU64(decreasing, kShapeOffsetAt, 48);
  // Four damaged copies: one byte too many, one byte too few, a zero written at kRoadOffsetAt and
  // 48 written at kShapeOffsetAt; each is written as bad.tsm in turn and must fail.
  const std::vector<std::string> damaged = {good + "x", good.substr(0, good.size() - 1), zeroed,
                                            decreasing};
  for (const std::string& bytes : damaged) {
    writeWholeFile(folder + "/bad.tsm", bytes);
    EXPECT_FALSE(VX_CheckPackage(folder.c_str(), "bad.tsm"));
  }
}

TEST_F(MonacoPackageTest, InstalledPackageServesTilesTextsAndTextures) {
  const std::string folder = downloadCopy("monaco");
  const auto size = static_cast<uint64_t>(fs::file_size(folder + "/monaco.tsm"));
  // AddPackage answers 0 on success; the list then reports the name, the version and the .tsm size
  // measured before the install.
  ASSERT_EQ(VX_AddPackage(folder.c_str(), "monaco", static_cast<int>(kVersion)), 0);

  std::vector<VXPackage> list;
  ASSERT_TRUE(VX_GetPackageList(list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "monaco");
  EXPECT_EQ(list[0].version, kVersion);
  EXPECT_EQ(list[0].size, size);
  EXPECT_EQ(VXEngineState::instance().mapSearch->installedPackages(),
            std::vector<std::string>{"monaco"});

  // Every tile of the compiled version that the package holds decodes, and leaves the same
  // payload in the cache as the compiler's own copy.
  PackageManager& manager = MapAccess::getInstance()->packageManager();
  int served = 0;
  for (const uint32_t key : compiledTileKeys()) {
    // Tiles the package lacks are skipped; served must still end above zero.
    if (!manager.hasTile(kVersion, key)) {
      continue;
    }
    // getTile leaves the tile in the engine's cache under root. Both stored files are decoded with
    // readStoredTileFile and only their payloads are compared.
    ASSERT_TRUE(manager.getTile(kVersion, key, 0)) << (key >> 2) << " kind " << (key & 3);
    const std::string name = tileCacheFilePath(key);
    MemoryStream compiled(65536);
    MemoryStream copied(65536);
    ASSERT_TRUE(readStoredTileFile(dataDir() + "/maps/v1/20150413/" + name, compiled));
    ASSERT_TRUE(readStoredTileFile(root + "20150413/" + name, copied));
    EXPECT_EQ(std::string(compiled.start(), compiled.dataEnd()),
              std::string(copied.start(), copied.dataEnd()))
        << name;
    // The engine's stored copy must begin with a zero byte.
    EXPECT_EQ(readWholeFile(root + "20150413/" + name)[0], '\0') << name;
    ++served;
  }
  EXPECT_GT(served, 0);

  // A text bucket reads as the compiler's cache copy of it.
  std::string fromPackage;
  std::string fromCache;
  bool anyText = false;
  for (const auto& entry : fs::directory_iterator(dataDir() + "/maps/v1/20150413/cache")) {
    if (entry.path().extension() != ".tstext") {
      continue;
    }
    const int32_t bucket = std::stoi(entry.path().stem().string());
    // Only the first .tstext bucket that the package can read is compared, then the loop stops.
    if (manager.readText(kVersion, bucket, 1, fromPackage)) {
      // A second TileCache over the engine's version registry, listing only kVersion, is reloaded
      // before the compiler's text file is copied into the engine's cache folder; getText must
      // then return the same text the package gave.
      TileCache cache(MapAccess::getInstance()->versionRegistry(),
                      [] { return std::vector<uint32_t>{kVersion}; });
      cache.reload();
      fs::copy_file(entry.path(), root + "20150413/cache/" + entry.path().filename().string(),
                    fs::copy_options::overwrite_existing);
      ASSERT_TRUE(cache.getText(kVersion, bucket, 1, fromCache));
      EXPECT_EQ(fromPackage, fromCache);
      anyText = true;
      break;
    }
  }
  EXPECT_TRUE(anyText);

  // The texture package answers a level-7 tile over Monaco with the bytes of its ".txp".
  const std::string textures = root + "textures/v1/";
  ASSERT_TRUE(fs::exists(textures + "monaco.txg"));
  TxgPackageInfoWrapper::ensureCreated();
  TxgPackageInfoWrapper::instance()->loadPackage(textures, "");
  bool anyTexture = false;
  // textures + "L7" holds one folder per row, each with files named
  // wtxtr_l<level>_r<row>_c<column>.txp.
  for (const auto& row : fs::directory_iterator(textures + "L7")) {
    for (const auto& tile : fs::directory_iterator(row.path())) {
      unsigned level = 0;
      unsigned r = 0;
      unsigned c = 0;
      // Names that don't yield all three numbers are skipped.
      if (std::sscanf(tile.path().filename().c_str(), "wtxtr_l%u_r%u_c%u.txp", &level, &r, &c) !=
          3) {
        continue;
      }
      std::vector<uint8_t> bytes;
      // readTile takes row, column and level and must give exactly the bytes of that file.
      ASSERT_TRUE(TxgPackageInfoWrapper::instance()->readTile(
          {static_cast<uint16_t>(r), static_cast<uint16_t>(c), level}, bytes));
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), readWholeFile(tile.path()));
      anyTexture = true;
    }
  }
  EXPECT_TRUE(anyTexture);

  // Deleting removes the package's three files from the version folder but keeps the texture
  // package, and empties both the package list and the search's installed list.
  EXPECT_TRUE(VX_DeletePackage("monaco"));
  for (const char* file : {"monaco.tsm", "monaco.vxi", "monaco.vxi.dat"}) {
    EXPECT_FALSE(fs::exists(root + "20150413/package/" + file)) << file;
  }
  EXPECT_TRUE(fs::exists(textures + "monaco.txg"));
  ASSERT_TRUE(VX_GetPackageList(list));
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(VXEngineState::instance().mapSearch->installedPackages().empty());
}

// Offline, the map data access serves a package road tile and a text through its fetch
// order, and the disk cache counts the tile's copy once.
TEST_F(MonacoPackageTest, OfflineEngineServesPackageRoadTilesAndTexts) {
  ASSERT_EQ(VX_AddPackage(downloadCopy("monaco").c_str(), "monaco", static_cast<int>(kVersion)), 0);
  // The engine is set offline only after the install.
  VX_SetOnLine(0);
  MapAccess& access = *MapAccess::getInstance();
  uint32_t roadId = 0;
  for (const uint32_t key : compiledTileKeys()) {
    // The first key of kind 1, a ".rng" file, that the package holds gives the road id.
    if ((key & 3) == 1 && access.packageManager().hasTile(kVersion, key)) {
      roadId = key >> 2;
      break;
    }
  }
  ASSERT_NE(roadId, 0u);
  const uint64_t sizeBefore = access.tileCache().getSize();
  const std::shared_ptr<RoadTile> tile = access.getRoadTile(0, roadId, 1, 0);
  ASSERT_TRUE(tile);
  const std::string copy =
      readWholeFile(root + "20150413/cache/" + std::to_string(roadId) + ".rng");
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(copy[0], '\0');
  // The first fetch adds the size of its .rng copy to the cache; the second fetch still succeeds
  // and leaves the size unchanged.
  EXPECT_EQ(access.tileCache().getSize(), sizeBefore + copy.size());
  EXPECT_TRUE(access.getRoadTile(0, roadId, 1, 0));
  EXPECT_EQ(access.tileCache().getSize(), sizeBefore + copy.size());

  // The first text of a bucket the package holds.
  int32_t bucket = 0;
  std::string expected;
  // Buckets 1 to 4095 are tried in turn; the first one the package can read fixes bucket and
  // expected.
  for (int32_t candidate = 1; candidate < 4096 && bucket == 0; ++candidate) {
    if (access.packageManager().readText(kVersion, candidate, 1, expected)) {
      bucket = candidate;
    }
  }
  ASSERT_NE(bucket, 0);
  char buffer[1024];
  bool started = true;
  // The bucket goes above bit 20 with 1 in the low bits: bucket 3 gives 3 << 20 | 1 = 3145729.
  // started comes in true and must come back false, with the text copied into buffer.
  EXPECT_TRUE(access.readTextBucket(0, static_cast<uint32_t>(bucket) << 20 | 1, 1, buffer,
                                    sizeof buffer, started));
  EXPECT_FALSE(started);
  EXPECT_EQ(std::string(buffer), expected);
}

// Ten strip packages are installed into one version; each of three rounds reads one tile per
// strip, and after every read at most nine .tsm descriptors may be open in the process.
TEST_F(MonacoPackageTest, TenStripsReadInTurnKeepAtMostNineFilesOpen) {
  for (int strip = 0; strip < 10; ++strip) {
    const std::string name = "strip" + std::to_string(strip);
    ASSERT_EQ(VX_AddPackage(downloadCopy(name).c_str(), name.c_str(), static_cast<int>(kVersion)),
              0);
  }
  // For each strip a tile that no other strip holds when there is one, so that the reads
  // go to every file in turn; found through readers of each file alone.
  std::vector<std::unique_ptr<MapPackage>> readers;
  for (int strip = 0; strip < 10; ++strip) {
    // Readers of each installed .tsm alone tell which strip holds which key.
    readers.push_back(std::make_unique<MapPackage>());
    ASSERT_TRUE(
        readers.back()->open(root + "20150413/package/strip" + std::to_string(strip) + ".tsm"));
  }
  std::vector<uint32_t> keys;
  for (const auto& reader : readers) {
    uint32_t chosen = 0;
    for (const uint32_t key : compiledTileKeys()) {
      if (!reader->hasTile(key)) {
        continue;
      }
      int holders = 0;
      for (const auto& other : readers) {
        holders += other->hasTile(key) ? 1 : 0;
      }
      // The first key a strip holds is kept as a fallback and replaced by the first key only that
      // strip holds, which also ends the search.
      if (chosen == 0 || holders == 1) {
        chosen = key;
      }
      if (holders == 1) {
        break;
      }
    }
    if (chosen != 0) {
      keys.push_back(chosen);
    }
  }
  // The test's own readers are destroyed before counting, since openPackageFiles counts every .tsm
  // descriptor of the process.
  readers.clear();
  // Every strip must have given a key, or the rounds would not reach every file.
  ASSERT_EQ(keys.size(), 10u);
  PackageManager& manager = MapAccess::getInstance()->packageManager();
  for (int round = 0; round < 3; ++round) {
    for (const uint32_t key : keys) {
      EXPECT_TRUE(manager.getTile(kVersion, key, 0)) << (key >> 2);
      EXPECT_LE(openPackageFiles(), 9);
    }
  }
}

}  // namespace
