#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/items/labels/ClusterBadgeSink.h"

// The count badges of one cluster layer's clusters, collected during a frame and drawn one
// glyph at a time from the digit strip. The glyph table and colours outlive the frame; the
// badges do not.
class ClusterBadgeBatch : public ClusterBadgeSink {
 public:
  // The digits "0" to "9" at their own index, then "+".
  static constexpr int kGlyphCount = 11;
  static constexpr int kPlusGlyph = 10;
  // The strip's size in pixels.
  static constexpr float kStripWidth = 512.0f;
  static constexpr float kStripHeight = 64.0f;

  // A glyph's table index, or -1 for a character the strip does not hold.
  static int glyphIndex(char character);

  // The glyphs cut from the strip in table order.
  void fillGlyphTable();
  void addBadge(vec2<float> offset, std::string text, float scale) override;
  // Drops the frame's badges; the glyph table, texture and colours stay.
  void clearBadges();
  std::size_t badgeCount() const { return positions.size(); }

  uint32_t texture = 0;
  // Per glyph: left (0), top, width, bottom, in strip pixels.
  std::vector<std::array<float, 4>> glyphQuads;
  // Per glyph: left u, bottom v, right u, top v.
  std::vector<std::array<float, 4>> glyphTexRects;
  std::vector<vec2<float>> positions;
  std::vector<std::string> texts;
  std::vector<float> scales;
  GLColor textColour;
  GLColor haloColour;
};
