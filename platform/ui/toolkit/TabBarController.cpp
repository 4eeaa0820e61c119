/*
 * Holds a list of child controllers, one selected index and a tab bar whose taps are routed back
 * here through `tapped`. The selected child's view is placed at subview index 0 of the container,
 * below the bar, and is the only child reported for appearance. Changing the list or the selection
 * follows one order: begin the old child's disappearance, swap `shownView_`, begin the new child's
 * appearance, end both transitions together on a later turn, then re-place the bar. Only the tap
 * path consults the delegate.
 */
#include "platform/ui/toolkit/TabBarController.h"

#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/View.h"

namespace platform {

TabBarController::TabBarController() : tabBar_(std::make_shared<TabBar>()) {
  // Taps on the bar come here instead of selecting on the bar itself, so the delegate can veto
  // them.
  tabBar_->setTapHandler([this](std::size_t index) { tapped(index); });
}

void TabBarController::loadView() {
  auto container = std::make_shared<View>(Screen::main().bounds());
  container->setAutoresizingMask(kAutoresizeFlexibleWidth | kAutoresizeFlexibleHeight);
  container->addSubview(tabBar_);
  setView(container);
  if (auto selected = selectedViewController()) {
    shownView_ = selected->view();
    // Index 0 keeps the child's view under the tab bar added just above.
    container->insertSubview(shownView_, 0);
  }
  layoutTabBar();
}

std::vector<std::shared_ptr<ViewController>> TabBarController::childrenForAppearance() const {
  if (auto selected = selectedViewController()) {
    return {selected};
  }
  return {};
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
  // Taken before `tabs_` is cleared, so this is the controller that was showing.
  auto previous = selectedViewController();
  for (const auto& old : tabs_) {
    old->removeFromParent();
  }
  tabs_.clear();
  std::vector<std::shared_ptr<TabBarItem>> items;
  for (auto& controller : controllers) {
    if (!controller) {
      continue;
    }
    addChild(controller);
    items.push_back(controller->tabBarItem());
    tabs_.push_back(std::move(controller));
  }
  tabBar_->setItems(std::move(items));
  // Selection resets to the first tab whenever the list is replaced; with an empty list index 0 is
  // out of range and `selectedViewController` yields null.
  selected_ = 0;
  const bool onScreen = isOnScreen();
  if (onScreen && previous) {
    previous->beginAppearanceTransition(false, false);
  }
  if (isViewLoaded()) {
    if (shownView_) {
      shownView_->removeFromSuperview();
      shownView_.reset();
    }
    if (auto selected = selectedViewController()) {
      shownView_ = selected->view();
      shownView_->setFrame(view()->bounds());
      view()->insertSubview(shownView_, 0);
    }
  }
  auto next = selectedViewController();
  tabBar_->setSelectedItem(next ? next->tabBarItem() : nullptr);
  if (onScreen && next) {
    next->beginAppearanceTransition(true, false);
  }
  if (onScreen) {
    // Either entry may be null here, for example `previous` when nothing was selected before.
    endAppearanceTransitionsNextTurn({previous, next});
  }
  layoutTabBar();
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
  // `selected_` stays 0 even with no tabs, so the bound check is what makes the result null.
  return selected_ < tabs_.size() ? tabs_[selected_] : nullptr;
}

void TabBarController::setSelectedIndex(std::size_t index) {
  if (index >= tabs_.size()) {
    return;
  }
  select(index);
}

// Callers check the range first, because `to` is used without a null check.
void TabBarController::select(std::size_t index) {
  auto from = selectedViewController();
  selected_ = index;
  auto to = selectedViewController();
  tabBar_->setSelectedItem(to->tabBarItem());
  // Reselecting the current tab only refreshes the bar's highlight: no view swap and no appearance
  // calls.
  if (from == to) {
    return;
  }
  const bool onScreen = isOnScreen();
  if (onScreen && from) {
    from->beginAppearanceTransition(false, false);
  }
  if (isViewLoaded()) {
    if (shownView_) {
      shownView_->removeFromSuperview();
    }
    shownView_ = to->view();
    shownView_->setFrame(view()->bounds());
    view()->insertSubview(shownView_, 0);
  }
  if (onScreen) {
    to->beginAppearanceTransition(true, false);
    endAppearanceTransitionsNextTurn({from, to});
  }
  layoutTabBar();
}

void TabBarController::tapped(std::size_t index) {
  if (index >= tabs_.size()) {
    return;
  }
  // A strong reference keeps this controller alive until the end, in case a delegate callback
  // drops its last other owner.
  auto keep = weak_from_this().lock();
  auto controller = tabs_[index];
  if (auto delegate = delegate_.lock()) {
    // Only an explicit false vetoes; no answer or true lets the tap select.
    if (delegate->tabBarControllerShouldSelect(*this, *controller) == std::optional<bool>(false)) {
      return;
    }
  }
  select(index);
  if (auto delegate = delegate_.lock()) {
    delegate->tabBarControllerDidSelect(*this, *controller);
  }
}

void TabBarController::layoutTabBar() {
  if (!isViewLoaded()) {
    return;
  }
  const Rect area = view()->bounds();
  auto* navigation = dynamic_cast<NavigationController*>(selectedViewController().get());
  // The bar hides only when the selected tab is a navigation controller reporting
  // `hidesBottomBar`.
  tabBar_->setHidden(navigation != nullptr && navigation->hidesBottomBar());
  // Example: bounds 320 by 568 at the origin give a bar frame at y 519, 320 wide and 49 tall.
  tabBar_->setFrame({{area.origin.x, area.origin.y + area.size.height - TabBar::kHeight}, {area.size.width, TabBar::kHeight}});
}

void TabBarController::viewWillLayoutSubviews() {
  if (shownView_) {
    shownView_->setFrame(view()->bounds());
  }
}

}  // namespace platform
