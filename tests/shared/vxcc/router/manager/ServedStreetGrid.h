#pragma once

// The compiled street grid whose road tiles the map data stand-in serves (ServedMapVersion.h):
// tiles are taken off the device, held by the stand-in and put back.

#include <cstdint>

#include "tests/shared/vxcc/router/manager/ServedMapVersion.h"
#include "tests/shared/vxcc/router/solver/StreetGrid.h"

namespace served_grid {

inline constexpr uint32_t kVersion = street_grid::kVersion;

using served_map::roadKey;

// The grid is compiled before the map access opens it.
struct CompiledGrid {
  street_grid::CompiledStreetGrid grid;
};

struct GridService : CompiledGrid, served_map::ServedMapVersion {
  GridService() : served_map::ServedMapVersion(grid.dataPath, kVersion) {}
};

inline GridService& gridService() {
  static GridService instance;
  return instance;
}

}  // namespace served_grid
