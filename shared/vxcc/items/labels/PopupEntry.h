#pragma once

#include <cstdint>
#include <string>

#include "shared/vxcc/base/text/GLColor.h"

// A name to show as a pop-up label at a map point; RoadLabels turns each entry of the frame
// into a label candidate.
struct PopupEntry {
  std::string name;
  float uMin = 0.0f;
  float uMax = 1.0f;
  float vMin = 0.0f;
  float vMax = 1.0f;
  // The style's key of the background image, looked up in the style texture table.
  int32_t styleKey = 0;
  GLColor textColor;
  GLColor haloColor;
  int16_t code = 0;
  int16_t fontIndex = 0;
};
