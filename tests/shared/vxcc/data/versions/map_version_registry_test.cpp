/*
 * Covers MapVersionRegistry together with the legacy layout migration. The registry lists
 * eight-digit version folders and builds every path under "v1/" of the first configured data path.
 * A second init replaces the folders of the first. init seeds meta files from the preinstalled
 * root, and later calls copy meta files and the version list to the other data folders. Tile cache
 * names take their extension from the low two bits of a value. Migration moves an unversioned
 * layout into a dated folder chosen from a "mapversion=" text.
 */
#include "shared/vxcc/data/versions/MapVersionRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tools/datafolder_fixture/DataFolderFixture.h"

namespace {

namespace fs = std::filesystem;

TEST(MapVersionRegistryTest, ListsOnlyEightDigitFoldersNewestFirst) {
  DataFolderFixture data;
  // Rejected names: seven digits, a letter O in place of zero and a trailing letter. The file
  // named 20140101 is skipped because it is not a folder.
  for (const char* name : {"20121017", "20130703", "2013070", "2013O703", "20130703x"}) {
    data.addLayoutFolder(name);
  }
  data.putFile("v1/20140101", "a file, not a folder");
  EXPECT_EQ(MapVersionRegistry::listVersionFolders(data.layoutFolder()),
            (std::vector<uint32_t>{20130703, 20121017}));
}

TEST(MapVersionRegistryTest, PathsFollowTheFirstConfiguredDataFolder) {
  ScratchFolder scratch;
  VXInitParameters parameters;
  // Slot 0 is left empty, so slot 1 becomes the current data folder.
  parameters.dataPaths[1] = scratch / "one";
  parameters.dataPaths[2] = scratch / "two/";
  parameters.preinstalledMapsPath = scratch / "root";
  MapVersionRegistry registry;
  registry.init("", parameters);
  const std::string current = scratch / "one/v1/";
  EXPECT_EQ(registry.getCurrentDataFolder(), current);
  EXPECT_EQ(registry.getDataFolder(0), "");
  // "v1/" is appended whether or not the configured path ends with a slash.
  EXPECT_EQ(registry.getDataFolder(2), scratch / "two/v1/");
  EXPECT_EQ(registry.listDataFolders().size(), 2u);
  EXPECT_EQ(registry.getRootPath(), scratch / "root/v1/");
  EXPECT_EQ(registry.getVersionFileName(), "version.txt");
  EXPECT_EQ(registry.getMetaPath(20150413), current + "20150413/meta/");
  // The version is padded to eight digits, so 7 gives "00000007".
  EXPECT_EQ(registry.getCachePath(7), current + "00000007/cache/");
  EXPECT_EQ(registry.getTexturesPath(), current + "textures/v1/");
  // init creates the textures folder under every configured data folder, not just the current one.
  EXPECT_TRUE(isDirectory(scratch / "two/v1/textures/v1"));
  registry.createVersionFolders(20150413);
  EXPECT_TRUE(isDirectory(current + "20150413/package"));

  MapVersionRegistry unconfigured;
  // A version file name given to init replaces the default "version.txt"; with no data paths there
  // is no current folder.
  unconfigured.init("list.txt", VXInitParameters());
  EXPECT_EQ(unconfigured.getCurrentDataFolder(), "");
  EXPECT_EQ(unconfigured.getVersionFileName(), "list.txt");
}

// An engine started again sets the registry up from its own parameters: the folders of the
// earlier start are not kept beside the new one.
TEST(MapVersionRegistryTest, ASecondSetUpKeepsOnlyItsOwnFolders) {
  ScratchFolder scratch;
  VXInitParameters first;
  first.dataPaths[1] = scratch / "one";
  first.dataPaths[2] = scratch / "two";
  MapVersionRegistry registry;
  registry.init("", first);
  VXInitParameters again;
  again.dataPaths[2] = scratch / "three";
  // Slot 1 from the first set-up is dropped, so the current folder moves to slot 2.
  registry.init("", again);
  EXPECT_EQ(registry.getCurrentDataFolder(), scratch / "three/v1/");
  EXPECT_EQ(registry.getDataFolder(1), "");
  EXPECT_EQ(registry.listDataFolders(), (std::vector<std::string>{scratch / "three/v1/"}));
}

TEST(MapVersionRegistryTest, SeedsAndCopiesMetaFilesBetweenFolders) {
  ScratchFolder scratch;
  // Routes Core log output to a scratch file so the zero-size warning can be checked further on.
  EngineLog::instance().setOutputBits(EngineLog::kAppendToFile);
  EngineLog::instance().setModuleEnabled(static_cast<int32_t>(EngineLogModule::Core), true);
  EngineLog::instance().setLevelSwitches(true, true, true);
  ASSERT_TRUE(EngineLog::instance().setLogFolder(scratch / "logs", 0));
  DataFolderFixture(scratch / "root")
      .putMetaFile(20150413, "roads", "roads tree")
      .putMetaFile(20150413, "pois", "")
      .putVersionListText("list");
  VXInitParameters parameters;
  parameters.dataPaths[0] = scratch / "a";
  parameters.dataPaths[1] = scratch / "b";
  parameters.preinstalledMapsPath = scratch / "root";
  MapVersionRegistry registry;
  // init itself copies the preinstalled meta files into the first data folder "a".
  registry.init("", parameters);
  EXPECT_EQ(readWholeFile(scratch / "a/v1/20150413/meta/roads"), "roads tree");
  registry.seedVersionFile();
  EXPECT_EQ(readWholeFile(scratch / "a/v1/version.txt"), "list");

  // Copies the version's meta files and the version list from "a" to the other data folder "b".
  registry.copyVersionToDataFolders(20150413);
  EXPECT_EQ(readWholeFile(scratch / "b/v1/20150413/meta/roads"), "roads tree");
  EXPECT_EQ(readWholeFile(scratch / "b/v1/version.txt"), "list");
  DataFolderFixture(scratch / "a").putMetaFile(20150413, "shapes", "shapes tree");
  // A meta file added to "a" after init can be copied on its own.
  registry.copyMetaFileToDataFolders(20150413, "shapes");
  EXPECT_EQ(readWholeFile(scratch / "b/v1/20150413/meta/shapes"), "shapes tree");

  const std::string core = readWholeFile(scratch / "logs/Core.appLog");
  // Only an existing empty file is reported; the absent attributes file produces no warning.
  EXPECT_NE(core.find("Meta has zero file size: " + scratch / "a/v1/20150413/meta/pois"),
            std::string::npos);
  EXPECT_EQ(core.find("Meta has zero file size: " + scratch / "a/v1/20150413/meta/attributes"),
            std::string::npos);
}

TEST(MapVersionRegistryTest, TileCachePathsBySuffixOfKind) {
  // Value 4937 is 4 * 1234 + 1, giving id 1234 with kind 1 ".rng"; kind 0 gives ".spt" and kind 2
  // ".sng".
  EXPECT_EQ(tileCacheFilePath(4 * 1234 + 1), "cache/1234.rng");
  EXPECT_EQ(tileCacheFilePath(4 * 1234), "cache/1234.spt");
  EXPECT_EQ(tileCacheFilePath(4 * 1234 + 2), "cache/1234.sng");
}

TEST(LegacyDataLayoutTest, NamedLayoutsMoveIntoTheirDatedFolder) {
  const struct {
    std::string text;
    bool hasFile;
    const char* dated;
  } cases[] = {
      {"mapversion=v8.3\n", true, "20130703"},
      {"mapversion=v7.4 trailing", true, "20130123"},
      {"", false, "20121017"},
  };
  for (const auto& c : cases) {
    DataFolderFixture data;
    data.addLegacyLayout(c.hasFile ? std::optional<std::string>(c.text) : std::nullopt);
    VXInitParameters parameters;
    parameters.dataPaths[2] = data.root();
    // Moves cache, meta and package into v1/<dated>/ and textures into v1/textures, leaving no
    // top-level meta.
    MapAccess::migrateDataFolders(parameters);
    const std::string version = data.path("v1/") + c.dated;
    EXPECT_EQ(readWholeFile(version + "/cache/1.rng"), "t") << c.text;
    EXPECT_EQ(readWholeFile(version + "/meta/roads"), "r");
    EXPECT_EQ(readWholeFile(version + "/package/p"), "p");
    EXPECT_EQ(readWholeFile(data.path("v1/textures/x.png")), "x");
    EXPECT_FALSE(fs::exists(data.path("meta")));
    // A second start finds nothing to move.
    MapAccess::migrateDataFolders(parameters);
    EXPECT_EQ(readWholeFile(version + "/meta/roads"), "r");
  }
}

// None of these texts yields a version: no "=", a space after "=", binary bytes, the unknown
// "v9.9", an empty value and a text over 1 MiB. So the layout stays in place and no v1 folder is
// made.
TEST(LegacyDataLayoutTest, UnreadableVersionTextsMoveNothing) {
  std::string longText(1024 * 1024, 'x');
  longText += "=v8.3\n";
  const std::string cases[] = {
      "mapversion v8.3\n", "mapversion= v8.3\n", std::string("\x00\xff=\x01\x02", 6),
      "mapversion=v9.9\n", "mapversion=\n",      longText,
  };
  for (const std::string& text : cases) {
    DataFolderFixture data;
    data.addLegacyLayout(text);
    migrateLegacyDataLayout(data.root() + "/");
    EXPECT_TRUE(fs::exists(data.path("meta/roads"))) << text.substr(0, 20);
    EXPECT_FALSE(fs::exists(data.layoutFolder())) << text.substr(0, 20);
  }
}

// When a rename is refused, each entry is moved one by one: the new tile is added, the existing
// one is kept and the source folder is removed.
TEST(LegacyDataLayoutTest, FolderThatCannotBeRenamedIsMovedEntryByEntry) {
  DataFolderFixture data;
  data.addLegacyLayout("mapversion=v8.3\n");
  // The target already holds a file, so a plain rename of "cache" is refused.
  data.putFile("v1/20130703/cache/0.rng", "old");
  migrateLegacyDataLayout(data.root() + "/");
  EXPECT_EQ(readWholeFile(data.path("v1/20130703/cache/1.rng")), "t");
  EXPECT_EQ(readWholeFile(data.path("v1/20130703/cache/0.rng")), "old");
  EXPECT_FALSE(fs::exists(data.path("cache")));
}

}  // namespace
