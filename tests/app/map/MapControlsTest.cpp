// The map screen's controls on Monaco: full map, favourites only, the category picker, the
// compass, locate me, and the new map a city switch brings.

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/places/TSAnnotation.h"
#include "app/map/MappedSpot.h"
#include "app/map/MarkerIdentifiers.h"
#include "app/screens/CategoriesViewController.h"
#include "platform/location/LocationDevice.h"
#include "platform/location/LocationManager.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/ui/toolkit/BarButtonItem.h"
#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/NavigationBar.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/NavigationItem.h"
#include "platform/ui/toolkit/SideMenuController.h"
#include "platform/ui/toolkit/TableView.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "tests/app/map/MapScreenFixture.h"

namespace {

using Titles = std::multiset<std::string>;

// Adds helpers on top of the screen fixture. Buttons are tapped through the window's own hit path
// rather than by calling their actions. Pins are compared by title as multisets. The engine's API
// log is read incrementally, so each check sees only the calls made since the previous read.
class MapControlsTest : public MapScreenFixture {
 protected:
  // Fails fatally when the tab is missing or the map never settles, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE and stop there.
  void openMap() {
    ASSERT_NO_FATAL_FAILURE(tapTab(kMapTab));
    ASSERT_TRUE(settle());
  }

  // Taps the centre of the frontmost visible view with that identifier.
  void tapIdentified(const std::string& identifier) {
    // Lays the window out first, so the search and the visible rect see the frames autoresizing
    // gives now, not stale ones.
    window().layoutIfNeeded();
    // Among several views sharing the identifier, only the frontmost visible one is taken, so the
    // tap aims at the one on top.
    const auto view = platform::frontmostVisibleView(
        window(), [&](platform::View& v) { return v.identifier() == identifier; });
    ASSERT_NE(view, nullptr) << "no visible " << identifier;
    const auto rect = platform::visibleRectInWindow(*view);
    ASSERT_TRUE(rect.has_value());
    // Aims at the centre of the part of the view that is visible in the window, so a partly
    // clipped button is still hit on a visible point.
    fingers().tap({rect->origin.x + rect->size.width / 2, rect->origin.y + rect->size.height / 2});
    // Runs the work the tap queued before the caller asserts on its effects.
    pump();
  }

  // A multiset keeps duplicate titles, so comparing with titlesOf catches a pin that is missing or
  // shown twice, not just a missing title.
  Titles pinTitles() const {
    Titles titles;
    for (const auto& [identifier, spot] : map()->mappedSpots()) {
      titles.insert(spot->title());
    }
    return titles;
  }

  static Titles titlesOf(const std::vector<Spot>& spots) {
    Titles titles;
    for (const Spot& spot : spots) {
      titles.insert(spot.title());
    }
    return titles;
  }

  Titles spotTitlesOfActivity(const std::string& name) const {
    // Both optionals are dereferenced, so the activity name must exist in the open guide and have
    // a spot list.
    return titlesOf(*store().spotsForActivity(*store().activityWithName(name)));
  }

  // What the engine's API log gained since the last call.
  std::string newApiLines() {
    // Reads the whole log each time; apiLogRead_ holds how many bytes earlier calls have already
    // returned.
    const std::string log = kit_logs::readFile(kit_logs::apiLogFile(engineLogFolder()));
    // With 100 bytes read before and 130 now, this returns the last 30 and records 130. If the log
    // did not grow, it returns an empty string.
    const std::string added = log.size() > apiLogRead_ ? log.substr(apiLogRead_) : std::string();
    apiLogRead_ = log.size();
    return added;
  }

  // The map views in the screen's view.
  std::vector<std::shared_ptr<TSMapView>> mapViewsOnScreen() const {
    std::vector<std::shared_ptr<TSMapView>> views;
    // Only direct subviews of the screen's view are scanned; a map view nested deeper would not be
    // counted.
    for (const auto& subview : map()->view()->subviews()) {
      if (auto mapView = std::dynamic_pointer_cast<TSMapView>(subview)) {
        views.push_back(mapView);
      }
    }
    return views;
  }

 private:
  // Starts at 0, so the first call returns the whole log. Tests make one call just to discard the
  // lines logged so far.
  std::size_t apiLogRead_ = 0;
};

TEST_F(MapControlsTest, TheFullMapButtonGivesBackTheCityRegionAfterAPan) {
  ASSERT_NO_FATAL_FAILURE(openMap());
  const auto button = map()->fullmapButton();
  ASSERT_NE(button, nullptr);
  const platform::Size size = map()->view()->bounds().size;
  // The frame is pinned to the bottom-right corner. With the 320 x 455 view checked below, that is
  // origin (268, 389) and size 44 x 43. The flexible left and top margins keep it there when the
  // view resizes.
  EXPECT_EQ(button->frame(), (platform::Rect{{size.width - 52, size.height - 66}, {44, 43}}));
  EXPECT_EQ(button->autoresizingMask(),
            platform::kAutoresizeFlexibleLeftMargin | platform::kAutoresizeFlexibleTopMargin);

  // Drags the map so its centre moves away from the city region the button restores.
  fingers().pan({100, 300}, {220, 200}, 8, 0.3, 1, 0.2);
  ASSERT_TRUE(settle());
  // Guards that the pan really moved the centre by more than 1e-4 degrees; otherwise the restore
  // check would pass without the button doing anything.
  ASSERT_GT(std::fabs(map()->mapView()->visibleRegion().center.latitude - 43.7383455), 1e-4);

  // The screen ends above the tab bar, so the button takes a real tap.
  EXPECT_EQ(map()->view()->frame(), (platform::Rect{{0, 64}, {320, 455}}));
  ASSERT_NO_FATAL_FAILURE(tapIdentified("fullmap"));
  ASSERT_TRUE(settle());
  // The restored region must match the city centre to 1e-6 degrees and zoom 13 exactly.
  const TSCoordinateRegion region = map()->mapView()->visibleRegion();
  EXPECT_NEAR(region.center.latitude, 43.7383455, 1e-6);
  EXPECT_NEAR(region.center.longitude, 7.4244492, 1e-6);
  EXPECT_EQ(region.zoomLevel, 13.0f);
}

TEST_F(MapControlsTest, FavouritesOnlyLeavesTheFavouritesAndKeepsItsWayBack) {
  // Two favourites that are not places to stay, so that "Stay" has none.
  const Titles stays = spotTitlesOfActivity("Stay");
  // Spots of the first activity in the store; favourites are drawn from this list.
  const auto everything = *store().spotsForActivity(store().allActivities().front());
  Titles favourites;
  for (const Spot& spot : everything) {
    // Stops after two favourites and skips any spot whose title is also a stay's title, so "Stay"
    // is left with no favourite.
    if (favourites.size() < 2 && stays.count(spot.title()) == 0) {
      store().favorite(spot);
      favourites.insert(spot.title());
    }
  }
  // Both preconditions must hold, or the later checks on "Stay" would prove nothing.
  ASSERT_EQ(favourites.size(), 2u);
  ASSERT_FALSE(stays.empty());

  ASSERT_NO_FATAL_FAILURE(openMap());
  const auto toggle = map()->favoritesOnlyButton();
  ASSERT_NE(toggle, nullptr);
  const platform::Size size = map()->view()->bounds().size;
  // Sits above the full-map button. In the 320 x 455 view that is origin (269, 338), 43 x 43.
  EXPECT_EQ(toggle->frame(), (platform::Rect{{size.width - 51, size.height - 117}, {43, 43}}));
  EXPECT_FALSE(toggle->isHidden());
  EXPECT_FALSE(toggle->isSelected());
  EXPECT_EQ(toggle->currentBackgroundImage(), platform::Image::named("mapfavoritesonlyoff.png"));
  // Baseline of every pin, used to check that turning the toggle off restores the same set.
  const Titles all = pinTitles();

  ASSERT_NO_FATAL_FAILURE(tapIdentified("favoritesonly"));
  // With two favourites, favourites-only leaves exactly two mapped spots and two map annotations.
  EXPECT_TRUE(map()->showOnlyFavorites());
  EXPECT_EQ(pinTitles(), favourites);
  EXPECT_EQ(map()->mapView()->annotations().size(), 2u);
  EXPECT_TRUE(toggle->isSelected());
  EXPECT_EQ(toggle->currentBackgroundImage(), platform::Image::named("mapfavoritesonlyon.png"));

  ASSERT_NO_FATAL_FAILURE(tapIdentified("favoritesonly"));
  EXPECT_EQ(pinTitles(), all);
  EXPECT_FALSE(toggle->isSelected());

  // With the toggle on, a category without favourites leaves no pins: the toggle stays,
  // selected, and brings that category's pins back.
  ASSERT_NO_FATAL_FAILURE(tapIdentified("favoritesonly"));
  // Calls the picker's delegate method directly, switching the category without going through the
  // side menu.
  map()->controllerDidSelectCategory(*CategoriesViewController::sharedCategoriesViewController(),
                                     *store().activityWithName("Stay"));
  pump();
  // The toggle is still on, and "Stay" has no favourites, so no pins remain.
  EXPECT_TRUE(map()->mappedSpots().empty());
  EXPECT_FALSE(toggle->isHidden());
  EXPECT_TRUE(toggle->isSelected());
  ASSERT_NO_FATAL_FAILURE(tapIdentified("favoritesonly"));
  // Turning the toggle off brings back every pin of "Stay".
  EXPECT_EQ(pinTitles(), stays);
  // With no favourite left among these pins, the toggle hides itself.
  EXPECT_TRUE(toggle->isHidden()) << "no favourite among the places to stay";

  // A selected spot hides the toggle, whatever else holds.
  map()->selectSpot(everything.front());
  // Rebuilds with a selected spot, which hides the toggle even though favourites exist.
  map()->setup();
  EXPECT_TRUE(toggle->isHidden());
}

TEST_F(MapControlsTest, TheCategoriesButtonOpensThePickerAndAChoiceRebuildsThePins) {
  ASSERT_NO_FATAL_FAILURE(openMap());
  const auto item = map()->navigationItem()->leftBarButtonItem();
  ASSERT_NE(item, nullptr);
  const auto image = platform::Image::named("categoriesbutton.png");
  ASSERT_NE(image, nullptr);
  const auto button = item->customView();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->identifier(), "categories");
  // Made at (0, 0); the bar places it at its left margin once laid out.
  EXPECT_EQ(button->frame().size, (platform::Size{image->size().width + 8, image->size().height}));

  auto picker = CategoriesViewController::sharedCategoriesViewController();
  ASSERT_NE(picker, nullptr);
  const auto menu = frame->slideViewController();
  ASSERT_NO_FATAL_FAILURE(tapIdentified("categories"));
  // The condition is never true, so this always waits the full 400 ms for the menu to slide; the
  // false return is ignored.
  pumpUntil([] { return false; }, std::chrono::milliseconds(400));
  EXPECT_TRUE(map()->categoriesVisible());
  EXPECT_TRUE(menu->isLeftRevealed());
  EXPECT_EQ(menu->mainViewController()->view()->frame().origin.x,
            platform::SideMenuController::kRevealWidth);
  // Compares raw pointers through the delegate interface, since map() has the screen's own type.
  EXPECT_EQ(picker->delegate().get(), static_cast<CategoriesViewControllerDelegate*>(map().get()));
  ASSERT_TRUE(picker->selectedCategory().has_value());
  EXPECT_EQ(DataManager::nameForActivity(*picker->selectedCategory()), "Everything");

  // Reads the next marker identifier before the rebuild. After the rebuild, the first key of
  // mappedSpots must equal it, proving the pins were recreated rather than kept.
  const int next = MarkerIdentifiers::peek();
  // Loads the picker's view, so its table view exists before a row is tapped.
  picker->view();
  // Section 0, row 2, which the following checks expect to be "Sights".
  picker->tableView()->tapRow({0, 2});
  pumpUntil([] { return false; }, std::chrono::milliseconds(400));
  EXPECT_EQ(map()->navigationItem()->title(), "Sights");
  EXPECT_EQ(map()->navigationController()->navigationBar().barTintColor(),
            platform::rgb(60, 125, 232));
  EXPECT_EQ(pinTitles(), spotTitlesOfActivity("Sights"));
  ASSERT_FALSE(map()->mappedSpots().empty());
  EXPECT_EQ(map()->mappedSpots().begin()->first, next);
  EXPECT_FALSE(menu->isLeftRevealed());
  EXPECT_FALSE(map()->categoriesVisible());
  EXPECT_EQ(menu->mainViewController()->view()->frame().origin.x, 0);
  // The picker holds its delegate strongly: let the screen go with the test.
  picker->setDelegate(nullptr);
}

TEST_F(MapControlsTest, ATurnShowsTheCompassAndATapOnItTurnsTheMapNorth) {
  ASSERT_NO_FATAL_FAILURE(openMap());
  const auto& settings = *map()->mapView()->settings();
  // The map starts facing north, and no compass is shown then.
  ASSERT_FALSE(settings.showCompass());
  const platform::Size size = map()->mapView()->bounds().size;
  const platform::Point centre =
      map()->mapView()->convertPointToView({size.width / 2, size.height / 2}, nullptr);
  fingers().twoFingerTurn(centre, 120, 120, 0, 3, 10, 0.3, 0.2);
  ASSERT_TRUE(settle());
  // The turn must exceed 10 degrees, so the compass has a clear reason to appear.
  ASSERT_GT(std::fabs(VX_GetAngle()), 10.0f);
  EXPECT_TRUE(settings.showCompass());
  EXPECT_EQ(settings.compassOffset(), (platform::Point{0, 8}));

  // The engine's compass stands 8 points off where it stands without the offset, and is
  // drawn there.
  float shown[4] = {};
  // The rect comes back as x, y, width, height, in map view points.
  ASSERT_TRUE(VX_GetCompassRect(shown));
  map()->mapView()->settings()->setCompassOffset({0, 0});
  ASSERT_TRUE(settle());
  float unmoved[4] = {};
  ASSERT_TRUE(VX_GetCompassRect(unmoved));
  // Removing the offset leaves x unchanged within half a point and moves y by 8.
  EXPECT_NEAR(shown[0], unmoved[0], 0.5f);
  EXPECT_NEAR(std::fabs(shown[1] - unmoved[1]), 8.0f, 0.5f);
  // Puts the offset back, so the screenshot point computed from `shown` covers the compass again.
  map()->mapView()->settings()->setCompassOffset({0, 8});
  ASSERT_TRUE(settle());
  const platform::Point inside = map()->mapView()->convertPointToView(
      {shown[0] + shown[2] / 2, shown[1] + shown[3] / 2}, nullptr);
  // Screenshots are in device pixels: a point of (10, 20) is read at pixel (20, 40) at scale 2.
  const auto pixelAt = [this](platform::Point p) {
    return screenshot().pixel(static_cast<int>(p.x * kScale), static_cast<int>(p.y * kScale));
  };
  const auto withCompass = pixelAt(inside);
  map()->mapView()->settings()->setShowCompass(false);
  ASSERT_TRUE(settle());
  // A different pixel once the compass is hidden shows that the compass was actually drawn at that
  // point.
  EXPECT_NE(pixelAt(inside), withCompass) << "the compass was drawn there";
  map()->mapView()->settings()->setShowCompass(true);
  ASSERT_TRUE(settle());

  fingers().tap(inside);
  ASSERT_TRUE(settle());
  // A tap on the compass sets the angle back to exactly 0, and the compass hides again.
  EXPECT_EQ(VX_GetAngle(), 0.0f);
  EXPECT_FALSE(settings.showCompass());
}

TEST_F(MapControlsTest, LocateMeSaysWhyItCannotAndMovesToTheGuidesLastFix) {
  ASSERT_NO_FATAL_FAILURE(openMap());
  using Status = platform::AuthorizationStatus;
  const std::string title = "Location Services disabled";
  const std::string off =
      "Location Services are not enabled. Go to the Settings app and enable Location Services.";
  const std::string notAllowed =
      "The app is not allowed to use your location. Go to the Settings app and authorize "
      "Location Services for this app.";
  struct Case {
    bool servicesOn;
    Status status;
    std::string message;  // empty: no alert
  };
  // With services off, the "off" message appears whatever the authorisation. With services on,
  // every unauthorised status, NotDetermined included, gives the "not allowed" message. When
  // authorised, no alert appears, and with no fix yet nothing moves either.
  const Case cases[] = {
      {false, Status::AuthorizedWhenInUse, off}, {false, Status::Denied, off},
      {true, Status::Denied, notAllowed},        {true, Status::Restricted, notAllowed},
      {true, Status::NotDetermined, notAllowed}, {true, Status::AuthorizedWhenInUse, ""},
      {true, Status::AuthorizedAlways, ""},
  };
  auto& alerts = platform::AlertPresenter::shared();
  const TSCoordinateRegion before = map()->mapView()->visibleRegion();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.empty() ? "authorised, no fix" : c.message);
    platform::LocationDevice::setServicesEnabled(c.servicesOn);
    platform::LocationManager::setAuthorizationStatus(c.status);
    // Lets the services and status changes reach the app before the button is triggered.
    pump();
    // Clears earlier alerts and discards earlier log lines, so each case sees only its own
    // effects.
    alerts.dismissAll();
    newApiLines();
    map()->locatemeButton()->trigger();
    pump();
    const auto shown = alerts.visibleAlerts();
    if (c.message.empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].title, title);
      EXPECT_EQ(shown[0].message, c.message);
    }
    // In every case the button must not ask the engine to move the view.
    EXPECT_EQ(newApiLines().find("VX_SetViewPosition"), std::string::npos);
    const TSCoordinateRegion now = map()->mapView()->visibleRegion();
    // Compared exactly, because the view must not have moved at all.
    EXPECT_EQ(now.center.latitude, before.center.latitude);
    EXPECT_EQ(now.center.longitude, before.center.longitude);
  }
  alerts.dismissAll();

  // With a fix the map glides there in a quarter of a second.
  platform::LocationDevice::setServicesEnabled(true);
  platform::LocationManager::setAuthorizationStatus(Status::AuthorizedWhenInUse);
  ASSERT_TRUE(platform::LocationDevice::deliverFix(platform::Location{43.7347, 7.4206}));
  // Waits until the app delegate has received the fix, because the button reads its position from
  // there.
  ASSERT_TRUE(pumpUntil([this] { return delegate->currentLocation().has_value(); }));
  newApiLines();
  map()->locatemeButton()->trigger();
  // Checked straight after trigger, before any pump, so the call is made at once. Longitude comes
  // before latitude; 250 is the quarter-second glide.
  EXPECT_NE(newApiLines().find("VX_SetViewPosition 7.4206 43.7347 1 250"), std::string::npos);
  ASSERT_TRUE(settle());
  const TSCoordinateRegion there = map()->mapView()->visibleRegion();
  EXPECT_NEAR(there.center.latitude, 43.7347, 1e-6);
  EXPECT_NEAR(there.center.longitude, 7.4206, 1e-6);
  EXPECT_TRUE(alerts.visibleAlerts().empty());
}

TEST_F(MapControlsTest, OpeningLaTurbieBringsANewMapWithItsPinsOnly) {
  ASSERT_NO_FATAL_FAILURE(openMap());
  // A weak reference, so the test does not keep the old map view alive; it may already be gone
  // when locked below.
  const std::weak_ptr<TSMapView> old = map()->mapView();
  // An article pushed over the map is popped by the switch.
  const std::string firstTitle = map()->spots()->front().title();
  // A plain pushed controller stands in for an article; the switch must pop it.
  map()->navigationController()->pushViewController(std::make_shared<platform::ViewController>(),
                                                    false);
  pump();

  // A successful switch returns false, as in the fixture.
  ASSERT_FALSE(store().switchToCity("laturbie"));
  pump();
  const auto mapView = map()->mapView();
  ASSERT_NE(mapView, nullptr);
  EXPECT_NE(mapView, old.lock());
  if (const auto previous = old.lock()) {
    // A surviving old view must have left the window.
    EXPECT_EQ(previous->window(), nullptr);
  }
  EXPECT_EQ(mapViewsOnScreen().size(), 1u);
  EXPECT_EQ(mapView->delegate(), map().get());
  // The navigation stack is back to the map screen alone.
  EXPECT_EQ(map()->navigationController()->viewControllers().size(), 1u);
  EXPECT_EQ(map()->navigationController()->topViewController(), map());
  // The screen's own buttons are added back to the new view hierarchy.
  EXPECT_NE(map()->fullmapButton()->superview(), nullptr);
  EXPECT_NE(map()->favoritesOnlyButton()->superview(), nullptr);

  ASSERT_TRUE(settle());
  const TSCoordinateRegion region = mapView->visibleRegion();
  EXPECT_NEAR(region.center.latitude, 43.7461624, 1e-6);
  EXPECT_NEAR(region.center.longitude, 7.3972251, 1e-6);
  // La Turbie opens on its own centre at zoom 13, as Monaco does.
  EXPECT_EQ(region.zoomLevel, 13.0f);
  const Titles turbie = spotTitlesOfActivity("Everything");
  ASSERT_FALSE(turbie.empty());
  EXPECT_EQ(pinTitles(), turbie);
  // Monaco's first spot title must be absent, so no old pins are carried over.
  EXPECT_EQ(pinTitles().count(firstTitle), 0u);
  EXPECT_EQ(mapView->annotations().size(), turbie.size());
  EXPECT_TRUE(viewComplete()) << "Monaco's package covers La Turbie";
}

// However the switch comes, the screen ends with one new map view holding the newest
// city's pins and no callout of the old city.
TEST_F(MapControlsTest, CitySwitchNoticesLeaveOneNewMapWithTheNewestCitysPins) {
  ASSERT_NO_FATAL_FAILURE(openMap());
  // `before` sets up the state for a case; `switches` are issued one after another with no pumping
  // in between; `mapTabShown` says whether the map tab is on screen during the switch.
  struct Case {
    const char* name;
    std::function<void()> before;
    std::vector<std::string> switches;
    bool mapTabShown;
  };
  const Case cases[] = {
      {"twice in one turn", [] {}, {"laturbie", "monaco"}, true},
      {"the map tab not shown",
       [this] { ASSERT_NO_FATAL_FAILURE(tapTab(0)); },
       {"laturbie"},
       false},
      {"a callout open",
       [this] {
         // Opens the callout of the first-keyed pin by calling the screen directly, without a
         // touch.
         const auto pin = map()->mappedSpots().begin()->second;
         map()->tapOnMarker(pin->marker());
         ASSERT_NE(map()->annotationSpot(), nullptr);
       },
       {"monaco"},
       true},
      {"the selected callout pending",
       [this] {
         // Selecting a spot and running setup queues exactly one selected callout that is waiting
         // to open.
         map()->selectSpot(map()->spots()->front());
         map()->setup();
         ASSERT_EQ(map()->pendingSelectedCallouts(), 1);
       },
       {"laturbie"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with the map tab shown.
    if (frame->tabBarController()->selectedIndex() != kMapTab) {
      ASSERT_NO_FATAL_FAILURE(openMap());
    }
    c.before();
    // Taken after `before`, so the reference is to the map view that the switch must replace.
    const std::weak_ptr<TSMapView> old = map()->mapView();
    // All the switches go out in one turn, so "twice in one turn" starts La Turbie's switch and
    // then overrides it with Monaco's.
    for (const std::string& city : c.switches) {
      ASSERT_FALSE(store().switchToCity(city));
    }
    if (!c.mapTabShown) {
      // The switch happened while the map tab was hidden; showing the tab must still present the
      // new map.
      ASSERT_NO_FATAL_FAILURE(tapTab(kMapTab));
    }
    // settle also waits until no selected callout is pending, so a queued callout has had its
    // chance to reappear.
    ASSERT_TRUE(settle());
    const auto views = mapViewsOnScreen();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views.front(), map()->mapView());
    EXPECT_NE(views.front(), old.lock());
    EXPECT_EQ(pinTitles(), spotTitlesOfActivity("Everything"));
    // Equal counts mean no annotation from the previous city remains on the new map view.
    EXPECT_EQ(map()->mapView()->annotations().size(), map()->mappedSpots().size());
    // None of the callout and selection state, whether tapped, selected or pending, survives the
    // switch.
    EXPECT_EQ(map()->annotationSpot(), nullptr);
    EXPECT_EQ(map()->selectedAnnotationSpot(), nullptr);
    EXPECT_FALSE(map()->selectedSpot().has_value());
    EXPECT_EQ(map()->mapView()->customCalloutView(), nullptr);
  }
}

}  // namespace
