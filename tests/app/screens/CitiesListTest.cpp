#include <gtest/gtest.h>

#include <filesystem>

#include "app/map/MapVectorController.h"
#include "app/screens/CategoriesViewController.h"
#include "app/screens/CitiesCatalogDownloadViewController.h"
#include "app/screens/CitiesCatalogPageViewController.h"
#include "app/screens/CitiesInstalledViewController.h"
#include "app/screens/FavoritesListPager.h"
#include "app/screens/NearbyListPager.h"
#include "app/screens/NonClippingNavigationController.h"
#include "app/screens/SpinView.h"
#include "app/screens/SharedCityInstaller.h"
#include "app/screens/SpotListPager.h"
#include "platform/ui/toolkit/Appearance.h"
#include "platform/ui/toolkit/BarButtonItem.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Button.h"
#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/ImageView.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/NavigationBar.h"
#include "platform/ui/toolkit/NavigationItem.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/toolkit/SideMenuController.h"
#include "platform/ui/toolkit/Slider.h"
#include "platform/ui/toolkit/TabBar.h"
#include "platform/ui/toolkit/TableViewCell.h"
#include "platform/ui/toolkit/Window.h"
#include "tests/app/screens/ScreensFixture.h"

namespace {

// The bitmap is converted to RGBA on every call and read row-major at 4 bytes per pixel. For
// example, (620,90) in a 640-wide shot starts at byte (90*640+620)*4 = 232880.
std::array<int, 3> pixelAt(const platform::Bitmap& bitmap, int x, int y) {
  const auto image = bitmap.toRGBAImage();
  const auto* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {p[0], p[1], p[2]};
}

std::string rightTitle(platform::ViewController& controller) {
  const auto item = controller.navigationItem()->rightBarButtonItem();
  // Returning "(none)" lets tests compare a missing right button as a string.
  return item ? item->title() : "(none)";
}

class CitiesListTest : public ScreensFixture {};

TEST_F(CitiesListTest, TheLaunchBuildsTheFrameAndPresentsTheListOnce) {
  // The frame is built by hand rather than with launchScreens, so each launch step can be checked
  // in turn.
  frame = GuideFrame::create(*store);
  frame->restoreTabIndex(2);
  EXPECT_EQ(frame->selectedTabIndex(), 2);
  // Index 9 lies outside the five tabs, so the earlier choice of 2 stays.
  frame->restoreTabIndex(9);
  EXPECT_EQ(frame->selectedTabIndex(), 2) << "a stored tab outside 0-4 is ignored";
  frame->assembleWindow();
  frame->showListOfCities();
  frame->applyAppearance();
  pump();
  // The cities list is fetched asynchronously; pumping stops once exactly one request for it has
  // arrived.
  ASSERT_TRUE(pumpUntil([this] { return guide.hits("/cities.json", "GET") == 1; }));
  pump();

  auto& window = *frame->window();
  EXPECT_EQ(window.frame(), (platform::Rect{{0, 0}, {320, 568}}));
  EXPECT_TRUE(window.isKeyWindow());
  EXPECT_FALSE(window.isHidden());
  EXPECT_EQ(window.tintColor(), platform::whiteColor());
  auto side = frame->slideViewController();
  ASSERT_EQ(window.rootViewController(), side);
  EXPECT_EQ(side->mainViewController(), frame->tabBarController());
  EXPECT_EQ(side->leftViewController(), frame->categoriesPicker());
  EXPECT_EQ(side->rightViewController(), nullptr);
  auto picker = std::dynamic_pointer_cast<CategoriesViewController>(frame->categoriesPicker());
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->delegate(), nullptr);
  EXPECT_EQ(CategoriesViewController::sharedCategoriesViewController(), picker);

  const auto& tabs = frame->tabBarController()->viewControllers();
  ASSERT_EQ(tabs.size(), 5u);
  const char* roots[] = {"SpotListPager", "MapVectorController", "NearbyListPager",
                         "FavoritesListPager", "CitiesInstalledViewController"};
  const char* titles[] = {"Spots", "Map", "Nearby", "Favorites", "Cities"};
  // Each of the five tabs wraps its root screen in a NonClippingNavigationController with its own
  // title.
  for (std::size_t i = 0; i < 5; ++i) {
    auto navigation = std::dynamic_pointer_cast<NonClippingNavigationController>(tabs[i]);
    ASSERT_NE(navigation, nullptr) << i;
    EXPECT_STREQ(navigation->topViewController()->className(), roots[i]);
    EXPECT_EQ(navigation->tabBarItem()->title(), titles[i]);
  }
  EXPECT_EQ(MapVectorController::sharedMapController(), frame->mapController());
  // Tab 4 is selected but only holds a placeholder; the real list is presented modally over the
  // window.
  auto placeholder = std::dynamic_pointer_cast<CitiesInstalledViewController>(
      std::dynamic_pointer_cast<platform::NavigationController>(tabs[4])->topViewController());
  EXPECT_TRUE(placeholder->isPlaceholder());
  EXPECT_EQ(frame->tabBarController()->selectedIndex(), 4u);
  EXPECT_TRUE(frame->spin()->isHidden());

  ASSERT_EQ(window.presentedViewControllers().size(), 1u);
  EXPECT_EQ(window.presentedViewControllers()[0], frame->installedViewNavigationController());
  auto& bar = frame->installedViewNavigationController()->navigationBar();
  EXPECT_EQ(bar.barTintColor(), platform::blackColor());
  EXPECT_EQ(bar.tintColor(), platform::whiteColor());
  EXPECT_FALSE(bar.isTranslucent());
  EXPECT_EQ(list()->title(), "Cities");
  EXPECT_FALSE(list()->isPlaceholder());
  EXPECT_EQ(list()->navigationItem()->leftBarButtonItem()->title(), "More");
  EXPECT_EQ(rightTitle(*list()), "(none)");
  const auto& attributes = platform::Appearance::shared().navigationBarTitleAttributes();
  EXPECT_EQ(attributes.font, platform::Font("Adelle-Regular", 20));
  EXPECT_EQ(attributes.color, platform::whiteColor());
  EXPECT_EQ(attributes.shadowOffset, (platform::Size{0, -1}));
  EXPECT_EQ(platform::Appearance::shared().currentPageIndicatorTintColor(),
            (platform::Color{0, 172.0 / 255.0, 1, 1}));

  // A second call must neither present the list again nor fetch cities.json again.
  frame->showListOfCities();
  pump();
  EXPECT_EQ(window.presentedViewControllers().size(), 1u) << "the list is presented once";
  EXPECT_EQ(guide.hits("/cities.json", "GET"), 1u);

  frame->hideTabBar();
  // Hiding moves the tab bar to y=568, the bottom of the 320x568 window; showing puts it back 69
  // points higher.
  EXPECT_EQ(frame->tabBarController()->tabBar().frame().origin, (platform::Point{0, 568}));
  frame->showTabBar();
  EXPECT_EQ(frame->tabBarController()->tabBar().frame().origin, (platform::Point{0, 499}));

  // Rendering at scale 2 doubles every coordinate. Below the 64-point bar the rows are 51 points
  // high, so (64+25)*2 samples the middle of the first catalog row and (64+51+25)*2 the middle of
  // the second.
  const auto shot = platform::renderWindow(window, 2);
  EXPECT_EQ(shot.width(), 640);
  EXPECT_EQ(shot.height(), 1136);
  EXPECT_EQ(pixelAt(shot, 620, 90), (std::array<int, 3>{0, 0, 0})) << "navigation bar";
  EXPECT_EQ(pixelAt(shot, 2, (64 + 25) * 2), (std::array<int, 3>{203, 204, 205})) << "La Turbie";
  EXPECT_EQ(pixelAt(shot, 2, (64 + 51 + 25) * 2), (std::array<int, 3>{203, 204, 205}))
      << "Monaco";
}

TEST_F(CitiesListTest, RowsShowInstalledAndCatalogCitiesInTheirLook) {
  CityRecord monaco = city("monaco");
  // The flag is set in the store but must be stripped from the list's copy of the installed city.
  monaco["cityinstalledupdatemaps"] = true;
  store->registerCity(monaco);
  launchScreens();
  ASSERT_EQ(list()->installed().size(), 1u);
  EXPECT_EQ(list()->installed()[0].count("cityinstalledupdatemaps"), 0u);
  ASSERT_EQ(list()->available().size(), 1u);
  // Monaco is installed, so it leaves the catalog and only La Turbie remains available.
  EXPECT_EQ(textValue(list()->available()[0], "cityname"), "La Turbie");
  EXPECT_EQ(rightTitle(*list()), "Edit");

  auto& table = *list()->tableView();
  const auto installedCell = table.cellForRow({0, 0});
  const auto catalogCell = table.cellForRow({1, 0});
  ASSERT_NE(installedCell, nullptr);
  ASSERT_NE(catalogCell, nullptr);
  auto name = std::dynamic_pointer_cast<platform::Label>(installedCell->viewWithTag(1));
  EXPECT_EQ(name->text(), "Monaco");
  EXPECT_EQ(name->textColor(), platform::whiteColor());
  EXPECT_EQ(name->font(), platform::Font("Adelle-Regular", 20));
  EXPECT_EQ(installedCell->backgroundColor(), platform::Fill(platform::rgb(170, 200, 51)));
  EXPECT_EQ(std::dynamic_pointer_cast<platform::ImageView>(installedCell->accessoryView())->image(),
            platform::Image::named("celldisclosure.png"));
  EXPECT_EQ(table.rectForRow({0, 0}).size.height, 51);
  auto catalogName = std::dynamic_pointer_cast<platform::Label>(catalogCell->viewWithTag(1));
  EXPECT_EQ(catalogName->textColor(), platform::rgb(143, 145, 146));
  EXPECT_FALSE(catalogName->shadowColor().has_value());
  EXPECT_EQ(catalogCell->backgroundColor(), platform::Fill(platform::rgb(203, 204, 205)));
}

TEST_F(CitiesListTest, AnInstalledCityWithoutItsMapOffersTheMapAndWithItOpens) {
  store->registerCity(city("monaco"));
  launchScreens();
  // No package matches Monaco yet, so tapping it asks to download the map. Cancel changes nothing,
  // and Download map passes the city to the installer with the update flag set.
  tapRow(0, 0);
  const auto alerts = platform::AlertPresenter::shared().visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Map needs update");
  EXPECT_EQ(alerts[0].message, "An update for the map for Monaco needs to be downloaded. The app "
                               "will download the map now.");
  EXPECT_EQ(alerts[0].buttonTitles, (std::vector<std::string>{"Cancel", "Download map"}));
  platform::AlertPresenter::shared().tapButton(0);
  pump();
  EXPECT_TRUE(installer->updated.empty());

  tapRow(0, 0);
  platform::AlertPresenter::shared().tapButton(1);
  pump();
  ASSERT_EQ(installer->updated.size(), 1u);
  EXPECT_EQ(installer->updated[0].at("cityinstalledupdatemaps"), platform::PlistValue(true));

  // Once a package name is present, a tap opens the city. It posts CITY_DIDCHANGE once, switches
  // to tab 0, dismisses the list, makes Monaco current and runs one installer check.
  packages->names = {"MC"};
  int changes = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "CITY_DIDCHANGE", [&](const platform::Notification&) { ++changes; });
  frame->tabBarController()->setSelectedIndex(3);
  tapRow(0, 0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(frame->tabBarController()->selectedIndex(), 0u);
  EXPECT_TRUE(frame->window()->presentedViewControllers().empty());
  EXPECT_EQ(textValue(*store->currentCity(), "cityname"), "Monaco");
  EXPECT_EQ(installer->checked.size(), 1u);
}

TEST_F(CitiesListTest, EditingDeletesAnInstalledCity) {
  store->registerCity(city("monaco"));
  launchScreens();
  const auto folder = store->pathForFolderForCity(city("monaco"));
  ASSERT_TRUE(std::filesystem::exists(folder));
  list()->edit();
  EXPECT_TRUE(list()->tableView()->isEditing());
  EXPECT_EQ(rightTitle(*list()), "Done");
  // Deleting removes the city's folder from disk and returns Monaco to the catalog, so two cities
  // are available again.
  list()->commitEditing(*list()->tableView(), platform::TableViewCellEditingStyle::Delete, {0, 0});
  pump();
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(store->installedCities().empty());
  EXPECT_EQ(list()->available().size(), 2u);
  list()->done();
  EXPECT_EQ(rightTitle(*list()), "(none)");
}

TEST_F(CitiesListTest, ABusyInstallerLocksTheListButItsProgressShows) {
  store->registerCity(city("monaco"));
  launchScreens();
  // A busy installer blocks row taps, selection, swipe-delete, the More and Edit buttons, and
  // updates. Progress shows only for the city being downloaded.
  installer->state = CitiesInstaller::kInstalling;
  installer->downloading = list()->installed()[0];
  list()->reloadList();
  pump();

  tapRow(1, 0);
  tapRow(0, 0);
  EXPECT_TRUE(platform::AlertPresenter::shared().visibleAlerts().empty());
  EXPECT_EQ(list()->detailController(), nullptr);
  EXPECT_FALSE(list()->tableView()->indexPathForSelectedRow().has_value());
  EXPECT_FALSE(list()->canEditRow(*list()->tableView(), {0, 0}))
      << "a swipe must not delete a city while a run may be using its folder";
  list()->more();
  list()->edit();
  pump();
  EXPECT_EQ(frame->installedViewNavigationController()->viewControllers().size(), 1u);
  EXPECT_FALSE(list()->tableView()->isEditing());

  platform::NotificationCenter::defaultCenter().post("DOWNLOAD_PROGRESS", nullptr,
                                                      {{"object", 0.4f}});
  ASSERT_NE(list()->downloadingSlider(), nullptr);
  EXPECT_FLOAT_EQ(list()->downloadingSlider()->value(), 0.4f);
  EXPECT_FALSE(list()->downloadingSlider()->isHidden());
  EXPECT_EQ(list()->downloadingLabel()->text(), "Installing...");
  // A NaN progress value is ignored, so the slider keeps 0.4.
  platform::NotificationCenter::defaultCenter().post(
      "DOWNLOAD_PROGRESS", nullptr, {{"object", std::numeric_limits<float>::quiet_NaN()}});
  EXPECT_FLOAT_EQ(list()->downloadingSlider()->value(), 0.4f);

  auto button = std::make_shared<platform::Button>();
  // The button is put inside row 0's content view, so update can find which city it belongs to.
  list()->tableView()->cellForRow({0, 0})->contentView().addSubview(button);
  list()->update(*button);
  EXPECT_TRUE(installer->updated.empty());
  installer->state = CitiesInstaller::kIdle;
  list()->update(*button);
  ASSERT_EQ(installer->updated.size(), 1u);
  EXPECT_EQ(textValue(installer->updated[0], "cityname"), "Monaco");
}

}  // namespace

namespace {

class SharedInstallerTest : public ScreensFixture {};

TEST_F(SharedInstallerTest, TheProcessInstallerReachesTheListThroughTheSeam) {
  // The list reads the installer state through this seam, and it reads idle both before a process
  // installer is set and after it is cleared.
  CitiesInstaller::setShared(std::make_shared<SharedCityInstaller>());
  store->registerCity(city("monaco"));
  launchScreens();
  EXPECT_EQ(list()->installerState(), CitiesInstaller::kIdle) << "idle before the launch made one";
  CityInstaller process(*store, *api, *delegate);
  CityInstaller::setShared(&process);
  // Choosing the city gives its row's progress label to the list.
  tapRow(0, 0);
  platform::AlertPresenter::shared().dismissAll();
  // Tapping the row is what attaches the list as the process installer's presenter.
  EXPECT_NE(process.presenter(), nullptr) << "attached at the first call after it appeared";
  ASSERT_NE(list()->downloadingLabel(), nullptr);
  process.updateProgressLabel("Installing map");
  EXPECT_EQ(list()->downloadingLabel()->text(), "Installing map");
  CityInstaller::setShared(nullptr);
  EXPECT_EQ(list()->installerState(), CitiesInstaller::kIdle);
}

}  // namespace
