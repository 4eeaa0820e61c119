#pragma once

#include <memory>

#include "app/core/YPKScreens.h"
#include "platform/ui/toolkit/Layouts.h"
#include "platform/ui/toolkit/TabBarController.h"

class CategoriesViewController;
class CitiesInstalledViewController;
class DataManager;
class FavoritesListPager;
class MapVectorController;
class NearbyListPager;
class SpinView;
class SpotListPager;
namespace platform {
class NavigationController;
class SideMenuController;
class Window;
}  // namespace platform

// The main interface: the window, the tab bar with its five tabs and the busy view, and
// the screen steps of the launch. It is the tab bar controller's delegate, and the
// screens the application delegate answers for.
class GuideFrame : public YPKScreens,
                   public platform::TabBarControllerDelegate,
                   public platform::LayoutOwner,
                   public std::enable_shared_from_this<GuideFrame> {
 public:
  static constexpr std::size_t kTabCount = 5;
  static constexpr std::size_t kCitiesTab = 4;

  // Builds the main interface ("MainInterface") over the store.
  static std::shared_ptr<GuideFrame> create(DataManager& store);
  explicit GuideFrame(DataManager& store);
  ~GuideFrame() override;

  // ---- The launch's screen steps.
  void restoreTabIndex(long index) override;
  void assembleWindow() override;
  void showListOfCities() override;
  void applyAppearance() override;
  void hideTabBar() override;
  void showTabBar() override;
  long selectedTabIndex() const override;

  // ---- Tab selection.
  void tabBarControllerDidSelect(platform::TabBarController& tabs,
                                 platform::ViewController& selected) override;

  // ---- The screen properties.
  std::shared_ptr<platform::Window> window() const override { return window_; }
  std::shared_ptr<platform::TabBarController> tabBarController() const override {
    return tabBarController_;
  }
  std::shared_ptr<platform::PageViewController> spotListPager() const override;
  std::shared_ptr<platform::PageViewController> nearbyListPager() const override;
  std::shared_ptr<platform::PageViewController> favoritesListPager() const override;
  std::shared_ptr<platform::View> spinView() const override;
  std::shared_ptr<platform::SideMenuController> slideViewController() const override {
    return slideViewController_;
  }
  std::shared_ptr<platform::ViewController> categoriesPicker() const override;
  std::shared_ptr<platform::ViewController> installedViewController() const override;
  std::shared_ptr<platform::NavigationController> installedViewNavigationController()
      const override {
    return installedViewNavigationController_;
  }
  const std::shared_ptr<MapVectorController>& mapController() const { return mapController_; }
  const std::shared_ptr<SpinView>& spin() const { return spinView_; }

  // Registers every layout of the guide's screens, "MainInterface" included.
  static void registerLayouts();

 private:
  DataManager& store_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<platform::TabBarController> tabBarController_;
  std::shared_ptr<SpotListPager> spotListPager_;
  std::shared_ptr<MapVectorController> mapController_;
  std::shared_ptr<NearbyListPager> nearbyListPager_;
  std::shared_ptr<FavoritesListPager> favoritesListPager_;
  std::shared_ptr<CitiesInstalledViewController> placeholder_;
  std::shared_ptr<SpinView> spinView_;
  std::shared_ptr<platform::SideMenuController> slideViewController_;
  std::shared_ptr<CategoriesViewController> categoriesPicker_;
  std::shared_ptr<CitiesInstalledViewController> installedViewController_;
  std::shared_ptr<platform::NavigationController> installedViewNavigationController_;
};
