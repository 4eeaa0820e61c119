/*
 * Assembles a map package in four stages. prepare sorts and checks each of the four sections. The
 * whole index is then built in memory, because its length fixes every data offset. Last, the head,
 * the index and the bodies are concatenated. `contents` is taken by value, so the sorting never
 * reorders the caller's vectors. The order of the `sections` array fixes the order of counts,
 * offsets and bodies alike.
 */
#include "tools/mapc/format/MapPackageWriter.h"

#include <algorithm>
#include <limits>

#include "tools/mapc/format/ByteWriter.h"

namespace mapc {

namespace {

constexpr uint64_t kHeaderSize = 48;

bool fitsU32(uint64_t value) {
  return value <= std::numeric_limits<uint32_t>::max();
}

// Sorts by id; false on a repeated id or a body too large for its size field.
bool prepare(std::vector<PackageBody>& bodies) {
  std::sort(bodies.begin(), bodies.end(),
            [](const PackageBody& a, const PackageBody& b) { return a.id < b.id; });
  for (size_t i = 0; i < bodies.size(); ++i) {
    // Comparing neighbours finds duplicate ids only because the list was sorted just before.
    if (!fitsU32(bodies[i].bytes.size()) || (i > 0 && bodies[i - 1].id == bodies[i].id)) {
      return false;
    }
  }
  // The body count is written as a u32, so it too must fit.
  return fitsU32(bodies.size());
}

uint64_t sectionSize(const std::vector<PackageBody>& bodies) {
  uint64_t size = 0;
  for (const PackageBody& body : bodies) {
    size += body.bytes.size();
  }
  return size;
}

// A run ends where the next id is not the one after it; the reader finds a tile by its
// run, so no per-tile id is stored.
void writeRunIndex(const std::vector<PackageBody>& tiles, ByteWriter& out) {
  // For example, ids 4, 5, 6, 9 give a run (4, 3, three sizes) and a run (9, 1, one size).
  for (size_t start = 0; start < tiles.size();) {
    size_t end = start + 1;
    while (end < tiles.size() && tiles[end].id == tiles[end - 1].id + 1) {
      ++end;
    }
    out.u32(tiles[start].id);
    out.u32(static_cast<uint32_t>(end - start));
    for (size_t i = start; i < end; ++i) {
      out.u32(static_cast<uint32_t>(tiles[i].bytes.size()));
    }
    start = end;
  }
}

}  // namespace

bool writeMapPackage(MapPackageContents contents, std::string& file) {
  file.clear();
  std::vector<PackageBody>* const sections[] = {&contents.textBuckets, &contents.roadTiles,
                                                &contents.shapeTiles, &contents.poiTiles};
  for (std::vector<PackageBody>* section : sections) {
    if (!prepare(*section)) {
      return false;
    }
  }
  ByteWriter index;
  for (const PackageBody& bucket : contents.textBuckets) {
    index.u32(bucket.id);
    index.u32(static_cast<uint32_t>(bucket.bytes.size()));
  }
  writeRunIndex(contents.roadTiles, index);
  writeRunIndex(contents.shapeTiles, index);
  writeRunIndex(contents.poiTiles, index);

  ByteWriter out;
  for (std::vector<PackageBody>* section : sections) {
    out.u32(static_cast<uint32_t>(section->size()));
  }
  // The first section starts after the 48-byte head (16 bytes of counts, 32 of offsets) and the
  // index. Each later offset adds the previous section's total bytes. With a 40-byte index, the
  // text section starts at 88.
  uint64_t offset = kHeaderSize + index.size();
  for (std::vector<PackageBody>* section : sections) {
    out.u64(offset);
    offset += sectionSize(*section);
  }
  out.raw(index.bytes());
  for (std::vector<PackageBody>* section : sections) {
    for (const PackageBody& body : *section) {
      out.raw(body.bytes);
    }
  }
  // Every false return happens before this point, so `file` stays as cleared at the top.
  file = std::move(out.bytes());
  return true;
}

}  // namespace mapc
