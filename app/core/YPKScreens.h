#pragma once

// What the launch, the URL handling and the saved state need of the screens. The
// screens attach an implementation to the application delegate; without one those
// steps do nothing.
class YPKScreens {
 public:
  virtual ~YPKScreens() = default;
  // Selects the tab with the stored index.
  virtual void restoreTabIndex(long index) = 0;
  // Builds the window with the side menu, the category chooser and the look of bars.
  virtual void assembleWindow() = 0;
  // Selects the cities tab and presents the cities list.
  virtual void showListOfCities() = 0;
  virtual long selectedTabIndex() const = 0;
};
