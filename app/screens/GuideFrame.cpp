/*
 * Builds and owns the application's main window. Registering and then building the "MainInterface"
 * layout fills in the window, a tab bar controller with five tabs each wrapped in a navigation
 * controller, the map controller and a spinner view. create() does both steps and makes the frame
 * its own tab bar delegate. assembleWindow() must come after it, since it puts the already built
 * tab bar controller into a side menu with a categories picker and shows the window. Selecting the
 * Cities tab presents a lazily created list of installed cities over the tabs.
 */
#include "app/screens/GuideFrame.h"

#include <cstdio>

#include "app/core/DataManager.h"
#include "app/core/ScreenGeometry.h"
#include "app/map/MapVectorController.h"
#include "app/screens/AboutMenuController.h"
#include "app/screens/CategoriesViewController.h"
#include "app/screens/CitiesCatalogDownloadViewController.h"
#include "app/screens/CitiesCatalogInstallViewController.h"
#include "app/screens/CitiesCatalogIntroViewController.h"
#include "app/screens/CitiesCatalogScreenshotViewController.h"
#include "app/screens/CitiesInstalledViewController.h"
#include "app/screens/DetailArticleController.h"
#include "app/screens/DetailArticlePager.h"
#include "app/screens/FavoritesListPager.h"
#include "app/screens/GuideLook.h"
#include "app/screens/NearbyListPager.h"
#include "app/screens/NonClippingNavigationController.h"
#include "app/screens/SpinView.h"
#include "app/screens/SpotListController.h"
#include "app/screens/SpotListPager.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Appearance.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/NavigationBar.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/SideMenuController.h"
#include "platform/ui/toolkit/TabBar.h"
#include "platform/ui/toolkit/TabBarItem.h"
#include "platform/ui/toolkit/Toolbar.h"
#include "platform/ui/toolkit/Window.h"

namespace {

// The title and image name of one tab.
struct TabLook {
  const char* title;
  const char* image;
};

// The order must match the roots array in the layout, since both are indexed by the same tab
// number.
constexpr TabLook kTabs[GuideFrame::kTabCount] = {
    {"Spots", "tabspots.png"},     {"Map", "tabmap.png"},
    {"Nearby", "tabnearby.png"},   {"Favorites", "tabfavorites.png"},
    {"Cities", "tabcities.png"},
};

// The article pages a map callout opens.
class MapArticlePagerMaker : public ArticlePagerMaker {
 public:
  // The store is held by reference and passed on to every article pager.
  explicit MapArticlePagerMaker(DataManager& store) : store_(store) {}
  std::shared_ptr<platform::ViewController> makeArticlePager(
      std::vector<Spot> spots, Spot spot, std::optional<Activity> activity) override {
    // Each map callout gets a new pager starting from the tapped spot.
    return DetailArticlePager::create(store_, std::move(spots), std::move(spot),
                                      std::move(activity));
  }

 private:
  DataManager& store_;
};

}  // namespace

// Each call registers the main layout and the layouts of the other screens the frame can show.
void GuideFrame::registerLayouts() {
  auto& layouts = platform::Layouts::shared();
  // The builder fills the frame's members as a side effect and returns the window as the layout's
  // root view.
  layouts.registerLayout("MainInterface", [](platform::LayoutOwner* owner) {
    // Any other owner builds nothing and gets an empty view.
    auto* frame = dynamic_cast<GuideFrame*>(owner);
    if (frame == nullptr) {
      return std::shared_ptr<platform::View>();
    }
    // The window covers the whole main screen until assembleWindow sets its frame.
    frame->window_ = std::make_shared<platform::Window>(platform::Screen::main().bounds());
    frame->tabBarController_ = std::make_shared<platform::TabBarController>();
    frame->spotListPager_ = SpotListPager::create<SpotListPager>(frame->store_);
    frame->mapController_ = MapVectorController::create(frame->store_);
    // Callouts on the map open article pagers through this maker.
    frame->mapController_->setArticlePagerMaker(
        std::make_shared<MapArticlePagerMaker>(frame->store_));
    frame->nearbyListPager_ = SpotListPager::create<NearbyListPager>(frame->store_);
    frame->favoritesListPager_ = SpotListPager::create<FavoritesListPager>(frame->store_);
    frame->placeholder_ = CitiesInstalledViewController::createPlaceholder(frame->store_);
    // Tab order: spots, map, nearby, favourites, then the cities placeholder, matching kTabs.
    const std::shared_ptr<platform::ViewController> roots[kTabCount] = {
        frame->spotListPager_, frame->mapController_, frame->nearbyListPager_,
        frame->favoritesListPager_, frame->placeholder_};
    std::vector<std::shared_ptr<platform::ViewController>> tabs;
    for (std::size_t index = 0; index < kTabCount; ++index) {
      // Each root gets its own navigation controller.
      auto navigation = std::make_shared<NonClippingNavigationController>(roots[index]);
      navigation->setTabBarItem(std::make_shared<platform::TabBarItem>(
          kTabs[index].title, platform::Image::named(kTabs[index].image),
          static_cast<int>(index)));
      tabs.push_back(std::move(navigation));
    }
    frame->tabBarController_->setViewControllers(std::move(tabs));
    // The spinner matches the window's bounds and is added to the window in assembleWindow.
    frame->spinView_ = std::make_shared<SpinView>(frame->window_->bounds());
    return std::static_pointer_cast<platform::View>(frame->window_);
  });
  // The other screens' layouts are registered after the main one.
  CategoriesViewController::registerLayouts();
  SpotListController::registerLayouts();
  DetailArticleController::registerLayouts();
  AboutMenuController::registerLayouts();
  CitiesInstalledViewController::registerLayouts();
  CitiesCatalogDownloadViewController::registerLayouts();
  CitiesCatalogIntroViewController::registerLayouts();
  CitiesCatalogScreenshotViewController::registerLayouts();
  CitiesCatalogInstallViewController::registerLayouts();
}

GuideFrame::GuideFrame(DataManager& store) : store_(store) {}

GuideFrame::~GuideFrame() = default;

// Layouts are registered before the build so "MainInterface" is known when it is built.
std::shared_ptr<GuideFrame> GuideFrame::create(DataManager& store) {
  registerLayouts();
  auto frame = std::make_shared<GuideFrame>(store);
  // The build takes a raw pointer; the frame stays owned by the shared_ptr.
  platform::Layouts::shared().build("MainInterface", frame.get());
  // If the build made no tab bar controller, no delegate is set.
  if (frame->tabBarController_ != nullptr) {
    // The frame is its own delegate, so tab selections reach tabBarControllerDidSelect.
    frame->tabBarController_->setDelegate(
        std::static_pointer_cast<platform::TabBarControllerDelegate>(frame));
  }
  return frame;
}

// ---- The launch's screen steps

void GuideFrame::restoreTabIndex(long index) {
  // A stored index names one of the five tabs; anything else is a stale or foreign value.
  if (index < 0 || index >= static_cast<long>(kTabCount)) {
    // Out-of-range values leave the current tab selected, e.g. 7 or -1.
    return;
  }
  tabBarController_->setSelectedIndex(static_cast<std::size_t>(index));
}

// Needs window_, tabBarController_, mapController_ and spinView_ from the build, since it uses
// them without null checks.
void GuideFrame::assembleWindow() {
  const auto& screen = platform::Screen::main();
  window_->setFrame(boundsForContentMinusStatusBar(screen, false, false, false));
  categoriesPicker_ =
      CategoriesViewController::create("CategoriesViewController", store_.allActivities(), nullptr);
  mapController_->setCategoryPicker(categoriesPicker_);
  // The side menu wraps the tab bar controller and the categories picker and becomes the window's
  // root.
  slideViewController_ = std::make_shared<platform::SideMenuController>(tabBarController_,
                                                                        categoriesPicker_, nullptr);
  window_->setRootViewController(slideViewController_);
  window_->setTintColor(platform::whiteColor());
  window_->makeKeyAndVisible();
  // Added last, so the spinner sits above the other window content.
  window_->addSubview(spinView_);
}

// Selects the Cities tab and then calls the delegate method directly, so the installed-cities list
// is presented as when the user picks that tab.
void GuideFrame::showListOfCities() {
  tabBarController_->setSelectedIndex(kCitiesTab);
  const auto& tabs = tabBarController_->viewControllers();
  if (!tabs.empty()) {
    // tabs.back() is the Cities tab, since it is last among the roots.
    tabBarControllerDidSelect(*tabBarController_, *tabs.back());
  }
}

void GuideFrame::applyAppearance() {
  auto& appearance = platform::Appearance::shared();
  platform::TitleAttributes attributes = appearance.navigationBarTitleAttributes();
  // Navigation bar titles use the guide font at size 20 in white with a grey shadow one point up.
  attributes.font = guideFont(20);
  attributes.color = platform::whiteColor();
  attributes.shadowColor = platform::greyColor();
  attributes.shadowOffset = platform::Size{0, -1};
  appearance.setNavigationBarTitleAttributes(attributes);
  appearance.setPageIndicatorTintColor(platform::greyColor());
  // Colour of the current page dot in page controls; the others are grey.
  appearance.setCurrentPageIndicatorTintColor(platform::Color{0, 172.0 / 255.0, 1.0, 1.0});
  appearance.setPageControlBackgroundColor(platform::clearColor());
}

void GuideFrame::hideTabBar() {
  auto& bar = tabBarController_->tabBar();
  // Only the origin moves off screen; the bar keeps its size so showTabBar can restore it.
  bar.setFrame({offscreenPointForTabBar(platform::Screen::main()), bar.frame().size});
}

void GuideFrame::showTabBar() {
  auto& bar = tabBarController_->tabBar();
  bar.setFrame(
      {onscreenPointForTabBarMinusStatusBar(platform::Screen::main(), true), bar.frame().size});
}

// The controller's index as a long, the same type restoreTabIndex takes.
long GuideFrame::selectedTabIndex() const {
  return static_cast<long>(tabBarController_->selectedIndex());
}

// ---- Tab selection

void GuideFrame::tabBarControllerDidSelect(platform::TabBarController& tabs,
                                           platform::ViewController& selected) {
  // Acts only on a navigation controller whose top is a CitiesInstalledViewController, which is
  // the placeholder tab.
  auto* navigation = dynamic_cast<platform::NavigationController*>(&selected);
  if (navigation == nullptr ||
      std::dynamic_pointer_cast<CitiesInstalledViewController>(navigation->topViewController()) ==
          nullptr) {
    return;
  }
  // The working list and its navigation controller are built once and reused on every later
  // selection.
  if (installedViewController_ == nullptr) {
    installedViewController_ = CitiesInstalledViewController::createWorkingList(store_);
    installedViewNavigationController_ =
        std::make_shared<platform::NavigationController>(installedViewController_);
    installedViewNavigationController_->navigationBar().setTintColor(platform::blackColor());
    installedViewNavigationController_->toolbar().setTintColor(platform::blackColor());
  }
  // Presented without animation over the tab bar controller.
  tabs.present(installedViewNavigationController_, false);
}

// ---- The screen properties

std::shared_ptr<platform::PageViewController> GuideFrame::spotListPager() const {
  // Null before the main layout is built; the getters below behave the same way.
  return spotListPager_;
}

std::shared_ptr<platform::PageViewController> GuideFrame::nearbyListPager() const {
  return nearbyListPager_;
}

std::shared_ptr<platform::PageViewController> GuideFrame::favoritesListPager() const {
  return favoritesListPager_;
}

std::shared_ptr<platform::View> GuideFrame::spinView() const {
  return spinView_;
}

std::shared_ptr<platform::ViewController> GuideFrame::categoriesPicker() const {
  return categoriesPicker_;
}

std::shared_ptr<platform::ViewController> GuideFrame::installedViewController() const {
  return installedViewController_;
}
