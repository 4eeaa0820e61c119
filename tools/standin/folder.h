#pragma once

#include <filesystem>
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

  // Throws std::filesystem::filesystem_error when `root` is not a folder.
  explicit Folder(const std::filesystem::path& root);

  const std::filesystem::path& root() const { return root_; }

  // Maps a percent-decoded request path ("/a/b.json") onto a regular file.
  Lookup find(std::string_view requestPath) const;

 private:
  std::filesystem::path root_;  // canonical
};

// The "Content-Type" for a file name, by its suffix.
std::string contentTypeFor(const std::filesystem::path& file);

}  // namespace standin
