#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One decoded picture: rows in file order without padding; grey and grey with alpha
// keep one byte per pixel (the grey value, or the alpha alone).
struct DecodedImage {
  int32_t width = 0;
  int32_t height = 0;
  std::string path;
  std::vector<uint8_t> pixels;
  // The file's bit depth times its channel count: 8, 16, 24 or 32.
  uint8_t bitsPerPixel = 0;
  bool uploaded = false;
};
