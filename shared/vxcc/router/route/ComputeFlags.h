#pragma once

#include <cstdint>

// Answer parts of `computeFlags`, named as the route server's query names them. On the device
// the full tiles are the route items with their crossroads, whose files need a route folder.
inline constexpr int32_t kComputeTiles = 0x2;
inline constexpr int32_t kComputeFullTiles = 0x10;
inline constexpr int32_t kComputeCorridor = 0x20;
inline constexpr int32_t kComputeMercatorPoints = 0x40;
inline constexpr int32_t kComputeCountries = 0x100;
inline constexpr int32_t kComputeElevation = 0x200;
inline constexpr int32_t kComputeAdvice = 0x400;
inline constexpr int32_t kComputeIncidents = 0x800;
