#pragma once

#include <filesystem>
#include <string>

#include "platform/image/RGBAImage.h"

namespace guidegen {

// The map marker of an activity, a power of two so that the map makes a texture of it:
// a disc in the activity's colour with a white ring, over a pointer whose tip is the
// anchor pixel. Positions are pixel indices (column, row).
struct MarkerShape {
  static constexpr int kSize = 32;
  static constexpr int kDiscCentreX = 16;
  static constexpr int kDiscCentreY = 12;
  static constexpr int kDiscDiameter = 20;
  static constexpr int kRingWidth = 2;
  static constexpr int kAnchorX = 16;
  static constexpr int kAnchorY = 31;
};

// The marker in `colour` ("RRGGBB"), straight (not premultiplied) RGBA.
platform::RGBAImage markerImage(const std::string& colour);

// Writes markerImage(colour) as a PNG at `path`, creating its folder. Throws
// std::runtime_error when it cannot be written.
void writeMarkerImage(const std::filesystem::path& path, const std::string& colour);

}  // namespace guidegen
