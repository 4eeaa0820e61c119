/*
 * Builds world texture atlases and globe layer files, each an offset table followed by
 * zlib-compressed tiles of two-bit land and water texels, and also the RGBA glow picture.
 * worldTextureAtlas takes its tiles from landTextureTile for every Mercator square of one level.
 * globeLayerFile rasterises equirectangular tiles itself through globeTile. Both pass their tile
 * lists to tableFile. If any tile comes back empty, the whole file is abandoned and the result is
 * empty.
 */
#include "tools/mapc/format/WorldTextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/mapc/format/WorldTextureTiles.h"
#include "tools/standin/GzipWriter.h"

namespace mapc {

namespace {

constexpr int kTileWidth = 512;
// Four two-bit texels are packed into each byte.
constexpr int kPixelsPerByte = 4;
// The glow's sphere fills this share of its half side.
constexpr double kSphereShare = 1.0 / 1.225;

// Writes the low byte first.
void appendLittleEndian32(std::string& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// The offset table, then the tiles in order.
std::string tableFile(const std::vector<std::string>& tiles) {
  std::string file;
  // Offsets are absolute in the file, and the first tile starts right after the table. With tiles
  // of 10, 20 and 30 bytes the table holds 12, 22 and 42.
  uint32_t offset = static_cast<uint32_t>(tiles.size() * 4);
  for (const std::string& tile : tiles) {
    appendLittleEndian32(file, offset);
    offset += static_cast<uint32_t>(tile.size());
  }
  for (const std::string& tile : tiles) {
    file += tile;
  }
  return file;
}

std::string globeTile(int32_t layer, int row, int column, const LonLatBox& land,
                      const LandAlongParallel& world) {
  // Layer 0 covers 360 by 180 degrees in 512 by 256 texels, and layer 1 covers 90 by 90 degrees in
  // 512 by 512 texels. Either way a texel spans the same angle in both directions.
  const int height = layer == 0 ? 256 : 512;
  const double longitudes = layer == 0 ? 360.0 : 90.0;
  const double latitudes = layer == 0 ? 180.0 : 90.0;
  // Columns and rows count from 1. In layer 1, column 2 starts at -90 degrees and row 2 starts at
  // the equator.
  const double west = -180.0 + (column - 1) * longitudes;
  const double north = 90.0 - (row - 1) * latitudes;
  // Longitudes of the texel centres are the same on every row, so they are computed once and
  // handed to `world` for each parallel.
  std::vector<double> centres(kTileWidth);
  for (int x = 0; x < kTileWidth; ++x) {
    centres[static_cast<size_t>(x)] = west + (x + 0.5) * longitudes / kTileWidth;
  }
  std::vector<uint8_t> worldLand(kTileWidth, 0);
  std::string texels(static_cast<size_t>(kTileWidth * height / kPixelsPerByte), '\0');
  for (int y = 0; y < height; ++y) {
    const double latitude = north - (y + 0.5) * latitudes / height;
    // `world` rewrites worldLand for each row; without it the vector stays all zero.
    if (world) {
      world(latitude, centres, worldLand);
    }
    const bool rowInLand = latitude >= land.south && latitude <= land.north;
    for (int x = 0; x < kTileWidth; ++x) {
      const double longitude = centres[static_cast<size_t>(x)];
      if ((rowInLand && longitude >= land.west && longitude <= land.east) ||
          worldLand[static_cast<size_t>(x)] != 0) {
        // Texels are stored row-major. Texel x goes into bits 2*(x%4), so the leftmost texel of a
        // byte sits in the low bits. Example: x=5, y=0 sets bit 2 of byte 1.
        const size_t byte = static_cast<size_t>(y * kTileWidth + x) / kPixelsPerByte;
        texels[byte] = static_cast<char>(texels[byte] | (1 << (2 * (x % kPixelsPerByte))));
      }
    }
  }
  return standin::zlibCompress(texels);
}

}  // namespace

std::string worldTextureAtlas(int32_t layer, const TileBox& land, const LandAlongParallel& world) {
  // Shifting by layer+1 and then back keeps the shift count non-negative for layer -1. That layer
  // gives 8<<0>>1 = 4 tiles a side, layer 0 gives 8 and layer 1 gives 16.
  const int64_t perSide = int64_t{8} << (layer + 1) >> 1;
  std::vector<std::string> tiles;
  for (int64_t row = 1; row <= perSide; ++row) {
    for (int64_t column = 1; column <= perSide; ++column) {
      // The layer is passed on as the tile level, so the squares from tileSide match perSide: 2^25
      // / 2^(22-L).
      std::string tile = landTextureTile(
          {layer, static_cast<uint32_t>(row), static_cast<uint32_t>(column)}, land, world);
      if (tile.empty()) {
        return {};
      }
      tiles.push_back(std::move(tile));
    }
  }
  return tableFile(tiles);
}

std::string globeLayerFile(int32_t layer, const LonLatBox& land, const LandAlongParallel& world) {
  const int rows = layer == 0 ? 1 : 2;
  const int columns = layer == 0 ? 1 : 4;
  std::vector<std::string> tiles;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      std::string tile = globeTile(layer, row, column, land, world);
      if (tile.empty()) {
        return {};
      }
      tiles.push_back(std::move(tile));
    }
  }
  return tableFile(tiles);
}

std::string globeGlowPixels(int side) {
  std::string pixels(static_cast<size_t>(side) * side * 4, '\0');
  const double half = side / 2.0;
  // Example: side 245 gives half 122.5 and rim 100.
  const double rim = half * kSphereShare;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const double distance = std::hypot(x + 0.5 - half, y + 0.5 - half);
      // Fade is 1 at the rim and 0 at the half side, and it is clamped to 0 beyond that, so the
      // corners are fully transparent. At distance 111.25 in the example above, alpha is
      // lround(127.5) = 128.
      const double fade = std::clamp(1.0 - (distance - rim) / (half - rim), 0.0, 1.0);
      const size_t at = (static_cast<size_t>(y) * side + x) * 4;
      // Every pixel gets the same colour and only alpha varies. Pixel centres inside the rim get
      // alpha 255.
      pixels[at] = static_cast<char>(170);
      pixels[at + 1] = static_cast<char>(205);
      pixels[at + 2] = static_cast<char>(255);
      pixels[at + 3] = static_cast<char>(std::lround(255.0 * (distance < rim ? 1.0 : fade)));
    }
  }
  return pixels;
}

}  // namespace mapc
