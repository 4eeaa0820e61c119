/*
 * Checks that VendorIdentifier makes a random UUID once and keeps it in a file whose folder gets
 * owner-only permissions. A valid kept value is reused across instances, and kept text that is not
 * a UUID is replaced. When the file cannot be written, each instance still answers one stable
 * value. Each test gets its own temporary folder, which is removed afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/device/VendorIdentifier.h"

namespace platform {
namespace {

class VendorIdentifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // A random suffix keeps concurrent runs from sharing a folder.
    folder_ = std::filesystem::temp_directory_path() / ("ypk-vendor-" + std::to_string(random()));
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // No folder on this path exists until the identifier or the test makes it.
  std::filesystem::path file() const { return folder_ / "Device" / "vendor-identifier"; }

  std::filesystem::path folder_;
};

TEST_F(VendorIdentifierTest, MadeOnceAndKeptPrivatelyAcrossLaunches) {
  const std::string first = VendorIdentifier(file()).value();
  EXPECT_TRUE(isUuidText(first)) << first;
  // In the 8-4-4-4-12 layout, index 14 is the first digit of the third group, which is the version
  // digit.
  EXPECT_EQ(first[14], '4');  // a random (version 4) UUID
  // A second instance reads the kept file, so the value survives a relaunch.
  EXPECT_EQ(first, VendorIdentifier(file()).value());

  struct stat info {};
  ASSERT_EQ(stat(file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(file().parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(VendorIdentifierTest, KeptTextThatIsNotAnIdentifierIsReplaced) {
  std::filesystem::create_directories(file().parent_path());
  // The third text has 35 characters, one short of a full UUID.
  for (const char* kept : {"", "not-a-uuid", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "\xff\xfe"}) {
    std::ofstream(file()) << kept;
    const std::string value = VendorIdentifier(file()).value();
    EXPECT_TRUE(isUuidText(value)) << value;
    // The replacement is written back, so a fresh instance reads the same value.
    EXPECT_EQ(value, VendorIdentifier(file()).value());
  }
  // A trailing newline after a valid UUID is accepted and does not become part of the value.
  std::ofstream(file()) << "E621E1F8-C36C-495A-93FC-0C247A3E6E5F\n";
  EXPECT_EQ(VendorIdentifier(file()).value(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

TEST_F(VendorIdentifierTest, TestsCanMakeItEmpty) {
  VendorIdentifier identifier(file());
  // An empty test value is answered as it is, and nothing is written to disk.
  identifier.setValueForTesting("");
  EXPECT_EQ(identifier.value(), "");
  EXPECT_FALSE(std::filesystem::exists(file()));
  identifier.setValueForTesting(std::nullopt);
  EXPECT_TRUE(isUuidText(identifier.value()));
}

TEST_F(VendorIdentifierTest, UnwritableFolderStillGivesOneIdentifierForTheProcess) {
  std::filesystem::create_directories(folder_);
  // A plain file sitting where the Device folder belongs makes storing the identifier impossible.
  std::ofstream(folder_ / "Device") << "a file where the folder should be";
  VendorIdentifier identifier(file());
  const std::string value = identifier.value();
  EXPECT_TRUE(isUuidText(value));
  EXPECT_EQ(identifier.value(), value);
}

}  // namespace
}  // namespace platform
