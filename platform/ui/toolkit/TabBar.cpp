/*
 * Keeps a list of items and one TabBarButton per item, rebuilt whenever the items change.
 * layoutSubviews splits the width equally among the buttons. Each button draws its icon and title,
 * tinted by its enabled and selected state. Selection compares item pointers. A tap goes to
 * tapHandler_ when one is set, which replaces the default behaviour of selecting the item and
 * telling the delegate. Items receive this bar as a weak host at rebuild time if the bar is
 * already owned by a shared_ptr, and otherwise when it moves to a window.
 */
#include "platform/ui/toolkit/TabBar.h"

#include <cairo.h>

#include <algorithm>

#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Drawing.h"
#include "platform/ui/toolkit/TextLayout.h"

namespace platform {

namespace {

constexpr Color kDefaultBarColor = rgb(247, 247, 247);
constexpr Color kUnselectedColor = rgb(146, 146, 146);
constexpr Color kHairlineColor = rgb(178, 178, 178);
constexpr double kTitleSize = 10;

}  // namespace

TabBarButton::TabBarButton(std::shared_ptr<TabBarItem> item) : item_(std::move(item)) {}

std::optional<std::string> TabBarButton::tappableTitle() const {
  if (!item_ || item_->title().empty()) {
    return std::nullopt;
  }
  return item_->title();
}

void TabBarButton::draw(cairo_t* cr, const Rect& bounds) {
  if (!item_) {
    return;
  }
  // Disabled takes precedence over selected.
  const Color color = !item_->isEnabled() ? withAlpha(kUnselectedColor, 0.5)
                      : isSelected()      ? tintColor()
                                          : kUnselectedColor;
  // The selected image is used only when the button is selected and that image is set.
  auto image = isSelected() && item_->selectedImage() ? item_->selectedImage() : item_->image();
  const bool hasTitle = !item_->title().empty();
  if (image && !image->isEmpty()) {
    const Size size = image->size();
    // With a title, the image is pinned 4 points from the top; without one, it is centred
    // vertically.
    const double top = hasTitle ? bounds.origin.y + 4 : bounds.origin.y + (bounds.size.height - size.height) / 2;
    drawImage(cr, *image, {{bounds.origin.x + (bounds.size.width - size.width) / 2, top}, size}, 1, color, true);
  }
  if (hasTitle) {
    TextLayout::Options options;
    options.width = bounds.size.width;
    options.numberOfLines = 1;
    options.alignment = TextAlignment::Center;
    const TextLayout title(item_->title(), Font::system(kTitleSize), options, cr);
    const double height = title.size().height;
    // The title's bottom edge sits 2 points above the button's bottom edge.
    title.draw(cr, {bounds.origin.x, bounds.origin.y + bounds.size.height - height - 2}, color);
  }
}

TabBar::TabBar() : TabBar(Rect{{0, 0}, {320, kHeight}}) {}

TabBar::TabBar(const Rect& frame) : View(frame) {
  // The bar stretches with the width and stays attached to the bottom of its superview.
  setAutoresizingMask(kAutoresizeFlexibleWidth | kAutoresizeFlexibleTopMargin);
}

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items) {
  items_ = std::move(items);
  // A selection that is not among the new items is cleared.
  if (selected_ && std::find(items_.begin(), items_.end(), selected_) == items_.end()) {
    selected_.reset();
  }
  rebuildButtons();
}

void TabBar::rebuildButtons() {
  for (const auto& button : buttons_) {
    button->removeFromSuperview();
  }
  buttons_.clear();
  for (std::size_t index = 0; index < items_.size(); ++index) {
    auto button = std::make_shared<TabBarButton>(items_[index]);
    // The callback captures the index rather than the item, and tapItem checks that index against
    // the current items.
    button->addAction(kControlEventTouchUpInside, [this, index](Control&) { tapItem(index); });
    button->setSelected(items_[index] == selected_);
    button->setEnabled(items_[index]->isEnabled());
    // shared_from_this throws when no shared_ptr owns the bar yet, so the expired test skips that
    // case; didMoveToWindow sets the host later.
    if (!weak_from_this().expired()) {
      items_[index]->setHost(std::weak_ptr<View>(shared_from_this()));
    }
    addSubview(button);
    buttons_.push_back(button);
  }
  setNeedsLayout();
  setNeedsDisplay();
}

void TabBar::didMoveToWindow() {
  // Items made before the bar had a shared handle learn their host now.
  for (const auto& item : items_) {
    item->setHost(std::weak_ptr<View>(shared_from_this()));
  }
}

void TabBar::setSelectedItem(std::shared_ptr<TabBarItem> item) {
  selected_ = std::move(item);
  for (const auto& button : buttons_) {
    button->setSelected(button->item() == selected_);
  }
  setNeedsDisplay();
}

void TabBar::setBarTintColor(std::optional<Color> color) {
  barTint_ = color;
  setNeedsDisplay();
}

Color TabBar::effectiveBarColor() const {
  return barTint_.value_or(kDefaultBarColor);
}

void TabBar::tapItem(std::size_t index) {
  if (index >= items_.size() || !items_[index]->isEnabled()) {
    return;
  }
  // Holding the strong reference keeps the bar alive through the handler and the delegate calls.
  auto self = weak_from_this().lock();
  if (tapHandler_) {
    // The copy keeps the handler alive even if the call replaces tapHandler_.
    auto handler = tapHandler_;
    handler(index);
    return;
  }
  auto item = items_[index];
  setSelectedItem(item);
  if (auto delegate = delegate_.lock()) {
    delegate->tabBarDidSelectItem(*this, *item);
  }
}

std::shared_ptr<TabBarButton> TabBar::buttonForItem(std::size_t index) const {
  return index < buttons_.size() ? buttons_[index] : nullptr;
}

Size TabBar::sizeThatFits(Size size) const {
  return {size.width, kHeight};
}

void TabBar::layoutSubviews() {
  for (const auto& button : buttons_) {
    // Enabled state is re-read from the items on each layout, since items can change it after the
    // buttons were built.
    button->setEnabled(button->item()->isEnabled());
  }
  if (buttons_.empty()) {
    return;
  }
  // For example, 320 points shared by 4 buttons gives 80 each, at x 0, 80, 160 and 240.
  const double width = bounds().size.width / static_cast<double>(buttons_.size());
  for (std::size_t index = 0; index < buttons_.size(); ++index) {
    buttons_[index]->setFrame({{width * static_cast<double>(index), 0}, {width, bounds().size.height}});
  }
}

void TabBar::draw(cairo_t* cr, const Rect& bounds) {
  fillRect(cr, bounds, effectiveBarColor());
  // A half-point hairline runs along the top edge.
  fillRect(cr, {bounds.origin, {bounds.size.width, 0.5}}, kHairlineColor);
}

}  // namespace platform
