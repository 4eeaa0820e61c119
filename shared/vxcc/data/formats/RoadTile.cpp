/*
 * Decodes a road tile body into elements, segments and shared points, with every point kept
 * relative to the box's minimum corner. decode clears the tile, reads the head and box, and checks
 * the head's counts against the bytes left. It then hands the groups to a Reader, whose running
 * code carries on from one element to the next instead of restarting. The trailing sections are
 * walked only when an option asks for them, and the ".wng" file is read only after the body
 * decoded without damage.
 */
#include "shared/vxcc/data/formats/RoadTile.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/data/formats/TileFileHeader.h"
#include "shared/vxcc/data/formats/Varint.h"

namespace {

// Bits of an element's flag byte. The set bits among A, B, link, C and D are read in that order
// before the first point; the extra-value bit instead adds a field before every segment.
constexpr uint8_t kValueAFlag = 0x01;
constexpr uint8_t kValueBFlag = 0x02;
constexpr uint8_t kElementLinkFlag = 0x04;
constexpr uint8_t kExtraValueFlag = 0x08;
constexpr uint8_t kValueCFlag = 0x10;
constexpr uint8_t kValueDFlag = 0x20;
// Values B and C exist up to this major version.
constexpr uint8_t kLastVersionWithValuesBC = 3;
// From this minor version the extra value has a high half.
constexpr uint8_t kFirstMinorWithWideExtra = 10;
// The fewest bytes an element (count, attribute, flags, first point) and a segment (inner
// count, end point) take; they bound the counts a body can hold.
constexpr size_t kMinElementBytes = 4;
constexpr size_t kMinSegmentBytes = 2;
// Three signed varints of at least one byte each, plus one byte for records A or two bytes for
// records B.
constexpr size_t kMinPointRecordABytes = 4;
constexpr size_t kMinPointRecordBBytes = 5;
constexpr uint16_t kMaxLinkRecordsPerEntry = 255;
// Any of these makes decode walk the trailing sections; without them it stops after the last
// element and leaves those bytes unread.
constexpr uint32_t kTrailingOptions =
    RoadTileDecodeOptions::kLinkRecords | RoadTileDecodeOptions::kPointRecordsA |
    RoadTileDecodeOptions::kTrailingSections | RoadTileDecodeOptions::kPointRecordsB;

// The subtraction is done in 64 bits, so it cannot overflow, and the result is then cut to 32
// bits: coordinate 5 with origin 2 gives 3.
int32_t relative(int32_t coordinate, int32_t origin) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(coordinate) - origin));
}

}  // namespace

// The decode of one body: the stream, the running code and the tile being filled.
struct RoadTile::Reader {
  MemoryStream& in;
  RoadTile& tile;
  uint32_t options;
  // Running code with two low bits below the position. First-point and end-point deltas are added
  // with those bits; inner-point deltas are added to the position alone, and an inner point clears
  // the low bits.
  uint64_t running = 0;
  // The head's segment count: no element may reach past it.
  size_t segmentLimit = 0;

  bool has(uint32_t option) const { return (options & option) != 0; }

  // Deinterleaves the position and stores it relative to the box. Under kElementBoxes it also
  // grows the element's box, in absolute coordinates, from its empty start.
  void appendPoint(uint64_t morton, RoadElement& element) {
    int32_t x = 0;
    int32_t y = 0;
    BitDeinterleaveTables::deinterleave(morton, x, y);
    tile.points.push_back({relative(x, tile.box.x0), relative(y, tile.box.y0)});
    if (has(RoadTileDecodeOptions::kElementBoxes)) {
      element.box.x0 = std::min(element.box.x0, x);
      element.box.y0 = std::min(element.box.y0, y);
      element.box.x1 = std::max(element.box.x1, x);
      element.box.y1 = std::max(element.box.y1, y);
    }
  }

  // Reads one element and its segments at the cursor, filling elements[elementIndex] and appending
  // to segments and points. Any short or out-of-range read answers false and leaves the tile
  // partly filled.
  bool readElement(uint32_t elementIndex, int16_t country, int16_t groupValue,
                   uint32_t subgroupWord) {
    uint32_t segmentCount = 0;
    uint32_t attributeIndex = 0;
    uint8_t flags = 0;
    if (!readVarint32(in, segmentCount) || !readVarint32(in, attributeIndex) ||
        !readU8(in, flags)) {
      return false;
    }
    const size_t firstSegment = tile.segments.size();
    // Both values must fit in 16 bits, and the element may not reach past the head's count: with
    // 10 segments announced and 8 read, a count of 3 fails. segments never grows past the limit,
    // so the subtraction cannot wrap.
    if (firstSegment > UINT16_MAX || segmentCount > UINT16_MAX ||
        segmentCount > segmentLimit - firstSegment) {
      return false;
    }
    RoadElement& element = tile.elements[elementIndex];
    element.firstSegment = static_cast<uint16_t>(firstSegment);
    element.segmentCount = static_cast<uint16_t>(segmentCount);
    element.subgroupWord = subgroupWord;
    element.flags = flags;
    RoadSegment values;
    values.attributeIndex = attributeIndex;
    values.country = country;
    values.groupValue = groupValue;
    const bool valuesBC = tile.version <= kLastVersionWithValuesBC;
    if ((flags & kValueAFlag) != 0 && !readVarint32(in, values.valueA)) {
      return false;
    }
    if ((flags & kValueBFlag) != 0 && valuesBC && !readVarint32(in, values.valueB)) {
      return false;
    }
    if ((flags & kElementLinkFlag) != 0) {
      uint32_t link = 0;
      if (!readVarint32(in, link)) {
        return false;
      }
      // Rotates right by 12. The stored word holds the element index in its low 12 bits and the
      // tile id above them, so 0x5003 becomes tile 5, element 3.
      element.elementLink = (link >> 12) | (link << 20);
      // A nonzero link whose tile part is zero names an element of this tile: link 3 becomes
      // element 3 with this tile's low 20 bits.
      if (has(RoadTileDecodeOptions::kCompleteElementLinks) && link != 0 && (link >> 12) == 0) {
        element.elementLink = (link << 20) | (static_cast<uint32_t>(tile.tileId) & 0xFFFFF);
      }
    }
    if ((flags & kValueCFlag) != 0 && valuesBC && !readVarint32(in, values.valueC)) {
      return false;
    }
    if ((flags & kValueDFlag) != 0 && !readVarint32(in, values.valueD)) {
      return false;
    }
    int64_t delta = 0;
    if (!readSignedVarint64(in, delta)) {
      return false;
    }
    running += static_cast<uint64_t>(delta);
    uint64_t previousCode = running;
    appendPoint(running >> 2, element);
    for (uint32_t s = 0; s < segmentCount; ++s) {
      RoadSegment segment = values;
      // The low half is always stored; from minor version 10 on, a high half follows. Before that,
      // the high half stays 0.
      if ((flags & kExtraValueFlag) != 0) {
        uint16_t low = 0;
        uint16_t high = 0;
        if (!readU16(in, low) ||
            (tile.minorVersion >= kFirstMinorWithWideExtra && !readU16(in, high))) {
          return false;
        }
        segment.extraValue = static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | low);
      }
      uint32_t innerCount = 0;
      // Every inner point takes at least one byte, so a count above the bytes left means the body
      // is damaged.
      if (!readVarint32(in, innerCount) || innerCount > in.remaining()) {
        return false;
      }
      // Points are shared: the segment starts on the previous one's end point.
      segment.firstPoint = static_cast<int32_t>(tile.points.size() - 1);
      // The range covers the shared start point, the inner points and the end point: first point 7
      // with 2 inner points covers points 7 to 10, so pointEnd is 11.
      segment.pointEnd = segment.firstPoint + static_cast<int32_t>(innerCount) + 2;
      for (uint32_t i = 0; i < innerCount; ++i) {
        if (!readSignedVarint64(in, delta)) {
          return false;
        }
        // Inner deltas move the position itself, and storing morton << 2 drops the running code's
        // low bits.
        const uint64_t morton = (running >> 2) + static_cast<uint64_t>(delta);
        appendPoint(morton, element);
        running = morton << 2;
      }
      if (!readSignedVarint64(in, delta)) {
        return false;
      }
      running += static_cast<uint64_t>(delta);
      appendPoint(running >> 2, element);
      segment.startCode = previousCode;
      segment.endCode = running;
      previousCode = running;
      tile.segments.push_back(segment);
    }
    return true;
  }

  // Each record's three codes each add a delta to one code, which runs on from record to record
  // starting at the box's corner. The count is bounded by the bytes left before anything is
  // allocated. Without keep, the records are still parsed so that the cursor moves past them.
  bool readPointRecords(std::vector<RoadPointRecord>& records, uint32_t count, int byteCount,
                        size_t minBytes, bool keep) {
    if (count > in.remaining() / minBytes) {
      return false;
    }
    if (keep) {
      records.assign(count, RoadPointRecord{});
    }
    uint64_t code = startCode();
    for (uint32_t r = 0; r < count; ++r) {
      RoadPointRecord record;
      for (uint64_t& recordCode : record.codes) {
        int64_t delta = 0;
        if (!readSignedVarint64(in, delta)) {
          return false;
        }
        code += static_cast<uint64_t>(delta);
        recordCode = code;
      }
      for (int b = 0; b < byteCount; ++b) {
        if (!readU8(in, record.bytes[b])) {
          return false;
        }
      }
      if (keep) {
        records[r] = record;
      }
    }
    return true;
  }

  uint64_t startCode() const { return positionCode(tile.box.x0, tile.box.y0) << 2; }

  // Each entry takes at least six bytes (an element index and a record count), which bounds
  // entryCount. An entry must name a decoded element. Its records are always parsed but are
  // appended to linkRecords only under kLinkRecords.
  bool readLinkEntries() {
    uint32_t entryCount = 0;
    if (!readU32(in, entryCount) || entryCount > in.remaining() / 6) {
      return false;
    }
    const bool keep = has(RoadTileDecodeOptions::kLinkRecords);
    for (uint32_t e = 0; e < entryCount; ++e) {
      uint32_t elementIndex = 0;
      uint16_t recordCount = 0;
      if (!readU32(in, elementIndex) || !readU16(in, recordCount) ||
          elementIndex >= tile.elements.size() || recordCount > kMaxLinkRecordsPerEntry) {
        return false;
      }
      if (keep) {
        RoadElement& element = tile.elements[elementIndex];
        element.firstLinkRecord = static_cast<uint16_t>(tile.linkRecords.size());
        element.linkRecordCount = static_cast<uint8_t>(recordCount);
      }
      for (uint16_t r = 0; r < recordCount; ++r) {
        uint16_t v = 0;
        uint32_t w = 0;
        uint32_t y = 0;
        if (!readU16(in, v) || !readVarint32(in, w) || !readVarint32(in, y)) {
          return false;
        }
        if (keep) {
          // firstWord is w rotated right by 1, so w 5 gives 2 with bit 31 set. When v is above
          // 0x3FFF, w >> 1 is added to y.
          tile.linkRecords.push_back({(w >> 1) | (w << 31), y + (v > 0x3FFF ? w >> 1 : 0), v});
        }
      }
    }
    return true;
  }

  // The order is records A, link entries, a reserved word, then records B. Records A are always
  // parsed so that the link entries can be reached. If the bytes run out after the link entries or
  // after the reserved word, the tile ends without damage. Records B are read, and kept, only
  // under kPointRecordsB.
  bool readTrailingSections() {
    uint32_t countA = 0;
    if (!readU32(in, countA) ||
        !readPointRecords(tile.pointRecordsA, countA, 1, kMinPointRecordABytes,
                          has(RoadTileDecodeOptions::kPointRecordsA)) ||
        !readLinkEntries()) {
      return false;
    }
    if (in.remaining() == 0) {
      return true;
    }
    uint32_t reserved = 0;
    if (!readU32(in, reserved)) {
      return false;
    }
    if (in.remaining() == 0 || !has(RoadTileDecodeOptions::kPointRecordsB)) {
      return true;
    }
    uint32_t countB = 0;
    return readU32(in, countB) &&
           readPointRecords(tile.pointRecordsB, countB, 2, kMinPointRecordBBytes, true);
  }
};

bool RoadTile::decode(MemoryStream& stream, int32_t id, uint32_t options,
                      const std::string& companionFolder) {
  if (stream.dataEnd() == stream.start()) {
    std::printf("Cannot read tile %d!\n", id);
    return false;
  }
  attributeRuns.clear();
  attributeTypes.reset();
  elements.clear();
  segments.clear();
  points.clear();
  companionRecords.clear();
  pointRecordsA.clear();
  pointRecordsB.clear();
  linkRecords.clear();
  tileId = id;
  // An unextended head carries no minor version, and the extra-value width depends on this field,
  // so it must not keep the previous tile's value.
  minorVersion = 0;

  Reader reader{stream, *this, options};
  const bool decoded = [&] {
    TileFileHeader head;
    if (!head.readHeadByte(stream)) {
      return false;
    }
    version = head.majorVersion;
    if (head.hasExtendedHead) {
      uint8_t unused = 0;
      if (!readU8(stream, minorVersion) || !readU8(stream, unused)) {
        return false;
      }
    }
    if (!head.readBox(stream)) {
      return false;
    }
    box = {head.x0, head.y0, head.x1, head.y1};
    uint32_t elementCount = 0;
    uint32_t segmentCount = 0;
    uint32_t pointCount = 0;
    uint32_t groupCount = 0;
    if (!readVarint32(stream, highIdPart) || !readVarint32(stream, elementCount) ||
        !readVarint32(stream, segmentCount) || !readVarint32(stream, pointCount) ||
        !readVarint32(stream, groupCount)) {
      return false;
    }
    // Each element takes at least 4 bytes and each segment at least 2, so these bounds are checked
    // before any allocation.
    if (elementCount > stream.remaining() / kMinElementBytes || segmentCount > kMaxSegments ||
        segmentCount > stream.remaining() / kMinSegmentBytes) {
      return false;
    }
    // Filled to the announced count, then cut to the number of elements the groups actually held
    // once every group has been read.
    elements.assign(elementCount, RoadElement{});
    segments.reserve(segmentCount);
    reader.segmentLimit = segmentCount;
    // Every point takes at least one byte, so the bytes left bound the reservation.
    points.reserve(std::min<size_t>(pointCount, stream.remaining() + 1));
    reader.running = head.startCode();
    uint32_t elementIndex = 0;
    for (uint32_t g = 0; g < groupCount; ++g) {
      uint32_t groupWord = 0;
      uint32_t subgroupCount = 0;
      if (!readVarint32(stream, groupWord) || !readVarint32(stream, subgroupCount)) {
        return false;
      }
      // The low 9 bits are the country and the rest is the group value: 1027 gives country 3 and
      // group value 2.
      const auto country = static_cast<int16_t>(groupWord & 0x1FF);
      const auto groupValue = static_cast<int16_t>(groupWord >> 9);
      for (uint32_t s = 0; s < subgroupCount; ++s) {
        uint32_t v = 0;
        uint32_t count = 0;
        if (!readVarint32(stream, v) || !readVarint32(stream, count)) {
          return false;
        }
        // Moves bits 0-1 of v to bits 30-31, bits 2-13 to bits 18-29, and the rest to the bottom:
        // v 0x4005 gives 0x40040001.
        const uint32_t subgroupWord = (v & 3) << 30 | ((v >> 2) & 0xFFF) << 18 | (v >> 14);
        for (uint32_t e = 0; e < count; ++e) {
          if (elementIndex >= elements.size() ||
              !reader.readElement(elementIndex, country, groupValue, subgroupWord)) {
            return false;
          }
          ++elementIndex;
        }
      }
    }
    elements.resize(elementIndex);
    return (options & kTrailingOptions) == 0 || reader.readTrailingSections();
  }();
  if (!decoded) {
    engineLogError(EngineLogModule::MapAccess, "Road tile %d is damaged", id);
    return false;
  }
  // Runs only after a good decode. A missing file leaves companionRecords empty, and decode still
  // answers true.
  if ((options & RoadTileDecodeOptions::kCompanionRecords) != 0) {
    readCompanionRecords(companionFolder);
  }
  return true;
}

// Opens "<folder><tileId>.wng", using the folder exactly as given, and reads up to one 8-byte
// little-endian record per segment. It stops at the first short read, so there may be fewer
// records than segments.
void RoadTile::readCompanionRecords(const std::string& companionFolder) {
  companionRecords.clear();
  if (companionFolder.empty()) {
    return;
  }
  char name[32];
  std::snprintf(name, sizeof(name), "%u.wng", static_cast<uint32_t>(tileId));
  FILE* file = std::fopen((companionFolder + name).c_str(), "rb");
  if (file == nullptr) {
    return;
  }
  for (size_t s = 0; s < segments.size(); ++s) {
    uint8_t bytes[8];
    if (std::fread(bytes, 1, sizeof(bytes), file) != sizeof(bytes)) {
      break;
    }
    uint64_t record = 0;
    for (int b = 7; b >= 0; --b) {
      record = record << 8 | bytes[b];
    }
    companionRecords.push_back(record);
  }
  std::fclose(file);
}
