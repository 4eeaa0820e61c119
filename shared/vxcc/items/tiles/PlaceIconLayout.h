#pragma once

#include <cstdint>
#include <unordered_set>

#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/items/texts/LabelGeometry.h"
#include "shared/vxcc/items/labels/IconQuadSink.h"

class ClusterBadgeSink;
class TextureFont;
struct LabelRTree;
struct VXViewState;

// The icon of one place category, as its style record gives it.
struct PlaceIcon {
  int32_t textureId = 0;
  LabelGeometry::TextureRect texRect{0.0f, 1.0f, 0.0f, 1.0f};
  // In atlas pixels.
  float width = 32.0f;
  float height = 32.0f;
  float atlasScale = 1.0f;
  // A tinted layer drawn over a black base from the texture id + 1000.
  bool secondLayer = false;
  GLColor colour;
};

// The plate of a cluster's count badge, and where and how large its count is drawn.
struct ClusterBadgePlate {
  // 0 draws no plate.
  int32_t textureId = 0;
  LabelGeometry::TextureRect texRect{0.0f, 1.0f, 0.0f, 1.0f};
  // Screen points.
  float width = 0.0f;
  float height = 0.0f;
  // The count's offset from the icon position, in screen points, and its height.
  float textOffsetX = 0.0f;
  float textOffsetY = 0.0f;
  float textSize = 0.0f;
};

// Mercator positions placed by one run of the icon layout, packed x then y.
using PlacedPositions = std::unordered_set<uint64_t>;

inline uint64_t placedPositionKey(int32_t x, int32_t y) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}

// What one frame's icon layout reads and writes besides the records it lays out.
struct PlaceIconLayoutContext {
  const VXViewState* view = nullptr;
  bool view3D = false;
  // The style's detail level: below 2 a two-layer icon gets its black base.
  int detail = 0;
  LabelRTree* labelIndex = nullptr;
  // Placed by the previous run, and filled by this one.
  const PlacedPositions* previousPositions = nullptr;
  PlacedPositions* placedPositions = nullptr;
  IconQuadSink* mainIcons = nullptr;
  IconQuadSink* secondIcons = nullptr;
  // The cluster badge plate; null draws no plate.
  const ClusterBadgePlate* badgePlate = nullptr;
  // Counts drawn from the digit strip go here; when null they come back as labels measured
  // with countFont, which, when null too, drops them.
  ClusterBadgeSink* digitBadges = nullptr;
  TextureFont* countFont = nullptr;
  int32_t countFontId = 0;
  GLColor countTextColour;
  GLColor countHaloColour;
};
