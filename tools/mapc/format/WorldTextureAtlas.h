#pragma once

#include <cstdint>
#include <string>

#include "shared/vxcc/data/formats/TileBox.h"
#include "tools/mapc/format/WorldTextureTiles.h"

namespace mapc {

// A world texture atlas "worldL%d.tex" of one layer (-1, 0 or 1): n x n tiles (n = 8 x 2^L),
// the little-endian u32 file offset of each tile (row by row from the north-west), then
// each tile as one zlib stream. Land inside `land` or where `world` tells land, as the single
// tiles paint it. Empty on a compression failure.
std::string worldTextureAtlas(int32_t layer, const TileBox& land,
                              const LandAlongParallel& world = {});

// Longitude and latitude of the land painted on the globe.
struct LonLatBox {
  double west = 0.0;
  double south = 0.0;
  double east = 0.0;
  double north = 0.0;
};

// A globe layer file "globeL%d.tex": layer 0 is one 512 x 256 tile of the whole earth,
// layer 1 two rows of four 512 x 512 tiles (row 1 the northern half). The table of tile
// offsets comes first, then each tile's two-bit texels (1 land, 0 water, rows from the
// north) as one zlib stream; land is inside `land` or where `world` tells land. Empty on a
// compression failure.
std::string globeLayerFile(int32_t layer, const LonLatBox& land,
                           const LandAlongParallel& world = {});

// The globe's glow: a side x side RGBA picture, transparent except for a ring that fades
// outward from the sphere's rim (the inner 1 / 1.225 of the radius) to the edge.
std::string globeGlowPixels(int side);

}  // namespace mapc
