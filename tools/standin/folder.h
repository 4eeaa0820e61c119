#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// A folder whose files are served by path. Request paths are untrusted: anything
// that could name a file outside the folder is refused.
class Folder {
 public:
  struct Lookup {
    enum class Kind { Found, NotFound, Refused };
    Kind kind = Kind::NotFound;
    std::filesystem::path file;
  };

  // Serves `root` under the request path `prefix` (which begins and ends with '/'),
  // every file as `contentType` when one is given, else by its suffix.
  // Throws std::filesystem::filesystem_error when `root` is not a folder, and
  // std::invalid_argument for a malformed prefix.
  explicit Folder(const std::filesystem::path& root, std::string prefix = "/",
                  std::optional<std::string> contentType = std::nullopt);

  const std::filesystem::path& root() const { return root_; }

  // Maps a percent-decoded request path ("<prefix>a/b.json") onto a regular file.
  Lookup find(std::string_view requestPath) const;

  std::string contentType(const std::filesystem::path& file) const;

  // The whole file for a request path, or nothing when `find` finds none.
  std::optional<std::string> contents(std::string_view requestPath) const;

 private:
  std::filesystem::path root_;  // canonical
  std::string prefix_;
  std::optional<std::string> contentType_;
};

// The "Content-Type" for a file name, by its suffix.
std::string contentTypeFor(const std::filesystem::path& file);

}  // namespace standin
