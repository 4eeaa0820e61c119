/*
 * Writes a shape tile. It begins with the version byte and the box, then a table of NUL-terminated
 * names, then groups of lines and polygons. One coder delta-codes every point of the tile in
 * writing order, starting from the box corner's Morton code shifted left two.
 */
#include "tools/mapc/format/ShapeTileWriter.h"

#include "shared/vxcc/data/formats/ShapeTile.h"
#include "tools/mapc/format/ByteWriter.h"
#include "tools/mapc/format/MortonCode.h"

namespace mapc {

namespace {

constexpr uint8_t kMajorVersion = 1;

void writePoints(ByteWriter& out, MortonDeltaCoder& coder, const std::vector<ShapePoint>& points) {
  for (const ShapePoint& point : points) {
    out.signedVarint(
        coder.deltaTo(mortonCode(static_cast<uint32_t>(point.x), static_cast<uint32_t>(point.y))));
  }
}

}  // namespace

std::string writeShapeTile(const ShapeTileSource& tile) {
  ByteWriter out;
  out.u8(kMajorVersion);
  out.i32(tile.box.x0);
  out.i32(tile.box.y0);
  out.i32(tile.box.x1);
  out.i32(tile.box.y1);
  out.varint(tile.names.size());
  for (const std::string& name : tile.names) {
    // Each name is followed by a NUL, which is why names must not contain one.
    out.raw(name);
    out.u8(0);
  }
  out.varint(tile.groups.size());
  MortonDeltaCoder coder(
      mortonCode(static_cast<uint32_t>(tile.box.x0), static_cast<uint32_t>(tile.box.y0)) << 2);
  for (const ShapeGroupSource& group : tile.groups) {
    // For example, feature code 1005 is stored as 5.
    out.varint(group.featureCode - 1000);
    out.varint(group.lines.size());
    out.varint(group.polygons.size());
    // Only groups whose code isNamedCode accepts carry a name index before each line.
    const bool named = ShapeTile::isNamedCode(group.featureCode);
    for (const ShapeLineSource& line : group.lines) {
      if (named) {
        out.varint(line.nameIndex);
      }
      // The point count is shifted left one, leaving the low bit 0.
      out.varint(line.points.size() << 1);
      writePoints(out, coder, line.points);
    }
    for (const ShapePolygonSource& polygon : group.polygons) {
      out.varint(polygon.rings.size());
      for (const std::vector<ShapePoint>& ring : polygon.rings) {
        out.varint(ring.size());
        writePoints(out, coder, ring);
      }
      // A zero varint closes each polygon after its rings.
      out.varint(0);
    }
  }
  return out.bytes();
}

}  // namespace mapc
