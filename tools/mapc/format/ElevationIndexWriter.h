#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mapc {

// The meta file "elevations": which squares of the world have an elevation tile. A 32-byte
// head (the entry table's offset at 8, the entry count at 16), the table of 16-byte entries
// (the level at 0, its bitmap's offset at 8), then each level's bitmap of 1024 / level
// tiles per axis, bit x * (1024 / level) + y in 32-bit little-endian words.
//
// Level 1 with a bit per tile (x, y) given; with no tile, the index without any level,
// which the engine loads and finds no tile in. Tiles outside the level are left out.
std::string elevationIndexBytes(const std::vector<std::pair<int32_t, int32_t>>& level1Tiles);

}  // namespace mapc
