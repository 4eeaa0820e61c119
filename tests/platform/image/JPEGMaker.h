#pragma once

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

struct JPEGOptions {
  J_COLOR_SPACE space = JCS_RGB;
  int components = 3;
  bool progressive = false;
};

// A baseline (or progressive) JPEG at quality 95 encoded by libjpeg, the samples of each
// pixel's components from `sample(x, y, component)`.
std::string makeJPEG(int width, int height, JPEGOptions options,
                     const std::function<std::uint8_t(int, int, int)>& sample);

}  // namespace platform
