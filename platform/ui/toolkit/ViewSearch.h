#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Geometry.h"

namespace platform {

class View;
class Window;

// Finding what a person sees and could tap, for scripts and tests. A view counts as
// visible when it and its ancestors are shown, its part inside its clipping ancestors and
// the window is not empty, and a touch at the middle of that part would land on it or
// inside it (so views covered by a presented screen do not count).

// The part of the view a person sees, in window points; nothing when none is.
std::optional<Rect> visibleRectInWindow(const View& view);

// The frontmost visible view that matches, searching from the front.
std::shared_ptr<View> frontmostVisibleView(Window& window, const std::function<bool(View&)>& matches);

template <typename T>
std::shared_ptr<T> frontmostVisibleViewOfType(Window& window) {
  return std::dynamic_pointer_cast<T>(
      frontmostVisibleView(window, [](View& view) { return dynamic_cast<T*>(&view) != nullptr; }));
}

// Where to tap to press what reads `title`: a button of the alert on screen first, then
// the frontmost visible enabled view whose tappable title it is (buttons, bar buttons,
// back buttons, tab items).
std::optional<Point> tapPointForTitle(Window& window, const std::string& title);
// The frontmost visible back button.
std::optional<Point> tapPointForBackButton(Window& window);
// Item `index` of the frontmost visible tab bar.
std::optional<Point> tapPointForTabItem(Window& window, std::size_t index);

}  // namespace platform
