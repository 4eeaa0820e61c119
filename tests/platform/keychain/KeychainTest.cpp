/*
 * Tests Keychain, which stores passwords by service and account in a plist file under a scratch
 * folder. The cases check that values survive into a fresh instance, that deletes touch one entry,
 * and that the file stays mode 0600 in a 0700 folder even after being widened. They also check
 * that keys the plist cannot hold are refused before any file exists, that a corrupt file reads as
 * empty and is moved aside on the next change, and that logged failures never include the
 * password.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/keychain/Keychain.h"
#include "tests/platform/files/ScratchFolder.h"
#include "tests/platform/plist/FileBytes.h"

namespace platform {
namespace {

using testing::fileBytes;

constexpr const char* kService = "Picker Login";

mode_t modeOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  // Masks off the file-type bits so modes compare directly with 0600 and 0700.
  return status.st_mode & 0777;
}

class KeychainTest : public ::testing::Test {
 protected:
  ScratchFolder folder_;
  // Declared after folder_ so the scratch folder exists when this path is built; the
  // Library/Keychain folders are not created here.
  const std::filesystem::path file_ = folder_.path() / "Library" / "Keychain" / "keychain.plist";
};

TEST_F(KeychainTest, PasswordsRoundTripByServiceAndAccount) {
  Keychain keychain(file_);
  // Markup characters, quotes, a non-ASCII letter and a newline must all come back byte for byte.
  const std::string awkward("p\u00e4ss <&> \"w0rd\"\n\0\x01", 17);
  ASSERT_TRUE(keychain.setPassword(kService, "picker@example.org", awkward));
  ASSERT_TRUE(keychain.setPassword(kService, "other@example.org", "second"));
  ASSERT_TRUE(keychain.setPassword("Another Service", "picker@example.org", "third"));

  // A second instance reads only the file, so these checks show the values were written, not just
  // held in memory.
  const Keychain reopened(file_);
  EXPECT_EQ(reopened.password(kService, "picker@example.org"), awkward);
  EXPECT_EQ(reopened.password(kService, "other@example.org"), "second");
  EXPECT_EQ(reopened.password("Another Service", "picker@example.org"), "third");
  EXPECT_EQ(reopened.password(kService, "nobody@example.org"), std::nullopt);
  EXPECT_EQ(reopened.password("No Service", "picker@example.org"), std::nullopt);

  ASSERT_TRUE(keychain.setPassword(kService, "picker@example.org", "changed"));
  EXPECT_EQ(keychain.password(kService, "picker@example.org"), "changed");
}

TEST_F(KeychainTest, DeleteRemovesOnlyThatEntry) {
  Keychain keychain(file_);
  ASSERT_TRUE(keychain.setPassword(kService, "a@example.org", "one"));
  ASSERT_TRUE(keychain.setPassword(kService, "b@example.org", "two"));
  EXPECT_TRUE(keychain.deletePassword(kService, "a@example.org"));
  // Deleting again, or under an unknown service, returns false.
  EXPECT_FALSE(keychain.deletePassword(kService, "a@example.org"));
  EXPECT_FALSE(keychain.deletePassword("No Service", "b@example.org"));
  EXPECT_EQ(keychain.password(kService, "a@example.org"), std::nullopt);
  EXPECT_EQ(keychain.password(kService, "b@example.org"), "two");
}

TEST_F(KeychainTest, FileIsOwnerOnlyAndStaysSo) {
  Keychain keychain(file_);
  ASSERT_TRUE(keychain.setPassword(kService, "a@example.org", "one"));
  EXPECT_EQ(modeOf(file_), 0600u);
  EXPECT_EQ(modeOf(file_.parent_path()), 0700u);
  // A file someone widened is replaced by an owner-only one on the next change.
  ASSERT_EQ(::chmod(file_.c_str(), 0644), 0);
  ASSERT_TRUE(keychain.setPassword(kService, "b@example.org", "two"));
  EXPECT_EQ(modeOf(file_), 0600u);
  // Deleting also rewrites the file, and that rewrite must keep 0600 as well.
  ASSERT_TRUE(keychain.deletePassword(kService, "b@example.org"));
  EXPECT_EQ(modeOf(file_), 0600u);
}

TEST_F(KeychainTest, KeysTheFileCannotHoldAreRefused) {
  Keychain keychain(file_);
  // A control byte and a lone UTF-8 lead byte cannot be stored in the plist; the refusal must come
  // before any file is created.
  EXPECT_FALSE(keychain.setPassword(kService,
                                    "bad\x01"
                                    "account",
                                    "secret"));
  EXPECT_FALSE(keychain.setPassword("bad\xC3", "a@example.org", "secret"));
  EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(KeychainTest, CorruptFileReadsEmptyAndIsKeptAsideOnChange) {
  std::filesystem::create_directories(file_.parent_path());
  // An unterminated plist.
  std::ofstream(file_) << "<plist><dict><key>Picker Login</key>";
  Keychain keychain(file_);
  EXPECT_EQ(keychain.password(kService, "a@example.org"), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(file_)) << "reading changes nothing";
  ASSERT_TRUE(keychain.setPassword(kService, "a@example.org", "fresh"));
  EXPECT_EQ(keychain.password(kService, "a@example.org"), "fresh");
  int keptAside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(file_.parent_path())) {
    // The corrupt file is renamed with a suffix after this prefix and keeps its bytes; exactly one
    // such copy must appear.
    if (entry.path().filename().string().starts_with("keychain.plist.corrupt-")) {
      ++keptAside;
      EXPECT_EQ(fileBytes(entry.path()), "<plist><dict><key>Picker Login</key>");
    }
  }
  EXPECT_EQ(keptAside, 1);
}

TEST_F(KeychainTest, PasswordsNeverReachTheLog) {
  std::ofstream(folder_.path() / "blocked") << "a file where the folder belongs";
  // A regular file sits where the folder should be, so creating the keychain's folder fails.
  Keychain blocked(folder_.path() / "blocked" / "keychain.plist");
  Keychain keychain(file_);
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(blocked.setPassword(kService, "a@example.org", "hunter2-secret"));
  ASSERT_TRUE(keychain.setPassword(kService, "a@example.org", "hunter2-secret"));
  keychain.password(kService, "a@example.org");
  // Appending breaks the plist, so the next read and set take the corrupt-file path, which also
  // logs.
  std::ofstream(file_, std::ios::app) << "<broken";
  keychain.password(kService, "a@example.org");
  keychain.setPassword(kService, "a@example.org", "hunter2-secret");
  const std::string logged =
      ::testing::internal::GetCapturedStderr() + ::testing::internal::GetCapturedStdout();
  // Failures must be logged with this prefix, yet no logged text may contain the password.
  EXPECT_NE(logged.find("Keychain: "), std::string::npos) << "the failures were logged";
  EXPECT_EQ(logged.find("hunter2"), std::string::npos) << logged;
}

}  // namespace
}  // namespace platform
