#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "shared/vxcc/traffic/Incident.h"

// An incident tile answer holding `incidents` in their order. The type bit goes out as
// its type number (trafficClassIndex), the three decimals as millionths (negative values
// as 0) and x, y, id and the aux numbers as unsigned 32-bit varints; `closed`, `tileId`
// and `delayFactor` are not carried. Each incident's segments need the order and limits
// of encodeTrafficSegmentList; answers nothing when they break them.
std::optional<std::vector<uint8_t>> encodeIncidentAnswer(int32_t timestamp,
                                                const std::vector<Incident>& incidents,
                                                int32_t headerValue = 0);
