#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Where a web view may read files: only inside its roots, judged after ".." and symbolic
// links are resolved. A view starts with the application's bundle alone; the screens that
// show a city's pages add that city's folders, and nothing else of the application's
// folders (its keychain and databases stay out of reach of every page).
class WebSandbox {
 public:
  // The application's bundle.
  WebSandbox();
  explicit WebSandbox(std::vector<std::filesystem::path> roots);

  // The bytes of a regular file inside the roots of at most `maxBytes`; nothing, with the
  // reason in `error`, for anything else.
  std::optional<std::string> read(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                  std::string& error) const;

 private:
  std::vector<std::filesystem::path> roots_;
};

}  // namespace platform
