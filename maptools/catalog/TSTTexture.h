#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A package's texture files. The download tools take `file` as the texture link and
// `sizebigfile` and `unzipsize` as its sizes.
class TSTTexture {
 public:
  const std::optional<std::string>& file() const { return file_; }
  void setFile(std::optional<std::string> file) { file_ = std::move(file); }
  std::int64_t size() const { return size_; }
  void setSize(std::int64_t size) { size_ = size; }
  std::int64_t unzipsize() const { return unzipsize_; }
  void setUnzipsize(std::int64_t size) { unzipsize_ = size; }
  const std::optional<std::string>& texturesbigfile() const { return texturesbigfile_; }
  void setTexturesbigfile(std::optional<std::string> file) { texturesbigfile_ = std::move(file); }
  std::int64_t sizebigfile() const { return sizebigfile_; }
  void setSizebigfile(std::int64_t size) { sizebigfile_ = size; }

 private:
  std::optional<std::string> file_;
  std::int64_t size_ = 0;
  std::int64_t unzipsize_ = 0;
  std::optional<std::string> texturesbigfile_;
  std::int64_t sizebigfile_ = 0;
};
