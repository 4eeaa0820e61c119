#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The application delegate. For now it offers the services every screen and flow
// uses: alerts, the diagnostic log and backup exclusion.
class YPK2AppDelegate {
 public:
  // Shows a modal alert with the title, the message when there is one, and "OK".
  static void reportError(const std::optional<std::string>& message, const std::string& title);
  // Appends an entry to "ypk.log" in the store's documents folder.
  static void log(std::string_view message);
  // Marks the file or folder so that the device backup skips it; failures are ignored.
  static void addSkipBackupAttributeToFile(const std::filesystem::path& path);
  // Marks everything below the folder, then the folder. Symbolic links are neither
  // followed nor marked: a link in a downloaded folder may point anywhere.
  static void addSkipBackupAttributeToFolder(const std::filesystem::path& path);
};
