/*
 * Derives content sizes and bar positions from the screen bounds and the fixed bar heights,
 * measuring positions from the top of the screen. Screen-size tests compare the bounds' height
 * with fixed thresholds, and the system version test reads the major number from the version text.
 */
#include "app/core/ScreenGeometry.h"

#include "platform/text/TextNumbers.h"

using platform::Point;
using platform::Rect;
using platform::Screen;
using platform::Size;

Size sizeForContentMinusStatusBar(const Screen& screen, bool statusBar, bool navigationBar,
                                  bool tabBar) {
  Size size = screen.bounds().size;
  // Each bar that is present takes its height off the screen's; a 568-point screen with status and
  // tab bars gives 568 - 20 - 49 = 499.
  size.height -= (statusBar ? kStatusBarHeight : 0) + (navigationBar ? kNavigationBarHeight : 0) +
                 (tabBar ? kTabBarHeight : 0);
  return size;
}

Rect boundsForContentMinusStatusBar(const Screen& screen, bool statusBar, bool navigationBar,
                                    bool tabBar) {
  return Rect{{0, 0}, sizeForContentMinusStatusBar(screen, statusBar, navigationBar, tabBar)};
}

Rect frameForContentWithStatusBar(const Screen& screen) {
  const Size size = screen.bounds().size;
  // The frame starts just below the status bar and is shortened by the same height.
  return Rect{{0, kStatusBarHeight}, {size.width, size.height - kStatusBarHeight}};
}

Point onscreenPointForTabBarMinusStatusBar(const Screen& screen, bool statusBar) {
  const double height = screen.bounds().size.height;
  // The tab bar's top edge; on a 568-point screen with a status bar, 568 - 49 - 20 = 499.
  return Point{0, height - kTabBarHeight - (statusBar ? kStatusBarHeight : 0)};
}

Point offscreenPointForTabBar(const Screen& screen) {
  // The top edge sits at the screen's bottom, so the tab bar lies just out of sight.
  return Point{0, screen.bounds().size.height};
}

bool screenIs40InchOrMore(const Screen& screen) {
  return screen.bounds().size.height >= 568;
}

bool screenIs47InchOrMore(const Screen& screen) {
  return screen.bounds().size.height >= 667;
}

bool runsiOS8OrGreater(const platform::Device& device) {
  const std::string version = device.systemVersion();
  // The major version is the text before the first dot, or the whole text without a dot; "8.1"
  // gives 8, which is greater than 7.
  return platform::integerValue(version.substr(0, version.find('.'))) > 7;
}
