#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "shared/vxcc/base/GLColor.h"
#include "shared/vxcc/base/Vec2.h"
#include "shared/vxcc/base/geometry/BBox2.h"

// A road-number shield placed along a road, built with the road render tiles.
struct BadgeText {
  static constexpr std::size_t kMaxTextBytes = 7;
  static constexpr int kShieldColumns = 2;
  static constexpr int kShieldRows = 8;

  BadgeText();

  // Prepares the shield text from `reference` and picks the shield image by the road's
  // type and `roadClass`. Answers true when the badge is prepared and shown; a reference
  // that gives no text or more than seven bytes of it switches the badge off.
  static bool setRoadRef(BadgeText& badge, std::string_view reference, int roadClass, int value,
                         const GLColor& colour);

  // NUL-terminated; the last byte is always 0.
  std::array<char, 10> text{};
  bool enabled = false;
  bool prepared = false;
  int32_t shieldColumn = 0;
  int32_t shieldRow = 0;
  uint16_t roadType = 0;
  float texLeft = 0.0f;
  float texRight = 0.0f;
  float texTop = 0.0f;
  float texBottom = 0.0f;
  int32_t textureKey = 0;
  GLColor textColour;
  GLColor haloColour;
  // Mercator box of the road piece the badge belongs to.
  IntBox box;
  std::vector<vec2<int32_t>> pathPoints;
  std::vector<uint32_t> pathDistances;
  std::vector<vec2<int32_t>> placedPoints;
  IntBox textBox;
  char refFirst = 0;
  char refSecond = 0;
  vec2<int32_t> pathOrigin{0, 0};
  int16_t pointIndex = 0;
  int16_t layerCode = 0;
  int32_t measuredFontId = 0;
  float measuredDensity = 1.0f;
};
