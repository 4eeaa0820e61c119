#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

namespace standin {

// What a served file is told apart by across requests: a strong entity tag made of the
// file's inode, size and modification time, and its "Last-Modified" date. A file
// rewritten in place or replaced gets another tag.
struct FileValidators {
  std::string entityTag;     // "\"...\"", quotes included
  std::string lastModified;  // an HTTP date
};

FileValidators validatorsOf(const struct stat& status);
std::optional<FileValidators> validatorsOf(const std::filesystem::path& file);

}  // namespace standin
