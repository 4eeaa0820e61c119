#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shared/vxcc/data/formats/SegmentForMatching.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"

class MapAccess;

// The matcher's road-network side: a buffer of candidate road segments around the
// current position, with their end nodes indexed, from which each new position's
// segment is chosen. Only the matcher thread buffers and matches.
class SegmentMatcher {
 public:
  // (segment id, index in `candidates`) of a candidate ending at a node.
  using NodeEntry = std::pair<int32_t, int32_t>;

  explicit SegmentMatcher(MapAccess* mapAccess);
  SegmentMatcher(const SegmentMatcher&) = delete;
  SegmentMatcher& operator=(const SegmentMatcher&) = delete;

  // Forgets the buffer: its centre goes back to the default position and the
  // candidates (with the node index that points into them) are dropped, so the next
  // position buffers anew. Under the mutex.
  void clearBuffer();

  // Guards every field below during matching.
  std::mutex& mutex() { return mutex_; }

  // Position around which the candidates were last buffered.
  GpsPosition bufferCentre;
  // World units.
  int32_t tileBoxHalfSize = 10000;
  // Metres.
  int32_t bufferRadius = 500;
  int32_t bufferMargin = 150;
  // World-unit box of the last buffering: west x, north y, east x, south y.
  std::array<double, 4> bufferArea{0.0, 0.0, 0.0, 0.0};
  std::vector<SegmentForMatching> candidates;
  // For each end node, the candidates that end there.
  std::unordered_map<uint64_t, std::vector<NodeEntry>> nodeMap;
  // The nearest candidate of the last matching, turned towards the course.
  SegmentForMatching closestSegment;
  // The segment of the last successful matching.
  SegmentForMatching matchedSegment;
  // The last matching succeeded, so the next one demands reachability from it.
  bool matchingCertain = false;

 private:
  MapAccess* mapAccess_;
  std::mutex mutex_;
};
