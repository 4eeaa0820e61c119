#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "shared/vxcc/traffic/TrafficSegmentRecord.h"

// Encodes records as a traffic segment list. The list is delta coded, so the
// records must be sorted by tile and then by (segment index << 1 | direction), with
// non-negative ids; each needs buckets.size() == splits.size() + 1 and at most 127
// splits. Speeds are stored by their 4 km/h band (a speed of 4k + 2 comes back
// exactly). Answers nothing when a record breaks these rules.
std::optional<std::vector<uint8_t>> encodeTrafficSegmentList(
    const std::vector<TrafficSegmentRecord>& records);
