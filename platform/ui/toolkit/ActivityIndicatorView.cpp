/*
 * The constructor sizes the spinner from its style and leaves it hidden and non-interactive; start
 * and stop set the animating flag and visibility, and draw paints twelve spokes in the set colour
 * or the style's default.
 */
#include "platform/ui/toolkit/ActivityIndicatorView.h"

#include <cairo.h>

#include <cmath>

#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Drawing.h"
#include "platform/ui/toolkit/GeometryFunctions.h"

namespace platform {

ActivityIndicatorView::ActivityIndicatorView(Style style) : style_(style) {
  // sizeThatFits ignores its argument: 20 by 20 points, or 37 by 37 for WhiteLarge.
  const Size size = sizeThatFits({});
  setFrame({{0, 0}, size});
  setHidden(true);
  setUserInteractionEnabled(false);
}

void ActivityIndicatorView::startAnimating() {
  animating_ = true;
  setHidden(false);
  setNeedsDisplay();
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) {
    setHidden(true);
  }
  setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // Turning the flag off does not show a stopped spinner; only startAnimating unhides it.
  if (hides && !animating_) {
    setHidden(true);
  }
}

void ActivityIndicatorView::setColor(std::optional<Color> color) {
  color_ = color;
  setNeedsDisplay();
}

Size ActivityIndicatorView::sizeThatFits(Size) const {
  return style_ == Style::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::draw(cairo_t* cr, const Rect& bounds) {
  const Color color = color_.value_or(style_ == Style::Gray ? greyColor() : whiteColor());
  const double radius = std::min(bounds.size.width, bounds.size.height) / 2;
  const Point center = rectCenter(bounds);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, radius / 4.5);
  // Twelve spokes fading round the circle.
  for (int spoke = 0; spoke < 12; ++spoke) {
    const double angle = spoke * M_PI / 6;
    // Opacity climbs linearly from a quarter at spoke 0 to full at spoke 11; spoke 5 gets 0.25 +
    // 0.75 × 5/11 ≈ 0.59 of the colour's alpha.
    setSourceColor(cr, withAlpha(color, color.alpha * (0.25 + 0.75 * spoke / 11.0)));
    // Spokes run from 45% to 90% of the radius: in a 20-point square the radius is 10, so each
    // runs 4.5 to 9 points out, with a line about 2.2 wide.
    cairo_move_to(cr, center.x + std::cos(angle) * radius * 0.45, center.y + std::sin(angle) * radius * 0.45);
    cairo_line_to(cr, center.x + std::cos(angle) * radius * 0.9, center.y + std::sin(angle) * radius * 0.9);
    cairo_stroke(cr);
  }
}

}  // namespace platform
