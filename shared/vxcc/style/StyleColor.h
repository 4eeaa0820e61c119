#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/vxcc/base/text/GLColor.h"

// A colour as a style file writes it: the text is kept beside its parsed value, so
// the style can be written back or shown as given.
struct StyleColor {
  std::string text;
  GLColor value{1.0f, 1.0f, 1.0f, 1.0f};

  // White, the default of every record colour.
  StyleColor() = default;
  explicit StyleColor(const GLColor& initial) : value(initial) {}
  static StyleColor clear() { return StyleColor(GLColor{0.0f, 0.0f, 0.0f, 0.0f}); }

  // Stores the text and parses it; a text too short to parse keeps the previous value.
  void set(std::string_view colourText);

  friend bool operator==(const StyleColor&, const StyleColor&) = default;
};

// Six hexadecimal digits read as one 24-bit number (the world colours): 0xRRGGBB.
// Characters that are not digits count as 0; a text of fewer than six keeps `packed`.
void parsePackedColor(std::string_view text, uint32_t& packed);
