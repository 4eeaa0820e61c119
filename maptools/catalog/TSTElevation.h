/*
 * Holds an elevation file path together with its packed and unpacked sizes.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A package's elevation file.
class TSTElevation {
 public:
  const std::optional<std::string>& file() const { return file_; }
  void setFile(std::optional<std::string> file) { file_ = std::move(file); }
  std::int64_t size() const { return size_; }
  void setSize(std::int64_t size) { size_ = size; }
  std::int64_t unzipsize() const { return unzipsize_; }
  void setUnzipsize(std::int64_t size) { unzipsize_ = size; }

 private:
  std::optional<std::string> file_;
  // Sizes start at 0, which is also what a missing or non-number JSON size reads as.
  std::int64_t size_ = 0;
  std::int64_t unzipsize_ = 0;
};
