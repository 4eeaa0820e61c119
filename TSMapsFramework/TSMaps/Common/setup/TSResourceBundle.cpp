/*
 * Finds the kit's bundle under the main bundle's resources and opens it only when that path is a
 * directory.
 */
#include "TSMapsFramework/TSMaps/Common/setup/TSResourceBundle.h"

std::filesystem::path kitResourceBundlePath() {
  return platform::Bundle::main().resourcePath() / "TSMaps.bundle";
}

std::optional<platform::Bundle> openKitResourceBundle() {
  const std::filesystem::path path = kitResourceBundlePath();
  std::error_code error;
  // The error_code overload makes a failed check return nullopt instead of throwing.
  if (!std::filesystem::is_directory(path, error)) {
    return std::nullopt;
  }
  return platform::Bundle(path);
}
