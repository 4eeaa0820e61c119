#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Where web views may read files: only inside the roots (the application's bundle folder
// and its container until told otherwise), judged after ".." and symbolic links are
// resolved. Main thread only.
class WebSandbox {
 public:
  static WebSandbox& shared();

  void setRoots(std::vector<std::filesystem::path> roots);
  std::vector<std::filesystem::path> roots();

  // The bytes of a regular file inside the roots of at most `maxBytes`; nothing, with the
  // reason in `error`, for anything else.
  std::optional<std::string> read(const std::filesystem::path& path, std::uintmax_t maxBytes, std::string& error);

 private:
  bool rootsSet_ = false;
  std::vector<std::filesystem::path> roots_;
};

}  // namespace platform
