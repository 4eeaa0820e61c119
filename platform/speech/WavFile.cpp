/*
 * Writes a 16-bit mono PCM WAV file. create writes a header with zero sizes, append adds
 * little-endian samples and counts them, and finish rewrites the header with the final sizes and
 * closes the file. Any failed seek, write or close sets failed_, which finish reports; the
 * destructor calls finish.
 */
#include "platform/speech/WavFile.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace platform {
namespace {

constexpr std::uint32_t kHeaderBytes = 44;
// The RIFF sizes are 32-bit: samples past them are not written.
constexpr std::uint64_t kMaxSamples =
    (std::numeric_limits<std::uint32_t>::max() - kHeaderBytes) / sizeof(std::int16_t);

// Little-endian, as RIFF requires, whatever the host's byte order.
void put16(std::vector<unsigned char>& out, std::uint32_t value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void put32(std::vector<unsigned char>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

}  // namespace

std::unique_ptr<WavFile> WavFile::create(const std::filesystem::path& path, int sampleRate) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return nullptr;
  }
  std::unique_ptr<WavFile> wav(new WavFile(file, sampleRate));
  wav->writeHeader();
  return wav;
}

WavFile::~WavFile() {
  finish();
}

void WavFile::writeHeader() {
  // Fits in 32 bits because append caps sampleCount_ at kMaxSamples.
  const auto dataBytes = static_cast<std::uint32_t>(sampleCount_ * sizeof(std::int16_t));
  std::vector<unsigned char> header;
  header.reserve(kHeaderBytes);
  const auto tag = [&](const char* name) { header.insert(header.end(), name, name + 4); };
  tag("RIFF");
  // Counts everything after the RIFF tag and this length: 36 header bytes plus the data.
  put32(header, kHeaderBytes - 8 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  put32(header, 16);
  put16(header, 1);  // PCM
  put16(header, 1);  // mono
  put32(header, static_cast<std::uint32_t>(sampleRate_));
  put32(header, static_cast<std::uint32_t>(sampleRate_) * 2);
  put16(header, 2);   // bytes per frame
  put16(header, 16);  // bits per sample
  tag("data");
  put32(header, dataBytes);
  // In create the file position ends after the header, ready for samples; in finish the file is
  // closed right after.
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
    failed_ = true;
  }
}

void WavFile::append(std::span<const std::int16_t> samples) {
  if (file_ == nullptr) {
    return;
  }
  // Samples past the 32-bit limit are dropped without any error.
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>(samples.size(), kMaxSamples - sampleCount_));
  std::vector<unsigned char> bytes;
  bytes.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    put16(bytes, static_cast<std::uint16_t>(samples[i]));
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
  }
  sampleCount_ += count;
}

bool WavFile::finish() {
  // A second finish, such as the destructor's after an explicit one, only reports the result.
  if (file_ == nullptr) {
    return !failed_;
  }
  writeHeader();
  if (std::fclose(file_) != 0) {
    failed_ = true;
  }
  file_ = nullptr;
  return !failed_;
}

}  // namespace platform
