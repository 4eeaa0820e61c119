#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/style/TextureRecord.h"

class TextureFont;

// One label candidate of a label pass: a text at a projected anchor, with the background
// image and colours it is drawn with. Made by the POI layout, the annotation pass, the curved
// names (as pop-ups) and the pop-up entries; placed by RoadLabels.
struct TextLabel {
  // A street name shown as a pop-up, with its marker square.
  static constexpr int32_t kPopupStreet = 0;
  // A POI or place name.
  static constexpr int32_t kPlaceName = 1;
  // A pop-up entry.
  static constexpr int32_t kPopupEntry = 2;
  // screenX and screenY of an anchor that failed the frustum test.
  static constexpr int32_t kOffScreen = -1000000;

  TextLabel() = default;
  // Measures the text with the font and fills the font's cap-height entry on first use. A
  // null font leaves the width 0 and the entry untouched: the label is placed without text.
  TextLabel(const TextureRecord& background, int16_t size, uint32_t markerTexture,
            int32_t fontIndex, std::string_view text, TextureFont* font, const GLColor& textColor,
            const GLColor& haloColor, int32_t kind, int32_t code, uint32_t lift);

  // The cap height (height of "T" + 1) of the label's font in pixels, 0 while unmeasured.
  int32_t capHeight() const;
  // Sets `width` from `text` in the font.
  void measure(TextureFont& font);

  std::string name;
  std::string text;
  float width = 0.0f;
  // Mercator x and the negated Mercator y.
  double anchorX = 0.0;
  double anchorY = 0.0;
  // Device pixels from the viewport centre; after placement the origin of the text.
  int32_t screenX = 0;
  int32_t screenY = 0;
  float elevation = 0.0f;
  int32_t kind = kPlaceName;
  // Road layer code or category code.
  int32_t code = 0;
  // Horizontal displacement (0 or negative) chosen by the last placement.
  int32_t shift = 0;
  // The style's background image; its name 0 for none.
  TextureRecord background;
  int16_t size = 0;
  uint32_t markerTexture = 0;
  // The font's id in the renderer's font map and its slot in the cap-height table.
  int32_t fontIndex = 0;
  float uMin = 0.0f;
  float vMin = 0.0f;
  float uMax = 1.0f;
  float vMax = 1.0f;
  GLColor textColor;
  GLColor haloColor;
  // Points below the anchor at which the label object centres the label.
  uint32_t lift = 0;
  bool abbreviated = false;
  bool shownBefore = false;
  // The cap height of a font whose index lies outside the shared table, measured for this
  // label alone.
  int32_t ownCapHeight = 0;
};
