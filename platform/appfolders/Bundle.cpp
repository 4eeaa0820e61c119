#include "platform/appfolders/Bundle.h"

#include <cstdio>
#include <cstdlib>

#include "platform/appfolders/ExecutablePath.h"
#include "platform/plist/PlistFile.h"

namespace platform {
namespace {

constexpr const char* kInfoFileName = "BundleInfo.plist";
constexpr const char* kVersionKey = "Version";
constexpr const char* kIdentifierKey = "Identifier";
constexpr const char* kMainBundleVariable = "YPK_BUNDLE_DIR";

std::string stringEntry(const PlistDictionary& info, std::string_view key) {
  const auto found = info.find(key);
  if (found == info.end()) {
    return {};
  }
  const auto* text = found->second.get<std::string>();
  return text ? *text : std::string();
}

// Lexically inside the bundle: relative, and no ".." anywhere.
bool staysInside(const std::filesystem::path& relative) {
  if (relative.empty() || relative.has_root_path()) {
    return false;
  }
  for (const auto& component : relative) {
    if (component == "..") {
      return false;
    }
  }
  return true;
}

}  // namespace

Bundle::Bundle(std::filesystem::path folder) : resourcePath_(std::move(folder)) {
  const auto infoPath = resourcePath_ / kInfoFileName;
  std::error_code ignored;
  if (!std::filesystem::exists(infoPath, ignored)) {
    return;
  }
  std::string error;
  const auto info = readPlistFile(infoPath, &error);
  const auto* entries = info ? info->get<PlistDictionary>() : nullptr;
  if (!entries) {
    std::fprintf(stderr, "Bundle: %s is not a dictionary property list%s%s\n", infoPath.c_str(),
                 error.empty() ? "" : ": ", error.c_str());
    return;
  }
  version_ = stringEntry(*entries, kVersionKey);
  identifier_ = stringEntry(*entries, kIdentifierKey);
}

const Bundle& Bundle::main() {
  static const Bundle bundle([] {
    if (const char* folder = std::getenv(kMainBundleVariable); folder && *folder) {
      return std::filesystem::path(folder);
    }
    return executablePath().parent_path() / "Resources";
  }());
  return bundle;
}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name,
                                                             std::string_view subfolder) const {
  const std::filesystem::path relative = std::filesystem::path(subfolder) / name;
  if (name.empty() || !staysInside(relative)) {
    return std::nullopt;
  }
  auto path = resourcePath_ / relative;
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) {
    return std::nullopt;
  }
  return path;
}

}  // namespace platform
