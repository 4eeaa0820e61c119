#pragma once

#include <cstdint>
#include <string>

#include "shared/vxcc/overlays/places/VXCustomPOIInfo.h"

// A traffic-incident marker: its custom place record followed by the incident.
struct VXTrafficIncidentInfo : VXCustomPOIInfo {
  int32_t type = 0;  // the incident's type bit: 1, 2, 4, 8, 16, 32 or 64
  int32_t severity = 0;
  int32_t tileIndex = 0;
  // 0 and 0 when the source had none; readers then take the Mercator position.
  double longitude = 0.0;
  double latitude = 0.0;
  int32_t delay = 0;
  int32_t span = 0;
  bool blocker = false;
  std::string roadName;
  std::string infoText;
};
