#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "shared/vxcc/traffic/TrafficSegmentRecord.h"

// A flow tile answer holding `records` as its segment list (see
// encodeTrafficSegmentList for the order and limits the records must keep). Answers
// nothing when a record breaks them.
std::optional<std::vector<uint8_t>> encodeFlowAnswer(int32_t timestamp,
                                            const std::vector<TrafficSegmentRecord>& records,
                                            int32_t headerValue = 0);
