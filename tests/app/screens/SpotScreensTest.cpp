/*
 * Exercises the guide's spot screens end to end on the shared fixture. Covered: the lists per
 * activity, the category picker, the article pager and its tab bar, link and map confirmations,
 * profile pages and what they may read, sharing, favourites, the nearby list, the more menu and
 * picker login. SetUp launches the screens, imports the fixture spots plus a third spot "Zed" into
 * Monaco, and sets the guide's host. Most tests call openGuide first and reach an article through
 * openArticle and articleOf. Alerts, the sharing outbox and opened addresses live in shared
 * platform objects, so tests put back each shared setting they change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "app/core/YPKShareConfigurator.h"
#include "app/map/MapVectorController.h"
#include "app/screens/AboutMenuController.h"
#include "app/screens/AboutPageController.h"
#include "app/screens/CategoriesViewController.h"
#include "app/screens/CitiesInstalledViewController.h"
#include "app/screens/PickerLoginViewController.h"
#include "app/screens/CategoryCell.h"
#include "app/screens/DetailArticleController.h"
#include "app/screens/DetailArticlePager.h"
#include "app/screens/FavoritesListController.h"
#include "app/screens/FavoritesListPager.h"
#include "app/screens/NearbyListController.h"
#include "app/screens/NearbyListPager.h"
#include "app/screens/SpotCell.h"
#include "app/screens/SpotListController.h"
#include "app/screens/SpotListPager.h"
#include "platform/appfolders/Bundle.h"
#include "platform/application/Application.h"
#include "platform/image/PNGWriter.h"
#include "platform/ui/web/PreparedPages.h"
#include "platform/ui/web/WebURL.h"
#include "platform/ui/web/WebView.h"
#include "platform/json/JsonValue.h"
#include "platform/location/LocationManager.h"
#include "platform/sharing/Sharing.h"
#include "platform/ui/toolkit/BarButtonItem.h"
#include "platform/ui/toolkit/NavigationBar.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/NavigationItem.h"
#include "platform/ui/toolkit/SideMenuController.h"
#include "platform/ui/toolkit/TabBarController.h"
#include "platform/ui/toolkit/Window.h"
#include "tests/app/screens/ScreensFixture.h"

namespace {

std::filesystem::path screensFolder() {
  const char* source = std::getenv("YPK_SOURCE_DIR");
  // Fixtures are looked up under YPK_SOURCE_DIR, or under the working directory when that is
  // unset.
  return std::filesystem::path(source == nullptr ? "." : source) / "tests/app/screens";
}

// The fixture guide's spots (and a third one) as Monaco's guide, opened on the screens.
class SpotScreensTest : public ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    launchScreens();
    // Zed is appended after the fixture spots and is the only added record with an article_url,
    // which the sharing test relies on.
    auto records = *platform::parseJson(readFile(screensFolder() / "fixtures/ghent-spots.json"))
                        ->get<platform::PlistArray>();
    records.push_back(*platform::parseJson(
        R"({"id": "1014", "title": "Zed", "subtitle": "Late", "activity": "[3]",
            "latitude": 51.0600, "longitude": 3.7300, "username": "zed",
            "article_url": "http://guide.example.org/monaco/zed/"})"));
    // The test goes on only if the import returns a false value.
    ASSERT_FALSE(store->importDataFromArray(records, "monaco"));
    store->registerCity(city("monaco"));
    auto settings = ApplicationSettings::current();
    settings.guideWebSiteHost = "guide.example.org";
    ApplicationSettings::install(settings);
  }

  void TearDown() override {
    // Restores map items, which the links test turns off on the shared application.
    platform::Application::shared().setOffersMapItems(true);
    ScreensFixture::TearDown();
  }

  // Switches to Monaco, selects the first tab and dismisses the city list presented at launch. It
  // pumps before and after layout so that work queued by the layout also runs.
  void openGuide() {
    ASSERT_FALSE(store->switchToCity("monaco"));
    frame->tabBarController()->setSelectedIndex(0);
    // The cities list, presented at the launch, goes as when a guide is opened from it.
    frame->tabBarController()->dismiss(false);
    pump();
    frame->window()->layoutIfNeeded();
    pump();
  }

  std::shared_ptr<SpotListPager> spotsPager() const {
    return std::dynamic_pointer_cast<SpotListPager>(frame->spotListPager());
  }

  // Taps the row on the current list page and pumps until the push is done. It returns the top
  // controller as a DetailArticlePager, or null when something else is on top.
  std::shared_ptr<DetailArticlePager> openArticle(int row) {
    auto page = spotsPager()->currentSpotListController();
    page->tableView()->tapRow({0, row});
    pump();
    auto* navigation = spotsPager()->navigationController();
    return std::dynamic_pointer_cast<DetailArticlePager>(navigation->topViewController());
  }

  static std::shared_ptr<DetailArticleController> articleOf(const std::shared_ptr<DetailArticlePager>& pager) {
    // The shown article is the pager's first view controller.
    return std::dynamic_pointer_cast<DetailArticleController>(pager->viewControllers().front());
  }
};

TEST_F(SpotScreensTest, ListsFollowTheGuideAndTheActivities) {
  // Before a guide is opened, the pager holds no pages.
  EXPECT_TRUE(spotsPager()->viewControllers().empty());
  // A page without a guide shows the one placeholder row, which cannot be chosen.
  auto lone = std::make_shared<SpotListController>("SpotList", *store, store->allActivities().front(),
                                                   spotsPager());
  // view() loads the page before setup fills its table.
  lone->view();
  lone->setup();
  ASSERT_EQ(lone->tableView()->numberOfRows(0), 1);
  auto cell = std::dynamic_pointer_cast<SpotCell>(lone->cellForRow(*lone->tableView(), {0, 0}));
  EXPECT_EQ(cell->label().text(), "No spots");
  EXPECT_EQ(cell->selectionStyle(), platform::TableViewCellSelectionStyle::None);

  openGuide();
  auto page = spotsPager()->currentSpotListController();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(textValue(*page->activity(), "id"), "0");
  ASSERT_EQ(page->tableView()->numberOfRows(0), 3);
  // Titles keep their raw characters: UTF-8 letters as well as < and &.
  EXPECT_EQ(page->spots()->at(0).title(), "Caf\xC3\xA9 <Zo\xC3\xAB> & Co");
  EXPECT_EQ(page->spots()->at(2).title(), "Zed");
  EXPECT_EQ(page->tableView()->rectForRow({0, 1}).size.height, 70);
  EXPECT_EQ(spotsPager()->title(), "All");
  const auto& bar = spotsPager()->navigationController()->navigationBar();
  EXPECT_FALSE(bar.isTranslucent());
  // The bar is opaque, with a tint of red 1, green 128/255 and blue 0.
  EXPECT_EQ(bar.barTintColor(), (platform::Color{1, 128 / 255.0, 0, 1}));
  // The first activity page has nothing before it; the page after it has activity id 3.
  EXPECT_EQ(spotsPager()->viewControllerBefore(*spotsPager(), *page), nullptr);
  auto after = std::dynamic_pointer_cast<SpotListController>(spotsPager()->viewControllerAfter(*spotsPager(), *page));
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(textValue(*after->activity(), "id"), "3");
}

TEST_F(SpotScreensTest, ThePickerReportsToItsLastOpener) {
  openGuide();
  // The picker and the map controller are shared objects. Both open the categories, with the pager
  // last, so choosing row 1 changes only the pager's activity, leaves the map's as it was, and
  // closes the side menu.
  auto picker = CategoriesViewController::sharedCategoriesViewController();
  auto map = MapVectorController::sharedMapController();
  map->showCategories();
  spotsPager()->showCategories();
  EXPECT_TRUE(frame->slideViewController()->isLeftRevealed());
  const auto mapActivity = map->activity();
  picker->view();
  picker->tableView()->tapRow({0, 1});
  pump();
  EXPECT_EQ(map->activity(), mapActivity);
  EXPECT_EQ(textValue(*spotsPager()->currentActivity(), "id"), "3");
  EXPECT_FALSE(spotsPager()->categoriesVisible());
  EXPECT_FALSE(frame->slideViewController()->isLeftRevealed());

  spotsPager()->showCategories();
  // The side menu hiding on its own also clears categoriesVisible.
  spotsPager()->sideMenuDidHideLeft(*frame->slideViewController());
  EXPECT_FALSE(spotsPager()->categoriesVisible());
  // An equal record that is another object marks its row; choosing it reports again.
  picker->setSelectedCategory(Activity(store->allActivities()[2]));
  auto marked = picker->cellForRow(*picker->tableView(), {0, 2});
  EXPECT_FALSE(static_cast<CategoryCell&>(*marked).checkmark().isHidden());
  // Choosing the marked row again still reports the activity to the pager.
  picker->tableView()->tapRow({0, 2});
  pump();
  EXPECT_EQ(textValue(*spotsPager()->currentActivity(), "id"), textValue(store->allActivities()[2], "id"));
}

TEST_F(SpotScreensTest, ACityChangeUnderAnOpenArticleReturnsToTheFirstPage) {
  openGuide();
  // Away from the first page, with an article pushed over the list.
  auto picker = CategoriesViewController::sharedCategoriesViewController();
  spotsPager()->showCategories();
  picker->view();
  picker->tableView()->tapRow({0, 1});
  pump();
  ASSERT_EQ(textValue(*spotsPager()->currentActivity(), "id"), "3");
  ASSERT_NE(openArticle(0), nullptr);
  pump();
  // A weak pointer, so that the test itself does not keep the replaced page alive.
  std::weak_ptr<SpotListController> replaced = spotsPager()->currentSpotListController();

  // La Turbie holds a single spot, in activity 0.
  platform::PlistArray turbie{*platform::parseJson(
      R"({"id": "2001", "title": "Trophy Terrace", "subtitle": "View", "activity": "[0]",
          "latitude": 43.7275, "longitude": 7.4006})")};
  ASSERT_FALSE(store->importDataFromArray(turbie, "laturbie"));
  store->registerCity(city("laturbie"));
  ASSERT_FALSE(store->switchToCity("laturbie"));
  pump();

  auto* navigation = spotsPager()->navigationController();
  // The switch pops the pushed article, leaving the pager alone on the stack.
  EXPECT_EQ(navigation->topViewController(), spotsPager());
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  auto page = spotsPager()->currentSpotListController();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(textValue(*page->activity(), "id"), "0");
  // The new page is loaded and set up before its spots are read.
  page->view();
  page->setup();
  ASSERT_EQ(page->spots()->size(), 1u);
  EXPECT_EQ(page->spots()->front().title(), "Trophy Terrace");
  // The page the switch replaced went with it; a second switch reaches only the new one.
  EXPECT_TRUE(replaced.expired());
  ASSERT_FALSE(store->switchToCity("monaco"));
  pump();
  EXPECT_EQ(textValue(*spotsPager()->currentActivity(), "id"), "0");
}

TEST_F(SpotScreensTest, TheArticlePagerAndItsActions) {
  openGuide();
  // Row 2 is Zed, the last spot, so there is a page before the article but none after it.
  auto pager = openArticle(2);
  ASSERT_NE(pager, nullptr);
  pump();
  EXPECT_EQ(pager->title(), "Article details");
  EXPECT_TRUE(pager->hidesBottomBarWhenPushed());
  auto article = articleOf(pager);
  ASSERT_EQ(article->tabBar()->items().size(), 4u);
  EXPECT_EQ(article->tabBar()->items()[3]->title(), "Favorite");
  EXPECT_EQ(pager->viewControllerAfter(*pager, *article), nullptr);
  EXPECT_NE(pager->viewControllerBefore(*pager, *article), nullptr);

  // Item 3 toggles the spot's favourite state and swaps its image, and it does not stay selected.
  article->tabBar()->tapItem(3);
  EXPECT_TRUE(store->isFavorite(article->spot()));
  EXPECT_EQ(article->tabBar()->items()[3]->image(), platform::Image::named("tabfavoriteon.png"));
  article->tabBar()->tapItem(3);
  EXPECT_FALSE(store->isFavorite(article->spot()));
  EXPECT_EQ(article->tabBar()->items()[3]->image(), platform::Image::named("tabfavoriteoff.png"));
  EXPECT_EQ(article->tabBar()->selectedItem(), nullptr);

  // Item 0 switches to the map tab (index 1) with this spot and activity selected. Going back to
  // tab 0 clears the map's selection and the article's flag.
  article->tabBar()->tapItem(0);
  pump();
  auto map = MapVectorController::sharedMapController();
  EXPECT_EQ(frame->tabBarController()->selectedIndex(), 1u);
  EXPECT_EQ(map->selectedSpot(), std::optional<Spot>(article->spot()));
  EXPECT_EQ(map->activity(), article->activity());
  frame->tabBarController()->setSelectedIndex(0);
  pump();
  EXPECT_FALSE(map->selectedSpot().has_value());
  EXPECT_FALSE(article->hasPutSpotOnMap());
}

TEST_F(SpotScreensTest, LinksAreConfirmedAndMapsTakeTheSpot) {
  openGuide();
  auto article = articleOf(openArticle(0));
  pump();
  auto& application = platform::Application::shared();
  const auto opened = application.openedExternalAddresses().size();
  // An outside https address loaded in the article raises a confirmation instead of loading.
  article->webView()->loadRequest("https://www.example.com/menu");
  auto alerts = platform::AlertPresenter::shared().visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "External link");
  EXPECT_EQ(alerts[0].message, "Open this link in Safari?");
  platform::AlertPresenter::shared().tapButton(0);
  pump();
  article->maponline();
  alerts = platform::AlertPresenter::shared().visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Leaving App");
  platform::AlertPresenter::shared().tapButton(1);
  pump();
  // Neither prompt opened an outside address: the map prompt's second button handed the spot to
  // the application as a map item, named after the spot's title.
  EXPECT_EQ(application.openedExternalAddresses().size(), opened);
  ASSERT_FALSE(application.openedMapItems().empty());
  EXPECT_EQ(application.openedMapItems().back().name, article->spot().title());

  // Without map items, the web map's search address.
  application.setOffersMapItems(false);
  auto settings = ApplicationSettings::current();
  settings.webMapServiceBase = "https://maps.example.org/";
  ApplicationSettings::install(settings);
  article->maponline();
  EXPECT_EQ(*article->pendingURL(),
            "https://maps.example.org/maps?q=Caf%C3%A9%20%3CZo%C3%AB%3E%20%26%20Co@51.0543,3.7174");
  platform::AlertPresenter::shared().tapButton(1);
  pump();
  EXPECT_EQ(application.openedExternalAddresses().back(), *std::optional<std::string>(
      "https://maps.example.org/maps?q=Caf%C3%A9%20%3CZo%C3%AB%3E%20%26%20Co@51.0543,3.7174"));

  // A profile outside the HTML folder never reaches the page, and is logged.
  article->loadProfile("profile://..%2Fx.html");
  pump();
  auto profile = std::dynamic_pointer_cast<DetailArticleController>(
      spotsPager()->navigationController()->topViewController());
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->style(), DetailArticleController::kProfileStyle);
  profile->view();
  EXPECT_TRUE(profile->tabBar()->isHidden());
  EXPECT_NE(readFile(store->applicationDocumentsPath() / "ypk.log").find("profile://..%2Fx.html"),
            std::string::npos);
}

// A page refused for its cost shows a short error in the article view, and opened again
// stays refused without being read again.
TEST_F(SpotScreensTest, ARefusedArticleShowsAShortErrorOnce) {
  openGuide();
  // Clearing prepared pages makes the article be read again. Under this budget the read is refused
  // as too slow, and the default budget is restored right after the open.
  platform::PreparedPages::shared().clear();
  using namespace std::chrono_literals;
  platform::WebView::setTimeBudget({0s, 600s});
  auto article = articleOf(openArticle(0));
  pump();
  platform::WebView::setTimeBudget({});
  auto report = article->webView()->pageReport();
  EXPECT_EQ(report.outcome, platform::WebPageOutcome::Refused);
  EXPECT_FALSE(report.remembered);
  EXPECT_EQ(article->webView()->documentText(), "This page cannot be shown: too slow to read.");
  // Setting up again does not read the page: the report says the refusal was remembered.
  article->setup();
  pump();
  report = article->webView()->pageReport();
  EXPECT_EQ(report.outcome, platform::WebPageOutcome::Refused);
  EXPECT_TRUE(report.remembered);
}

// Pages read the bundle and the city's folders only: a style sheet or picture of the
// application's library (its keychain) is not loaded, by any address.
TEST_F(SpotScreensTest, PagesReadNothingOfTheApplicationsLibrary) {
  namespace fs = std::filesystem;
  openGuide();
  platform::PreparedPages::shared().clear();
  const fs::path html = store->pathForHTMLForCity(city("monaco"));
  const fs::path images = store->pathForImagesForCity(city("monaco"));
  // The library folder lies beside the documents folder, under Library/Keychain.
  const fs::path keychain = store->applicationDocumentsPath().parent_path() / "Library" / "Keychain";
  for (const auto& folder : {html, images, keychain}) {
    fs::create_directories(folder);
  }
  // What a page would show of either file, were it read: tall paragraphs, a picture.
  const std::string tall = "p { height: 5000px; }";
  // The same tall style sheet and the same 10 x 10 grey picture are written once inside the city's
  // folders and once in the library.
  for (const auto& sheet : {keychain / "keychain.plist", html / "tall.css"}) {
    writeFile(sheet, tall);
  }
  for (const auto& picture : {keychain / "picture.png", images / "picture.png"}) {
    ASSERT_TRUE(platform::writeGreyPNG(picture, 10, 10, std::vector<std::uint8_t>(100, 90)).ok());
  }
  const struct {
    const char* name;
    std::string sheet;
    std::string picture;
    bool loads;
  } cases[] = {
      {"the library by address", platform::fileURLOfPath(keychain / "keychain.plist"),
       platform::fileURLOfPath(keychain / "picture.png"), false},
      {"the library by relative address", fs::relative(keychain / "keychain.plist", html).string(),
       fs::relative(keychain / "picture.png", html).string(), false},
      {"the city's own files", "tall.css", fs::relative(images / "picture.png", html).string(), true},
  };
  auto article = articleOf(openArticle(0));
  int page = 0;
  for (const auto& c : cases) {
    // Each case gets its own page file: profile1.html, profile2.html and so on.
    const std::string name = "profile" + std::to_string(++page) + ".html";
    writeFile(html / name,
              "<link rel=\"stylesheet\" href=\"" + c.sheet + "\"><p>Karlo</p><img src=\"" + c.picture + "\">");
    article->loadProfile("profile://" + name);
    pump();
    auto profile = std::dynamic_pointer_cast<DetailArticleController>(
        spotsPager()->navigationController()->topViewController());
    ASSERT_NE(profile, nullptr) << c.name;
    profile->view();
    profile->setup();
    pump();
    const auto& web = *profile->webView();
    EXPECT_NE(web.documentText().find("Karlo"), std::string::npos) << c.name;
    // The page is taller than 5000 points only if the sheet was applied. A decoded picture counts
    // 10 * 10 * 4 = 400 bytes, and a picture that was never read counts 0.
    EXPECT_EQ(web.contentSize().height > 5000, c.loads) << c.name;
    EXPECT_EQ(web.pageReport().decodedPictureBytes, c.loads ? 10u * 10 * 4 : 0u) << c.name;
  }
}

TEST_F(SpotScreensTest, SharingAdjustsTheItemPerSharer) {
  openGuide();
  auto& sharing = platform::Sharing::shared();
  sharing.installConfiguration(std::make_shared<YPKShareConfigurator>());
  sharing.setReachability([] { return true; });
  sharing.outbox().clear();
  // Spot B has no article address, so share offers nothing and no alert appears.
  auto article = articleOf(openArticle(1));  // "Spot B" has no article address
  article->share();
  EXPECT_TRUE(platform::AlertPresenter::shared().visibleAlerts().empty());

  article = articleOf(openArticle(2));
  article->share();
  auto alerts = platform::AlertPresenter::shared().visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].buttonTitles, (std::vector<std::string>{"Cancel", "Micro-blog", "Social network", "Mail"}));
  // Button 3 is the last of the four titles and delivers a text item built from the spot's title
  // and article address.
  platform::AlertPresenter::shared().tapButton(3);
  pump();
  auto deliveries = sharing.outbox().deliveries();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].item, platform::ShareItem::textItem(
                                    "Cool local spot: Zed",
                                    "Check out this insider tip: Zed http://guide.example.org/monaco/zed/", true));
  // Each social network and micro-blog kind, built-in or not, gets the item's title rewritten.
  for (auto kind : {platform::SharerKind::SocialNetwork, platform::SharerKind::BuiltInSocialNetwork,
                    platform::SharerKind::MicroBlog, platform::SharerKind::BuiltInMicroBlog}) {
    sharing.share(platform::ShareItem::link("http://guide.example.org/monaco/zed/", "Zed"), kind, article);
    EXPECT_EQ(sharing.outbox().deliveries().back().item.title, "Cool local spot: Zed");
  }
  // Any other kind receives the item exactly as given.
  sharing.share(platform::ShareItem::link("http://a/", "Zed"), platform::SharerKind::Other, article);
  EXPECT_EQ(sharing.outbox().deliveries().back().item, platform::ShareItem::link("http://a/", "Zed"));
  // Puts back the shared sharing settings for the tests that follow.
  sharing.setReachability({});
  sharing.installConfiguration(nullptr);
}

TEST_F(SpotScreensTest, FavouritesAreListedAndRemoved) {
  openGuide();
  const auto spots = *store->spotsForActivity(store->allActivities().front());
  // Favourites are added in the order 2, 0, 1, and the list starts with Zed, index 2, so it keeps
  // the order in which spots were added.
  for (int index : {2, 0, 1}) {
    store->favorite(spots[static_cast<std::size_t>(index)]);
  }
  auto favourites = std::dynamic_pointer_cast<FavoritesListPager>(frame->favoritesListPager());
  frame->tabBarController()->setSelectedIndex(3);
  pump();
  auto page = std::dynamic_pointer_cast<FavoritesListController>(favourites->currentSpotListController());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->spots()->size(), 3u);
  EXPECT_EQ(page->spots()->at(0).title(), "Zed");
  EXPECT_TRUE(favourites->navigationItem()->rightBarButtonItem()->isEnabled());
  auto& table = *page->tableView();
  page->edit();
  page->commitEditing(table, platform::TableViewCellEditingStyle::Delete, {0, 1});
  EXPECT_TRUE(table.isEditing());
  // A row past the end is ignored, and after the second deletion editing has ended.
  page->commitEditing(table, platform::TableViewCellEditingStyle::Delete, {0, 5});  // gone already
  page->commitEditing(table, platform::TableViewCellEditingStyle::Delete, {0, 1});
  EXPECT_FALSE(table.isEditing());
  page->edit();
  // Removing the last favourite leaves the one placeholder row, disables the edit button and
  // stores an empty favourites array.
  page->commitEditing(table, platform::TableViewCellEditingStyle::Delete, {0, 0});
  auto cell = std::dynamic_pointer_cast<SpotCell>(page->cellForRow(table, {0, 0}));
  EXPECT_EQ(cell->label().text(), "No favorites");
  EXPECT_FALSE(favourites->navigationItem()->rightBarButtonItem()->isEnabled());
  EXPECT_EQ(store->currentFavorites(), std::optional<platform::PlistArray>(platform::PlistArray{}));
}

TEST_F(SpotScreensTest, NearbyFollowsTheUserFromWhereItLastSorted) {
  openGuide();
  auto nearby = std::dynamic_pointer_cast<NearbyListPager>(frame->nearbyListPager());
  frame->tabBarController()->setSelectedIndex(2);
  pump();
  auto page = nearby->currentSpotListController();
  ASSERT_NE(page, nullptr);
  // Until a location arrives, the nearby page has no spots at all.
  EXPECT_FALSE(page->spots().has_value());
  auto& locations = delegate->locationManager();
  locations.startUpdatingLocation();
  const platform::Location spotB{51.0550, 3.7200};
  locations.deliverFix(spotB);
  pump();
  ASSERT_TRUE(page->spots().has_value());
  EXPECT_EQ(page->spots()->front().title(), "Spot B");
  auto first = std::dynamic_pointer_cast<SpotCell>(page->cellForRow(*page->tableView(), {0, 0}));
  EXPECT_EQ(first->distance().text(), "here");
  EXPECT_TRUE(first->showDistance());
  const double sortedDistance = page->spots()->back().distance();
  // Five steps of (just under) 5 m eastwards: only the fifth is over 20 m from where the list
  // was sorted, though no step is.
  const double metresPerDegree = spotB.distanceFrom({51.0550, 3.7201}) / 0.0001;
  for (int step = 1; step <= 5; ++step) {
    locations.deliverFix({51.0550, 3.7200 + step * 4.99 / metresPerDegree});
    pump();
    if (step < 5) {
      EXPECT_EQ(page->spots()->back().distance(), sortedDistance) << step;
    }
  }
  EXPECT_NE(page->spots()->back().distance(), sortedDistance);
}

TEST_F(SpotScreensTest, MoreMenuPagesSharingAndLogin) {
  auto& sharing = platform::Sharing::shared();
  sharing.installConfiguration(std::make_shared<YPKShareConfigurator>());
  sharing.setReachability([] { return true; });
  sharing.outbox().clear();
  list()->more();
  pump();
  auto* navigation = list()->navigationController();
  auto menu = std::dynamic_pointer_cast<AboutMenuController>(navigation->topViewController());
  ASSERT_NE(menu, nullptr);
  auto& table = *menu->tableView();
  // The menu has seven 51-point rows, and the last is the login row.
  ASSERT_EQ(table.numberOfRows(0), 7);
  EXPECT_EQ(table.rectForRow({0, 6}).size.height, 51);
  EXPECT_EQ(menu->cellForRow(table, {0, 6})->textLabel().text(), "Picker Login");

  table.tapRow({0, 0});
  pump();
  auto page = std::dynamic_pointer_cast<AboutPageController>(navigation->topViewController());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->title(), "About us");
  // The About page's base URL is the bundle's resource folder with a trailing slash.
  EXPECT_EQ(page->webView()->baseURL(), platform::fileURLOfPath(platform::Bundle::main().resourcePath()) + "/");
  EXPECT_NE(page->webView()->documentText().find("About Yonder Picks"), std::string::npos);
  navigation->popViewController(false);
  pump();

  menu->share();
  // Button 3 shares a text item; in the next share, button 1 delivers an item whose title is
  // rewritten for the micro-blog.
  platform::AlertPresenter::shared().tapButton(3);
  pump();
  ASSERT_EQ(sharing.outbox().deliveries().size(), 1u);
  EXPECT_EQ(sharing.outbox().deliveries()[0].item,
            platform::ShareItem::textItem("Yonder Picks app",
                                          "Check out this app with up-to-date tips by locals in cities around "
                                          "the world<br>http://guide.example.org/app/",
                                          true));
  menu->share();
  platform::AlertPresenter::shared().tapButton(1);
  pump();
  EXPECT_EQ(sharing.outbox().deliveries().back().item.title,
            "Nice app with up-to-date tips by locals - @yonderpicks");

  table.tapRow({0, 6});
  pump();
  auto login = std::dynamic_pointer_cast<PickerLoginViewController>(navigation->topViewController());
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->title(), "Picker Login");
  auto email = login->emailTextField();
  auto password = login->passwordTextField();
  EXPECT_TRUE(email->isFirstResponder());
  EXPECT_EQ(email->leftView()->frame().size, (platform::Size{10, 10}));
  // Login is enabled only while both fields hold text; deleting the one password character
  // disables it again.
  EXPECT_FALSE(login->loginButton()->isEnabled());
  email->replaceText("anna@example.org");
  EXPECT_FALSE(login->loginButton()->isEnabled());
  email->returnKey();
  EXPECT_TRUE(password->isFirstResponder());
  password->replaceText("s");
  EXPECT_TRUE(login->loginButton()->isEnabled());
  password->deleteBackward();
  EXPECT_FALSE(login->loginButton()->isEnabled());
  email->replaceText("");
  password->replaceText("secret");
  const std::size_t before = guide.hits("/app/validateuser.json");
  // Return with an empty email declines and sends no request.
  EXPECT_EQ(login->textFieldShouldReturn(*password), std::optional<bool>(false));
  EXPECT_EQ(guide.hits("/app/validateuser.json"), before);

  email->replaceText("anna@example.org");
  // The next request only is answered with a successful login; it shows an alert, pops back to the
  // menu and changes the login row's text.
  guide.on("POST", "/app/validateuser.json").next(1, answer(R"({"login": true})", "application/json"));
  password->becomeFirstResponder();
  password->returnKey();
  ASSERT_TRUE(pumpUntil([] { return !platform::AlertPresenter::shared().visibleAlerts().empty(); }));
  pump();
  EXPECT_EQ(guide.hits("/app/validateuser.json"), before + 1);
  EXPECT_EQ(platform::AlertPresenter::shared().visibleAlerts()[0].title, "Login successful");
  EXPECT_EQ(navigation->topViewController(), menu);
  EXPECT_EQ(menu->cellForRow(table, {0, 6})->textLabel().text(), "You're logged in");
  sharing.setReachability({});
  sharing.installConfiguration(nullptr);
}

TEST_F(SpotScreensTest, ALoginTheServiceRefusesKeepsTheScreen) {
  const std::string kept = "karl.oben@example.org";
  // A login is saved both in the delegate and in the keychain, so each case can check whether it
  // survives.
  delegate->savePickerLogin(kept, YPKAPI::loginHost());
  keychain->setPassword(kPickerLoginService, kept, "kept secret");
  list()->more();
  pump();
  auto* navigation = list()->navigationController();
  auto menu = std::dynamic_pointer_cast<AboutMenuController>(navigation->topViewController());
  ASSERT_NE(menu, nullptr);
  menu->tableView()->tapRow({0, 6});
  pump();
  auto login = std::dynamic_pointer_cast<PickerLoginViewController>(navigation->topViewController());
  ASSERT_NE(login, nullptr);

  struct Case {
    const char* name;
    standin::Rule rule;
    const char* message;
    bool keptAfter;
  };
  // A failure of the service changes nothing kept; a wrong password forgets the kept login.
  const Case cases[] = {
      {"server error", answer("", "text/plain", 500),
       "An error occurred with code: 500. Please try again or report the error if you are a picker.", true},
      {"wrong password", answer(R"({"login": false, "error": {"id": 10302}})", "application/json"),
       "Incorrect email or password. Try again or contact Yonder Picks if you are a picker.", false},
  };
  auto& alerts = platform::AlertPresenter::shared();
  auto& service = delegate->serviceClient();
  for (const auto& test : cases) {
    // Each case answers only the next request, with its own rule.
    guide.on("POST", "/app/validateuser.json").next(1, test.rule);
    login->emailTextField()->replaceText(kept);
    login->passwordTextField()->replaceText("not it");
    login->passwordTextField()->becomeFirstResponder();
    login->passwordTextField()->returnKey();
    // The request is counted as awaiting an answer until its reply arrives.
    EXPECT_EQ(service.loginsAwaitingAnswer(), 1u) << test.name;
    ASSERT_TRUE(pumpUntil([&] { return !alerts.visibleAlerts().empty(); })) << test.name;
    pump();
    EXPECT_EQ(service.loginsAwaitingAnswer(), 0u) << test.name;
    ASSERT_EQ(alerts.visibleAlerts().size(), 1u) << test.name;
    EXPECT_EQ(alerts.visibleAlerts()[0].title, "Login error") << test.name;
    EXPECT_EQ(alerts.visibleAlerts()[0].message, std::optional<std::string>(test.message)) << test.name;
    alerts.tapButton(0);
    pump();
    // Either failure keeps the login screen and both typed texts, and leaves no valid login. Only
    // the wrong password forgets the saved email and its keychain entry.
    EXPECT_EQ(navigation->topViewController(), login) << test.name;
    EXPECT_EQ(login->emailTextField()->text(), kept) << test.name;
    EXPECT_EQ(login->passwordTextField()->text(), "not it") << test.name;
    EXPECT_FALSE(delegate->validPickerLogin()) << test.name;
    EXPECT_EQ(delegate->pickerLoginEmail().has_value(), test.keptAfter) << test.name;
    EXPECT_EQ(keychain->password(kPickerLoginService, kept).has_value(), test.keptAfter) << test.name;
  }
  // After both failures the menu row still offers login.
  EXPECT_EQ(menu->cellForRow(*menu->tableView(), {0, 6})->textLabel().text(), "Picker Login");
}

}  // namespace
