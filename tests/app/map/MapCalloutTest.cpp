// Taps on the map screen through the map view's own hit testing: a pin opens its callout,
// the callout opens the spot's article pages, the map closes the callout.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/map/SpotPinKind.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/TabBar.h"
#include "platform/ui/web/WebView.h"
#include "tests/app/map/MapScreenFixture.h"

namespace {

constexpr const char* kStars = "Stars n Bars";

// Hands every report on to the map screen, keeping the taps on pins and on the map.
class ForwardingDelegate : public TSMapViewDelegate {
 public:
  explicit ForwardingDelegate(MapVectorController& screen) : screen_(screen) {}

  void mapViewDidSelectAnnotation(TSMapView* view,
                                  const std::shared_ptr<TSAnnotation>& marker) override {
    selected.push_back(marker);
    screen_.mapViewDidSelectAnnotation(view, marker);
  }
  void mapViewDidTapAtCoordinate(TSMapView* view, const platform::Location& at) override {
    ++mapTaps;
    screen_.mapViewDidTapAtCoordinate(view, at);
  }
  bool respondsToCalloutViewForAnnotation() const override {
    return screen_.respondsToCalloutViewForAnnotation();
  }
  std::shared_ptr<platform::View> mapViewCalloutViewForAnnotation(
      TSMapView* view, const std::shared_ptr<TSAnnotation>& marker) override {
    return screen_.mapViewCalloutViewForAnnotation(view, marker);
  }
  bool respondsToDidSelectCompass() const override { return screen_.respondsToDidSelectCompass(); }
  void mapViewDidSelectCompass(TSMapView* view) override { screen_.mapViewDidSelectCompass(view); }
  void mapViewDidRotateWithAngle(TSMapView* view, float degrees) override {
    screen_.mapViewDidRotateWithAngle(view, degrees);
  }

  std::vector<std::shared_ptr<TSAnnotation>> selected;
  int mapTaps = 0;

 private:
  MapVectorController& screen_;
};

class MapCalloutTest : public MapScreenFixture {
 protected:
  // The map tab on Monaco, then at zoom 16 on Stars n Bars, its reports passing `spy`.
  void openMapOnStars() {
    ASSERT_NO_FATAL_FAILURE(tapTab(kMapTab));
    const auto stars = spotTitled(kStars);
    ASSERT_TRUE(stars.has_value());
    map()->mapView()->setVisibleRegion({stars->locationObject(), 16});
    spy = std::make_unique<ForwardingDelegate>(*map());
    map()->mapView()->setDelegate(spy.get());
    ASSERT_TRUE(settle());
  }

  void TearDown() override {
    if (map() != nullptr && map()->mapView() != nullptr) {
      map()->mapView()->setDelegate(map().get());
    }
    MapScreenFixture::TearDown();
  }

  // Taps the pin's picture centre and lets the map view decide (a single tap waits to be
  // no double tap).
  void tapPin(const MappedSpot& pin) {
    const std::size_t before = spy->selected.size();
    const int mapTapsBefore = spy->mapTaps;
    fingers().tap(pinCentreInWindow(pin));
    pumpUntil([&] { return spy->selected.size() > before || spy->mapTaps > mapTapsBefore; },
              std::chrono::seconds(5));
    pump();
  }

  // The callout's frame in the map view and the spot's point there.
  struct Placement {
    platform::Rect callout;
    platform::Point spot;
  };
  Placement placementOf(const MappedSpot& pin) const {
    const auto& view = *map()->mapView();
    return {view.customCalloutView()->frame(), view.pointForCoordinate(pin.coordinate())};
  }

  // A pin whose picture lies wholly in the view, away from the edges, its centre under no
  // other pin's picture: taps there reach it alone.
  std::shared_ptr<MappedSpot> lonePin(const std::string& except) const {
    const auto& view = *map()->mapView();
    const platform::Size size = view.bounds().size;
    const auto pictureAround = [&](const MappedSpot& pin) {
      platform::Point p = view.pointForCoordinate(pin.coordinate());
      p.x += pin.marker()->offset().x;
      p.y -= pin.marker()->offset().y;
      const platform::Size picture = pin.marker()->annotationView()->view()->frame().size;
      return platform::Rect{{p.x - picture.width / 2, p.y - picture.height / 2}, picture};
    };
    for (const auto& [identifier, pin] : map()->mappedSpots()) {
      const platform::Rect mine = pictureAround(*pin);
      if (pin->title() == except || mine.origin.x < 20 || mine.origin.y < 80 ||
          mine.origin.x + mine.size.width > size.width - 20 ||
          mine.origin.y + mine.size.height > size.height - 20) {
        continue;
      }
      const platform::Point centre{mine.origin.x + mine.size.width / 2,
                                   mine.origin.y + mine.size.height / 2};
      bool alone = true;
      for (const auto& [otherIdentifier, other] : map()->mappedSpots()) {
        const platform::Rect theirs = pictureAround(*other);
        if (other != pin &&
            std::abs(centre.x - (theirs.origin.x + theirs.size.width / 2)) <
                theirs.size.width / 2 + 8 &&
            std::abs(centre.y - (theirs.origin.y + theirs.size.height / 2)) <
                theirs.size.height / 2 + 8) {
          alone = false;
        }
      }
      if (alone) {
        return pin;
      }
    }
    return nullptr;
  }

  std::unique_ptr<ForwardingDelegate> spy;
};

TEST_F(MapCalloutTest, APinOpensItsCalloutAndTheCalloutTheArticlePages) {
  ASSERT_NO_FATAL_FAILURE(openMapOnStars());
  auto screen = map();
  auto stars = pinTitled(kStars);
  ASSERT_NE(stars, nullptr);

  ASSERT_NO_FATAL_FAILURE(tapPin(*stars));
  ASSERT_EQ(spy->selected.size(), 1u);
  EXPECT_EQ(spy->selected.front(), stars->marker());
  const auto mapView = screen->mapView();
  ASSERT_EQ(mapView->customCalloutView(), screen->annotationView());
  EXPECT_EQ(screen->annotationSpot(), stars);
  EXPECT_EQ(screen->annotationTitleLabel()->text(), kStars);
  EXPECT_EQ(screen->annotationTitleLabel()->font(), platform::Font("Adelle-Regular", 18));
  EXPECT_EQ(screen->annotationSubtitleLabel()->text(), stars->subtitle());
  EXPECT_EQ(screen->annotationSubtitleLabel()->font(), platform::Font("Adelle-Regular", 14));
  const Placement placed = placementOf(*stars);
  EXPECT_NEAR(placed.callout.origin.x + placed.callout.size.width / 2, placed.spot.x, 0.5);
  EXPECT_NEAR(placed.callout.origin.y + placed.callout.size.height, placed.spot.y - 18, 0.5);
  ASSERT_TRUE(settle());
  const platform::Point inside = mapView->convertPointToView(
      {placed.callout.origin.x + 4, placed.callout.origin.y + 3}, nullptr);
  const auto white =
      screenshot().pixel(static_cast<int>(inside.x * kScale), static_cast<int>(inside.y * kScale));
  EXPECT_EQ((std::array<int, 3>{white[0], white[1], white[2]}),
            (std::array<int, 3>{255, 255, 255}));

  // The same pin again: the callout stays as it is.
  ASSERT_NO_FATAL_FAILURE(tapPin(*stars));
  EXPECT_EQ(mapView->customCalloutView(), screen->annotationView());
  EXPECT_EQ(screen->annotationSpot(), stars);
  EXPECT_EQ(screen->annotationView()->frame(), placed.callout);

  // The callout opens the article pages on the map tab, over the spots of "Everything".
  auto* navigation = screen->navigationController();
  fingers().tap(
      mapView->convertPointToView({placed.callout.origin.x + placed.callout.size.width / 2,
                                   placed.callout.origin.y + placed.callout.size.height / 2},
                                  nullptr));
  pump();
  auto pager = std::dynamic_pointer_cast<DetailArticlePager>(navigation->topViewController());
  ASSERT_NE(pager, nullptr);
  EXPECT_TRUE(pager->hidesBottomBarWhenPushed());
  EXPECT_TRUE(frame->tabBarController()->tabBar().isHidden());
  EXPECT_EQ(pager->selectedSpot(), std::optional<Spot>(stars->spot()));
  EXPECT_EQ(pager->spots(), *screen->spots());
  EXPECT_EQ(pager->activity(), screen->activity());
  auto article = articleOf(pager);
  ASSERT_NE(article, nullptr);
  EXPECT_NE(article->webView()->html().find(kStars), std::string::npos);

  // Back on the map, rebuilt: no callout, new pins.
  const int lastBefore = screen->mappedSpots().rbegin()->first;
  window().layoutIfNeeded();
  const auto back = platform::tapPointForBackButton(window());
  ASSERT_TRUE(back.has_value());
  fingers().tap(*back);
  ASSERT_TRUE(pumpUntil([&] { return navigation->topViewController() == screen; }));
  pump();
  EXPECT_EQ(mapView->customCalloutView(), nullptr);
  EXPECT_EQ(screen->annotationSpot(), nullptr);
  EXPECT_GT(screen->mappedSpots().begin()->first, lastBefore);
}

TEST_F(MapCalloutTest, TheMapClosesCalloutsFavouritesSitLowerAndOnMapReturnsSelected) {
  ASSERT_NO_FATAL_FAILURE(openMapOnStars());
  auto screen = map();
  const auto mapView = screen->mapView();

  // A tap on the map away from the pins closes the callout.
  ASSERT_NO_FATAL_FAILURE(tapPin(*pinTitled(kStars)));
  ASSERT_NE(mapView->customCalloutView(), nullptr);
  const platform::Point away =
      mapView->convertPointToView({20, mapView->bounds().size.height - 30}, nullptr);
  const int mapTaps = spy->mapTaps;
  fingers().tap(away);
  ASSERT_TRUE(pumpUntil([&] { return spy->mapTaps > mapTaps; }, std::chrono::seconds(5)));
  EXPECT_EQ(mapView->customCalloutView(), nullptr);
  EXPECT_EQ(screen->annotationSpot(), nullptr);

  // A favourite's callout stands lower, on its shorter pin.
  auto lone = lonePin(kStars);
  ASSERT_NE(lone, nullptr) << "no pin stands alone on the view";
  store().favorite(lone->spot());
  ASSERT_NO_FATAL_FAILURE(tapTab(0));
  ASSERT_NO_FATAL_FAILURE(tapTab(kMapTab));
  auto favorite = pinTitled(lone->title());
  ASSERT_NE(favorite, nullptr);
  ASSERT_EQ(favorite->marker()->annotationView()->reuseIdentifier(), "annotationViewFavorite");
  ASSERT_TRUE(settle());
  ASSERT_NO_FATAL_FAILURE(tapPin(*favorite));
  ASSERT_EQ(screen->annotationSpot(), favorite);
  const Placement placed = placementOf(*favorite);
  EXPECT_NEAR(placed.callout.origin.y + placed.callout.size.height, placed.spot.y - 16, 0.5);

  // Below zoom 12 a pin opens nothing.
  screen->removeAnnotation();
  const auto stars = spotTitled(kStars);
  mapView->setVisibleRegion({stars->locationObject(), 11.9f});
  ASSERT_TRUE(settle());
  const std::size_t selectedBefore = spy->selected.size();
  ASSERT_NO_FATAL_FAILURE(tapPin(*pinTitled(kStars)));
  EXPECT_EQ(spy->selected.size(), selectedBefore);
  EXPECT_EQ(mapView->customCalloutView(), nullptr);
  EXPECT_EQ(screen->annotationSpot(), nullptr);

  // "On map" in the article the callout opened: back on the map with the spot selected.
  mapView->setVisibleRegion({stars->locationObject(), 16});
  ASSERT_TRUE(settle());
  auto starsPin = pinTitled(kStars);
  ASSERT_NO_FATAL_FAILURE(tapPin(*starsPin));
  ASSERT_EQ(screen->annotationSpot(), starsPin);
  screen->annotationViewTapped();
  pump();
  auto* navigation = screen->navigationController();
  auto article = articleOf(navigation->topViewController());
  ASSERT_NE(article, nullptr);
  article->tabBar()->tapItem(0);
  EXPECT_EQ(navigation->topViewController(), screen);
  EXPECT_EQ(screen->selectedSpot(), std::optional<Spot>(*stars));
  ASSERT_TRUE(pumpUntil([&] { return mapView->customCalloutView() != nullptr; }));
  EXPECT_EQ(mapView->customCalloutView(), screen->selectedAnnotationView());
  EXPECT_EQ(screen->selectedAnnotationSpot()->spot(), *stars);
  EXPECT_EQ(mapView->visibleRegion().zoomLevel, 16.0f);
  // The region is read back from the engine's projection, as the selected-spot check reads it.
  EXPECT_NEAR(mapView->visibleRegion().center.latitude, stars->locationObject().latitude + 0.0005,
              1e-6);
}

}  // namespace
