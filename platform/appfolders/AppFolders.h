#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The application's folders under one root: Documents, Library, Library/Caches
// and tmp, each created with mode 0700 when missing.
class AppFolders {
 public:
  // Creates the folders under `root` (tests pass a fresh temporary folder).
  // Failure does not throw: ready() is false and error() tells why; the paths
  // are still set, so later file operations fail with their own errors.
  explicit AppFolders(std::filesystem::path root);

  // The process's folders, under standardRoot(), made on first use.
  static const AppFolders& standard();

  // The environment variable YPK_HOME when set, else the user's data folder
  // ($XDG_DATA_HOME when it is an absolute path, else ~/.local/share) followed
  // by "yonderpicks".
  static std::filesystem::path standardRoot();

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& documents() const { return documents_; }
  const std::filesystem::path& library() const { return library_; }
  const std::filesystem::path& caches() const { return caches_; }
  const std::filesystem::path& tmp() const { return tmp_; }

  bool ready() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  std::filesystem::path root_;
  std::filesystem::path documents_;
  std::filesystem::path library_;
  std::filesystem::path caches_;
  std::filesystem::path tmp_;
  std::string error_;
};

}  // namespace platform
