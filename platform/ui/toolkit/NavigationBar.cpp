/*
 * Keeps a stack of navigation items and rebuilds its subviews in layoutSubviews from the top item.
 * These are a left button or a lazily made back button, a right button, and either the item's
 * title view or a shared title label. Items get the bar as host through adopt, which needs the bar
 * to be owned by a shared_ptr. So setItems adopts only when it is, and didMoveToWindow adopts
 * again. The title label's styling is refreshed from effectiveTitleAttributes on every layout.
 */
#include "platform/ui/toolkit/NavigationBar.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/toolkit/BackChevron.h"
#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Drawing.h"

namespace platform {

namespace {

constexpr double kSideMargin = 8;
constexpr double kTitleGap = 8;
constexpr Color kDefaultBarColor = rgb(247, 247, 247);
constexpr Color kHairlineColor = rgb(178, 178, 178);

}  // namespace

NavigationBar::NavigationBar() : NavigationBar(Rect{{0, 0}, {320, kHeight}}) {}

NavigationBar::NavigationBar(const Rect& frame) : View(frame), titleLabel_(std::make_shared<Label>()) {
  titleLabel_->setTextAlignment(TextAlignment::Center);
  addSubview(titleLabel_);
  setAutoresizingMask(kAutoresizeFlexibleWidth);
}

void NavigationBar::adopt(const std::shared_ptr<NavigationItem>& item) {
  if (item) {
    // shared_from_this needs an owning shared_ptr, which is why setItems checks weak_from_this
    // before calling this.
    item->setHost(std::weak_ptr<View>(shared_from_this()));
  }
}

void NavigationBar::didMoveToWindow() {
  for (const auto& item : items_) {
    adopt(item);
  }
}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items) {
  items_ = std::move(items);
  // Before the bar is owned by a shared_ptr, adoption waits for didMoveToWindow.
  if (!weak_from_this().expired()) {
    for (const auto& item : items_) {
      adopt(item);
    }
  }
  setNeedsLayout();
  setNeedsDisplay();
}

void NavigationBar::pushItem(std::shared_ptr<NavigationItem> item) {
  // Push and pop go through a copy so that setItems does the adoption and invalidation.
  auto items = items_;
  items.push_back(std::move(item));
  setItems(std::move(items));
}

void NavigationBar::popItem() {
  if (!items_.empty()) {
    auto items = items_;
    items.pop_back();
    setItems(std::move(items));
  }
}

std::shared_ptr<NavigationItem> NavigationBar::topItem() const {
  return items_.empty() ? nullptr : items_.back();
}

std::shared_ptr<NavigationItem> NavigationBar::backItem() const {
  return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void NavigationBar::setBarTintColor(std::optional<Color> color) {
  barTint_ = color;
  setNeedsDisplay();
}

void NavigationBar::setTranslucent(bool translucent) {
  translucent_ = translucent;
  setNeedsDisplay();
  // The parent lays out again because translucency decides whether the navigation controller's
  // content starts below the bar.
  if (auto* parent = superview()) {
    parent->setNeedsLayout();
  }
}

void NavigationBar::setTitleTextAttributes(TitleAttributes attributes) {
  titleAttributes_ = std::move(attributes);
  setNeedsLayout();
}

Color NavigationBar::effectiveBarColor() const {
  return barTint_.value_or(kDefaultBarColor);
}

TitleAttributes NavigationBar::effectiveTitleAttributes() const {
  const TitleAttributes& shared = Appearance::shared().navigationBarTitleAttributes();
  TitleAttributes result;
  // Each attribute falls back on its own: one set on the bar wins over the shared appearance, and
  // any left unset get the label defaults during layout.
  result.font = titleAttributes_.font ? titleAttributes_.font : shared.font;
  result.color = titleAttributes_.color ? titleAttributes_.color : shared.color;
  result.shadowColor = titleAttributes_.shadowColor ? titleAttributes_.shadowColor : shared.shadowColor;
  result.shadowOffset = titleAttributes_.shadowOffset ? titleAttributes_.shadowOffset : shared.shadowOffset;
  return result;
}

std::string NavigationBar::backTitle() const {
  const auto previous = backItem();
  if (!previous) {
    return {};
  }
  if (previous->backBarButtonItem() && !previous->backBarButtonItem()->title().empty()) {
    return previous->backBarButtonItem()->title();
  }
  if (!previous->title().empty()) {
    return previous->title();
  }
  // "Back" is used when neither the previous item's back button nor the item itself has a title.
  return "Back";
}

std::shared_ptr<Button> NavigationBar::backButton() const {
  // Returns the button only while it sits in this bar and is visible, so a back button removed
  // when the top item gained a left button is not reported.
  if (backButton_ && backButton_->superview() == this && !backButton_->isHidden()) {
    return backButton_;
  }
  return nullptr;
}

Size NavigationBar::sizeThatFits(Size size) const {
  return {size.width, kHeight};
}

void NavigationBar::layoutSubviews() {
  const auto top = topItem();
  std::vector<std::shared_ptr<View>> wanted;
  std::shared_ptr<View> left;
  std::shared_ptr<View> right;
  if (top && top->leftBarButtonItem()) {
    left = top->leftBarButtonItem()->view();
  } else if (top && items_.size() > 1 && !top->hidesBackButton()) {
    // The back button is made once and reused; its title and width are refreshed on each layout.
    if (!backButton_) {
      backButton_ = std::make_shared<Button>(Button::Type::System);
      backButton_->setImage(backChevronImage());
      backButton_->setTitleEdgeInsets({0, 6, 0, 0});
      backButton_->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
      backButton_->addAction(kControlEventTouchUpInside, [this](Control&) {
        if (backAction_) {
          // The action is copied before it runs so that it survives if the call replaces
          // backAction_.
          auto action = backAction_;
          action();
        }
      });
    }
    backButton_->titleLabel().setFont(Font::system(17));
    backButton_->setTitle(backTitle());
    const Size size = backButton_->sizeThatFits({});
    // The width adds 6 points for the title inset and is capped at a third of the bar.
    backButton_->setFrame({{0, 0}, {std::min(size.width + 6, bounds().size.width / 3), kHeight}});
    left = backButton_;
  }
  if (top && top->rightBarButtonItem()) {
    right = top->rightBarButtonItem()->view();
  }
  if (left) {
    wanted.push_back(left);
  }
  if (right) {
    wanted.push_back(right);
  }
  std::shared_ptr<View> titleView = top ? top->titleView() : nullptr;
  if (titleView) {
    wanted.push_back(titleView);
  }
  // Views from the previous layout that are no longer wanted are removed, but only if they are
  // still attached to this bar.
  for (const auto& view : itemViews_) {
    if (std::find(wanted.begin(), wanted.end(), view) == wanted.end() && view->superview() == this) {
      view->removeFromSuperview();
    }
  }
  for (const auto& view : wanted) {
    if (view->superview() != this) {
      addSubview(view);
    }
  }
  itemViews_ = wanted;

  const double width = bounds().size.width;
  double leftEdge = kSideMargin;
  double rightEdge = width - kSideMargin;
  if (left) {
    const Size size = left->frame().size;
    left->setFrame({{left == backButton_ ? kSideMargin : kSideMargin, (kHeight - size.height) / 2}, size});
    leftEdge = kSideMargin + size.width + kTitleGap;
  }
  if (right) {
    const Size size = right->frame().size;
    right->setFrame({{width - kSideMargin - size.width, (kHeight - size.height) / 2}, size});
    rightEdge = width - kSideMargin - size.width - kTitleGap;
  }
  // The title stays centred on the bar, as wide as the buttons on both sides leave.
  const double halfRoom = std::max(0.0, std::min(width / 2 - leftEdge, rightEdge - width / 2));
  if (titleView) {
    const Size size = titleView->frame().size;
    // A title view keeps its own size and is centred, without regard to the room the buttons
    // leave.
    titleView->setFrame({{(width - size.width) / 2, (kHeight - size.height) / 2}, size});
    titleLabel_->setHidden(true);
    return;
  }
  const TitleAttributes attributes = effectiveTitleAttributes();
  titleLabel_->setHidden(false);
  titleLabel_->setText(top ? top->title() : "");
  titleLabel_->setFont(attributes.font.value_or(Font::boldSystem(17)));
  titleLabel_->setTextColor(attributes.color.value_or(blackColor()));
  titleLabel_->setShadowColor(attributes.shadowColor);
  titleLabel_->setShadowOffset(attributes.shadowOffset.value_or(Size{0, -1}));
  titleLabel_->setFrame({{width / 2 - halfRoom, 0}, {2 * halfRoom, kHeight}});
}

void NavigationBar::draw(cairo_t* cr, const Rect& bounds) {
  fillRect(cr, bounds, effectiveBarColor());
  // A half-point hairline runs along the bottom edge, drawn over the fill.
  fillRect(cr, {{bounds.origin.x, bounds.origin.y + bounds.size.height - 0.5}, {bounds.size.width, 0.5}},
           kHairlineColor);
}

}  // namespace platform
