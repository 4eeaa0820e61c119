/*
 * Tests the file helpers against a real tree in a scratch folder. buildTree makes a folder holding
 * a nested file and two symbolic links that point outside it. The first tests check that
 * enumeration, removal, copying and counting treat those links as entries of their own rather than
 * following them. The rest check which names pass as one plain path component, and how a bare
 * extended-attribute name gains the user namespace; that check is skipped where the file system
 * refuses user attributes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileOperations.h"
#include "tests/platform/files/ScratchFolder.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// a/b.txt inside the folder, plus a link in it to a file outside and a link to a
// folder outside.
void buildTree(const ScratchFolder& scratch) {
  fs::create_directories(scratch / "in/a");
  std::ofstream(scratch / "in/a/b.txt") << "b";
  fs::create_directories(scratch / "out/deep");
  std::ofstream(scratch / "out/secret.txt") << "s";
  // Both links lead out of "in", so any helper that followed them would reach out/secret.txt or
  // out/deep.
  fs::create_symlink(scratch / "out/secret.txt", scratch / "in/link.txt");
  fs::create_symlink(scratch / "out", scratch / "in/linkdir");
}

}  // namespace

TEST(FileOperations, DeepEnumerateListsLinksWithoutFollowingThem) {
  ScratchFolder scratch;
  buildTree(scratch);
  auto entries = deepEnumerate(scratch / "in");
  // Paths come back relative to the folder given, and sorting keeps the comparison independent of
  // traversal order.
  std::sort(entries.begin(), entries.end());
  // linkdir appears but nothing under it, which shows the folder link was not walked into
  // out/deep.
  EXPECT_EQ(entries, (std::vector<fs::path>{"a", "a/b.txt", "link.txt", "linkdir"}));
  EXPECT_TRUE(deepEnumerate(scratch / "missing").empty());
}

TEST(FileOperations, RemoveItemRemovesLinksNotTheirTargets) {
  ScratchFolder scratch;
  buildTree(scratch);
  EXPECT_TRUE(removeItem(scratch / "in"));
  EXPECT_FALSE(fileExists(scratch / "in"));
  EXPECT_TRUE(fs::exists(scratch / "out/secret.txt"));
  EXPECT_TRUE(fs::exists(scratch / "out/deep"));
  // Removing the folder a second time, once it is gone, reports false.
  EXPECT_FALSE(removeItem(scratch / "in"));
}

TEST(FileOperations, CopyCountAndCreate) {
  ScratchFolder scratch;
  buildTree(scratch);
  EXPECT_TRUE(copyItem(scratch / "in/a/b.txt", scratch / "c.txt"));
  // A second copy onto an existing destination reports false instead of overwriting it.
  EXPECT_FALSE(copyItem(scratch / "in/a/b.txt", scratch / "c.txt"));
  // Only the direct children a, link.txt and linkdir are counted; a/b.txt inside a is not.
  EXPECT_EQ(countEntries(scratch / "in"), 3u);
  EXPECT_EQ(countEntries(scratch / "none"), 0u);
  // x is missing, so x/y fails without intermediate folders, succeeds with them, succeeds again
  // when repeated, and fails non-recursively once it exists.
  EXPECT_FALSE(createDirectory(scratch / "x/y", false));
  EXPECT_TRUE(createDirectory(scratch / "x/y", true));
  EXPECT_TRUE(createDirectory(scratch / "x/y", true));
  EXPECT_FALSE(createDirectory(scratch / "x/y", false));
  // A path under a regular file cannot be made even recursively.
  EXPECT_FALSE(createDirectory(scratch / "c.txt/z", true));
  fs::create_symlink(scratch / "nowhere", scratch / "dangling");
  // The link's target is missing, so true here means fileExists checks the link itself.
  EXPECT_TRUE(fileExists(scratch / "dangling"));
}

TEST(FileOperations, PlainPathComponents) {
  using namespace std::string_literals;
  for (const std::string& name :
       {"monaco"s, "a b-\xc3\xbc"s, "..."s, "a.b"s, std::string(200, 'x')}) {
    EXPECT_TRUE(isPlainPathComponent(name)) << name;
  }
  for (const std::string& name :
       {""s, "."s, ".."s, "../x"s, "a/b"s, "a\\b"s, "a\0b"s, std::string(201, 'x')}) {
    EXPECT_FALSE(isPlainPathComponent(name)) << name;
  }
}

TEST(ExtendedAttributes, BareNamesGoToTheUserNamespace) {
  // A name without the user. prefix gets it prepended; a name that already has it passes
  // unchanged.
  EXPECT_EQ(namespacedAttributeName("com.apple.MobileBackup"), "user.com.apple.MobileBackup");
  EXPECT_EQ(namespacedAttributeName("user.x"), "user.x");
  ScratchFolder scratch;
  std::ofstream(scratch / "f") << "f";
  // errno is read right after the failed set, so that an unsupported file system is told apart
  // from a real failure.
  if (!setExtendedAttribute(scratch / "f", "com.apple.MobileBackup", {1}) && errno == ENOTSUP) {
    GTEST_SKIP() << "the file system of " << scratch.path() << " has no user attributes";
  }
  EXPECT_EQ(extendedAttribute(scratch / "f", "user.com.apple.MobileBackup"),
            std::vector<std::uint8_t>{1});
  EXPECT_TRUE(extendedAttribute(scratch / "f", "other").empty());
}
