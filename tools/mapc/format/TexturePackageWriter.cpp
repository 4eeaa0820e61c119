/*
 * Writes a texture package in two steps. It first totals the file size to reject files past 32
 * bits. It then writes the head, one entry per tile with running offsets, the tile data in the
 * same order, and the closing magic.
 */
#include "tools/mapc/format/TexturePackageWriter.h"

#include <limits>

#include "tools/mapc/format/ByteWriter.h"

namespace mapc {

namespace {

constexpr uint64_t kHeadSize = 24;
constexpr uint64_t kEntrySize = 20;
constexpr uint64_t kTailSize = 4;

}  // namespace

bool writeTexturePackage(const TileBox& region, const std::vector<TextureTile>& tiles,
                         std::string& file) {
  file.clear();
  // For example, two tiles of 100 and 50 bytes give 24 + 40 + 150 = 214. The 4-byte tail then
  // makes 218.
  uint64_t end = kHeadSize + kEntrySize * tiles.size();
  for (const TextureTile& tile : tiles) {
    end += tile.bytes.size();
  }
  // This is checked before writing, so the offset and size casts below cannot truncate.
  if (end + kTailSize > std::numeric_limits<uint32_t>::max()) {
    return false;
  }
  ByteWriter out;
  out.u32(kTexturePackageMagic);
  out.i32(region.x0);
  out.i32(region.y0);
  out.i32(region.x1);
  out.i32(region.y1);
  out.u32(static_cast<uint32_t>(tiles.size()));
  // Data starts right after the entry table.
  uint64_t offset = kHeadSize + kEntrySize * tiles.size();
  for (const TextureTile& tile : tiles) {
    out.u32(tile.key.row);
    out.u32(tile.key.column);
    out.u32(static_cast<uint32_t>(tile.key.level));
    out.u32(static_cast<uint32_t>(offset));
    out.u32(static_cast<uint32_t>(tile.bytes.size()));
    offset += tile.bytes.size();
  }
  for (const TextureTile& tile : tiles) {
    out.raw(tile.bytes);
  }
  out.u32(kTexturePackageMagic);
  file = std::move(out.bytes());
  return true;
}

}  // namespace mapc
