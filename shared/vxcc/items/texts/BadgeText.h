#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/items/pipeline/ItemBox.h"
#include "shared/vxcc/items/texts/PlacedBadge.h"

struct LabelRTree;
struct VXViewState;

// A road-number shield placed along a road: its number, the cell of its shield image and
// the piece of road it belongs to. Built with the road render tiles; the badge passes
// measure and place it.
struct BadgeText {
  BadgeText();

  // Prepares the shield text and image from a road reference: false (and the badge
  // switched off) when the reference gives no number or one of more than 7 bytes. A badge
  // already prepared answers true and keeps what it has.
  bool setRoadRef(std::string_view reference, int roadClass, int32_t value, const GLColor& colour);

  // The shield's size in screen points (at least 24 × 24 around the measured number) and
  // in Mercator units with a 6-point margin.
  struct ShieldSize {
    float width = 0.0f;
    float height = 0.0f;
    float mercatorWidth = 0.0f;
    float mercatorHeight = 0.0f;
  };
  ShieldSize shieldSize(const VXViewState& view) const;

  // Tries a copy of the badge every `step` along the stretch from point `firstIndex` to
  // `lastIndex` of its own path, the first `start` past the first point. A copy is kept when
  // no place of `placed` with the same code lies within the squared grid distance
  // `sameCodeMin` of it (`otherCodeMin` for other codes) and its box of boxWidth ×
  // boxHeight (Mercator, turned with the view) meets no box of the tree; kept copies go to
  // `placed`, `placedPoints` and the tree. `offset` moves the path's points to Mercator;
  // unitX and unitY are the grid's cell sizes. A step or unit that is not a positive finite
  // number places nothing; indices past the path are limited to it.
  void placeAlongPath(int firstIndex, int lastIndex, float step, float start,
                      const VXViewState& view, LabelRTree* tree, vec2<int32_t> offset,
                      std::vector<PlacedBadge>& placed, int32_t code, float unitX, float unitY,
                      int32_t sameCodeMin, int32_t otherCodeMin, float boxWidth, float boxHeight);

  // NUL-terminated, at most 7 bytes; the last byte is always 0.
  std::array<char, 10> text{};
  bool enabled = false;
  bool prepared = false;
  int32_t shieldColumn = 0;
  int32_t shieldRow = 0;
  uint16_t roadType = 0;
  // The country of the road; picks the shield family.
  uint16_t countryIndex = 0;
  float texLeft = 0.0f;
  float texRight = 0.0f;
  float texTop = 0.0f;
  float texBottom = 0.0f;
  int32_t textureKey = 0;
  GLColor textColour;
  GLColor haloColour;
  ItemBox box;
  // Relative to `pathOrigin`, with their whole-unit distances from the first point.
  std::vector<vec2<int32_t>> pathPoints;
  std::vector<uint32_t> pathDistances;
  std::vector<vec2<int32_t>> placedPoints;
  ItemBox textBox;
  char refFirst = 0;
  char refSecond = 0;
  vec2<int32_t> pathOrigin{0, 0};
  int16_t pointIndex = 0;
  int16_t layerCode = 0;
  int32_t measuredFontId = 0;
  float measuredDensity = 1.0f;
};
