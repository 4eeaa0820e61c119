/*
 * Runs the same retirement steps as the flat-folder cleanup tests, but builds the layout with
 * DataFolderFixture. It uses two version folders, a seven-digit folder, a ".bk" left-over and
 * textures. Old folders are marked with ".bk" and removed along with earlier left-overs, while odd
 * names are never marked. Links named like deletions are unlinked without their targets being
 * touched.
 */
#include "shared/vxcc/data/versions/VersionFolderCleanup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tools/datafolder_fixture/DataFolderFixture.h"

namespace {

namespace fs = std::filesystem;

// A data root with the current version 20150413, an older one, a seven-digit folder, a
// left-over deletion and a textures folder.
class VersionFolderCleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // addDeletedFolder gives a "20130101.bk" folder with a cache subfolder, which the link test
    // below relies on.
    data.addVersion(20140101)
        .addVersion(20150413)
        .addLayoutFolder("1234567")
        .addDeletedFolder("20130101")
        .addLayoutFolder("textures/v1");
  }

  DataFolderFixture data;
  // Initialised from data, so data must stay declared above it.
  std::string root = data.layoutFolder();
};

TEST_F(VersionFolderCleanupTest, OldVersionsAreMarkedThenRemovedWithLeftovers) {
  const auto old = oldVersionFolders(root, 20150413, 0);
  EXPECT_EQ(old, (std::vector<std::string>{"20140101"}));
  markVersionFoldersDeleted(root, old);
  EXPECT_TRUE(fs::is_directory(root + "20140101.bk"));
  removeDeletedVersionFolders(root);
  // 20140101 and the 20130101 left-over are gone; the seven-digit folder and textures remain.
  EXPECT_EQ(data.layoutEntries(), (std::vector<std::string>{"1234567", "20150413", "textures"}));
}

TEST_F(VersionFolderCleanupTest, CurrentOrNewerOrOddVersionsAreNeverMarked) {
  EXPECT_TRUE(oldVersionFolders(root, 20150413, 20150413).empty());
  EXPECT_TRUE(oldVersionFolders(root, 20150413, 20990101).empty());
  EXPECT_TRUE(oldVersionFolders(root, 20150413, 1234567).empty());
  EXPECT_EQ(oldVersionFolders(root, 20150413, 20140101), (std::vector<std::string>{"20140101"}));
  // None of these names is a real version folder, so nothing is renamed and 20140101 survives
  // removal.
  markVersionFoldersDeleted(root, {"", ".", "..", "../v1", "missing"});
  removeDeletedVersionFolders(root);
  EXPECT_EQ(data.layoutEntries(),
            (std::vector<std::string>{"1234567", "20140101", "20150413", "textures"}));
}

TEST_F(VersionFolderCleanupTest, LinksNamedLikeDeletionsAreRemovedWithoutFollowingThem) {
  const std::string outside = data.path("outside");
  fs::create_directories(outside + "/keep");
  writeWholeFile(outside + "/keep/file.txt", "precious");
  fs::create_directory_symlink(outside, root + "evil.bk");
  fs::create_directory_symlink(outside + "/keep", root + "20130101.bk/cache/inner");
  // The top-level link and the nested link are removed as links; the file they point to keeps its
  // content.
  removeDeletedVersionFolders(root);
  EXPECT_FALSE(fs::exists(fs::symlink_status(root + "evil.bk")));
  EXPECT_FALSE(fs::exists(root + "20130101.bk"));
  EXPECT_EQ(readWholeFile(outside + "/keep/file.txt"), "precious");
}

}  // namespace
