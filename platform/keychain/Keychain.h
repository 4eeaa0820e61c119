#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Passwords by service and account, in a property-list file that only the
// owner can read (mode 0600, in a folder of mode 0700). Passwords are never
// logged or printed; log lines name the file only. Safe to use from any thread.
//
// A file that cannot be parsed is renamed to "<file>.corrupt-<UTC time>" when
// the keychain is next changed, and the keychain starts empty.
class Keychain {
 public:
  explicit Keychain(std::filesystem::path file);

  // The process's keychain: Library/Keychain/keychain.plist of AppFolders::standard().
  static Keychain& standard();

  const std::filesystem::path& filePath() const { return file_; }

  // False when the file cannot be written, or when the service or account is
  // text the file cannot hold (control characters, not UTF-8).
  bool setPassword(std::string_view service, std::string_view account, std::string_view password);

  // nullopt when there is no such entry or the file cannot be read.
  std::optional<std::string> password(std::string_view service, std::string_view account) const;

  // True when an entry was removed and the file written.
  bool deletePassword(std::string_view service, std::string_view account);

 private:
  const std::filesystem::path file_;
  mutable std::mutex mutex_;
};

}  // namespace platform
