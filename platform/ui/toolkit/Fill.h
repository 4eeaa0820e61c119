#pragma once

#include <memory>
#include <variant>

#include "platform/ui/Color.h"
#include "platform/ui/toolkit/Image.h"

namespace platform {

// A colour made of a picture tiled from the view's origin.
struct PatternColor {
  std::shared_ptr<const Image> image;
  bool operator==(const PatternColor&) const = default;
};

// What a view's background is painted with: a plain colour or a pattern.
using Fill = std::variant<Color, PatternColor>;

// True when the fill paints nothing.
inline bool isClearFill(const Fill& fill) {
  if (const auto* color = std::get_if<Color>(&fill)) {
    return color->alpha <= 0;
  }
  const auto& pattern = std::get<PatternColor>(fill);
  return !pattern.image || pattern.image->isEmpty();
}

}  // namespace platform
