/*
 * Holds the shared, process-wide defaults for navigation bar titles and page control colours.
 * Every setter, and reset, stores the value and then calls changed, which requires the main thread
 * and asks every window to lay out all its views again, so bars already on screen pick up the
 * change.
 */
#include "platform/ui/toolkit/Appearance.h"

#include "platform/ui/toolkit/MainThread.h"
#include "platform/ui/toolkit/Window.h"

namespace platform {

Appearance& Appearance::shared() {
  static Appearance appearance;
  return appearance;
}

void Appearance::changed() {
  requireMainThread("Appearance");
  for (Window* window : Window::allWindows()) {
    window->setNeedsLayoutEverywhere();
  }
}

void Appearance::setNavigationBarTitleAttributes(TitleAttributes attributes) {
  titleAttributes_ = std::move(attributes);
  changed();
}

void Appearance::setPageIndicatorTintColor(std::optional<Color> color) {
  pageIndicator_ = color;
  changed();
}

void Appearance::setCurrentPageIndicatorTintColor(std::optional<Color> color) {
  currentPageIndicator_ = color;
  changed();
}

void Appearance::setPageControlBackgroundColor(std::optional<Color> color) {
  pageControlBackground_ = color;
  changed();
}

void Appearance::reset() {
  titleAttributes_ = {};
  pageIndicator_.reset();
  currentPageIndicator_.reset();
  pageControlBackground_.reset();
  changed();
}

}  // namespace platform
