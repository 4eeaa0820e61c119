#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mapc {

// One body of a map package: a text bucket (keyed by bucket id) or a tile (by tile id),
// in the form the package keeps it. Road tiles are stored tile files (flag byte, then the
// raw body or its LZMA container), shape and POI tiles bare LZMA containers, text buckets
// the bucket's text blob as it is.
struct PackageBody {
  uint32_t id = 0;
  std::string bytes;
};

struct MapPackageContents {
  std::vector<PackageBody> textBuckets;
  std::vector<PackageBody> roadTiles;
  std::vector<PackageBody> shapeTiles;
  std::vector<PackageBody> poiTiles;
};

// The ".tsm" file of a map package, all numbers little-endian:
//   0  u32 text bucket count, u32 road, u32 shape, u32 POI tile counts
//   16 u64 file offsets of the text, road, shape and POI data sections
//   48 text index: per bucket u32 id, u32 size
//      road, shape and POI run indexes: per run of consecutive ids u32 first id, u32 count,
//      then count u32 body sizes
//   then the bodies of each section back to back, sections in the order text, road,
//   shape, POI; the file ends where the last POI body ends.
// Each list is written in ascending id order whatever order it comes in. False (and
// `file` left empty) when an id occurs twice in one list or a body or count passes 32 bits.
bool writeMapPackage(MapPackageContents contents, std::string& file);

}  // namespace mapc
