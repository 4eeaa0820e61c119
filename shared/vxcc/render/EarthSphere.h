#pragma once

#include <cstdint>

#include "shared/vxcc/render/GlobeTile.h"

// The globe drawn at the lowest zooms.
class EarthSphere {
 public:
  enum PaletteFormat : int {
    kRgb565 = 0,
    kRgba5551 = 1,
  };

  // Expands a loaded tile's index data through a palette of four 16-bit colours and
  // uploads it as a new mipmapped texture; with `replace` the tile's old texture is
  // deleted first. Runs on the GL thread. Nothing happens without a palette, for an
  // empty or unloaded tile, or when the index data is shorter than the tile needs.
  static void buildPaletteTexture(GlobeTile& tile, bool replace, const uint16_t* palette,
                                  int format);
};
