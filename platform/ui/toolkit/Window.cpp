/*
 * Makes the window the root of a view tree that registers itself in a process-wide list and tracks
 * the key window. It owns the root view controller and sends it appearance calls, and sends
 * touches either to the alert layer or to the touch dispatcher. It starts hidden;
 * makeKeyAndVisible shows it and begins the root's appearance, which ends on a later main-queue
 * turn. It keeps a weak first responder that gets keyboard input, and a display generation that
 * rises when the alert layer's state key changes.
 */
#include "platform/ui/toolkit/Window.h"

#include <algorithm>

#include "platform/runloop/Dispatch.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/MainThread.h"
#include "platform/ui/toolkit/TextInput.h"
#include "platform/ui/toolkit/ViewController.h"

namespace platform {

namespace {

// Function-local statics, created on first use, hold raw pointers, so each Window removes itself
// when destroyed.
std::vector<Window*>& registry() {
  static std::vector<Window*> windows;
  return windows;
}

Window*& currentKeyWindow() {
  static Window* key = nullptr;
  return key;
}

void markForLayout(View& view) {
  view.setNeedsLayout();
  for (const auto& subview : view.subviews()) {
    markForLayout(*subview);
  }
}

}  // namespace

Window::Window() : Window(Screen::main().bounds()) {}

// window_ points at itself so views' window() lookups stop here. Starting hidden means no
// appearance calls before makeKeyAndVisible.
Window::Window(const Rect& frame) : View(frame), alertLayer_(*this), dispatcher_(*this) {
  requireMainThread("Window");
  window_ = this;
  setHidden(true);
  registry().push_back(this);
}

// Subviews are removed from the back one at a time, since each removal shrinks the list.
Window::~Window() {
  auto& windows = registry();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  if (currentKeyWindow() == this) {
    currentKeyWindow() = nullptr;
  }
  while (!subviews().empty()) {
    subviews().back()->removeFromSuperview();
  }
  window_ = nullptr;
}

std::vector<Window*> Window::allWindows() {
  return registry();
}

Window* Window::keyWindow() {
  return currentKeyWindow();
}

// Appearance calls are made only while the window is shown. The new root's view goes in at index
// 0, behind presented views. Both ends run on the next turn, and a null old or new root is skipped
// there. Setting the same controller again does nothing.
void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  requireMainThread("Window::setRootViewController");
  if (controller == root_) {
    return;
  }
  const bool onScreen = !isHidden();
  auto old = root_;
  if (old) {
    if (onScreen) {
      old->beginAppearanceTransition(false, false);
    }
    if (old->isViewLoaded()) {
      old->view()->removeFromSuperview();
    }
  }
  root_ = std::move(controller);
  if (root_) {
    auto view = root_->view();
    view->setFrame(bounds());
    view->setAutoresizingMask(kAutoresizeFlexibleWidth | kAutoresizeFlexibleHeight);
    insertSubview(view, 0);
    if (onScreen) {
      root_->beginAppearanceTransition(true, false);
    }
  }
  if (onScreen) {
    ViewController::endAppearanceTransitionsNextTurn({old, root_});
  }
}

// Follows presented links from the root: if the root presents A and A presents B, the result is
// [A, B]. It is empty with no root or no presentation.
std::vector<std::shared_ptr<ViewController>> Window::presentedViewControllers() const {
  std::vector<std::shared_ptr<ViewController>> presented;
  for (auto controller = root_ ? root_->presentedViewController() : nullptr; controller;
       controller = controller->presentedViewController()) {
    presented.push_back(controller);
  }
  return presented;
}

// Becoming key always happens, but only the hidden-to-shown change begins the root's appearance,
// so repeat calls do not send it again.
void Window::makeKeyAndVisible() {
  requireMainThread("Window::makeKeyAndVisible");
  currentKeyWindow() = this;
  if (isHidden()) {
    setHidden(false);
    if (root_) {
      root_->beginAppearanceTransition(true, false);
      ViewController::endAppearanceTransitionsNextTurn({root_});
    }
  }
}

// While an alert shows, nothing in the tree can be hit, so visibleRectInWindow fails for every
// view.
std::shared_ptr<View> Window::hitTest(Point point) {
  if (alertLayer_.isVisible()) {
    return nullptr;
  }
  return View::hitTest(point);
}

// With an alert up, touches under way in the dispatcher are cancelled, and only Began and Ended
// reach the alert; other phases are dropped.
void Window::sendEvent(const TouchInputEvent& event) {
  requireMainThread("Window::sendEvent");
  lastEventTime_ = event.timestamp;
  if (alertLayer_.isVisible()) {
    dispatcher_.cancelAll(event.timestamp);
    for (const TouchInput& touch : event.touches) {
      if (touch.phase == TouchPhase::Began) {
        alertLayer_.touchBegan(touch.location);
      } else if (touch.phase == TouchPhase::Ended) {
        alertLayer_.touchEnded(touch.location);
      }
    }
    return;
  }
  dispatcher_.send(event);
}

void Window::advanceTime(double timestamp) {
  requireMainThread("Window::advanceTime");
  // Advancing time never moves lastEventTime_ backwards, while sendEvent sets it as given.
  lastEventTime_ = std::max(lastEventTime_, timestamp);
  dispatcher_.advanceTime(timestamp);
}

// Old and new responders both redraw so their focus look updates. The result is always true.
bool Window::makeFirstResponder(std::shared_ptr<View> view) {
  auto current = firstResponder_.lock();
  if (current == view) {
    return true;
  }
  firstResponder_ = view;
  if (current) {
    current->setNeedsDisplay();
  }
  if (view) {
    view->setNeedsDisplay();
  }
  noteDisplayChange();
  return true;
}

void Window::insertText(std::string_view text) {
  // Keys reach the first responder only if it is a TextInputTarget; otherwise they are dropped.
  if (auto* target = dynamic_cast<TextInputTarget*>(firstResponder().get())) {
    target->insertText(text);
  }
}

void Window::deleteBackward() {
  if (auto* target = dynamic_cast<TextInputTarget*>(firstResponder().get())) {
    target->deleteBackward();
  }
}

void Window::pressReturn() {
  if (auto* target = dynamic_cast<TextInputTarget*>(firstResponder().get())) {
    target->returnKey();
  }
}

void Window::pressTab() {
  if (auto* target = dynamic_cast<TextInputTarget*>(firstResponder().get())) {
    target->tabKey();
  }
}

// The alert's state is compared as a string key, and each change raises generation_ by one.
std::uint64_t Window::displayGeneration() {
  std::string key = alertLayer_.stateKey();
  if (key != alertKey_) {
    alertKey_ = std::move(key);
    ++generation_;
  }
  return generation_;
}

void Window::setNeedsLayoutEverywhere() {
  markForLayout(*this);
  noteDisplayChange();
}

// Drops the first responder when it is inside the view that is leaving, so a removed view does not
// keep keyboard input.
void Window::viewWillLeaveWindow(View* view) {
  auto responder = firstResponder_.lock();
  if (responder && responder->isDescendantOf(view)) {
    firstResponder_.reset();
  }
}

}  // namespace platform
