/*
 * Holds a bar of button item views, spreading them in equal slots across its width at a fixed
 * height and painting a tinted background with a hairline along the top. setItems swaps the item
 * views and asks for layout; layoutSubviews then centres each view in its slot. The default
 * constructor gives a 320-point-wide bar, and the autoresizing mask keeps it stretched to its
 * superview's width and pinned to the bottom.
 */
#include "platform/ui/toolkit/Toolbar.h"

#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Drawing.h"

namespace platform {

Toolbar::Toolbar() : Toolbar(Rect{{0, 0}, {320, kHeight}}) {}

Toolbar::Toolbar(const Rect& frame) : View(frame) {
  setAutoresizingMask(kAutoresizeFlexibleWidth | kAutoresizeFlexibleTopMargin);
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
  // The views of the old items are detached before the list is replaced, so items that are dropped
  // leave no views behind.
  for (const auto& view : itemViews_) {
    view->removeFromSuperview();
  }
  itemViews_.clear();
  items_ = std::move(items);
  for (const auto& item : items_) {
    auto view = item->view();
    addSubview(view);
    itemViews_.push_back(view);
  }
  setNeedsLayout();
}

void Toolbar::setBarTintColor(std::optional<Color> color) {
  barTint_ = color;
  setNeedsDisplay();
}

Size Toolbar::sizeThatFits(Size size) const {
  return {size.width, kHeight};
}

void Toolbar::layoutSubviews() {
  if (itemViews_.empty()) {
    return;
  }
  // Each view keeps its own size and is centred in its slot. For example, with a width of 320 and
  // 4 items each slot is 80 wide, so a 30-wide view at index 1 gets x = 80 × 1.5 − 15 = 105.
  const double slot = bounds().size.width / static_cast<double>(itemViews_.size());
  for (std::size_t index = 0; index < itemViews_.size(); ++index) {
    const Size size = itemViews_[index]->frame().size;
    itemViews_[index]->setFrame(
        {{slot * (static_cast<double>(index) + 0.5) - size.width / 2, (bounds().size.height - size.height) / 2}, size});
  }
}

void Toolbar::draw(cairo_t* cr, const Rect& bounds) {
  fillRect(cr, bounds, barTint_.value_or(rgb(247, 247, 247)));
  // A 0.5-point grey line along the top edge of the drawn area, painted over the fill.
  fillRect(cr, {bounds.origin, {bounds.size.width, 0.5}}, rgb(178, 178, 178));
}

}  // namespace platform
