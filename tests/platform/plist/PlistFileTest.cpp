/*
 * Tests property-list files on disk: writePlistFile with a requested permission mode,
 * readPlistFile with its error text, a cross-check through plistlibRewrite, and
 * keepCorruptFileAside. Each test works in its own ScratchFolder, and fileNames lets tests confirm
 * that no temporary file remains after a replace or a failed write.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/plist/FileIO.h"
#include "platform/plist/PlistFile.h"
#include "platform/plist/PlistXmlReader.h"
#include "tests/platform/files/ScratchFolder.h"
#include "tests/platform/plist/FileBytes.h"
#include "tests/platform/plist/SampleValues.h"
#include "tests/platform/plist/StandardReader.h"

namespace platform {
namespace {

using testing::fileBytes;

using testing::plistlibRewrite;
using testing::sampleSettings;

void putFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Keeps only the permission bits, so results compare directly with 0600 and 0644; a failing stat
// is reported as a test failure.
mode_t fileMode(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 0777;
}

// Sorted, so comparisons do not depend on the order of directory iteration.
std::vector<std::string> fileNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PlistFile, WrittenFileReadsBackWithTheModeAsked) {
  ScratchFolder folder;
  const auto privateFile = folder.path() / "private.plist";
  const auto sharedFile = folder.path() / "shared.plist";
  const PlistValue settings = sampleSettings();
  std::string error;
  ASSERT_TRUE(writePlistFile(privateFile, settings, 0600, &error)) << error;
  ASSERT_TRUE(writePlistFile(sharedFile, settings, 0644, &error)) << error;
  EXPECT_EQ(readPlistFile(privateFile, &error), settings) << error;
  EXPECT_EQ(fileMode(privateFile), 0600u);
  EXPECT_EQ(fileMode(sharedFile), 0644u);
  // Replacing a file leaves no temporary file behind.
  ASSERT_TRUE(writePlistFile(privateFile, PlistDictionary{{"replaced", true}}, 0600, &error));
  EXPECT_EQ(fileNames(folder.path()), (std::vector<std::string>{"private.plist", "shared.plist"}));
}

TEST(PlistFile, StandardReaderGetsTheSameValues) {
  ScratchFolder folder;
  const auto file = folder.path() / "settings.plist";
  const PlistValue settings = sampleSettings();
  ASSERT_TRUE(writePlistFile(file, settings));
  // The text plistlibRewrite returns for the file is parsed back with parsePlistXml and must equal
  // the value that was written.
  const std::string rewritten = plistlibRewrite(file);
  std::string error;
  const auto understood = parsePlistXml(rewritten, &error);
  ASSERT_TRUE(understood) << error << "\n" << rewritten;
  EXPECT_EQ(*understood, settings);
}

TEST(PlistFile, FailedWriteLeavesTheFileAsItWas) {
  ScratchFolder folder;
  const auto file = folder.path() / "settings.plist";
  ASSERT_TRUE(writePlistFile(file, sampleSettings()));
  const std::string before = fileBytes(file);
  std::string error;
  // An array holding nullptr cannot be written; the call reports an error and leaves the existing
  // file and the folder untouched.
  EXPECT_FALSE(writePlistFile(file, PlistArray{"fine", nullptr}, 0600, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(fileBytes(file), before);
  EXPECT_EQ(fileNames(folder.path()), std::vector<std::string>{"settings.plist"});
  // Writing into a folder that does not exist also fails.
  EXPECT_FALSE(
      writePlistFile(folder.path() / "missing" / "x.plist", PlistDictionary{}, 0600, &error));
}

TEST(PlistFile, UnreadableFilesGiveAnErrorAndStayOnDisk) {
  ScratchFolder folder;
  const auto file = folder.path() / "broken.plist";
  // A truncated document that ends inside a key.
  const std::string broken = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>a";
  putFile(file, broken);
  std::string error;
  EXPECT_FALSE(readPlistFile(file, &error));
  // The error text names the file.
  EXPECT_NE(error.find("broken.plist"), std::string::npos) << error;
  EXPECT_EQ(fileBytes(file), broken);
  EXPECT_FALSE(readPlistFile(folder.path() / "absent.plist", &error));
  // A file that does not exist also fails.
  EXPECT_FALSE(readPlistFile(folder.path(), &error)) << "a folder is not a file";
}

TEST(PlistFile, CorruptFilesAreKeptAsideUnderFreeNames) {
  ScratchFolder folder;
  const auto file = folder.path() / "app.plist";
  putFile(file, "first");
  // Moves the file to a new name starting with app.plist.corrupt- and returns that path; the
  // second call picks a different name, so the first copy survives.
  const auto first = keepCorruptFileAside(file);
  putFile(file, "second");
  const auto second = keepCorruptFileAside(file);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->filename().string().rfind("app.plist.corrupt-", 0), 0u) << *first;
  EXPECT_EQ(fileBytes(*first), "first");
  EXPECT_EQ(fileBytes(*second), "second");
  EXPECT_FALSE(std::filesystem::exists(file));
  // With no file left at the path there is nothing to move, so no path is returned.
  EXPECT_FALSE(keepCorruptFileAside(file));
}

}  // namespace
}  // namespace platform
