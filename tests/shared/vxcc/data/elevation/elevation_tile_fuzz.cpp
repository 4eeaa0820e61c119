// Elevation tile files from the map data service: an LZMA container that must expand to
// exactly the tile's samples, whose running heights must stay within 16 bits of metres.
#include <cstddef>
#include <cstdint>

#include "shared/vxcc/data/elevation/ElevationTile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ElevationTile::Samples metres;
  if (!ElevationTile::decode(data, size, metres)) {
    return 0;
  }
  // The corners of the sample grid, and a point between samples.
  constexpr int32_t kLast = ElevationTile::kSide - 2;
  volatile float sink = ElevationTile::heightAt(metres, 0, 0, 0, 0);
  sink = ElevationTile::heightAt(metres, kLast, 0, 63, 0);
  sink = ElevationTile::heightAt(metres, 0, kLast, 0, 63);
  sink = ElevationTile::heightAt(metres, kLast, kLast, 63, 63);
  sink = ElevationTile::heightAt(metres, 256, 300, 17, 41);
  (void)sink;
  return 0;
}
