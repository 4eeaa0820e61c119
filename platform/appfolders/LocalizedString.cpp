/*
 * Loads the main bundle's string table on the first lookup, keeping only its text values, and
 * answers every key from that map in memory. Any problem with the file leaves the map empty.
 */
#include "platform/appfolders/LocalizedString.h"

#include <cstdio>
#include <map>
#include <system_error>

#include "platform/appfolders/Bundle.h"
#include "platform/plist/PlistFile.h"

namespace platform {
namespace {

constexpr const char* kStringTableName = "Localizable.plist";
constexpr std::uintmax_t kMaxStringTableBytes = 1024 * 1024;

std::map<std::string, std::string, std::less<>> readStringTable() {
  std::map<std::string, std::string, std::less<>> table;
  const auto path = Bundle::main().pathForResource(kStringTableName);
  if (!path) {
    return table;
  }
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(*path, error);
  // The size is checked before parsing, so an oversized file or one that is not a regular file is
  // never read.
  if (error || size > kMaxStringTableBytes) {
    std::fprintf(stderr, "LocalizedString: %s is not a small regular file\n", path->c_str());
    return table;
  }
  std::string reason;
  const auto root = readPlistFile(*path, &reason);
  const auto* entries = root ? root->get<PlistDictionary>() : nullptr;
  if (entries == nullptr) {
    std::fprintf(stderr, "LocalizedString: %s is not a dictionary property list %s\n",
                 path->c_str(), reason.c_str());
    return table;
  }
  for (const auto& [key, value] : *entries) {
    if (const auto* text = value.get<std::string>()) {
      table.emplace(key, *text);
    }
  }
  return table;
}

}  // namespace

std::string localizedString(std::string_view key) {
  // A function-local static is initialised once, even when the first calls run at the same time.
  // The file is therefore read at most once per process, and later edits to it are not seen.
  static const auto table = readStringTable();
  const auto found = table.find(key);
  return found == table.end() ? std::string() : found->second;
}

}  // namespace platform
