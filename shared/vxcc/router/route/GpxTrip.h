#pragma once

#include <cstdint>
#include <vector>

// One point of a track as the GPX processor and the track matcher take it.
struct GpxTripPoint {
  // Mercator world coordinates (2^25).
  int32_t x = 0;
  int32_t y = 0;
  // Whole degrees clockwise from north of the segment leaving the point; -1 when none.
  int32_t bearing = -1;
  int32_t value = 0;
  // Milliseconds.
  int32_t time = 0;
  int32_t reserved = 0;
  double longitude = 0.0;
  double latitude = 0.0;
};
static_assert(sizeof(GpxTripPoint) == 40, "a track point is a 40-byte record");

// A track point matched onto a road segment.
struct GpxMatchedPoint {
  GpxTripPoint point;
  // The index of the point among the points given to the processor.
  int32_t index = 0;
  int32_t matchedX = 0;
  int32_t matchedY = 0;
};

// A road segment the track runs along, with the track points matched onto it.
struct GpxMatchedSegment {
  static constexpr uint32_t kSegmentIndexBits = 0xFFF;
  static constexpr uint32_t kTileShift = 12;
  static constexpr uint32_t kTileBits = 0x3FFFF;

  // Segment index in bits 0-11, routing tile in bits 12-29.
  uint32_t key = 0;
  // -1 not known yet, 1 from the segment's first node to its second, 0 the other way.
  int32_t direction = -1;
  // Set when the segment shares an end node with the segment before it.
  uint8_t connected = 0;
  std::vector<GpxMatchedPoint> matchedPoints;

  int32_t segmentIndex() const { return static_cast<int32_t>(key & kSegmentIndexBits); }
  int32_t tileId() const { return static_cast<int32_t>((key >> kTileShift) & kTileBits); }
};

// What matching a track gives: its matched segments in track order.
struct GpxTripResult {
  std::vector<GpxMatchedSegment> matchedSegments;
};
