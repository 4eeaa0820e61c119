#pragma once

#include <cstdint>
#include <string>

#include "shared/vxcc/base/text/GLColor.h"

// The colours of visual advice images for one country and street type, as the application
// sets them through the flat interface. Channels are 0 to 1.
struct VXAdvisorColor {
  GLColor allowedStreetColor;
  GLColor forbiddenStreetColor;
  GLColor routeStreetColor;
  GLColor backgroundColor;
  std::string countryCode;
  int32_t streetType = 0;
};

// The four colours of a crossing picture, in the order of VXAdvisorColor.
struct VisualAdviceColors {
  GLColor allowed;
  GLColor forbidden;
  GLColor route;
  GLColor background;

  friend bool operator==(const VisualAdviceColors&, const VisualAdviceColors&) = default;
};
