#pragma once

#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/toolkit/Font.h"

namespace platform {

// How a bar title is drawn; unset fields keep the bar's own defaults.
struct TitleAttributes {
  std::optional<Font> font;
  std::optional<Color> color;
  std::optional<Color> shadowColor;
  std::optional<Size> shadowOffset;
  bool operator==(const TitleAttributes&) const = default;
};

// The look every navigation bar and page control takes unless told otherwise. Bars and
// page controls read it when they draw, so a change also reaches those already on screen.
class Appearance {
 public:
  static Appearance& shared();

  const TitleAttributes& navigationBarTitleAttributes() const { return titleAttributes_; }
  void setNavigationBarTitleAttributes(TitleAttributes attributes);

  const std::optional<Color>& pageIndicatorTintColor() const { return pageIndicator_; }
  void setPageIndicatorTintColor(std::optional<Color> color);
  const std::optional<Color>& currentPageIndicatorTintColor() const { return currentPageIndicator_; }
  void setCurrentPageIndicatorTintColor(std::optional<Color> color);
  const std::optional<Color>& pageControlBackgroundColor() const { return pageControlBackground_; }
  void setPageControlBackgroundColor(std::optional<Color> color);

  // Back to nothing set (tests).
  void reset();

 private:
  void changed();

  TitleAttributes titleAttributes_;
  std::optional<Color> pageIndicator_;
  std::optional<Color> currentPageIndicator_;
  std::optional<Color> pageControlBackground_;
};

}  // namespace platform
