/*
 * Keeps a stack of child view controllers and shows only the top one's view, in a container
 * beneath a navigation bar and a toolbar. Every stack change goes through transition. That swaps
 * the shown view, sends appearance calls when on screen, and runs syncBar. syncBar copies the
 * stack's navigation items into the bar and the top controller's toolbar items into the toolbar.
 * viewWillLayoutSubviews places the bars at fixed heights and the shown view in contentFrame.
 */
#include "platform/ui/toolkit/NavigationController.h"

#include <algorithm>
#include <cstdio>

#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/TabBarController.h"
#include "platform/ui/toolkit/View.h"

namespace platform {

NavigationController::NavigationController()
    : navigationBar_(std::make_shared<NavigationBar>()), toolbar_(std::make_shared<Toolbar>()) {
  toolbar_->setHidden(true);
  navigationBar_->setBackAction([this] { popViewController(true); });
}

NavigationController::NavigationController(std::shared_ptr<ViewController> root) : NavigationController() {
  if (root) {
    setViewControllers({std::move(root)}, false);
  }
}

void NavigationController::loadView() {
  auto container = std::make_shared<View>(Screen::main().bounds());
  container->setAutoresizingMask(kAutoresizeFlexibleWidth | kAutoresizeFlexibleHeight);
  container->addSubview(toolbar_);
  container->addSubview(navigationBar_);
  setView(container);
  // A stack set before the view loaded has its top view inserted now, at index 0 below both bars.
  if (auto top = topViewController()) {
    shownView_ = top->view();
    container->insertSubview(shownView_, 0);
  }
  syncBar();
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  auto top = topViewController();
  if (top && top->presentedViewController()) {
    return top->presentedViewController();
  }
  return top;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childrenForAppearance() const {
  if (auto top = topViewController()) {
    return {top};
  }
  return {};
}

bool NavigationController::hidesBottomBar() const {
  // The root is skipped: only a controller pushed above it can hide the tab bar.
  return std::any_of(stack_.begin() + (stack_.empty() ? 0 : 1), stack_.end(),
                     [](const auto& controller) { return controller->hidesBottomBarWhenPushed(); });
}

Rect NavigationController::contentFrame() const {
  if (!isViewLoaded()) {
    return Screen::main().bounds();
  }
  const Rect area = const_cast<NavigationController*>(this)->view()->bounds();
  const auto topController = topViewController();
  // A controller that does not extend under the bars is inset below the navigation bar even when
  // the bar is translucent.
  const bool betweenBars = topController != nullptr && !topController->extendsUnderBars();
  double top = area.origin.y;
  if (!navigationBar_->isHidden() && (!navigationBar_->isTranslucent() || betweenBars)) {
    top += kStatusStripHeight + NavigationBar::kHeight;
  }
  double bottom = area.origin.y + area.size.height;
  if (!toolbar_->isHidden()) {
    bottom -= Toolbar::kHeight;
  } else if (betweenBars && tabBarController() != nullptr && !hidesBottomBar()) {
    bottom -= TabBar::kHeight;
  }
  // A negative height is clamped to zero.
  return {{area.origin.x, top}, {area.size.width, std::max(0.0, bottom - top)}};
}

void NavigationController::viewWillLayoutSubviews() {
  const Rect area = view()->bounds();
  navigationBar_->setFrame({{area.origin.x, area.origin.y + kStatusStripHeight}, {area.size.width, NavigationBar::kHeight}});
  toolbar_->setFrame({{area.origin.x, area.origin.y + area.size.height - Toolbar::kHeight},
                      {area.size.width, Toolbar::kHeight}});
  if (shownView_) {
    shownView_->setFrame(contentFrame());
  }
}

void NavigationController::syncBar() {
  std::vector<std::shared_ptr<NavigationItem>> items;
  for (const auto& controller : stack_) {
    items.push_back(controller->navigationItem());
  }
  navigationBar_->setItems(std::move(items));
  if (auto top = topViewController()) {
    toolbar_->setItems(top->toolbarItems());
  }
  if (isViewLoaded()) {
    view()->setNeedsLayout();
  }
}

void NavigationController::tabBarMayChange() {
  if (auto* tabs = tabBarController()) {
    tabs->layoutTabBar();
  }
}

void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, bool animated) {
  const bool onScreen = isOnScreen();
  // When the top is the same before and after, as when setViewControllers keeps it, only the bars
  // are refreshed and no appearance calls are made.
  if (from == to) {
    syncBar();
    return;
  }
  if (onScreen && from) {
    from->beginAppearanceTransition(false, animated);
  }
  if (isViewLoaded()) {
    // With a zero duration the swap happens at once. The new view gets contentFrame and goes in at
    // index 0 so the bars stay above it.
    View::animate(animated ? kPushDuration : 0, [&] {
      if (shownView_) {
        shownView_->removeFromSuperview();
        shownView_.reset();
      }
      if (to) {
        shownView_ = to->view();
        shownView_->setFrame(contentFrame());
        view()->insertSubview(shownView_, 0);
      }
    });
  }
  if (onScreen && to) {
    to->beginAppearanceTransition(true, animated);
  }
  syncBar();
  tabBarMayChange();
  if (onScreen) {
    // Both controllers' appearance transitions are ended later, on the next turn of the loop.
    endAppearanceTransitionsNextTurn({from, to});
  }
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
  auto from = topViewController();
  for (const auto& old : stack_) {
    // Old controllers left out of the new list are detached from this parent first.
    if (std::find(controllers.begin(), controllers.end(), old) == controllers.end()) {
      old->removeFromParent();
    }
  }
  stack_.clear();
  for (const auto& controller : controllers) {
    // Null entries and repeats are skipped, so each controller appears once; controllers that are
    // already children are not added again.
    if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) {
      continue;
    }
    if (controller->parent() != this) {
      addChild(controller);
    }
    stack_.push_back(controller);
  }
  transition(from, topViewController(), animated);
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
  if (!controller) {
    return;
  }
  // A controller already on this stack, or with any parent, is refused with a log line rather than
  // moved.
  if (std::find(stack_.begin(), stack_.end(), controller) != stack_.end() || controller->parent() != nullptr) {
    std::fprintf(stderr, "NavigationController: %s is already on a stack; not pushed\n", controller->className());
    return;
  }
  auto from = topViewController();
  addChild(controller);
  stack_.push_back(controller);
  transition(from, controller, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  // The root is never popped.
  if (stack_.size() < 2) {
    return nullptr;
  }
  auto popped = stack_.back();
  stack_.pop_back();
  transition(popped, topViewController(), animated);
  // The popped controller stays a child until transition has run.
  popped->removeFromParent();
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* controller,
                                                                                       bool animated) {
  auto found = std::find_if(stack_.begin(), stack_.end(), [&](const auto& c) { return c.get() == controller; });
  // Nothing is popped when the controller is not on the stack or is already the top.
  if (found == stack_.end() || found + 1 == stack_.end()) {
    return {};
  }
  auto from = topViewController();
  // The popped controllers are returned in stack order, nearest the root first.
  std::vector<std::shared_ptr<ViewController>> popped(found + 1, stack_.end());
  stack_.erase(found + 1, stack_.end());
  transition(from, topViewController(), animated);
  for (const auto& gone : popped) {
    gone->removeFromParent();
  }
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
  if (stack_.empty()) {
    return {};
  }
  return popToViewController(stack_.front().get(), animated);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  // Without animation the change takes effect at once; either way the container lays out again so
  // the content frame follows.
  View::animate(animated ? 0.2 : 0, [&] { navigationBar_->setHidden(hidden); });
  if (isViewLoaded()) {
    view()->setNeedsLayout();
  }
}

void NavigationController::setToolbarHidden(bool hidden, bool animated) {
  View::animate(animated ? 0.2 : 0, [&] { toolbar_->setHidden(hidden); });
  if (isViewLoaded()) {
    view()->setNeedsLayout();
  }
}

}  // namespace platform
