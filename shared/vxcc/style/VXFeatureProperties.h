#pragma once

#include <array>

#include "shared/vxcc/base/text/GLColor.h"

// What a line or area of one code looks like at one zoom, taken from its record so
// that builders of many codes need no record lookups.
struct VXFeatureProperties {
  float width = 0.0f;
  float factor3D = 1.0f;
  float outlineWidth = 0.0f;
  float outlineFactor3D = 1.0f;
  GLColor fillColor{1.0f, 1.0f, 1.0f, 1.0f};
  GLColor outlineColor{1.0f, 1.0f, 1.0f, 1.0f};
  bool texture = false;

  friend bool operator==(const VXFeatureProperties&, const VXFeatureProperties&) = default;
};

// One entry per zoom 0 to 18.
using VXFeatureZoomTable = std::array<VXFeatureProperties, 19>;
