#pragma once

#include <cstdint>

#include "shared/vxcc/base/text/GLColor.h"

struct NavigationSettings;

// Sizes and colours of a crossing picture. Lengths are in geometry units, one unit being one
// pixel of the raster, which is 2 × width by 2 × height pixels.
struct VisualAdviceStyle {
  uint32_t width = 128;
  uint32_t height = 128;
  // The other streets.
  float streetWidth = 32.0f;
  // The approach and the street to take.
  float routeWidth = 38.4f;
  float routeLength = 81.92f;
  float approachLength = 106.6f;
  // Going straight on (route angle 90).
  float straightApproachLength = 106.6f;
  float straightRouteLength = 106.6f;
  float streetLength = 81.92f;
  // Outer radii of the U-turn bend and of the roundabout ring.
  float uturnRadius = 67.3f;
  float roundaboutRadius = 48.48f;
  float uturnExitLength = 26.64f;
  float uturnApproachLength = 133.25f;
  // The arrow head: its tip beyond the street end, the depth of its barbs behind it, the
  // barbs' full width and their length.
  float arrowTip = 33.28f;
  float arrowNotch = 11.97f;
  float arrowHeadWidth = 90.5f;
  float arrowBarb = 33.28f;
  // Per type, whether the picture is shifted vertically to fill the raster.
  bool centerRoundabout = false;
  bool centerCrossing = true;
  bool centerUturn = true;
  // The approach is recoloured when the route turns back within overlapAngle degrees of it.
  bool fadeOverlap = false;
  float overlapAngle = 0.0f;
  float overlapAlpha = 0.0f;
  GLColor allowedColor{0.5f, 0.5f, 0.5f, 1.0f};
  GLColor forbiddenColor{0.5f, 0.5f, 0.5f, 1.0f};
  // The approach, the route, the arrow and the ring.
  GLColor routeColor{1.0f, 1.0f, 1.0f, 1.0f};
  GLColor backgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
  // The factor the sizes were made for.
  float scale = 1.0f;

  // The defaults above times `factor`; width and height are 128 × factor as whole pixels.
  void setDefaults(float factor);
  // Multiplies the scale, width, height and every length by `factor`; width and height are
  // truncated to whole pixels.
  void applyScale(float factor);
  // The colours, sizes and flags of a map style's advice settings; the style's image width
  // and height are the whole raster, so they are halved.
  void setColors(const NavigationSettings& settings);
};

// A size as whole pixels: truncated, 0 for NaN and below, saturated at the 32-bit range.
uint32_t adviceSide(double value);
