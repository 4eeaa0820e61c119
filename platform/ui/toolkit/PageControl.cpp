/*
 * Draws one dot per page, centred in the bounds, and turns a tap into a one-page step. The setters
 * keep the page count and the current page clamped against each other, and every change asks for a
 * redraw. draw reads its colours through the effective getters, so an explicit colour wins over
 * the shared appearance, which wins over a built-in default.
 */
#include "platform/ui/toolkit/PageControl.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/toolkit/Appearance.h"
#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Drawing.h"
#include "platform/ui/toolkit/Touch.h"

namespace platform {

namespace {

constexpr double kDotDiameter = 7;
constexpr double kDotSpacing = 16;

}  // namespace

PageControl::PageControl() : PageControl(Rect{{0, 0}, {320, kHeight}}) {}

PageControl::PageControl(const Rect& frame) : Control(frame) {}

void PageControl::setNumberOfPages(int pages) {
  pages_ = std::max(0, pages);
  // Re-clamps the current page so it stays valid when the count shrinks; with zero pages it
  // becomes 0.
  current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
  setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
  current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
  setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool hides) {
  hidesForSinglePage_ = hides;
  setNeedsDisplay();
}

void PageControl::setPageIndicatorTintColor(std::optional<Color> color) {
  indicator_ = color;
  setNeedsDisplay();
}

void PageControl::setCurrentPageIndicatorTintColor(std::optional<Color> color) {
  currentIndicator_ = color;
  setNeedsDisplay();
}

Color PageControl::effectivePageIndicatorTintColor() const {
  if (indicator_) {
    return *indicator_;
  }
  return Appearance::shared().pageIndicatorTintColor().value_or(Color{1, 1, 1, 0.2});
}

Color PageControl::effectiveCurrentPageIndicatorTintColor() const {
  if (currentIndicator_) {
    return *currentIndicator_;
  }
  return Appearance::shared().currentPageIndicatorTintColor().value_or(whiteColor());
}

Point PageControl::dotCenter(int page) const {
  // The row's width from the first centre to the last, centred in the bounds: with 5 pages in a
  // 320-point width the row is 64 wide, so the dots sit at x 128, 144, 160, 176 and 192.
  const double width = kDotSpacing * static_cast<double>(std::max(0, pages_ - 1));
  const Rect& box = bounds();
  return {box.origin.x + (box.size.width - width) / 2 + kDotSpacing * page, box.origin.y + box.size.height / 2};
}

void PageControl::draw(cairo_t* cr, const Rect& bounds) {
  // The appearance background is filled even when the dots are hidden below.
  if (const auto& background = Appearance::shared().pageControlBackgroundColor()) {
    fillRect(cr, bounds, *background);
  }
  if (pages_ == 0 || (hidesForSinglePage_ && pages_ == 1)) {
    return;
  }
  for (int page = 0; page < pages_; ++page) {
    const Point center = dotCenter(page);
    setSourceColor(cr, page == current_ ? effectiveCurrentPageIndicatorTintColor() : effectivePageIndicatorTintColor());
    cairo_arc(cr, center.x, center.y, kDotDiameter / 2, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

void PageControl::touchesEnded(const TouchSet& touches, const TouchEvent& event) {
  Control::touchesEnded(touches, event);
  if (!isEnabled() || pages_ == 0) {
    return;
  }
  const Point at = touches.front()->locationInView(this);
  if (!pointInside(at)) {
    return;
  }
  const int before = current_;
  // At the first or last page the clamp undoes the step, current_ stays the same and no value
  // change is sent.
  setCurrentPage(at.x < dotCenter(current_).x ? current_ - 1 : current_ + 1);
  if (current_ != before) {
    sendActions(kControlEventValueChanged);
  }
}

}  // namespace platform
