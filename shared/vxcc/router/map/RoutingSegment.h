#pragma once

#include <cstdint>

// One road segment of a loaded tile in the routing graph, six words the route solver reads
// in place:
//   0 start node number, 1 end node number;
//   2 road type index (bits 0-18), slope class (19-23, 31 not computed, else percent + 15),
//     functional-class level (24-29), left-hand traffic (31);
//   3 attribute word (0-15), traffic byte start-to-end (16-23) and end-to-start (24-31);
//   4 length in map units (0-23, at least 1), low byte of the country number (24-31);
//   5 start heading (0-7) and end heading (8-15) as signed bytes, 128 none; four speed
//     categories (nibbles at 16, 20, 24 and 28).
struct RoutingSegment {
  static constexpr uint32_t kSlopeShift = 19;
  static constexpr uint32_t kSlopeMask = 0x1Fu << kSlopeShift;
  static constexpr uint32_t kSlopeNotComputed = 31;
  static constexpr uint32_t kLevelShift = 24;
  static constexpr uint32_t kLeftHandBit = 1u << 31;
  static constexpr uint32_t kMaxLength = (1u << 24) - 1;
  static constexpr uint8_t kNoHeading = 128;

  uint32_t words[6] = {0, 0, 0, 0, 0, 0};

  uint32_t startNode() const { return words[0]; }
  uint32_t endNode() const { return words[1]; }
  uint32_t roadType() const { return words[2] & 0x7FFFF; }
  uint32_t slopeClass() const { return (words[2] & kSlopeMask) >> kSlopeShift; }
  void setSlopeClass(uint32_t slope) {
    words[2] = (words[2] & ~kSlopeMask) | (slope & 0x1F) << kSlopeShift;
  }
  uint32_t level() const { return (words[2] >> kLevelShift) & 0x3F; }
  bool leftHandTraffic() const { return (words[2] & kLeftHandBit) != 0; }
  uint16_t attributeWord() const { return static_cast<uint16_t>(words[3]); }
  uint32_t length() const { return words[4] & kMaxLength; }
  uint8_t countryByte() const { return static_cast<uint8_t>(words[4] >> 24); }
  uint8_t startHeading() const { return static_cast<uint8_t>(words[5]); }
  uint8_t endHeading() const { return static_cast<uint8_t>(words[5] >> 8); }
  uint32_t speedCategory(int nibble) const { return (words[5] >> (16 + 4 * nibble)) & 0xF; }
};

// Segment ids: a tile holds at most 4096 segments, and tile ids have at most 18 bits.
namespace RoutingSegmentId {
inline constexpr uint32_t kSegmentsPerTile = 4096;
inline constexpr uint32_t kTileIdLimit = 1u << 18;

inline constexpr uint32_t segmentId(uint32_t tileId, uint32_t index) {
  return tileId << 12 | index;
}
// A node lists the start side of a segment as id × 2 and its end side as id × 2 + 1.
inline constexpr uint32_t startSide(uint32_t segmentId) {
  return segmentId << 1;
}
inline constexpr uint32_t endSide(uint32_t segmentId) {
  return segmentId << 1 | 1;
}
inline constexpr uint32_t tileOfDirected(uint32_t directedId) {
  return directedId >> 13;
}
inline constexpr uint32_t indexOfDirected(uint32_t directedId) {
  return (directedId >> 1) & 0xFFF;
}
}  // namespace RoutingSegmentId
