#pragma once

#include <cstdint>

// Seconds that steer a traffic tile's downloads. A tile downloaded within kTrafficTileFreshSeconds
// is not asked again; a failed download is dated back so that it is due again
// kTrafficTileRetrySeconds later; data not refreshed for kTrafficTileStaleSeconds is dropped.
inline constexpr int32_t kTrafficTileFreshSeconds = 300;
inline constexpr int32_t kTrafficTileRetrySeconds = 60;
inline constexpr int32_t kTrafficTileStaleSeconds = 1800;
