#pragma once

#include <cstdint>
#include <string>

// The first 33 bytes of a PNG file: the signature and an IHDR chunk declaring an 8-bit
// RGBA image of the given sides (its CRC left zero). Enough for a reader that weighs an
// image by its header; a decoder would stop at the missing data.
inline std::string pngHeaderBytes(uint32_t width, uint32_t height) {
  std::string bytes("\x89PNG\r\n\x1a\n", 8);
  const auto putBigEndian = [&bytes](uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes.push_back(static_cast<char>(value >> shift & 0xFF));
    }
  };
  putBigEndian(13);
  bytes += "IHDR";
  putBigEndian(width);
  putBigEndian(height);
  bytes += std::string("\x08\x06\x00\x00\x00", 5);
  putBigEndian(0);
  return bytes;
}
