#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "shared/vxcc/traffic/TrafficSegmentRecord.h"
#include "tools/mapc/traffic/TrafficRoads.h"

namespace mapc {

// The flow answer levels: level 1 carries road levels 1 and 2, level 3 levels 3 to 5.
int32_t flowLevelOf(int32_t roadLevel);

// One traffic situation of the flow answers.
struct FlowSituation {
  char name = 'a';
  int32_t timestamp = 0;
  // Segment indices (into TrafficRoads::segments) closed in both directions.
  std::set<std::size_t> closed;
};

// The flow records of one road tile in a situation, sorted as the segment list wants
// them: one per direction a car may drive each drivable segment. Buckets and speeds come
// from a rule seeded by the situation, tile, segment and direction (MAPPING.md,
// "Traffic"); split positions are multiples of 1/256, so they travel exactly.
std::vector<TrafficSegmentRecord> flowRecords(const TrafficRoads& roads, int32_t tileId,
                                              const FlowSituation& situation);

// The speed the engine keeps for a record: 1 when any piece is closed.
int32_t storedSpeed(const TrafficSegmentRecord& record);

// The bucket a record is counted under: 0 when any piece is closed, else its slowest piece
// with data, 255 when no piece has data.
int32_t countedBucket(const TrafficSegmentRecord& record);

}  // namespace mapc
