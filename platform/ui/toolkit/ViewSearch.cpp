/*
 * Finds what a script or test should tap by walking the window's view tree from the front.
 * searchFront visits later subviews before earlier ones and children before their parent, so the
 * deepest frontmost match wins; hidden or near-transparent subtrees are skipped whole. Each match
 * must also pass visibleRectInWindow. The tap helpers return the centre of that visible rect, and
 * an alert on screen blocks everything except its own buttons.
 */
#include "platform/ui/toolkit/ViewSearch.h"

#include "platform/ui/toolkit/Control.h"
#include "platform/ui/toolkit/GeometryFunctions.h"
#include "platform/ui/toolkit/NavigationBar.h"
#include "platform/ui/toolkit/TabBar.h"
#include "platform/ui/toolkit/Window.h"

namespace platform {

namespace {

std::shared_ptr<View> searchFront(View& view, const std::function<bool(View&)>& matches) {
  // Alpha at or below 0.01 counts as invisible, as in visibleRectInWindow.
  if (view.isHidden() || view.alpha() <= 0.01) {
    return nullptr;
  }
  const auto& subviews = view.subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (auto found = searchFront(**it, matches)) {
      return found;
    }
  }
  if (matches(view) && visibleRectInWindow(view)) {
    return view.shared_from_this();
  }
  return nullptr;
}

// Only a Control can be disabled; every other view counts as enabled.
bool isEnabled(View& view) {
  if (auto* control = dynamic_cast<Control*>(&view)) {
    return control->isEnabled();
  }
  return true;
}

}  // namespace

// Checks go from cheap to costly: window, then the shown state of each ancestor, then clipping in
// window points, then a hit test. For example, a 40-point-high button whose clipping superview
// shows 20 points keeps that strip, and the touch aims at the strip's centre. The hit may land
// inside the view or on an ancestor that takes the touch, as a button does for its label.
std::optional<Rect> visibleRectInWindow(const View& view) {
  Window* window = view.window();
  if (window == nullptr) {
    return std::nullopt;
  }
  for (const View* v = &view; v != nullptr; v = v->superview()) {
    if (v->isHidden() || v->alpha() <= 0.01) {
      return std::nullopt;
    }
  }
  Rect visible = view.convertRectToView(view.bounds(), nullptr);
  for (const View* ancestor = view.superview(); ancestor != nullptr; ancestor = ancestor->superview()) {
    if (ancestor->clipsToBounds()) {
      visible = rectIntersection(visible, ancestor->convertRectToView(ancestor->bounds(), nullptr));
    }
  }
  visible = rectIntersection(visible, window->bounds());
  if (rectIsEmpty(visible)) {
    return std::nullopt;
  }
  const auto hit = window->hitTest(rectCenter(visible));
  if (!hit || !(hit->isDescendantOf(&view) || view.isDescendantOf(hit.get()))) {
    return std::nullopt;
  }
  return visible;
}

std::shared_ptr<View> frontmostVisibleView(Window& window, const std::function<bool(View&)>& matches) {
  // Layout runs first so frames are current before rects are measured.
  window.layoutIfNeeded();
  return searchFront(window, matches);
}

// The alert's buttons are checked before any visibility test. While an alert is up, a title that
// matches none of its buttons gives nothing.
std::optional<Point> tapPointForTitle(Window& window, const std::string& title) {
  for (const auto& button : window.alertLayer().buttonAreas()) {
    if (button.title == title) {
      return rectCenter(button.frame);
    }
  }
  if (window.alertLayer().isVisible()) {
    return std::nullopt;
  }
  auto found = frontmostVisibleView(window, [&](View& view) {
    return view.tappableTitle() == std::optional<std::string>(title) && isEnabled(view);
  });
  if (!found) {
    return std::nullopt;
  }
  // The match already passed visibleRectInWindow inside searchFront, which is why the optional is
  // read directly.
  return rectCenter(*visibleRectInWindow(*found));
}

std::optional<Point> tapPointForBackButton(Window& window) {
  if (window.alertLayer().isVisible()) {
    return std::nullopt;
  }
  // The match is the bar, not the button, and its back button must itself be visible. Only
  // NavigationBar views are accepted, which is what the static_pointer_cast below relies on.
  auto found = frontmostVisibleView(window, [](View& view) {
    auto* bar = dynamic_cast<NavigationBar*>(&view);
    return bar != nullptr && bar->backButton() && visibleRectInWindow(*bar->backButton());
  });
  if (!found) {
    return std::nullopt;
  }
  auto button = std::static_pointer_cast<NavigationBar>(found)->backButton();
  return rectCenter(*visibleRectInWindow(*button));
}

// An index with no button gives nothing. So does a tab button that is clipped or covered, even on
// a visible bar.
std::optional<Point> tapPointForTabItem(Window& window, std::size_t index) {
  if (window.alertLayer().isVisible()) {
    return std::nullopt;
  }
  auto bar = frontmostVisibleViewOfType<TabBar>(window);
  if (!bar) {
    return std::nullopt;
  }
  auto button = bar->buttonForItem(index);
  if (!button) {
    return std::nullopt;
  }
  const auto rect = visibleRectInWindow(*button);
  if (!rect) {
    return std::nullopt;
  }
  return rectCenter(*rect);
}

}  // namespace platform
