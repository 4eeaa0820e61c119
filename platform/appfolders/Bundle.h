#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A folder of resources described by its "BundleInfo.plist" (keys "Version",
// "Identifier" and any others): the application's resources and any other bundle
// folder. The file is read once, when the bundle is opened.
class Bundle {
 public:
  // Opens a bundle folder. A folder without a readable BundleInfo.plist (or with
  // one larger than kMaxInfoFileBytes) is still a bundle, with no information.
  explicit Bundle(std::filesystem::path folder);

  // The application's resources: YPK_BUNDLE_DIR when set, else the folder
  // "Resources" next to the running executable.
  static const Bundle& main();

  const std::filesystem::path& resourcePath() const { return resourcePath_; }

  // The path of an existing resource (file or folder) named `name`, inside
  // `subfolder` when given. nullopt when missing, and for names that are
  // absolute or climb out of the bundle with "..".
  std::optional<std::filesystem::path> pathForResource(std::string_view name,
                                                       std::string_view subfolder = {}) const;

  const std::string& version() const { return version_; }
  const std::string& identifier() const { return identifier_; }
  // The text under `key` in BundleInfo.plist; nullopt when the key is absent or its
  // value is not a text.
  std::optional<std::string> infoString(std::string_view key) const;

  // An information file is a few lines; anything larger is not read.
  static constexpr std::uintmax_t kMaxInfoFileBytes = 64 * 1024;

 private:
  std::filesystem::path resourcePath_;
  std::string version_;
  std::string identifier_;
  std::map<std::string, std::string, std::less<>> info_;
};

}  // namespace platform
