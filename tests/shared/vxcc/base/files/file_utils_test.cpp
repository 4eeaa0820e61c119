/*
 * Exercises the file helpers against a real scratch directory: directory creation, path-string
 * helpers, size and kind queries, copy, move and write, listings, recursive walks, removal, and
 * moving or copying whole trees. Each test gets a fresh `ScratchFolder`. Tests that check error
 * text first call `logCoreErrorsToFile`, which routes the Core module's log into `<root>/logs`,
 * and then read it back with `coreLog()`. That folder is why listings of `root` can show a `logs`
 * entry.
 */
#include "shared/vxcc/base/files/FileUtils.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "shared/vxcc/base/files/DirectoryIterator.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

class FileUtilsTest : public ::testing::Test {
 protected:
  // Declared before `root` so that it is constructed first: members initialise in declaration
  // order, and `root` copies its path.
  ScratchFolder scratch;
  const std::string root = scratch.path();

  // Error lines of the utilities land in <root>/logs/Core.appLog.
  void logCoreErrorsToFile() {
    // `EngineLog` is a process-wide instance, so these settings outlive the test. The `ASSERT`
    // only aborts this helper, and the caller carries on.
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Core), true);
    ASSERT_TRUE(log.setLogFolder(root + "/logs", 0));
  }
  // Reads the whole log as it stands, so a check sees every line written since
  // `logCoreErrorsToFile`.
  std::string coreLog() const { return readWholeFile(root + "/logs/Core.appLog"); }
};

// Takes its argument by value and sorts the copy, so listings can be compared without depending on
// directory order.
std::vector<std::string> sorted(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  return list;
}

TEST_F(FileUtilsTest, MakeDirRecursiveCreatesMissingParents) {
  // Changes the process working directory so that the relative paths below resolve inside the
  // scratch folder.
  ASSERT_EQ(chdir(root.c_str()), 0);
  fs::create_directory("a");
  // A trailing slash is accepted. Calling it again on the existing tree must still report success.
  EXPECT_TRUE(makeDirRecursive("a/b/c/"));
  EXPECT_TRUE(fs::is_directory("a/b/c"));
  EXPECT_TRUE(makeDirRecursive("a/b/c"));
  // A missing parent with a one-character name.
  EXPECT_TRUE(makeDirRecursive("x/y"));
  EXPECT_TRUE(fs::is_directory("x/y"));
  // Doubled and trailing slashes collapse. Names containing a space or a newline are created
  // verbatim.
  EXPECT_TRUE(makeDirRecursive(root + "/p//q//r//"));
  EXPECT_TRUE(fs::is_directory(root + "/p/q/r"));
  EXPECT_TRUE(makeDirRecursive(root + "/with space/line\nbreak"));
  EXPECT_TRUE(fs::is_directory(root + "/with space/line\nbreak"));
  // Both the empty path and the root count as already present.
  EXPECT_TRUE(makeDirRecursive(""));
  EXPECT_TRUE(makeDirRecursive("/"));
}

TEST_F(FileUtilsTest, MakeDirRecursiveRefusesFilesInTheWay) {
  logCoreErrorsToFile();
  const std::string file = root + "/plain";
  writeWholeFile(file, "x");
  // Fails both when the file is the target itself and when it lies partway up the chain. The
  // file's content must stay "x".
  EXPECT_FALSE(makeDirRecursive(file + "/"));
  EXPECT_FALSE(makeDirRecursive(file + "/sub/deeper"));
  EXPECT_EQ(readWholeFile(file), "x");
  const auto lines = splitLinesOf(coreLog());
  ASSERT_FALSE(lines.empty());
  // A log line is tab-separated fields. The regex expects ERROR, an empty field, any text, then
  // the function name and message. The parentheses are escaped and `$` pins the message to the end
  // of the first line.
  const std::string expected =
      "\tERROR\t\t.*\tmakeDirRecursive\\(\\): '" + file + "' exists and is not a directory$";
  EXPECT_TRUE(std::regex_search(lines[0], std::regex(expected))) << lines[0];
}

TEST_F(FileUtilsTest, OverlongPathsFailWithoutTruncation) {
  logCoreErrorsToFile();
  // A single component longer than `PATH_MAX`. Each helper must fail, and `fileSize` must give -1,
  // rather than acting on a cut-down path.
  const std::string longName(PATH_MAX + 10, 'n');
  EXPECT_FALSE(makeDirRecursive(root + "/" + longName));
  EXPECT_FALSE(writeFile(root + "/" + longName, "x", 1));
  EXPECT_FALSE(copyFile(root + "/" + longName, root + "/copy"));
  EXPECT_EQ(fileSize(root + "/" + longName), -1);
  EXPECT_NE(coreLog().find("makeDirRecursive(): mkdir("), std::string::npos);
  // Nothing was created under a shortened name.
  std::vector<std::string> names;
  listDirectory(root, names, ListAllEntries);
  // Only the log folder made by `logCoreErrorsToFile` may exist afterwards.
  EXPECT_EQ(names, std::vector<std::string>{"logs"});
}

TEST_F(FileUtilsTest, PathTexts) {
  struct Case {
    std::string (*function)(const std::string&);
    const char* input;
    const char* expected;
  };
  // `parentDirectory` drops a trailing slash and then the last component ("/a/b/" gives "/a"). A
  // name with no slash comes back as it was, while "/ab" gives "". `directoryOf` instead keeps the
  // slash ("a/b/c" gives "a/b/"). `ensureTrailingSlash` turns the empty path into "./".
  const Case cases[] = {
      {parentDirectory, "/a/b/", "/a"},
      {parentDirectory, "/ab", ""},
      {parentDirectory, "a/b/c", "a/b"},
      {parentDirectory, "ab", "ab"},
      {parentDirectory, "abc", "abc"},
      {parentDirectory, "/", "/"},
      {parentDirectory, "", ""},
      {fileNameOf, "a/", ""},
      {fileNameOf, "a/b.txt", "b.txt"},
      {fileNameOf, "name", "name"},
      {directoryOf, "a", ""},
      {directoryOf, "a/b/c", "a/b/"},
      {directoryOf, "/x", "/"},
      {ensureTrailingSlash, "", "./"},
      {ensureTrailingSlash, "a", "a/"},
      {ensureTrailingSlash, "a/", "a/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.function(c.input), c.expected) << "input '" << c.input << "'";
  }
}

TEST_F(FileUtilsTest, KindsAndSizes) {
  writeWholeFile(root + "/empty", "");
  writeWholeFile(root + "/three", "abc");
  fs::create_directory(root + "/folder");
  // A directory and a missing path both report -1, so -1 cannot tell them apart. An empty file
  // reports 0.
  EXPECT_EQ(fileSize(root + "/folder"), -1);
  EXPECT_EQ(fileSize(root + "/empty"), 0);
  EXPECT_EQ(fileSize(root + "/three"), 3);
  EXPECT_EQ(fileSize(root + "/missing"), -1);
  EXPECT_TRUE(isDirectory(root + "/folder"));
  EXPECT_FALSE(isDirectory(root + "/three"));
  EXPECT_TRUE(isRegularFile(root + "/three"));
  EXPECT_FALSE(isRegularFile(root + "/folder"));
  EXPECT_FALSE(isRegularFile(""));
}

TEST_F(FileUtilsTest, CopyFileIsByteExactAndNeverTruncatesItsSource) {
  // 65536 bytes of test pattern. The copies below target the source through "/./", as itself, and
  // from a hard link of it; each must leave these bytes intact.
  const std::string bytes = patternBytes(65536);
  const std::string source = root + "/f";
  writeWholeFile(source, bytes);
  ASSERT_TRUE(copyFile(source, root + "/copy"));
  EXPECT_EQ(readWholeFile(root + "/copy"), bytes);
  ASSERT_TRUE(copyFile(source, root + "/./f"));
  ASSERT_TRUE(copyFile(source, source));
  fs::create_hard_link(source, root + "/hard");
  ASSERT_TRUE(copyFile(root + "/hard", source));
  EXPECT_EQ(readWholeFile(source), bytes);
  // 200001 bytes, a size that is not a power of two, checks that a final partial chunk is copied
  // too.
  const std::string odd = patternBytes(200001, 3);
  writeWholeFile(root + "/odd", odd);
  ASSERT_TRUE(copyFile(root + "/odd", root + "/odd copy"));
  EXPECT_EQ(readWholeFile(root + "/odd copy"), odd);
}

TEST_F(FileUtilsTest, CopyFileViaTempKeepsTargetWhenTheCopyFails) {
  logCoreErrorsToFile();
  const std::string target = root + "/target";
  writeWholeFile(target, "old content");
  // A missing source and a directory source must both fail without touching the target's old
  // content.
  EXPECT_FALSE(copyFileViaTemp(root + "/missing", target));
  EXPECT_EQ(readWholeFile(target), "old content");
  fs::create_directory(root + "/folder");
  EXPECT_FALSE(copyFileViaTemp(root + "/folder", target));
  EXPECT_EQ(readWholeFile(target), "old content");
  // The missing file fails at `open`. The directory opens but fails at `read`, and each failure
  // logs its own line.
  EXPECT_NE(coreLog().find("\topen(" + root + "/missing)"), std::string::npos);
  EXPECT_NE(coreLog().find("\tread()"), std::string::npos);

  writeWholeFile(root + "/new", "new content");
  EXPECT_TRUE(copyFileViaTemp(root + "/new", target));
  EXPECT_EQ(readWholeFile(target), "new content");
  // After a successful copy the `.tstmp` file beside the target must be gone.
  EXPECT_FALSE(fs::exists(target + ".tstmp"));
}

TEST_F(FileUtilsTest, MoveFileRenamesOrCopies) {
  writeWholeFile(root + "/a", "moved");
  EXPECT_TRUE(moveFile(root + "/a", root + "/b"));
  EXPECT_FALSE(fs::exists(root + "/a"));
  EXPECT_EQ(readWholeFile(root + "/b"), "moved");
  EXPECT_FALSE(moveFile(root + "/missing", root + "/c"));
  // /dev/shm is usually another file system: the rename fails and the copy takes over.
  if (isDirectory("/dev/shm")) {
    // The process id keeps the name distinct between test runs that overlap.
    const std::string elsewhere = "/dev/shm/ypk-move-" + std::to_string(getpid());
    writeWholeFile(elsewhere, "across");
    EXPECT_TRUE(moveFile(elsewhere, root + "/across"));
    EXPECT_EQ(readWholeFile(root + "/across"), "across");
    // The copy fallback must still delete the source, as a rename would.
    EXPECT_FALSE(fs::exists(elsewhere));
  }
}

TEST_F(FileUtilsTest, WriteFileTakesEveryByteOrFails) {
  logCoreErrorsToFile();
  const std::string bytes = patternBytes(300000);
  // The missing parents `new/folder` are created on the way.
  EXPECT_TRUE(writeFile(root + "/new/folder/file", bytes.data(), bytes.size()));
  EXPECT_EQ(readWholeFile(root + "/new/folder/file"), bytes);
  // Writing zero bytes truncates an existing file to size 0.
  EXPECT_TRUE(writeFile(root + "/new/folder/file", "", 0));
  EXPECT_EQ(fileSize(root + "/new/folder/file"), 0);
  // `/dev/full` accepts the open but fails every write, which checks that a failed write returns
  // false and logs `write()`.
  EXPECT_FALSE(writeFile("/dev/full", bytes.data(), bytes.size()));
  EXPECT_NE(coreLog().find("\twrite()"), std::string::npos);
  writeWholeFile(root + "/plain", "x");
  // Fails when a parent is a regular file, and when the path is empty.
  EXPECT_FALSE(writeFile(root + "/plain/file", "y", 1));
  EXPECT_FALSE(writeFile("", "y", 1));
}

TEST_F(FileUtilsTest, DirectoryIteratorMatchesOnlyLongerNamesWithTheSuffix) {
  writeWholeFile(root + "/a.tsm", "");
  // `.tsm` equals the suffix exactly, so it is skipped: a match needs a name longer than the
  // suffix.
  writeWholeFile(root + "/.tsm", "");
  writeWholeFile(root + "/b.txt", "");
  std::vector<std::string> found;
  DirectoryIterator entries(root, ".tsm");
  std::string path;
  std::string name;
  while (entries.next(path, name)) {
    found.push_back(name);
    // The path joins the folder and the name with exactly one slash.
    EXPECT_EQ(path, root + "/" + name);
  }
  EXPECT_EQ(found, std::vector<std::string>{"a.tsm"});

  // A trailing slash on the folder and an empty suffix list every entry, dot-files included.
  DirectoryIterator all(root + "/", "");
  std::vector<std::string> names;
  while (all.next(path, name)) {
    names.push_back(name);
  }
  EXPECT_EQ(sorted(names), (std::vector<std::string>{".tsm", "a.tsm", "b.txt"}));

  // A missing folder yields nothing on the first `next` call instead of failing to construct.
  DirectoryIterator missing(root + "/missing", "");
  EXPECT_FALSE(missing.next(path, name));
}

TEST_F(FileUtilsTest, ListingsByKind) {
  fs::create_directories(root + "/top/sub.map");
  fs::create_directories(root + "/top/other");
  writeWholeFile(root + "/top/file.map", "");
  // `link.map` points to a directory, and `dangling` points nowhere, so `dangling` shows up in
  // none of the listings.
  fs::create_directory_symlink(root + "/top/other", root + "/top/link.map");
  fs::create_symlink(root + "/top/nowhere", root + "/top/dangling");

  std::vector<std::string> names{"kept"};
  // An empty path returns early and leaves the vector as it was, while a missing folder clears it.
  listDirectory("", names, ListAllEntries);
  EXPECT_EQ(names, std::vector<std::string>{"kept"});
  listDirectory(root + "/missing", names, ListAllEntries);
  EXPECT_TRUE(names.empty());

  listDirectory(root + "/top", names, ListAllEntries);
  EXPECT_EQ(sorted(names), (std::vector<std::string>{"file.map", "link.map", "other", "sub.map"}));
  listDirectory(root + "/top/", names, ListRegularFiles);
  EXPECT_EQ(names, std::vector<std::string>{"file.map"});
  // A link to a directory counts as a directory here.
  listDirectory(root + "/top", names, ListDirectories);
  EXPECT_EQ(sorted(names), (std::vector<std::string>{"link.map", "other", "sub.map"}));
  // A kind value of 7 matches nothing and gives an empty list.
  listDirectory(root + "/top", names, 7);
  EXPECT_TRUE(names.empty());

  // Only directories are considered, so `file.map` is left out despite its suffix. A null suffix
  // lists every directory.
  listDirectoryWithSuffix(root + "/top", names, ".map");
  EXPECT_EQ(sorted(names), (std::vector<std::string>{"link.map", "sub.map"}));
  listDirectoryWithSuffix(root + "/top", names, nullptr);
  EXPECT_EQ(sorted(names), (std::vector<std::string>{"link.map", "other", "sub.map"}));
}

TEST_F(FileUtilsTest, WalkDirectoryEndsOnLinkCyclesAndListsEachFileOnce) {
  fs::create_directories(root + "/tree/a/b");
  writeWholeFile(root + "/tree/top.tsm", "");
  writeWholeFile(root + "/tree/a/mid.tsm", "");
  writeWholeFile(root + "/tree/a/b/deep.tsm", "");
  writeWholeFile(root + "/tree/a/b/other.txt", "");
  // `up` points back to the tree's top and `sideways` to a folder that is already visited. The
  // walk must end and still list each file once.
  fs::create_directory_symlink(root + "/tree", root + "/tree/a/b/up");
  fs::create_directory_symlink(root + "/tree/a", root + "/tree/a/b/sideways");

  std::vector<std::string> paths{"already there"};
  // Results are appended, so the existing "already there" entry stays.
  walkDirectory(root + "/tree", ".tsm", paths);
  EXPECT_EQ(sorted(paths), sorted({"already there", root + "/tree/a/b/deep.tsm",
                                   root + "/tree/a/mid.tsm", root + "/tree/top.tsm"}));
  paths.clear();
  walkDirectory(root + "/tree/", "", paths);
  // With an empty suffix all four regular files match, including `other.txt`.
  EXPECT_EQ(paths.size(), 4u);
  // Breadth first: the top folder's file comes before the deeper ones.
  EXPECT_EQ(paths.front(), root + "/tree/top.tsm");
}

TEST_F(FileUtilsTest, RemoveRecursiveRemovesLinksWithoutFollowingThem) {
  fs::create_directories(root + "/outside/keep");
  writeWholeFile(root + "/outside/keep/file", "keep");
  fs::create_directories(root + "/tree/a/b");
  writeWholeFile(root + "/tree/a/b/file", "");
  writeWholeFile(root + "/tree/file with space", "");
  fs::create_directory_symlink(root + "/outside", root + "/tree/a/link");
  fs::create_symlink(root + "/outside/keep/file", root + "/tree/filelink");

  // The two links inside the tree are removed as links; the files they point to under `outside`
  // survive.
  EXPECT_TRUE(removeRecursive(root + "/tree"));
  EXPECT_FALSE(fs::exists(root + "/tree"));
  EXPECT_EQ(readWholeFile(root + "/outside/keep/file"), "keep");
  // A second call on the removed tree, and a call on the empty path, both report failure.
  EXPECT_FALSE(removeRecursive(root + "/tree"));
  EXPECT_FALSE(removeRecursive(""));

  writeWholeFile(root + "/single", "");
  EXPECT_TRUE(removeRecursive(root + "/single"));
  fs::create_directory_symlink(root + "/outside", root + "/toplink");
  // A link passed as the top argument is itself removed, and its target is kept.
  EXPECT_TRUE(removeRecursive(root + "/toplink"));
  EXPECT_TRUE(fs::exists(root + "/outside/keep/file"));
}

TEST_F(FileUtilsTest, MoveDirectoryRecursiveMovesContentsUnderTheSourceName) {
  fs::create_directories(root + "/src/sub");
  writeWholeFile(root + "/src/one", "1");
  writeWholeFile(root + "/src/sub/two", "2");
  fs::create_directory(root + "/dest");
  // The source folder's own name is recreated under `dest`, so the files land in `dest/src`.
  EXPECT_TRUE(moveDirectoryRecursive(root + "/src", root + "/dest"));
  EXPECT_EQ(readWholeFile(root + "/dest/src/one"), "1");
  EXPECT_EQ(readWholeFile(root + "/dest/src/sub/two"), "2");
  // The source folders stay, emptied.
  EXPECT_TRUE(fs::is_directory(root + "/src/sub"));
  EXPECT_FALSE(fs::exists(root + "/src/one"));
  EXPECT_FALSE(fs::exists(root + "/src/sub/two"));
}

TEST_F(FileUtilsTest, CopyDirectoryRecursiveCopiesFilesAndFoldersAndSkipsLinks) {
  fs::create_directories(root + "/src/sub/deeper");
  writeWholeFile(root + "/src/one", "1");
  writeWholeFile(root + "/src/sub/deeper/two", patternBytes(70000));
  fs::create_directories(root + "/outside");
  fs::create_directory_symlink(root + "/outside", root + "/src/sub/link");
  fs::create_symlink(root + "/src/one", root + "/src/filelink");

  // The trailing slash on the source still yields `dest/src`.
  EXPECT_TRUE(copyDirectoryRecursive(root + "/src/", root + "/dest"));
  EXPECT_EQ(readWholeFile(root + "/dest/src/one"), "1");
  EXPECT_EQ(readWholeFile(root + "/dest/src/sub/deeper/two"), patternBytes(70000));
  // `symlink_status` checks for the link itself, so even a dangling copy of a link would count as
  // present.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root + "/dest/src/sub/link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root + "/dest/src/filelink")));
  EXPECT_EQ(readWholeFile(root + "/src/one"), "1");

  // Copying a folder into itself ends, with one copy.
  EXPECT_TRUE(copyDirectoryRecursive(root + "/src", root + "/src/sub"));
  EXPECT_EQ(readWholeFile(root + "/src/sub/src/one"), "1");
  EXPECT_FALSE(fs::exists(root + "/src/sub/src/sub/src"));

  // A missing source fails, and so does a target that is a regular file.
  EXPECT_FALSE(copyDirectoryRecursive(root + "/missing", root + "/dest"));
  writeWholeFile(root + "/plain", "");
  EXPECT_FALSE(copyDirectoryRecursive(root + "/src", root + "/plain"));
}

}  // namespace
