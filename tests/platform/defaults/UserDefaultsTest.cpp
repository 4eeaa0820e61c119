/*
 * Checks that user defaults keep typed property-list values in memory and write them on
 * synchronize to an owner-only file in a folder they create. Values the file format cannot hold
 * are refused. An unreadable file is moved aside under a .corrupt- name, and the defaults start
 * empty. Values stay in memory when writing fails. The standard instance is a single object whose
 * file lies under YPK_HOME's Library/Preferences and is named after the bundle Identifier.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/defaults/UserDefaults.h"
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
using testing::utcDate;

// Lists entries directly inside the folder whose names contain .corrupt-, the mark of a file moved
// aside.
std::vector<std::filesystem::path> filesKeptAside(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".corrupt-") != std::string::npos) {
      found.push_back(entry.path());
    }
  }
  return found;
}

class UserDefaultsTest : public ::testing::Test {
 protected:
  ScratchFolder folder_;
  // Both paths are built from folder_, which is declared first and so is constructed before them.
  const std::filesystem::path preferences_ = folder_.path() / "Library" / "Preferences";
  const std::filesystem::path file_ = preferences_ / "com.yonderpicks.test.plist";
};

TEST_F(UserDefaultsTest, DictionaryOfDictionariesRoundTripsThroughTheFile) {
  const PlistDictionary settings = sampleSettings();
  {
    UserDefaults defaults(file_);
    for (const auto& [key, value] : settings) {
      ASSERT_TRUE(defaults.set(key, value)) << key;
    }
    ASSERT_TRUE(defaults.synchronize());
  }
  UserDefaults reloaded(file_);
  for (const auto& [key, value] : settings) {
    EXPECT_EQ(reloaded.value(key), value) << key;
  }
  // The file rewritten by plistlibRewrite must still parse back to the same dictionary.
  const auto understood = parsePlistXml(plistlibRewrite(file_));
  ASSERT_TRUE(understood);
  EXPECT_EQ(*understood, PlistValue(settings));
}

TEST_F(UserDefaultsTest, TypedGettersAnswerOnlyForTheirType) {
  UserDefaults defaults(file_);
  const PlistDate updated = utcDate(2026, 12, 13, 8, 0, 0);
  defaults.set("firstRun", "1.0");
  defaults.set("currentTab", 3);
  defaults.set("ratio", 0.5);
  defaults.set("flag", true);
  defaults.set("mapsJsonLastUpdate", updated);
  defaults.set("blob", PlistData{1, 2});
  defaults.set("installedCities", PlistArray{PlistDictionary{{"cityid", 1}}});
  defaults.set("record", PlistDictionary{{"cityname", "Monaco"}});

  EXPECT_EQ(defaults.getString("firstRun"), "1.0");
  EXPECT_EQ(defaults.getInteger("currentTab"), 3);
  EXPECT_EQ(defaults.getReal("ratio"), 0.5);
  // Integers are also readable as reals, but not the reverse, and an integer is not a bool.
  EXPECT_EQ(defaults.getReal("currentTab"), 3.0) << "integers are numbers too";
  EXPECT_EQ(defaults.getBool("flag"), true);
  EXPECT_EQ(defaults.getDate("mapsJsonLastUpdate"), updated);
  EXPECT_EQ(defaults.getData("blob"), (PlistData{1, 2}));
  EXPECT_EQ(defaults.getArray("installedCities"), (PlistArray{PlistDictionary{{"cityid", 1}}}));
  EXPECT_EQ(defaults.getDictionary("record"), (PlistDictionary{{"cityname", "Monaco"}}));

  EXPECT_EQ(defaults.getInteger("firstRun"), std::nullopt);
  EXPECT_EQ(defaults.getBool("currentTab"), std::nullopt);
  EXPECT_EQ(defaults.getInteger("ratio"), std::nullopt);
  EXPECT_EQ(defaults.getString("absent"), std::nullopt);
  EXPECT_EQ(defaults.value("absent"), std::nullopt);
}

TEST_F(UserDefaultsTest, RemoveAndNullTakeKeysAway) {
  UserDefaults defaults(file_);
  defaults.set("pickerLoginEmail", "picker@example.org");
  defaults.set("currentCity", "monaco");
  defaults.remove("pickerLoginEmail");
  // Setting null removes the key just as remove does, and still counts as success.
  EXPECT_TRUE(defaults.set("currentCity", nullptr));
  EXPECT_FALSE(defaults.contains("pickerLoginEmail"));
  EXPECT_FALSE(defaults.contains("currentCity"));
  ASSERT_TRUE(defaults.synchronize());
  // With both keys gone, the file holds an empty dictionary rather than being deleted.
  EXPECT_EQ(readPlistFile(file_), PlistValue(PlistDictionary{}));
}

TEST_F(UserDefaultsTest, ValuesTheFileCannotHoldAreRefusedAndTheOldOneKept) {
  UserDefaults defaults(file_);
  ASSERT_TRUE(defaults.set("currentCity", "monaco"));
  // A control character in the value or key, or a null inside an array, is refused, and the
  // earlier value stays.
  EXPECT_FALSE(defaults.set("currentCity", "bell\x07"));
  EXPECT_FALSE(defaults.set("currentCity", PlistArray{nullptr}));
  EXPECT_FALSE(defaults.set("bad\x01key", 1));
  EXPECT_EQ(defaults.getString("currentCity"), "monaco");
  EXPECT_FALSE(defaults.contains("bad\x01key"));
  // Refused values leave nothing behind that would make writing fail.
  EXPECT_TRUE(defaults.synchronize());
}

TEST_F(UserDefaultsTest, WritesAnOwnerOnlyFileInAFolderItCreates) {
  UserDefaults defaults(file_);
  defaults.set("firstRun", "1.0");
  ASSERT_TRUE(defaults.synchronize());
  struct stat status {};
  ASSERT_EQ(::stat(preferences_.c_str(), &status), 0);
  // The Preferences folder was created owner-only, and the file itself with 0600.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(file_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(UserDefaultsTest, UnparsableFileIsKeptAsideAndDefaultsStartEmpty) {
  // A cut-off document, text that is no property list, and a list whose top level is an array
  // rather than a dictionary.
  const std::string garbage[] = {
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>currentTab</key><integer>2",
      "not a property list",
      "<plist version=\"1.0\"><array><true/></array></plist>",
  };
  for (const std::string& bytes : garbage) {
    ScratchFolder folder;
    const auto file = folder.path() / "app.plist";
    std::ofstream(file, std::ios::binary) << bytes;

    UserDefaults defaults(file);
    EXPECT_FALSE(defaults.contains("currentTab"));
    const auto keptAside = filesKeptAside(folder.path());
    ASSERT_EQ(keptAside.size(), 1u) << bytes;
    // The kept-aside copy holds exactly the original bytes, and the original name is free.
    EXPECT_EQ(fileBytes(keptAside.front()), bytes);
    EXPECT_FALSE(std::filesystem::exists(file));

    defaults.set("currentTab", 1);
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(file).getInteger("currentTab"), 1);
    // Writing a valid file afterwards adds no second copy.
    EXPECT_EQ(filesKeptAside(folder.path()).size(), 1u);
  }
}

TEST_F(UserDefaultsTest, FailedSynchronizeKeepsTheValuesInMemory) {
  std::filesystem::create_directories(folder_.path() / "Library");
  // A plain file where the Preferences folder belongs makes the write fail.
  std::ofstream(preferences_) << "a file where the folder belongs";
  UserDefaults defaults(file_);
  defaults.set("currentTab", 4);
  EXPECT_FALSE(defaults.synchronize());
  EXPECT_EQ(defaults.getInteger("currentTab"), 4);
}

TEST_F(UserDefaultsTest, StandardDefaultsLiveInTheApplicationPreferences) {
  ASSERT_TRUE(writePlistFile(folder_.path() / "BundleInfo.plist",
                             PlistDictionary{{"Identifier", "com.yonderpicks.test"}}));
  ::setenv("YPK_HOME", folder_.path().c_str(), 1);
  ::setenv("YPK_BUNDLE_DIR", folder_.path().c_str(), 1);
  UserDefaults& defaults = UserDefaults::standard();
  EXPECT_EQ(&defaults, &UserDefaults::standard());
  // The path is YPK_HOME/Library/Preferences plus the Identifier from YPK_BUNDLE_DIR's
  // BundleInfo.plist and .plist, which matches file_.
  EXPECT_EQ(defaults.filePath(), file_);
  defaults.set("DBVersion", 7);
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_EQ(UserDefaults(file_).getInteger("DBVersion"), 7);
}

}  // namespace
}  // namespace platform
