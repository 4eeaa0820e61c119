#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// The device's identifier for this application's vendor: a random UUID in upper-case
// text form ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), made on first use and kept in
// the application's private data, so that it stays the same from launch to launch.
class VendorIdentifier {
 public:
  // Keeps the identifier in `file` (its folder is made owner-only when missing).
  explicit VendorIdentifier(std::filesystem::path file);

  // The process's identifier: Library/Device/vendor-identifier of AppFolders::standard().
  static VendorIdentifier& standard();

  // The identifier; a kept text that is not a UUID is replaced by a new one. When the
  // file cannot be written, the new identifier still holds for this process.
  std::string value();

  // A fixed answer for tests (an empty text stands for a device without one);
  // nullopt goes back to the kept identifier.
  void setValueForTesting(std::optional<std::string> value);

 private:
  const std::filesystem::path file_;
  std::mutex mutex_;
  std::optional<std::string> forced_;
  std::string cached_;
};

// True for the 36-character text form of a UUID (hex digits, hyphens at 8, 13, 18, 23).
bool isUuidText(const std::string& text);

}  // namespace platform
