/*
 * Tests the CPU-side parts of the background layers. It checks how the world-texture memory budget
 * and resolution mode are chosen, what state a fresh WorldTextures starts in, and how it binds to
 * the shared texture-package registry. It also checks how GlobeLayerFile turns a little-endian
 * offset table into tile byte ranges, and how it rejects tables that do not fit the file. Layer
 * files are built in memory by layerFileBytes and written into a ScratchFolder, so every case
 * reads a real file. EarthSphere is checked for opening its data folder's layer files and for its
 * large-screen threshold.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/data/packages/TxgPackageInfoWrapper.h"
#include "shared/vxcc/render/world/EarthSphere.h"
#include "shared/vxcc/render/world/GlobeLayerFile.h"
#include "shared/vxcc/render/world/WorldTextures.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

// A layer file with the given offset table, padded with zero bytes to `size`.
std::string layerFileBytes(const std::vector<uint32_t>& offsets, std::size_t size) {
  std::string bytes;
  for (uint32_t offset : offsets) {
    // Each offset goes out low byte first, so 1000 (0x3E8) becomes the bytes E8 03 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
      bytes.push_back(static_cast<char>((offset >> shift) & 0xFF));
    }
  }
  // The max keeps the table whole when `size` is smaller. Three offsets with size 12 stay 12
  // bytes, and an empty table with size 0 gives an empty file.
  bytes.resize(std::max(size, bytes.size()), '\0');
  return bytes;
}

// Eight tiles, with the first at 32 = 8 * 4, right after the table.
const std::vector<uint32_t> kDetailOffsets{32, 1000, 2000, 3000, 4000, 5000, 6000, 7000};

TEST(WorldTexturesTest, BudgetComesFromTheStepsOrFromTheScreen) {
  const struct {
    uint32_t steps;
    double devicePixels;
    std::size_t budget;
  } cases[] = {
      {0, 320.0 * 480.0, 12u << 20},  // exactly 153,600 pixels is not a large screen
      {0, 320.0 * 480.0 + 1.0, 16u << 20},
      {0, 640.0 * 960.0, 16u << 20},
      {0, 0.0, 12u << 20},
      {1, 640.0 * 960.0, 1u << 20},  // steps of 512 KiB, one more than asked
      {31, 0.0, 16u << 20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseWorldTextureBudget(c.steps, c.devicePixels), c.budget)
        << c.steps << " " << c.devicePixels;
  }
  // A style whose globe textures start below zoom 3 leaves less to the world textures.
  EXPECT_EQ(chooseWorldTextureBudget(0, 320.0 * 480.0, 2), 8704u << 10);
  // Globe-start zooms 2 and 0 cut the 12 MiB and 16 MiB defaults by 3.5 MiB each, giving 8704 KiB
  // and 12800 KiB, while zoom 3 keeps the full 16 MiB.
  EXPECT_EQ(chooseWorldTextureBudget(0, 320.0 * 480.0 * 2.0, 0), 12800u << 10);
  EXPECT_EQ(chooseWorldTextureBudget(0, 320.0 * 480.0 * 2.0, 3), 16u << 20);
  // Explicit steps are cut too: 4 steps give 5 * 512 KiB, and 5 * 512 - 2560 + 2048 lands at 2048
  // KiB after the 512 KiB cut.
  EXPECT_EQ(chooseWorldTextureBudget(4, 320.0 * 480.0, 2), 5u * 512u << 10);
  // The mode uses the same 153,600-pixel boundary as the budget.
  EXPECT_EQ(chooseWorldTextureMode(153600.0), WorldTextureMode::LowRes);
  EXPECT_EQ(chooseWorldTextureMode(153601.0), WorldTextureMode::HighRes);
}

TEST(WorldTexturesTest, OnlyANewModeMarksItselfChanged) {
  WorldTextures world({}, 6, 1u << 20);
  EXPECT_EQ(world.mode(), WorldTextureMode::LowRes);
  EXPECT_TRUE(world.modeChanged());
  EXPECT_EQ(world.loadCallback(), nullptr);
  EXPECT_FALSE(world.loaderRunning());
  world.setMode(WorldTextureMode::HighRes);
  EXPECT_EQ(world.mode(), WorldTextureMode::HighRes);
  // A second stop of a loader that never ran does nothing.
  world.stopLoader();
  world.stopLoader();
  EXPECT_FALSE(world.loaderRunning());
}

TEST(WorldTexturesTest, ConstructionOpensTheTexturePackageRegistryOnTheVersionFolder) {
  ScratchFolder scratch;
  WorldTextureFolders folders;
  folders.versionTexturesFolder = scratch.path() + "/";
  // Not a package: the registry skips it.
  writeWholeFile(scratch / "broken.txg", "not a texture package");
  const WorldTextures world(folders, 6, 1u << 20);
  ASSERT_NE(world.packageRegistry(), nullptr);
  // The registry is a process-wide instance, so a folder set here is still set for the next
  // WorldTextures.
  EXPECT_EQ(world.packageRegistry(), TxgPackageInfoWrapper::instance());
  EXPECT_EQ(world.packageRegistry()->folder(), folders.versionTexturesFolder);
  EXPECT_TRUE(world.packageRegistry()->loadedPaths().empty());
  // A layer without a data folder leaves the registry's folder alone.
  const WorldTextures unplaced({}, 6, 1u << 20);
  EXPECT_EQ(unplaced.packageRegistry()->folder(), folders.versionTexturesFolder);
}

TEST(GlobeLayerFileTest, TilesRunToTheNextOffsetAndTheLastToTheEnd) {
  ScratchFolder scratch;
  writeWholeFile(scratch / "globeL1.tex", layerFileBytes(kDetailOffsets, 8000));
  GlobeLayerFile file;
  ASSERT_TRUE(file.open(scratch / "globeL1.tex", 8));
  EXPECT_TRUE(file.available());
  EXPECT_EQ(file.tileCount(), 8u);
  GlobeLayerFile::TileRange range;
  ASSERT_TRUE(file.tileRange(0, range));
  EXPECT_EQ(range.offset, 32u);
  // The first tile runs from 32 up to the next offset, 1000, giving 968 bytes.
  EXPECT_EQ(range.length, 968u);
  // Row 2, column 3 of four columns.
  ASSERT_TRUE(file.tileRange((2 - 1) * 4 + (3 - 1), range));
  EXPECT_EQ(range.offset, 6000u);
  EXPECT_EQ(range.length, 1000u);
  ASSERT_TRUE(file.tileRange(7, range));
  // The last tile has no next offset, so it ends at the file size: 8000 - 7000.
  EXPECT_EQ(range.length, 1000u);
  // Index 8 equals tileCount and is refused.
  EXPECT_FALSE(file.tileRange(8, range));
}

TEST(GlobeLayerFileTest, TablesThatDoNotFitTheFileLeaveTheLayerUnavailable) {
  const struct {
    const char* what;
    std::vector<uint32_t> offsets;
    std::size_t size;
  } cases[] = {
      {"shorter than its table", {32, 1000, 2000}, 12},
      {"offset inside the table", {8, 1000, 2000, 3000, 4000, 5000, 6000, 7000}, 8000},
      {"offset past the end", {32, 1000, 2000, 3000, 4000, 5000, 6000, 9000}, 8000},
      {"offsets going backwards", {32, 2000, 1000, 3000, 4000, 5000, 6000, 7000}, 8000},
      {"offset of 0xFFFFFFFF", {32, 1000, 2000, 3000, 4000, 5000, 6000, 0xFFFFFFFFu}, 8000},
      {"empty", {}, 0},
  };
  ScratchFolder scratch;
  // Each case overwrites the same path and opens it with a fresh GlobeLayerFile, so no state
  // carries over between cases.
  for (const auto& c : cases) {
    writeWholeFile(scratch / "globeL1.tex", layerFileBytes(c.offsets, c.size));
    GlobeLayerFile file;
    EXPECT_FALSE(file.open(scratch / "globeL1.tex", 8)) << c.what;
    EXPECT_FALSE(file.available()) << c.what;
    EXPECT_EQ(file.tileCount(), 0u) << c.what;
  }
  GlobeLayerFile missing;
  EXPECT_FALSE(missing.open(scratch / "absent.tex", 1));
  GlobeLayerFile folder;
  // A directory fails to open just as a missing file does.
  EXPECT_FALSE(folder.open(scratch.path(), 1));
}

TEST(EarthSphereTest, OpensTheLayerFilesOfItsDataFolder) {
  ScratchFolder scratch;
  writeWholeFile(scratch / "globeL1.tex", layerFileBytes(kDetailOffsets, 8000));
  const EarthSphere globe(320, 480, scratch.path(), scratch.path());
  // Layer 0 has no file, so only the detail layer can load.
  EXPECT_FALSE(globe.layerFile(0).available());
  ASSERT_TRUE(globe.layerFile(1).available());
  EXPECT_EQ(globe.layerFile(1).tileCount(), 8u);
}

TEST(EarthSphereTest, LargeScreenIsMoreThan153600Pixels) {
  const struct {
    uint32_t width;
    uint32_t height;
    bool large;
  } cases[] = {{480, 320, false}, {481, 320, true}, {0, 0, false}, {65536, 65536, true}};
  // 480 * 320 is exactly 153,600 and not large, while 481 * 320 = 153,920 is large. 65536 * 65536
  // would wrap to 0 in 32 bits, yet it must still count as large.
  for (const auto& c : cases) {
    const EarthSphere globe(c.width, c.height, "/data/", "/textures/");
    EXPECT_EQ(globe.largeScreen(), c.large) << c.width << "x" << c.height;
    // Constructing an EarthSphere does not start its worker.
    EXPECT_FALSE(globe.workerRunning());
  }
}

}  // namespace
