/*
 * Builds the entity tag and "Last-Modified" value from stat data; the path overload calls stat
 * first and gives nothing when that fails.
 */
#include "tools/standin/file_validators.h"

#include <cstdio>

#include "tools/standin/http_date.h"

namespace standin {

FileValidators validatorsOf(const struct stat& status) {
  char tag[96];
  // Four hex fields plus quotes and separators come to at most 70 bytes, within the buffer.
  std::snprintf(tag, sizeof tag, "\"%llx-%llx-%llx.%lx\"",
                static_cast<unsigned long long>(status.st_ino),
                static_cast<unsigned long long>(status.st_size),
                static_cast<unsigned long long>(status.st_mtim.tv_sec),
                static_cast<unsigned long>(status.st_mtim.tv_nsec));
  return FileValidators{tag, formatHttpDate(status.st_mtime)};
}

std::optional<FileValidators> validatorsOf(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    return std::nullopt;
  }
  return validatorsOf(status);
}

}  // namespace standin
