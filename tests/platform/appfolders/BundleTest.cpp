/*
 * Checks how a bundle reads its BundleInfo.plist and finds resources. Text entries come from a
 * size-limited info file, and lookups stay inside the resource folder and look only where asked.
 * The main bundle's folder comes from YPK_BUNDLE_DIR.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/appfolders/Bundle.h"
#include "platform/appfolders/ExecutablePath.h"
#include "platform/plist/PlistFile.h"
#include "tests/platform/files/ScratchFolder.h"

namespace platform {
namespace {

TEST(Bundle, ReadsVersionAndIdentifierAndFindsResources) {
  ScratchFolder folder;
  ASSERT_TRUE(writePlistFile(
      folder.path() / "BundleInfo.plist",
      PlistDictionary{{"Version", "1.4.2"}, {"Identifier", "com.yonderpicks.app"}}, 0644));
  std::filesystem::create_directories(folder.path() / "Common" / "styles");
  std::ofstream(folder.path() / "article.html") << "%@";
  std::ofstream(folder.path() / "Common" / "styles" / "day.json") << "{}";

  const Bundle bundle(folder.path());
  EXPECT_EQ(bundle.resourcePath(), folder.path());
  EXPECT_EQ(bundle.version(), "1.4.2");
  EXPECT_EQ(bundle.identifier(), "com.yonderpicks.app");
  EXPECT_EQ(bundle.pathForResource("article.html"), folder.path() / "article.html");
  EXPECT_EQ(bundle.pathForResource("day.json", "Common/styles"),
            folder.path() / "Common" / "styles" / "day.json");
  // Folders count as resources as well as files.
  EXPECT_EQ(bundle.pathForResource("Common"), folder.path() / "Common");
  EXPECT_EQ(bundle.pathForResource("missing.html"), std::nullopt);
  // Without the Common/styles subdirectory the file is not found, because lookup does not search
  // subfolders.
  EXPECT_EQ(bundle.pathForResource("day.json"), std::nullopt);
  // An empty name finds nothing, not the resource folder itself.
  EXPECT_EQ(bundle.pathForResource(""), std::nullopt);
}

TEST(Bundle, NamesThatLeaveTheBundleAreNotResources) {
  ScratchFolder folder;
  std::filesystem::create_directories(folder.path() / "inside");
  std::ofstream(folder.path() / "secret.txt") << "outside the bundle";
  const Bundle bundle(folder.path() / "inside");
  // Parent steps and absolute paths, in either the name or the subdirectory, are refused even
  // though the file exists.
  EXPECT_EQ(bundle.pathForResource("../secret.txt"), std::nullopt);
  EXPECT_EQ(bundle.pathForResource("secret.txt", ".."), std::nullopt);
  EXPECT_EQ(bundle.pathForResource((folder.path() / "secret.txt").string()), std::nullopt);
  EXPECT_EQ(bundle.pathForResource("secret.txt", folder.path().string()), std::nullopt);
}

TEST(Bundle, MissingOrBrokenInfoGivesEmptyTexts) {
  ScratchFolder folder;
  // A missing folder and a truncated info file both give empty version and identifier rather than
  // failing.
  EXPECT_EQ(Bundle(folder.path() / "absent").version(), "");
  std::ofstream(folder.path() / "BundleInfo.plist") << "<plist><dict><key>Version</key>";
  const Bundle broken(folder.path());
  EXPECT_EQ(broken.version(), "");
  EXPECT_EQ(broken.identifier(), "");
}

TEST(Bundle, InfoStringsAreTheTextEntriesOfAReadableSmallFile) {
  ScratchFolder folder;
  ASSERT_TRUE(writePlistFile(
      folder.path() / "BundleInfo.plist",
      PlistDictionary{{"Name", "Yonder Picks"}, {"Build", ""}, {"Count", 3}, {"Version", "2.5.1"}},
      0644));
  const Bundle bundle(folder.path());
  EXPECT_EQ(bundle.infoString("Name"), "Yonder Picks");
  // An empty string entry is still a text, unlike the integer Count.
  EXPECT_EQ(bundle.infoString("Build"), "");
  EXPECT_EQ(bundle.infoString("Count"), std::nullopt);
  EXPECT_EQ(bundle.infoString("Missing"), std::nullopt);

  // A version padded past the size a bundle's information may have is not read.
  std::string padded =
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
      "<key>Version</key><string>2.5.1</string><key>Pad</key><string>";
  // The padding alone reaches kMaxInfoFileBytes, so with the surrounding markup the file is over
  // the limit. None of it is read, not even the Version before the padding.
  padded.append(Bundle::kMaxInfoFileBytes, 'x');
  padded += "</string></dict></plist>";
  std::ofstream(folder.path() / "BundleInfo.plist", std::ios::trunc) << padded;
  EXPECT_EQ(Bundle(folder.path()).infoString("Version"), std::nullopt);
}

TEST(Bundle, MainBundleComesFromTheEnvironmentOrSitsNextToTheExecutable) {
  EXPECT_EQ(executablePath().filename(), "platform_appfolders_tests");
  ScratchFolder folder;
  ASSERT_TRUE(
      writePlistFile(folder.path() / "BundleInfo.plist", PlistDictionary{{"Version", "2.0"}}));
  ::setenv("YPK_BUNDLE_DIR", folder.path().c_str(), 1);
  // Only this first call runs with YPK_BUNDLE_DIR set, and it is unset right after. The checks
  // below pass only because main keeps what it read then.
  const Bundle& main = Bundle::main();
  ::unsetenv("YPK_BUNDLE_DIR");
  EXPECT_EQ(main.resourcePath(), folder.path());
  EXPECT_EQ(main.version(), "2.0");
}

}  // namespace
}  // namespace platform
