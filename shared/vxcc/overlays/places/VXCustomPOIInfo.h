#pragma once

#include <cstdint>
#include <string>

#include "shared/vxcc/items/animation/VXColor.h"

// One custom place of the custom place layer, passed by value across the flat
// interface. Every field has a defined start value, so a producer that sets only what
// it knows never hands the engine an indeterminate one.
struct VXCustomPOIInfo {
  double x = 0.0;  // Mercator, of the anchor point
  double y = 0.0;
  int32_t id = 0;
  // The current style's custom texture drawn when the place has no texture of its own.
  int32_t iconCode = -1;
  // A map place category whose icon is drawn on top unless noCategoryIcon is 1.
  int32_t categoryCode = -1;
  int32_t alternateIconCode = -1;
  VXColor color{1.0f, 1.0f, 1.0f, 1.0f};
  int32_t noCategoryIcon = 0;
  // Only places of class 3 or less take part in clustering.
  int32_t clusterClass = 0;
  // Shown while the integer part of the view's zoom is at least this.
  int32_t minZoom = 0;
  bool useAlternateIcon = false;
  bool inFront = false;
  // The pixel of the icon image, from its left and top edge, that stands on the position.
  int32_t anchorX = 0;
  int32_t anchorY = 0;
  uint32_t iconWidth = 32;
  uint32_t iconHeight = 32;
  std::string colorText;
  // 1: drawn with `texture`; any other value: with the style icon `iconCode`.
  int32_t ownTexture = 0;
  int32_t clusterGroup = 0;
  int32_t animationType = 0;  // 0 none, 1 drop, 2 pop
  int32_t animationEasing = 0;
  int32_t animationDuration = 0;
  std::string extraText;
  std::string imagePath;
  uint32_t texture = 0;
  uint32_t textureWidth = 0;  // points
  uint32_t textureHeight = 0;
  int32_t clusterLayer = 0;
  std::string labelText;
  VXColor labelColor{0.0f, 0.0f, 0.0f, 1.0f};
  VXColor labelOutlineColor{1.0f, 1.0f, 1.0f, 1.0f};
  int32_t labelStyleCode = 0;
  uint32_t labelIconWidth = 32;
  uint32_t labelIconHeight = 32;
  int32_t auxValue1 = 0;
  int32_t auxValue2 = 0;
  bool auxFlag = false;
};
