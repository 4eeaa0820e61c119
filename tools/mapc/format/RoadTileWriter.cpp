/*
 * Writes a road tile in two passes. The first pass counts elements, segments and points for the
 * head. The second writes groups, subgroups and elements, with one coder carried across every node
 * of the tile in order. After that come the trailing sections: recordsA, the link entries, a zero
 * word and recordsB. Each records section restarts its own coder from the tile's start code.
 */
#include "tools/mapc/format/RoadTileWriter.h"

#include "tools/mapc/format/ByteWriter.h"
#include "tools/mapc/format/MortonCode.h"

namespace mapc {

namespace {

constexpr uint8_t kMajorVersion = 3;
constexpr uint8_t kExtendedHeadBit = 0x80;
constexpr uint8_t kMinorVersion = 10;

// The Morton code moves up two bits and the key fills the low two. For example, x 1 and y 0 give
// Morton 2, and key 3 then gives 11.
uint64_t fullCode(const RoadNode& node) {
  return mortonCode(static_cast<uint32_t>(node.x), static_cast<uint32_t>(node.y)) << 2 |
         (node.key & 3);
}

// byteCount picks how many of a record's two bytes follow its three node deltas: 1 for recordsA, 2
// for recordsB.
void writeRecords(ByteWriter& out, const std::vector<RoadPointRecordSource>& records,
                  uint64_t startCode, int byteCount) {
  MortonDeltaCoder coder(startCode);
  for (const RoadPointRecordSource& record : records) {
    for (const RoadNode& node : record.nodes) {
      out.signedVarint(coder.deltaTo(fullCode(node)));
    }
    for (int b = 0; b < byteCount; ++b) {
      out.u8(record.bytes[b]);
    }
  }
}

}  // namespace

std::string writeRoadTile(const RoadTileSource& tile) {
  uint32_t elementCount = 0;
  uint32_t segmentCount = 0;
  uint32_t pointCount = 0;
  for (const RoadGroupSource& group : tile.groups) {
    for (const RoadSubgroupSource& subgroup : group.subgroups) {
      for (const RoadElementSource& element : subgroup.elements) {
        ++elementCount;
        // An element counts its first node, and each segment counts its inner points plus its end.
        // Two segments with 3 and 0 inner points give 1 + 4 + 1 = 6.
        ++pointCount;
        segmentCount += static_cast<uint32_t>(element.segments.size());
        for (const RoadSegmentSource& segment : element.segments) {
          pointCount += static_cast<uint32_t>(segment.innerPoints.size()) + 1;
        }
      }
    }
  }
  ByteWriter out;
  // The high bit of the major byte announces the extended head that follows: minor 10, then a zero
  // byte.
  out.u8(kMajorVersion | kExtendedHeadBit);
  out.u8(kMinorVersion);
  out.u8(0);
  out.i32(tile.box.x0);
  out.i32(tile.box.y0);
  out.i32(tile.box.x1);
  out.i32(tile.box.y1);
  out.varint(tile.highIdPart);
  out.varint(elementCount);
  out.varint(segmentCount);
  out.varint(pointCount);
  out.varint(tile.groups.size());
  const uint64_t startCode =
      mortonCode(static_cast<uint32_t>(tile.box.x0), static_cast<uint32_t>(tile.box.y0)) << 2;
  MortonDeltaCoder coder(startCode);
  for (const RoadGroupSource& group : tile.groups) {
    out.varint(group.groupWord);
    out.varint(group.subgroups.size());
    for (const RoadSubgroupSource& subgroup : group.subgroups) {
      out.varint(subgroup.parentLink);
      out.varint(subgroup.elements.size());
      for (const RoadElementSource& element : subgroup.elements) {
        out.varint(element.segments.size());
        out.varint(element.attributeIndex);
        // Only non-zero values get a bit, and 0x08 is never set. The values below are written in
        // the same bit order the flags use.
        const uint8_t flags = (element.valueA != 0 ? 0x01 : 0) | (element.valueB != 0 ? 0x02 : 0) |
                              (element.elementLink != 0 ? 0x04 : 0) |
                              (element.valueC != 0 ? 0x10 : 0) | (element.valueD != 0 ? 0x20 : 0);
        out.u8(flags);
        for (const auto& [flag, value] : {std::pair{0x01, element.valueA},
                                          {0x02, element.valueB},
                                          {0x04, element.elementLink},
                                          {0x10, element.valueC},
                                          {0x20, element.valueD}}) {
          if ((flags & flag) != 0) {
            out.varint(value);
          }
        }
        // The first node's delta starts from wherever the previous element's last node left the
        // running code.
        out.signedVarint(coder.deltaTo(fullCode(element.first)));
        for (const RoadSegmentSource& segment : element.segments) {
          out.varint(segment.innerPoints.size());
          // Inner points move the code in Morton units; their key bits are cleared.
          for (const RoadNode& inner : segment.innerPoints) {
            const uint64_t morton =
                mortonCode(static_cast<uint32_t>(inner.x), static_cast<uint32_t>(inner.y));
            // Inner points are coded in Morton units. running() >> 2 drops the previous key bits,
            // then the code is set to morton << 2 with a clear key. With running 11 (Morton 2, key
            // 3) and an inner Morton of 5, the writer stores 3 and running becomes 20.
            out.signedVarint(static_cast<int64_t>(morton - (coder.running() >> 2)));
            coder.deltaTo(morton << 2);
          }
          out.signedVarint(coder.deltaTo(fullCode(segment.end)));
        }
      }
    }
  }
  // The trailing section counts are fixed u32 values, not varints.
  out.u32(static_cast<uint32_t>(tile.recordsA.size()));
  writeRecords(out, tile.recordsA, startCode, 1);
  out.u32(static_cast<uint32_t>(tile.linkEntries.size()));
  for (const LinkEntrySource& entry : tile.linkEntries) {
    out.u32(entry.elementIndex);
    // The count is cast to 16 bits, so larger lists would be truncated.
    out.u16(static_cast<uint16_t>(entry.records.size()));
    for (const LinkRecordSource& record : entry.records) {
      out.u16(record.v);
      out.varint(record.w);
      out.varint(record.y);
    }
  }
  // A fixed zero word sits between the link entries and recordsB.
  out.u32(0);
  out.u32(static_cast<uint32_t>(tile.recordsB.size()));
  writeRecords(out, tile.recordsB, startCode, 2);
  return out.bytes();
}

}  // namespace mapc
