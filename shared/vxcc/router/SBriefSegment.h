#pragma once

#include <cstdint>

// One segment of the routing map: its tile and its index in the tile.
class SBriefSegment {
 public:
  virtual ~SBriefSegment() = default;

  // Every field -1.
  virtual void reset();
  // From a packed segment id: tile id << 12 | segment index.
  virtual void setFromId(int32_t segmentId);

  int32_t tileId = -1;
  int32_t segmentIndex = -1;
  // The index of a polyline point; for a matching candidate, where its nearest piece starts.
  int32_t pointIndex = -1;
};

// A segment with the direction it is travelled in: 1 along its stored direction, 2
// against it, 3 either.
class SDirectionalBriefSegment : public SBriefSegment {
 public:
  static constexpr int32_t kEitherDirection = 3;

  void reset() override;

  int32_t direction = kEitherDirection;
};
