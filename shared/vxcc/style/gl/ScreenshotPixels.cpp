/*
 * Turns bottom-up RGBA read-back pixels into top-down rows, optionally box-filtered.
 * prepareScreenshotPixels walks the source rows and writes each one to the mirrored output row.
 * Each row is either copied or produced by smoothRow from the unflipped source.
 */
#include "shared/vxcc/style/gl/ScreenshotPixels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr std::size_t kChannels = 4;

void smoothRow(const uint8_t* pixels, std::size_t width, std::size_t height, std::size_t y,
               uint8_t* out) {
  const std::size_t rowBytes = width * kChannels;
  const std::size_t firstRow = y > 0 ? y - 1 : 0;
  const std::size_t lastRow = std::min(y + 1, height - 1);
  for (std::size_t x = 0; x < width; ++x) {
    const std::size_t firstColumn = x > 0 ? x - 1 : 0;
    const std::size_t lastColumn = std::min(x + 1, width - 1);
    // The neighbourhood is clipped at the edges: a corner averages 2 × 2 = 4 pixels, a side pixel
    // 6 and an inner one 9. A 1 × 1 image averages itself.
    const unsigned count =
        static_cast<unsigned>((lastRow - firstRow + 1) * (lastColumn - firstColumn + 1));
    unsigned sums[kChannels] = {};
    for (std::size_t row = firstRow; row <= lastRow; ++row) {
      const uint8_t* source = pixels + row * rowBytes;
      for (std::size_t column = firstColumn; column <= lastColumn; ++column) {
        for (std::size_t c = 0; c < kChannels; ++c) {
          sums[c] += source[column * kChannels + c];
        }
      }
    }
    for (std::size_t c = 0; c < kChannels; ++c) {
      out[x * kChannels + c] = static_cast<uint8_t>(sums[c] / count);
    }
  }
}

}  // namespace

std::vector<uint8_t> prepareScreenshotPixels(const uint8_t* pixels, int width, int height,
                                             bool smooth) {
  if (pixels == nullptr || width <= 0 || height <= 0) {
    return {};
  }
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  const std::size_t rowBytes = w * kChannels;
  std::vector<uint8_t> out(rowBytes * h);
  for (std::size_t y = 0; y < h; ++y) {
    // Source row y lands in output row h − 1 − y; with h = 4, row 0 goes to row 3.
    uint8_t* target = out.data() + (h - 1 - y) * rowBytes;
    if (smooth) {
      smoothRow(pixels, w, h, y, target);
    } else {
      std::memcpy(target, pixels + y * rowBytes, rowBytes);
    }
  }
  return out;
}
