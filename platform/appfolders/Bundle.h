#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A folder of resources described by its "BundleInfo.plist" (keys "Version"
// and "Identifier"): the application's resources and any other bundle folder.
class Bundle {
 public:
  // Opens a bundle folder. A folder without a readable BundleInfo.plist is
  // still a bundle, with an empty version and identifier.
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

 private:
  std::filesystem::path resourcePath_;
  std::string version_;
  std::string identifier_;
};

}  // namespace platform
