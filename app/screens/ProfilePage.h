#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// An author's profile page, named by a "profile://<name>.html" link of an article or of
// another profile page, read from the current city's HTML folder.
struct ProfilePage {
  static constexpr std::uintmax_t kMaximumBytes = 4u << 20;

  // The file name the address names: every "profile://" removed, then percent-decoded
  // once. Nothing when that is not one plain file name.
  static std::optional<std::string> fileName(std::string_view address);

  // The page's HTML (invalid UTF-8 as U+FFFD), or nothing when the name is refused, there
  // is no folder, or the file is missing, a symbolic link, not a regular file or over
  // kMaximumBytes. `shownName` is the name as it may appear in a log line.
  static std::optional<std::string> read(std::string_view address,
                                         const std::filesystem::path& htmlFolder,
                                         std::string& shownName);
};
