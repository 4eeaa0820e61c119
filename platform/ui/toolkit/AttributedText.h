#pragma once

#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/toolkit/Font.h"

namespace platform {

// What a whole text is drawn with; what is not set falls back to the label's own font and
// colour. A stroke width is a percentage of the font size: positive draws only the
// outline, negative fills the glyphs and draws the outline over them, 0 only fills. The
// stroke colour falls back to the foreground colour.
struct TextAttributes {
  std::optional<Font> font;
  std::optional<Color> foregroundColor;
  double strokeWidth = 0;
  std::optional<Color> strokeColor;

  bool operator==(const TextAttributes&) const = default;
};

struct AttributedText {
  std::string text;
  TextAttributes attributes;

  bool operator==(const AttributedText&) const = default;
};

}  // namespace platform
