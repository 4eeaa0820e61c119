#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ziptool {

// Writes a zip archive entry by entry with minizip. Every entry carries the same
// fixed time and compression level, so the same entries in the same order give the
// same bytes. Throws std::runtime_error when the archive cannot be written.
class ZipWriter {
 public:
  // `secondsSince1970` dates every entry (read as UTC; before 1980 gives 1980-01-01).
  ZipWriter(const std::filesystem::path& file, std::int64_t secondsSince1970);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // A file entry; a name ending in "/" is a folder entry and takes no bytes.
  void add(std::string_view name, std::string_view bytes);

  // Writes the central directory; the destructor closes without checking.
  void close();

 private:
  void* zip_ = nullptr;
  std::filesystem::path file_;
  std::int64_t time_ = 0;
};

}  // namespace ziptool
