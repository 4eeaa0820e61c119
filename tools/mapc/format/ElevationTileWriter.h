#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mapc {

// The elevation tiles of level 1: 1024 x 1024 squares of the Mercator world, each holding
// 513 x 513 height samples 64 units apart, rows southward from its north edge and columns
// eastward from its west edge; the last row and column lie on the neighbours' first.
inline constexpr int32_t kElevationTileUnits = 32768;
inline constexpr int32_t kElevationSampleUnits = 64;
inline constexpr int32_t kElevationSamplesPerSide = 513;
inline constexpr std::size_t kElevationSampleCount =
    static_cast<std::size_t>(kElevationSamplesPerSide) * kElevationSamplesPerSide;
// Heights travel in steps of this many metres.
inline constexpr int32_t kElevationStepMetres = 4;
// The engine reads no more of a tile file than this (its decoded size).
inline constexpr std::size_t kElevationTileMaxFileBytes = kElevationSampleCount * 2;

// "x%04dy%04dl%d.hgt", the tile's file name in the data folder's "world" folder.
std::string elevationTileFileName(int32_t x, int32_t y, int32_t level);
// (level << 20) | (x << 10) | y, each part masked to its width.
uint32_t elevationTileId(int32_t x, int32_t y, int32_t level);

// A tile file from its kElevationSampleCount heights in steps (row by row): each value
// less its prediction from the samples north, west and north-west of it (16-bit
// arithmetic, so any step height survives), as signed 16-bit little-endian values in the
// engine's LZMA container. Empty when the count is wrong, the data does not compress or
// the file would be longer than the engine reads.
std::string elevationTileBytes(const std::vector<int16_t>& steps);

}  // namespace mapc
