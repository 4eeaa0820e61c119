/*
 * Keeps a bar item's title, image, style, enabled state and tint, and shows them either through a
 * caller's custom view or through a system button that view makes on first use. Each setter stores
 * the value and calls refresh, which copies everything onto the button, if one exists, and asks
 * the containing bar to lay out again.
 */
#include "platform/ui/toolkit/BarButtonItem.h"

#include "platform/ui/toolkit/Button.h"

namespace platform {

BarButtonItem::BarButtonItem(std::string title, BarButtonItemStyle style, Action action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(std::shared_ptr<const Image> image, BarButtonItemStyle style, Action action)
    : style_(style), image_(std::move(image)), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(std::shared_ptr<View> customView) : customView_(std::move(customView)) {}

void BarButtonItem::setTitle(std::string title) {
  title_ = std::move(title);
  refresh();
}

void BarButtonItem::setStyle(BarButtonItemStyle style) {
  style_ = style;
  refresh();
}

void BarButtonItem::setEnabled(bool enabled) {
  enabled_ = enabled;
  refresh();
}

void BarButtonItem::setTintColor(std::optional<Color> tint) {
  tint_ = tint;
  refresh();
}

std::shared_ptr<View> BarButtonItem::view() {
  if (customView_) {
    return customView_;
  }
  if (!button_) {
    button_ = std::make_shared<Button>(Button::Type::System);
    // The button's handler captures only a weak reference, since the item owns the button;
    // weak_from_this is empty unless the item is owned by a shared_ptr, and then taps do nothing.
    std::weak_ptr<BarButtonItem> weak = weak_from_this();
    button_->addAction(kControlEventTouchUpInside, [weak](Control&) {
      if (auto item = weak.lock()) {
        item->trigger();
      }
    });
    refresh();
  }
  return button_;
}

void BarButtonItem::trigger() {
  if (enabled_ && action_) {
    // Keeps the item alive and copies the action, so the action may replace action_ or release the
    // item's last owner while it runs.
    auto self = weak_from_this().lock();
    auto action = action_;
    action(*this);
  }
}

void BarButtonItem::refresh() {
  if (customView_) {
    customView_->setNeedsDisplay();
    if (auto* bar = customView_->superview()) {
      bar->setNeedsLayout();
    }
    return;
  }
  if (!button_) {
    return;
  }
  // An empty title clears the button's title; an image left in automatic mode is drawn as a
  // template so it follows the tint.
  button_->setTitle(title_.empty() ? std::nullopt : std::optional<std::string>(title_));
  button_->setImage(image_ ? image_->withRenderingMode(image_->renderingMode() == ImageRenderingMode::Automatic
                                                           ? ImageRenderingMode::AlwaysTemplate
                                                           : image_->renderingMode())
                           : nullptr);
  button_->titleLabel().setFont(style_ == BarButtonItemStyle::Done ? Font::boldSystem(17) : Font::system(17));
  button_->setEnabled(enabled_);
  button_->setTintColor(tint_);
  // Resizes the button to its new content before the bar lays it out.
  button_->sizeToFit();
  if (auto* bar = button_->superview()) {
    bar->setNeedsLayout();
  }
}

}  // namespace platform
