/*
 * Covers the three steps that retire old map versions: oldVersionFolders picks eight-digit folders
 * older than the current one, markVersionFoldersDeleted renames them with a ".bk" suffix, and
 * removeDeletedVersionFolders deletes every ".bk" entry. Names of other lengths, such as the
 * seven-digit folder, and non-version folders like textures are left alone. Bad names passed for
 * marking are ignored. Links named like deletions are unlinked without their targets being
 * touched.
 */
#include "shared/vxcc/data/VersionFolderCleanup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// Sorted so comparisons do not depend on the directory iteration order.
std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A data root with the current version 20150413, an older one, a seven-digit folder, a
// left-over deletion and a textures folder.
class VersionFolderCleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"20140101/meta", "20150413/meta", "1234567", "20130101.bk/cache", "textures/v1"}) {
      fs::create_directories(root + name);
    }
    // A file inside the left-over deletion means removal must cope with non-empty folders.
    writeWholeFile(root + "20130101.bk/cache/t.rng", "old tile");
  }

  ScratchFolder scratch;
  std::string root = scratch / "v1/";
};

TEST_F(VersionFolderCleanupTest, OldVersionsAreMarkedThenRemovedWithLeftovers) {
  const auto old = oldVersionFolders(root, 20150413, 0);
  EXPECT_EQ(old, (std::vector<std::string>{"20140101"}));
  markVersionFoldersDeleted(root, old);
  EXPECT_TRUE(fs::is_directory(root + "20140101.bk"));
  removeDeletedVersionFolders(root);
  // The older version and the earlier ".bk" left-over are both gone; the seven-digit folder and
  // textures survive.
  EXPECT_EQ(entriesOf(root), (std::vector<std::string>{"1234567", "20150413", "textures"}));
}

TEST_F(VersionFolderCleanupTest, CurrentOrNewerOrOddVersionsAreNeverMarked) {
  EXPECT_TRUE(oldVersionFolders(root, 20150413, 20150413).empty());
  EXPECT_TRUE(oldVersionFolders(root, 20150413, 20990101).empty());
  EXPECT_TRUE(oldVersionFolders(root, 20150413, 1234567).empty());
  // With 0 or 20140101 as the third argument, the older folder is picked; with the current, a
  // newer or a seven-digit value, none is.
  EXPECT_EQ(oldVersionFolders(root, 20150413, 20140101), (std::vector<std::string>{"20140101"}));
  // Empty, dot, parent, path-like and missing names are all ignored, so 20140101 is still present
  // afterwards.
  markVersionFoldersDeleted(root, {"", ".", "..", "../v1", "missing"});
  removeDeletedVersionFolders(root);
  EXPECT_EQ(entriesOf(root),
            (std::vector<std::string>{"1234567", "20140101", "20150413", "textures"}));
}

TEST_F(VersionFolderCleanupTest, LinksNamedLikeDeletionsAreRemovedWithoutFollowingThem) {
  const std::string outside = scratch / "outside";
  fs::create_directories(outside + "/keep");
  writeWholeFile(outside + "/keep/file.txt", "precious");
  // One link sits at the top level and one is nested inside a real deletion folder; neither target
  // may be removed.
  fs::create_directory_symlink(outside, root + "evil.bk");
  fs::create_directory_symlink(outside + "/keep", root + "20130101.bk/cache/inner");
  removeDeletedVersionFolders(root);
  EXPECT_FALSE(fs::exists(fs::symlink_status(root + "evil.bk")));
  EXPECT_FALSE(fs::exists(root + "20130101.bk"));
  EXPECT_EQ(readWholeFile(outside + "/keep/file.txt"), "precious");
}

}  // namespace
