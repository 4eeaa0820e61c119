/*
 * Tests a fixture that builds a throwaway data folder in the engine's on-disk layout and checks
 * the trees it leaves. Versions sit under the layout folder "v1/" as eight-digit zero-padded
 * folders, with optional package, cache and meta contents. Deleted folders get a ".bk" suffix, and
 * version lists are written through the map version list writer. A default fixture removes its
 * root when it goes out of scope, while a fixture given an explicit root leaves that root in
 * place.
 */
#include "tools/datafolder_fixture/DataFolderFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "shared/vxcc/data/versions/MapVersionList.h"

namespace {

namespace fs = std::filesystem;

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The root is copied out before the fixture's scope closes, so the check after the block can show
// the default root was removed on destruction.
TEST(DataFolderFixture, BuildsVersionsMetaAndLeftoversInTheEngineLayout) {
  std::string root;
  {
    DataFolderFixture data;
    root = data.root();
    data.addVersionWithMeta(20150413)
        .addVersion(7)
        .addDeletedFolder("20130101")
        .addLayoutFolder("textures/v1");
    // Version 7 is zero-padded to eight digits, "00000007", and the returned folder path ends in a
    // slash, so file names append directly.
    EXPECT_EQ(data.versionFolder(7), root + "/v1/00000007/");
    EXPECT_TRUE(fs::is_directory(data.versionFolder(7) + "package"));
    EXPECT_TRUE(fs::is_directory(data.versionFolder(20150413) + "cache"));
    EXPECT_EQ(contentsOf(data.versionFolder(20150413) + "meta/bikeAttributes"),
              DataFolderFixture::opaqueMetaBytes(20150413, "bikeAttributes"));
    // Meta bytes depend on the file name as well as the version, so two meta files of one version
    // differ.
    EXPECT_NE(DataFolderFixture::opaqueMetaBytes(20150413, "roads"),
              DataFolderFixture::opaqueMetaBytes(20150413, "pois"));
    // Only top-level names under "v1/" are listed, in this sorted order: "textures/v1" shows as
    // "textures", and the deleted folder carries its ".bk" suffix.
    EXPECT_EQ(data.layoutEntries(),
              (std::vector<std::string>{"00000007", "20130101.bk", "20150413", "textures"}));
    EXPECT_TRUE(fs::is_regular_file(data.path("v1/20130101.bk/cache/1.rng")));
  }
  EXPECT_FALSE(fs::exists(root));
}

TEST(DataFolderFixture, VersionListGoesThroughTheListWriterAndReadsBack) {
  DataFolderFixture data;
  data.putVersionList({"20130515 100 http://a/ r 1 n 2 t i", "20130703 200 http://b/ r 1 n 2 t i"});
  std::vector<MapVersionRecord> records;
  ASSERT_TRUE(readMapVersionListFile(data.layoutFolder() + "version.txt", records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].version, 20130703u);
  EXPECT_EQ(records[1].baseURL, "http://a/");
  // A line with only three fields is refused with invalid_argument, whereas putVersionListText
  // below writes its text unchecked.
  EXPECT_THROW(data.putVersionList({"20130515 100 http://a/"}), std::invalid_argument);
  data.putVersionListText("20121017 5 http://c/\n", "other.txt");
  EXPECT_EQ(contentsOf(data.layoutFolder() + "other.txt"), "20121017 5 http://c/\n");
}

TEST(DataFolderFixture, LegacyLayoutSitsUnderTheRootWithItsVersionText) {
  // The explicit root is cleared first so leftovers from an earlier run cannot satisfy the checks.
  const fs::path kept = fs::temp_directory_path() / "ypk-data-fixture-kept";
  fs::remove_all(kept);
  {
    DataFolderFixture data(kept.string() + "/");
    // The trailing slash given to the constructor is dropped from root().
    EXPECT_EQ(data.root(), kept.string());
    data.addLegacyLayout("mapversion=v8.3\n");
    for (const auto& [relative, bytes] : DataFolderFixture::legacyFiles()) {
      EXPECT_EQ(contentsOf(data.path(relative)), bytes) << relative;
    }
    EXPECT_EQ(contentsOf(data.path("meta/version.txt")), "mapversion=v8.3\n");
    // A temporary fixture given nullopt writes the legacy files but no meta/version.txt.
    DataFolderFixture(kept.string() + "/other").addLegacyLayout(std::nullopt);
    EXPECT_FALSE(fs::exists(kept / "other/meta/version.txt"));
  }
  // An explicitly given root survives the fixture, so the test removes it itself.
  EXPECT_TRUE(fs::exists(kept / "meta/roads"));
  fs::remove_all(kept);
}

}  // namespace
