// The tile and cache functions of the flat interface, before and after VX_Initialize over
// a copy of the compiled Monaco data. Each test runs in a process of its own.

#include "shared/vxcc/interface/data/VXTileInterface.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"

namespace {

// Mebibyte unit: 10 * kMiB is 10485760, which is the number the VX_SetCacheLimit log line carries
// in the first test.
constexpr uint64_t kMiB = 1024 * 1024;

// Does nothing when called; only its address is used, to fill and then empty the tile-downloaded
// slot.
void onTileDownloaded(int, int, int) {}

// With no MapAccess instance, every tile and cache function must leave its outputs as they were,
// refuse the limit and report size 0, yet still write its name and arguments to the VX_API log.
TEST(TileInterfaceTest, BeforeInitialiseEveryFunctionOnlyLogs) {
  ASSERT_EQ(MapAccess::getInstance(), nullptr);
  ScratchFolder scratch;
  // Appending to file with the VX_API module enabled lets the calls' log lines be read back from
  // the scratch folder afterwards.
  EngineLog::instance().setOutputBits(EngineLog::kAppendToFile);
  EngineLog::instance().setModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API), true);
  ASSERT_TRUE(EngineLog::instance().setLogFolder(scratch.path(), 0));

  // Each output starts with a marker value, so the checks below show that no call wrote to it.
  std::string path = "as passed";
  std::vector<uint8_t> bytes = {7};
  VX_GetSpecificTile(2, 1234, path, 0, 0, &bytes);
  std::vector<std::string> paths = {"kept"};
  VX_GetTilesInBoundingBox(7, 0, 0, 100, 100, paths, 0, 0, 0);
  VX_DeleteAllCache();
  VX_DeleteCacheOlderThan(60);
  EXPECT_FALSE(VX_SetCacheLimit(10 * kMiB));
  EXPECT_EQ(VX_GetCacheSize(), 0u);
  EXPECT_EQ(path, "as passed");
  EXPECT_EQ(bytes, std::vector<uint8_t>{7});
  EXPECT_EQ(paths, std::vector<std::string>{"kept"});

  // The log file is named after the module, and each expected line is matched as a substring, in
  // any order.
  const std::string lines = readWholeFile(scratch / "VX_API.appLog");
  for (const char* line : {"VX_GetSpecificTile 2 1234 as passed 0 0", "VX_GetTilesInBoundingBox 7",
                           "VX_DeleteAllCache", "VX_DeleteCacheOlderThan 60",
                           "VX_SetCacheLimit 10485760", "VX_GetCacheSize"}) {
    EXPECT_THAT(lines, ::testing::HasSubstr(line));
  }
}

// Starts the engine over the Monaco copy for each test with an empty style, and finalizes it in
// TearDown.
class InitialisedTileInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    VXInitParameters& parameters = monaco.parameters;
    parameters.styleId = 1;
    parameters.styleFolderPath = monaco.scratch().path();
    parameters.styleFilePath = monaco.scratch() / "style.json";
    // The style file holds only "{}", which is enough for VX_Initialize to succeed.
    writeWholeFile(monaco.scratch() / "style.json", "{}");
    ASSERT_TRUE(VX_Initialize(parameters));
    ASSERT_NE(MapAccess::getInstance(), nullptr);
    // The loaded version must be the copy's own, so that getCachePath in the tests resolves to
    // that copy's cache folder.
    ASSERT_EQ(MapAccess::getInstance()->currentVersion(), MonacoMapCopy::kVersion);
  }
  void TearDown() override { VX_Finalize(); }

  // Asks for a tile path without the byte output. The path starts as "stale", so a refused request
  // shows up as the path being emptied to "".
  std::string tilePath(int kind, int id, int mode, int slot) {
    std::string path = "stale";
    VX_GetSpecificTile(kind, id, path, mode, slot, nullptr);
    return path;
  }

  MonacoMapCopy monaco;
};

TEST_F(InitialisedTileInterfaceTest, SpecificTilesAndTheirArguments) {
  const std::string cache =
      MapAccess::getInstance()->versionRegistry().getCachePath(MonacoMapCopy::kVersion);
  // Kind 2, mode 0, slot 0 is accepted: the path is the cache folder followed by the id and
  // ".rng", for example cache + "1234.rng".
  EXPECT_EQ(tilePath(2, 1234, 0, 0), cache + "1234.rng");
  struct Case {
    int kind;
    int id;
    int mode;
    int slot;
  };
  // Most cases move one argument of the accepted (2, 1234, 0, 0) out of range: kinds 3, 16 and 0,
  // modes 4 and -1, slots 8 and -1, ids -1 and 1 << 30. The last two change two arguments at once.
  // Every case must empty the path.
  const Case refused[] = {{3, 1234, 0, 0},  {16, 1234, 0, 0},     {0, 1234, 0, 0},
                          {2, 1234, 4, 0},  {2, 1234, -1, 0},     {2, 1234, 0, 8},
                          {2, 1234, 0, -1}, {2, -1, 0, 0},        {2, 1 << 30, 0, 0},
                          {1, 1234, 0, 1},  {8, 0x7FFFFFFF, 0, 0}};
  for (const Case& c : refused) {
    EXPECT_EQ(tilePath(c.kind, c.id, c.mode, c.slot), "")
        << c.kind << " " << c.id << " " << c.mode << " " << c.slot;
  }
}

TEST_F(InitialisedTileInterfaceTest, ListsAndCacheControls) {
  const TileBox box = MonacoMapCopy::box();
  std::vector<std::string> paths;
  // Kind 7 over the whole box gives the longest list. Kind 2 gives a shorter one that is not empty
  // and holds only .rng files.
  VX_GetTilesInBoundingBox(7, box.x0, box.y0, box.x1, box.y1, paths, 0, 0, 0);
  ASSERT_FALSE(paths.empty());
  const std::size_t all = paths.size();
  VX_GetTilesInBoundingBox(2, box.x0, box.y0, box.x1, box.y1, paths, 0, 0, 0);
  ASSERT_FALSE(paths.empty());
  EXPECT_LT(paths.size(), all);
  for (const std::string& path : paths) {
    EXPECT_THAT(path, ::testing::EndsWith(".rng"));
  }
  // With the x corners swapped the list comes back empty, so the corners are not put back in
  // order.
  VX_GetTilesInBoundingBox(7, box.x1, box.y0, box.x0, box.y1, paths, 0, 0, 0);
  EXPECT_TRUE(paths.empty());
  // A ninth argument of 9 instead of 0 also empties the list.
  VX_GetTilesInBoundingBox(7, box.x0, box.y0, box.x1, box.y1, paths, 0, 9, 0);
  EXPECT_TRUE(paths.empty());

  // Limits from 10 to 500 MiB inclusive are accepted; 9 and 501 MiB are refused.
  EXPECT_FALSE(VX_SetCacheLimit(9 * kMiB));
  EXPECT_FALSE(VX_SetCacheLimit(501 * kMiB));
  EXPECT_TRUE(VX_SetCacheLimit(10 * kMiB));
  EXPECT_TRUE(VX_SetCacheLimit(500 * kMiB));

  const uint64_t size = VX_GetCacheSize();
  EXPECT_GT(size, 0u);
  // A negative age deletes nothing, so the size stays the same.
  VX_DeleteCacheOlderThan(-1);
  EXPECT_EQ(VX_GetCacheSize(), size);
  VX_DeleteAllCache();
  EXPECT_EQ(VX_GetCacheSize(), 0u);
  // After everything is deleted, a mode 2 request for tile 1234, which mode 0 found earlier, gives
  // an empty path.
  EXPECT_EQ(tilePath(2, 1234, 2, 0), "");

  // Setting and clearing this callback is checked through its slot in the registry.
  VX_SetTileDownloadedCallback(&onTileDownloaded);
  EXPECT_TRUE(VXCallbackRegistry::instance().isSet(kTileDownloadedSlot));
  VX_SetTileDownloadedCallback(nullptr);
  EXPECT_FALSE(VXCallbackRegistry::instance().isSet(kTileDownloadedSlot));
}

}  // namespace
