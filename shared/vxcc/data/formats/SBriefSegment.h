#pragma once

#include <cstdint>

// A reference to one road segment: its tile and its index in the tile. The road tile
// searches produce it; the router, the route objects and matching share it.
class SBriefSegment {
 public:
  virtual ~SBriefSegment() = default;

  // Every field -1.
  virtual void reset();
  // From a packed segment id: tile id << 12 | segment index.
  virtual void setFromId(int32_t segmentId);

  int32_t tileId = -1;
  int32_t segmentIndex = -1;
  // The index of a polyline point; for a search result or a matching candidate,
  // where its nearest piece starts.
  int32_t pointIndex = -1;
};
