#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>

namespace platform {

// A WAV file of 16-bit mono samples, written as they come. The header's sizes are filled in
// when the file is finished (or destroyed).
class WavFile {
 public:
  // None when the file cannot be created.
  static std::unique_ptr<WavFile> create(const std::filesystem::path& path, int sampleRate);
  ~WavFile();
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  void append(std::span<const std::int16_t> samples);
  // Writes the sizes and closes the file; false when any write failed.
  bool finish();

 private:
  WavFile(std::FILE* file, int sampleRate) : file_(file), sampleRate_(sampleRate) {}
  void writeHeader();

  std::FILE* file_;
  int sampleRate_;
  std::uint64_t sampleCount_ = 0;
  bool failed_ = false;
};

}  // namespace platform
