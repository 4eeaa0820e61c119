#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/SegmentForMatching.h"

class CompiledMapTiles;

// A travel direction on a segment: from node A to node B when forward.
struct DirectedSegment {
  uint32_t segment = 0;
  bool forward = true;

  bool operator==(const DirectedSegment&) const = default;
};

// A place on a segment: `along` metres from its node A.
struct RoadPoint {
  uint32_t segment = 0;
  double along = 0.0;
  // Metres from the place asked for.
  double distance = 0.0;
};

// The car segments of a compiled map, at the levels the matcher buffers, as the matcher's
// candidate builder describes them (end nodes, one-way, tunnel, names), joined at their end
// nodes.
class RoadGraph {
 public:
  // The tree levels of the road tiles the matcher reads.
  static constexpr int32_t kMaximumLevel = 5;

  // False with `error` set when a road tile cannot be read.
  bool load(const CompiledMapTiles& tiles, std::string& error);

  const std::vector<SegmentForMatching>& segments() const { return segments_; }
  // The directions a car may leave the node by, in the order the tiles hold the segments.
  const std::vector<DirectedSegment>& exits(uint64_t node) const;
  // A segment's first and last node in the given direction.
  uint64_t entryNode(const DirectedSegment& directed) const;
  uint64_t exitNode(const DirectedSegment& directed) const;
  // False when the segment is one-way against the direction.
  bool allows(const DirectedSegment& directed) const;

  // The nearest place on any segment to a Mercator point; the first segment wins ties. False
  // without segments.
  bool nearestPoint(double x, double y, RoadPoint& point) const;

 private:
  std::vector<SegmentForMatching> segments_;
  std::map<uint64_t, std::vector<DirectedSegment>> exits_;
};
