/*
 * Checks the two guards for names read from a file. `isFolderRelativeName` rejects names that
 * start at the root, that climb through any `..` component, or that contain a zero byte.
 * `resolveInFolder` turns a name into the real path of a regular file under a folder and reports
 * `FolderEntry::Inside`, `Outside` or `Missing`, writing the path only for `Inside`.
 */
#include "shared/vxcc/base/files/FolderContainment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(FolderContainmentTest, NamesThatClimbOrStartAtTheRootAreNotFolderRelative) {
  // Dots are allowed when they are not a whole `..` component, so "..x.png" and "sub/..." pass.
  // The empty name passes too.
  for (const char* name : {"x.png", "sub/x.png", "./x.png", "..x.png", "x..png", "sub/...", ""}) {
    EXPECT_TRUE(isFolderRelativeName(name)) << name;
  }
  for (const char* name :
       {"../x.png", "/etc/x.png", "..", "sub/../x.png", "sub/..", "a//../b", "/"}) {
    EXPECT_FALSE(isFolderRelativeName(name)) << name;
  }
  // A zero byte would end the path the system sees before the name's end.
  EXPECT_FALSE(isFolderRelativeName(std::string("x.png\0/../../y", 14)));
}

// Sets up `style/a.png` and `style/sub/b.png` inside the folder, and `elsewhere/c.png` as a
// sibling outside it.
class ResolveInFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder + "/sub");
    fs::create_directories(scratch / "elsewhere");
    writeWholeFile(folder + "/a.png", "a");
    writeWholeFile(folder + "/sub/b.png", "b");
    writeWholeFile(scratch / "elsewhere/c.png", "c");
  }

  ScratchFolder scratch;
  // Declared after `scratch`, so the scratch folder exists when this path is built from it.
  const std::string folder = scratch / "style";
};

TEST_F(ResolveInFolderTest, FilesInsideResolveToTheirRealPath) {
  fs::create_symlink("sub/b.png", folder + "/link.png");
  fs::create_symlink("sub", folder + "/linked");
  const std::pair<const char*, const char*> cases[] = {
      {"a.png", "/a.png"},        {"sub/b.png", "/sub/b.png"},    {"./sub/./b.png", "/sub/b.png"},
      {"link.png", "/sub/b.png"}, {"linked/b.png", "/sub/b.png"},
  };
  // Expected paths use the canonical folder path, because the scratch location may itself lie
  // behind links.
  const std::string real = fs::canonical(folder).string();
  // Each case runs with the folder given both with and without a trailing slash.
  for (const std::string& base : {folder, folder + "/"}) {
    for (const auto& [name, expected] : cases) {
      std::string path;
      EXPECT_EQ(resolveInFolder(base, name, path), FolderEntry::Inside) << name;
      EXPECT_EQ(path, real + expected) << name;
    }
  }
  // The folder itself may be reached through a link.
  fs::create_directory_symlink(folder, scratch / "alias");
  std::string path;
  EXPECT_EQ(resolveInFolder(scratch / "alias", "a.png", path), FolderEntry::Inside);
  EXPECT_EQ(path, real + "/a.png");
}

TEST_F(ResolveInFolderTest, ClimbingNamesAreOutsideAndLinksAreFollowed) {
  for (const char* name : {"../elsewhere/c.png", "/etc/passwd", "sub/../a.png"}) {
    // The sentinel checks that a refused name leaves the output untouched.
    std::string path = "unchanged";
    EXPECT_EQ(resolveInFolder(folder, name, path), FolderEntry::Outside) << name;
    EXPECT_EQ(path, "unchanged") << name;
  }
  // Links were put in the folder by whoever filled it, not by the names read from a file.
  fs::create_symlink(scratch / "elsewhere/c.png", folder + "/out.png");
  fs::create_symlink("../elsewhere", folder + "/away");
  // Both links inside the folder resolve through to this real path outside it, and still count as
  // Inside.
  const std::string elsewhere = fs::canonical(scratch / "elsewhere/c.png").string();
  for (const char* name : {"out.png", "away/c.png"}) {
    std::string path;
    EXPECT_EQ(resolveInFolder(folder, name, path), FolderEntry::Inside) << name;
    EXPECT_EQ(path, elsewhere) << name;
  }
}

TEST_F(ResolveInFolderTest, NothingReadableThereIsMissing) {
  ASSERT_EQ(::mkfifo((folder + "/pipe.png").c_str(), 0600), 0);
  fs::create_symlink("none.png", folder + "/dangling.png");
  // A missing file, a directory, the empty name, a FIFO, a dangling link and a path through a
  // regular file all come back as Missing.
  for (const char* name : {"none.png", "sub", "", "pipe.png", "dangling.png", "a.png/x"}) {
    std::string path;
    EXPECT_EQ(resolveInFolder(folder, name, path), FolderEntry::Missing) << name;
  }
  std::string path;
  EXPECT_EQ(resolveInFolder(scratch / "none", "a.png", path), FolderEntry::Missing);
}

}  // namespace
