/*
 * Checks that app folders create the root, Documents, Library, Library/Caches and tmp with
 * owner-only mode. Existing folders keep their mode, and a file in the way is reported as an error
 * naming it. The standard root comes from YPK_HOME, then an absolute XDG_DATA_HOME, then HOME.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "platform/appfolders/AppFolders.h"
#include "platform/appfolders/PrivateFolder.h"
#include "tests/platform/files/ScratchFolder.h"

namespace platform {
namespace {

// Returns only the permission bits. A failed stat or a non-folder is recorded as a test failure,
// yet a value is still returned.
mode_t folderMode(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  EXPECT_TRUE(S_ISDIR(status.st_mode)) << path;
  return status.st_mode & 0777;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    // A null value unsets the variable rather than setting it to empty.
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnvironment() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  // Kept as the caller's pointer, so the name must outlive this object; each use passes a literal.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(AppFolders, CreatesItsFoldersOwnerOnlyUnderTheRoot) {
  ScratchFolder temporary;
  const auto root = temporary.path() / "home" / "yonderpicks";
  const AppFolders folders(root);
  ASSERT_TRUE(folders.ready()) << folders.error();
  EXPECT_EQ(folders.root(), root);
  EXPECT_EQ(folders.documents(), root / "Documents");
  EXPECT_EQ(folders.library(), root / "Library");
  EXPECT_EQ(folders.caches(), root / "Library" / "Caches");
  EXPECT_EQ(folders.tmp(), root / "tmp");
  for (const auto& folder : {temporary.path() / "home", root, folders.documents(),
                             folders.library(), folders.caches(), folders.tmp()}) {
    // The intermediate home folder gets 0700 too, not only the leaves.
    EXPECT_EQ(folderMode(folder), 0700u) << folder;
  }
  // A second start finds everything in place.
  EXPECT_TRUE(AppFolders(root).ready());
}

TEST(AppFolders, ExistingFoldersKeepTheirMode) {
  ScratchFolder temporary;
  // 0750 differs from the 0700 that new folders get, so a changed mode would show.
  ASSERT_EQ(::chmod(temporary.path().c_str(), 0750), 0);
  EXPECT_TRUE(createPrivateFolder(temporary.path() / "inner"));
  EXPECT_EQ(folderMode(temporary.path()), 0750u);
  EXPECT_EQ(folderMode(temporary.path() / "inner"), 0700u);
}

TEST(AppFolders, AFileInTheWayIsAnErrorNotACrash) {
  ScratchFolder temporary;
  std::ofstream(temporary.path() / "Documents") << "not a folder";
  const AppFolders folders(temporary.path());
  EXPECT_FALSE(folders.ready());
  EXPECT_NE(folders.error().find("Documents"), std::string::npos) << folders.error();
}

TEST(AppFolders, StandardRootFollowsTheEnvironment) {
  {
    ScopedEnvironment home("YPK_HOME", "/srv/ypk-home");
    EXPECT_EQ(AppFolders::standardRoot(), "/srv/ypk-home");
  }
  ScopedEnvironment noHome("YPK_HOME", nullptr);
  {
    ScopedEnvironment data("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(AppFolders::standardRoot(), "/srv/data/yonderpicks");
  }
  ScopedEnvironment user("HOME", "/home/someone");
  {
    ScopedEnvironment relative("XDG_DATA_HOME", "relative/data");
    // A relative XDG_DATA_HOME is ignored and HOME is used instead, just as when the variable is
    // unset.
    EXPECT_EQ(AppFolders::standardRoot(), "/home/someone/.local/share/yonderpicks");
  }
  ScopedEnvironment noData("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(AppFolders::standardRoot(), "/home/someone/.local/share/yonderpicks");
}

}  // namespace
}  // namespace platform
