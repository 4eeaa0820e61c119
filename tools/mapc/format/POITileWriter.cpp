/*
 * Serialises a POI tile. It writes the version bytes and the texts flag, then the tile box, then
 * groups, subgroups and POIs nested in that order. One MortonDeltaCoder runs through every POI of
 * the tile in writing order, so each position is a delta from the POI written before it. The first
 * POI's delta is taken from the coder's start code.
 */
#include "tools/mapc/format/POITileWriter.h"

#include "tools/mapc/format/ByteWriter.h"
#include "tools/mapc/format/MortonCode.h"

namespace mapc {

namespace {

constexpr uint8_t kMajorVersion = 1;
constexpr uint8_t kExtendedHeadBit = 0x80;
constexpr uint8_t kMinorVersion = 8;
constexpr uint8_t kPatch = 2;
constexpr uint16_t kTextsFlag = 1;

uint8_t textFlags(const POISource& poi) {
  uint8_t flags = 0;
  // Bit i is set for each non-empty texts[i]. A website and a phone, for example, give 0b110 = 6.
  for (size_t bit = 0; bit < poi.texts.size(); ++bit) {
    if (!poi.texts[bit].empty()) {
      flags |= static_cast<uint8_t>(1u << bit);
    }
  }
  return flags;
}

void writeText(ByteWriter& out, const std::string& text) {
  // The length goes first as a varint, then the bytes, with no terminator.
  out.varint(text.size());
  out.raw(text);
}

}  // namespace

std::string writePOITile(const POITileSource& tile) {
  ByteWriter out;
  out.u8(kMajorVersion | kExtendedHeadBit);
  out.u8(kMinorVersion);
  out.u8(kPatch);
  out.u16(kTextsFlag);
  out.i32(tile.box.x0);
  out.i32(tile.box.y0);
  out.i32(tile.box.x1);
  out.i32(tile.box.y1);
  out.varint(tile.groups.size());
  MortonDeltaCoder coder(
      mortonCode(static_cast<uint32_t>(tile.box.x0), static_cast<uint32_t>(tile.box.y0)) << 2);
  for (const POIGroupSource& group : tile.groups) {
    out.varint(group.parentLink);
    out.varint(group.subgroups.size());
    for (const POISubgroupSource& subgroup : group.subgroups) {
      out.varint(subgroup.category);
      out.varint(subgroup.pois.size());
      // A subgroup whose POIs have no text at all gets a 0 here, and its POIs then carry no flag
      // byte. The reader needs this byte to know whether flags follow each name.
      bool anyTexts = false;
      for (const POISource& poi : subgroup.pois) {
        anyTexts = anyTexts || textFlags(poi) != 0;
      }
      out.u8(anyTexts ? 1 : 0);
      for (const POISource& poi : subgroup.pois) {
        out.signedVarint(
            coder.deltaTo(mortonCode(static_cast<uint32_t>(poi.x), static_cast<uint32_t>(poi.y))));
        writeText(out, poi.name);
        if (anyTexts) {
          const uint8_t flags = textFlags(poi);
          out.u8(flags);
          // Only the flagged texts are written, in ascending bit order.
          for (size_t bit = 0; bit < poi.texts.size(); ++bit) {
            if ((flags & (1u << bit)) != 0) {
              writeText(out, poi.texts[bit]);
            }
          }
        }
      }
    }
  }
  return out.bytes();
}

}  // namespace mapc
