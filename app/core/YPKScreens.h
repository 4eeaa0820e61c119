#pragma once

#include <memory>

namespace platform {
class NavigationController;
class SideMenuController;
class TabBarController;
class PageViewController;
class View;
class ViewController;
class Window;
}  // namespace platform

// What the launch, the URL handling and the saved state need of the screens. The
// screens attach an implementation to the application delegate; without one those
// steps do nothing. The toolkit types stay forward-declared, so the core never links
// the toolkit.
class YPKScreens {
 public:
  virtual ~YPKScreens() = default;
  // Selects the tab with the stored index.
  virtual void restoreTabIndex(long index) = 0;
  // Builds the window with the side menu and the category chooser.
  virtual void assembleWindow() = 0;
  // Selects the cities tab and presents the cities list.
  virtual void showListOfCities() = 0;
  // The look of all navigation bars and page controls.
  virtual void applyAppearance() {}
  // Moves the tab bar off the screen, or back on with the status bar deducted.
  virtual void hideTabBar() {}
  virtual void showTabBar() {}
  virtual long selectedTabIndex() const = 0;

  // The screens the delegate answers as its properties; null before the window is
  // built.
  virtual std::shared_ptr<platform::Window> window() const { return nullptr; }
  virtual std::shared_ptr<platform::TabBarController> tabBarController() const { return nullptr; }
  virtual std::shared_ptr<platform::PageViewController> spotListPager() const { return nullptr; }
  virtual std::shared_ptr<platform::PageViewController> nearbyListPager() const { return nullptr; }
  virtual std::shared_ptr<platform::PageViewController> favoritesListPager() const {
    return nullptr;
  }
  virtual std::shared_ptr<platform::View> spinView() const { return nullptr; }
  virtual std::shared_ptr<platform::SideMenuController> slideViewController() const {
    return nullptr;
  }
  virtual std::shared_ptr<platform::ViewController> categoriesPicker() const { return nullptr; }
  virtual std::shared_ptr<platform::ViewController> installedViewController() const {
    return nullptr;
  }
  virtual std::shared_ptr<platform::NavigationController> installedViewNavigationController()
      const {
    return nullptr;
  }
};
