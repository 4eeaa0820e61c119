#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The largest picture any decoder of the project takes in. Sizes are checked from the
// header, before the pixels are allocated, so a file cannot make us reserve more.
inline constexpr std::uint32_t kMaxDecodedSide = 8192;
inline constexpr std::uint64_t kMaxDecodedPixels = 32ull * 1024 * 1024;

// Empty when a picture of this size may be decoded, else why not.
inline std::string decodeSizeRefusal(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) {
    return "the picture has no pixels (" + std::to_string(width) + "x" + std::to_string(height) +
           ")";
  }
  if (width > kMaxDecodedSide || height > kMaxDecodedSide || width * height > kMaxDecodedPixels) {
    return "the picture is too large (" + std::to_string(width) + "x" + std::to_string(height) +
           ")";
  }
  return {};
}

}  // namespace platform
