/*
 * Maps texture tile keys to Mercator squares and rasterises land masks for them. tileSide gives
 * the edge of a square on each level. textureTilesOver uses firstSquare and lastSquare to list the
 * keys whose squares touch a box. textureLandBox shrinks an extract's box by a pixel and a half.
 * landTexturePayload paints 512 by 512 two-bit pixels from a box and an optional per-parallel
 * callback, and landTextureTile compresses the result.
 */
#include "tools/mapc/format/WorldTextureTiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "shared/vxcc/base/projection/Mercator.h"
#include "tools/standin/GzipWriter.h"

namespace mapc {

namespace {

constexpr int kPixelsPerSide = 512;
constexpr int kPixelsPerByte = 4;

int64_t tileSide(int32_t level) {
  // Level 0 gives 2^22, level 22 gives 1 and level -1 gives 2^23. The shift needs level <= 22.
  return int64_t{1} << (22 - level);
}

int64_t floorDivide(int64_t value, int64_t divisor) {
  // Rounds toward negative infinity for a positive divisor: -7 / 4 gives -((7+3)/4) = -2.
  return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// Squares count from 1 and meet a range with their edges: square k spans (k - 1) * side to
// k * side, so the first one meeting [low, high] is ceil(low / side) and the last
// floor(high / side) + 1, both kept within 1..count.
uint32_t firstSquare(int64_t low, int64_t side, int64_t count) {
  // Negating around floorDivide yields the ceiling. With low=5 and side=4 this gives 2 (span
  // 4..8); with low=4 it gives 1, because square 1 ends at 4.
  return static_cast<uint32_t>(std::clamp<int64_t>(-floorDivide(-low, side), 1, count));
}

uint32_t lastSquare(int64_t high, int64_t side, int64_t count) {
  // With high=8 and side=4 this gives 3, the square 8..12 that only touches the range at its edge.
  return static_cast<uint32_t>(std::clamp<int64_t>(floorDivide(high, side) + 1, 1, count));
}

}  // namespace

TileBox textureTileBox(const TextureTileKey& key) {
  const int64_t side = tileSide(key.level);
  return {static_cast<int32_t>((key.column - 1) * side), static_cast<int32_t>((key.row - 1) * side),
          static_cast<int32_t>(key.column * side), static_cast<int32_t>(key.row * side)};
}

std::vector<TextureTileKey> textureTilesOver(const TileBox& box, int32_t firstLevel,
                                             int32_t lastLevel) {
  std::vector<TextureTileKey> keys;
  const TileBox world{0, 0, kMercatorWorldSize, kMercatorWorldSize};
  // An inverted box, or one that does not meet the world square, gives no keys.
  if (box.x0 > box.x1 || box.y0 > box.y1 || !box.meets(world)) {
    return keys;
  }
  // Levels are clamped to 0..22. If firstLevel is above lastLevel, no level runs.
  for (int32_t level = std::max(firstLevel, 0); level <= std::min(lastLevel, 22); ++level) {
    const int64_t side = tileSide(level);
    // Gives 2^(3+level) squares a side, so 8 on level 0.
    const int64_t count = kMercatorWorldSize / side;
    for (uint32_t row = firstSquare(box.y0, side, count); row <= lastSquare(box.y1, side, count);
         ++row) {
      for (uint32_t column = firstSquare(box.x0, side, count);
           column <= lastSquare(box.x1, side, count); ++column) {
        keys.push_back({level, row, column});
      }
    }
  }
  return keys;
}

TileBox textureLandBox(const TileBox& box, int32_t level) {
  // Integer Mercator units: on level 0 this is 8192*3/2 = 12288. From level 14 up, side/512 is 0
  // and the box is not shrunk.
  const int64_t inset = tileSide(level) / kPixelsPerSide * 3 / 2;
  const auto inward = [inset](int32_t edge, int64_t direction) {
    // The clamp keeps edges near the int32 limits from overflowing. A box narrower than three
    // pixels comes out with low above high and paints no land.
    return static_cast<int32_t>(
        std::clamp<int64_t>(edge + direction * inset, INT32_MIN, INT32_MAX));
  };
  return {inward(box.x0, 1), inward(box.y0, 1), inward(box.x1, -1), inward(box.y1, -1)};
}

std::string textureTilePath(const TextureTileKey& key) {
  // The longest text this format can produce, with extreme int32 and uint32 values, is 74
  // characters, so 96 bytes never truncate.
  char path[96];
  std::snprintf(path, sizeof path, "L%d/row_%u/wtxtr_l%d_r%u_c%u.txp", key.level, key.row,
                key.level, key.row, key.column);
  return path;
}

std::string landTexturePayload(const TextureTileKey& key, const TileBox& land,
                               const LandAlongParallel& world) {
  const TileBox square = textureTileBox(key);
  // Kept as a double because from level 14 up a pixel is smaller than one Mercator unit; on level
  // 14 it is 0.5.
  const double pixelSide = static_cast<double>(tileSide(key.level)) / kPixelsPerSide;
  const auto inside = [](double centre, int32_t low, int32_t high) {
    return centre >= low && centre <= high;
  };
  std::vector<double> longitudes(kPixelsPerSide);
  for (int x = 0; x < kPixelsPerSide; ++x) {
    // Only the longitude of the result is used, and it is the same for every row.
    longitudes[static_cast<size_t>(x)] = mercatorToGPS(square.x0 + (x + 0.5) * pixelSide, 0.0).x;
  }
  std::vector<uint8_t> worldLand(kPixelsPerSide, 0);
  std::string payload(kPixelsPerSide * kPixelsPerSide / kPixelsPerByte, '\0');
  for (int y = 0; y < kPixelsPerSide; ++y) {
    const double centreY = square.y0 + (y + 0.5) * pixelSide;
    if (world) {
      world(mercatorToGPS(0.0, centreY).y, longitudes, worldLand);
    }
    // Edges are included, and the test is on pixel centres, not on pixel extents.
    const bool rowInLand = inside(centreY, land.y0, land.y1);
    for (int x = 0; x < kPixelsPerSide; ++x) {
      const double centreX = square.x0 + (x + 0.5) * pixelSide;
      if ((rowInLand && inside(centreX, land.x0, land.x1)) ||
          worldLand[static_cast<size_t>(x)] != 0) {
        // Each row is 128 bytes. Example: x=5, y=2 sets bit 2 of byte 257.
        const size_t byte = static_cast<size_t>(y) * (kPixelsPerSide / kPixelsPerByte) +
                            static_cast<size_t>(x / kPixelsPerByte);
        payload[byte] = static_cast<char>(payload[byte] | (1 << (2 * (x % kPixelsPerByte))));
      }
    }
  }
  return payload;
}

std::string landTextureTile(const TextureTileKey& key, const TileBox& land,
                            const LandAlongParallel& world) {
  return standin::zlibCompress(landTexturePayload(key, land, world));
}

}  // namespace mapc
