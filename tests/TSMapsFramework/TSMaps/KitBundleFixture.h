#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

// A main bundle for a test of the map kit: the application's "BundleInfo.plist" and
// string table "Localizable.plist" and a copy of "TSMaps.bundle", in a fresh folder that YPK_BUNDLE_DIR points at, with the
// application's folders under YPK_HOME beside it. The process reads its main bundle once,
// so a test makes this before anything asks for it. Removed with everything in it (links
// not followed) when the test ends.
class KitBundleFixture {
 public:
  KitBundleFixture() {
    std::random_device random;
    root_ = std::filesystem::temp_directory_path() /
            ("ypk-kit-" + std::to_string(random()) + std::to_string(random()));
    const std::filesystem::path source = sourceFolder();
    std::filesystem::create_directories(mainBundle());
    std::filesystem::copy_file(source / "app/resources/BundleInfo.plist",
                               mainBundle() / "BundleInfo.plist");
    std::filesystem::copy_file(source / "app/resources/Localizable.plist",
                               mainBundle() / "Localizable.plist");
    std::filesystem::copy(source / "TSMaps.bundle", kitBundle(),
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(home());
    ::setenv("YPK_BUNDLE_DIR", mainBundle().c_str(), 1);
    ::setenv("YPK_HOME", home().c_str(), 1);
  }
  ~KitBundleFixture() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  KitBundleFixture(const KitBundleFixture&) = delete;
  KitBundleFixture& operator=(const KitBundleFixture&) = delete;

  static std::filesystem::path sourceFolder() {
    const char* source = std::getenv("YPK_SOURCE_DIR");
    return source == nullptr ? std::filesystem::path(".") : std::filesystem::path(source);
  }

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path mainBundle() const { return root_ / "bundle"; }
  std::filesystem::path kitBundle() const { return mainBundle() / "TSMaps.bundle"; }
  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path mapResources() const { return kitBundle() / "MapResources"; }

  // The kit bundle's "BundleInfo.plist" with this version; none writes a file without it.
  void setKitVersion(const std::optional<std::string>& version) const {
    std::string entries = "\t<key>Identifier</key>\n\t<string>com.yonderpicks.tsmaps</string>\n";
    if (version) {
      entries += "\t<key>Version</key>\n\t<string>" + *version + "</string>\n";
    }
    writeFile(kitBundle() / "BundleInfo.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist>\n"
              "<plist version=\"1.0\">\n<dict>\n" +
                  entries + "</dict>\n</plist>\n");
  }

  // An "AdvisorConfigs" folder with its "Pedestrian" folder, empty.
  void addAdvisorConfigs() const {
    std::filesystem::create_directories(kitBundle() / "AdvisorConfigs" / "Pedestrian");
  }
  // The kit bundle without the advice configuration it ships, as a host may strip it.
  void removeAdvisorConfigs() const { std::filesystem::remove_all(kitBundle() / "AdvisorConfigs"); }

  static void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

 private:
  std::filesystem::path root_;
};
