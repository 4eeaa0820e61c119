/*
 * Reads a bundle's information property list once and keeps only its text values. It resolves
 * resource names to existing paths inside the bundle folder, and main() chooses that folder once
 * per process from the environment or the executable's location.
 */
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
  // A bundle with no information file is still valid, with empty version and identifier.
  if (!std::filesystem::exists(infoPath, ignored)) {
    return;
  }
  // file_size sets the error for a folder or an unreadable file, so only regular files up to the
  // limit are parsed.
  const std::uintmax_t size = std::filesystem::file_size(infoPath, ignored);
  if (ignored || size > kMaxInfoFileBytes) {
    std::fprintf(stderr, "Bundle: %s is not a small regular file\n", infoPath.c_str());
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
  // Entries whose value is not a text are dropped, so infoString returns nullopt for those keys.
  for (const auto& [key, value] : *entries) {
    if (const auto* text = value.get<std::string>()) {
      info_.emplace(key, *text);
    }
  }
  version_ = infoString(kVersionKey).value_or(std::string());
  identifier_ = infoString(kIdentifierKey).value_or(std::string());
}

std::optional<std::string> Bundle::infoString(std::string_view key) const {
  const auto found = info_.find(key);
  if (found == info_.end()) {
    return std::nullopt;
  }
  return found->second;
}

const Bundle& Bundle::main() {
  static const Bundle bundle([] {
    // An empty value of the variable counts as unset.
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
  // An empty name needs its own check: it turns "sub" into "sub/", which staysInside accepts. For
  // example, name "a.png" in subfolder "img" gives img/a.png, while "../a.png" is refused.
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
