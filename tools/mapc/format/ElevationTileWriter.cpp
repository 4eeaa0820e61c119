/*
 * Builds three things for one elevation tile: its file name, its packed id and its compressed
 * body. The body is a grid of prediction residuals, wrapped by lzmaContainerBytes. Name and id
 * depend only on the coordinates; only the body checks the sample count.
 */
#include "tools/mapc/format/ElevationTileWriter.h"

#include <cstdio>

#include "tools/mapc/format/ByteWriter.h"
#include "tools/mapc/format/StoredTileWriter.h"

namespace mapc {

std::string elevationTileFileName(int32_t x, int32_t y, int32_t level) {
  char name[40];
  // For example, x 5, y 12 and level 1 give "x0005y0012l1.hgt".
  std::snprintf(name, sizeof name, "x%04dy%04dl%d.hgt", x, y, level);
  return name;
}

uint32_t elevationTileId(int32_t x, int32_t y, int32_t level) {
  // For example, level 1, x 3 and y 5 give 1 << 20 | 3 << 10 | 5 = 1051653.
  return (static_cast<uint32_t>(level) & 0x3F) << 20 | (static_cast<uint32_t>(x) & 0x3FF) << 10 |
         (static_cast<uint32_t>(y) & 0x3FF);
}

std::string elevationTileBytes(const std::vector<int16_t>& steps) {
  if (steps.size() != kElevationSampleCount) {
    return {};
  }
  constexpr std::size_t side = kElevationSamplesPerSide;
  // Unsigned arithmetic wraps as the decoder's 16-bit sums do.
  const auto at = [&steps](std::size_t r, std::size_t c) {
    return static_cast<uint16_t>(steps[r * side + c]);
  };
  ByteWriter body;
  for (std::size_t r = 0; r < side; ++r) {
    for (std::size_t c = 0; c < side; ++c) {
      uint16_t prediction = 0;
      if (r == 0) {
        prediction = c == 0 ? 0 : at(0, c - 1);
      } else if (c == 0) {
        prediction = at(r - 1, 0);
      } else {
        // Plane prediction is north plus west less north-west. With N 10, W 12 and NW 11 the
        // prediction is 11, so a sample of 13 is stored as 2.
        prediction = static_cast<uint16_t>(at(r - 1, c) + at(r, c - 1) - at(r - 1, c - 1));
      }
      body.u16(static_cast<uint16_t>(at(r, c) - prediction));
    }
  }
  std::string file = lzmaContainerBytes(body.bytes());
  // The compressed tile is refused when it comes out larger than the raw samples.
  if (file.size() > kElevationTileMaxFileBytes) {
    return {};
  }
  return file;
}

}  // namespace mapc
