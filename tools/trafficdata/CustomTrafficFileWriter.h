#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/traffic/Incident.h"

// One flow line of a custom traffic file: a segment's single speed bucket and speed.
struct CustomFlowLine {
  int32_t tileId = 0;
  int32_t segmentIndex = 0;
  int32_t direction = 0;
  int32_t bucket = 0;
  int32_t speed = 0;
};

// A custom traffic file: the flow lines, then each incident line followed by its
// segment lines. An incident's road name and description must be single words (the
// reader takes a field up to white space); its type bit goes out as the type number.
std::string writeCustomTrafficFile(const std::vector<CustomFlowLine>& flows,
                                   const std::vector<Incident>& incidents);
