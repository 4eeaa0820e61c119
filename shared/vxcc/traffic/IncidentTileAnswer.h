#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "shared/vxcc/traffic/Incident.h"

// A whole incident tile answer: its status as decodeTrafficTileAnswer gives it, and a payload
// cut inside its header or incidents fails. The outputs are written only when it is done.
int32_t parseIncidentTileResponse(std::span<const uint8_t> body, std::vector<Incident>& incidents,
                                  int32_t& timestamp, int32_t& header);
