// A spot put on the map from its article ("On map"), and the pins' pictures read back from
// the frame at three named spots: the selected one, a favourite and a standard one.

#include <array>
#include <chrono>
#include <string>

#include "platform/ui/toolkit/ImageView.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/TabBar.h"
#include "tests/app/map/MapScreenFixture.h"

namespace {

constexpr const char* kSelected = "Stars n Bars";
constexpr const char* kFavorite =
    "Mus\xC3\xA9"
    "e Oc\xC3\xA9"
    "anographique";
constexpr const char* kStandard = "La Rascasse";
constexpr std::array<int, 3> kSelectedBlue{30, 90, 220};
constexpr std::array<int, 3> kFavoriteGold{240, 180, 0};
constexpr std::array<int, 3> kStandardRed{200, 30, 40};

bool near(const std::array<std::uint8_t, 4>& pixel, const std::array<int, 3>& colour) {
  for (std::size_t channel = 0; channel < 3; ++channel) {
    if (std::abs(pixel[channel] - colour[channel]) > 3) {
      return false;
    }
  }
  return true;
}

class MapSelectedSpotTest : public MapScreenFixture {
 protected:
  // A pin's picture in window points.
  platform::Rect pictureOf(const MappedSpot& spot) const {
    const auto picture = spot.marker()->annotationView()->view();
    const platform::Size size = picture->frame().size;
    const platform::Point centre = pinCentreInWindow(spot);
    return {{centre.x - size.width / 2, centre.y - size.height / 2}, size};
  }

  static bool contains(const platform::Rect& rect, platform::Point p) {
    return p.x >= rect.origin.x && p.x <= rect.origin.x + rect.size.width && p.y >= rect.origin.y &&
           p.y <= rect.origin.y + rect.size.height;
  }

  static std::array<std::uint8_t, 4> pixelAt(const platform::Bitmap& shot, platform::Point p) {
    return shot.pixel(static_cast<int>(p.x * kScale), static_cast<int>(p.y * kScale));
  }
};

TEST_F(MapSelectedSpotTest, OnMapShowsTheSpotSelectedAndThePinsInTheirColours) {
  const auto favorite = spotTitled(kFavorite);
  ASSERT_TRUE(favorite.has_value());
  store().favorite(*favorite);
  auto pager = openArticleFromList(kSelected);
  auto article = articleOf(pager);
  ASSERT_NE(article, nullptr);
  const Spot stars = article->spot();
  ASSERT_EQ(stars.title(), kSelected);

  // "On map": the map tab with the spot centred a little below the middle, at zoom 16.
  const auto tapped = std::chrono::steady_clock::now();
  article->tabBar()->tapItem(0);
  auto screen = map();
  EXPECT_EQ(frame->tabBarController()->selectedIndex(), kMapTab);
  const auto mapView = screen->mapView();
  const TSCoordinateRegion region = mapView->visibleRegion();
  EXPECT_EQ(region.center.latitude, stars.locationObject().latitude + 0.0005);
  EXPECT_EQ(region.center.longitude, stars.locationObject().longitude);
  EXPECT_EQ(region.zoomLevel, 16.0f);

  // Its pin last, in the selected look, on top; its callout 0.1 s later.
  ASSERT_FALSE(screen->mappedSpots().empty());
  const auto& [lastIdentifier, last] = *screen->mappedSpots().rbegin();
  EXPECT_EQ(last->spot(), stars);
  EXPECT_EQ(last->marker()->annotationView()->reuseIdentifier(), "annotationViewSelected");
  EXPECT_EQ(last->marker()->offset(), (platform::Point{-6, 10}));
  EXPECT_NE(
      kit_logs::readFile(kit_logs::apiLogFile(engineLogFolder())).find("VX_BringToFrontCustomPOI"),
      std::string::npos);
  EXPECT_EQ(screen->pendingSelectedCallouts(), 1);
  EXPECT_EQ(mapView->customCalloutView(), nullptr);
  ASSERT_TRUE(pumpUntil([&] { return mapView->customCalloutView() != nullptr; }));
  EXPECT_GE(std::chrono::steady_clock::now() - tapped, std::chrono::milliseconds(100));
  EXPECT_EQ(mapView->customCalloutView(), screen->selectedAnnotationView());
  EXPECT_EQ(screen->selectedAnnotationSpot(), last);
  EXPECT_EQ(screen->selectedAnnotationTitleLabel()->text(), kSelected);
  EXPECT_EQ(screen->selectedAnnotationSubtitleLabel()->text(), stars.subtitle());
  const platform::Point spotPoint = mapView->pointForCoordinate(last->coordinate());
  const platform::Rect callout = screen->selectedAnnotationView()->frame();
  EXPECT_NEAR(callout.origin.x + callout.size.width / 2, spotPoint.x, 0.5);
  EXPECT_NEAR(callout.origin.y + callout.size.height, spotPoint.y - 30, 0.5);

  // The three pictures whole on the view, each centre its own pin's, read from the frame.
  ASSERT_TRUE(settle());
  const auto favoritePin = pinTitled(kFavorite);
  const auto standardPin = pinTitled(kStandard);
  ASSERT_NE(favoritePin, nullptr);
  ASSERT_NE(standardPin, nullptr);
  const platform::Rect mapInWindow{mapView->convertPointToView({0, 0}, nullptr),
                                   mapView->bounds().size};
  const platform::Rect calloutInWindow{mapView->convertPointToView(callout.origin, nullptr),
                                       callout.size};
  const platform::Bitmap shot = screenshot();
  struct Probe {
    std::shared_ptr<MappedSpot> pin;
    std::array<int, 3> colour;
  };
  for (const auto& probe : {Probe{last, kSelectedBlue}, Probe{favoritePin, kFavoriteGold},
                            Probe{standardPin, kStandardRed}}) {
    const std::string title = probe.pin->title();
    const platform::Rect picture = pictureOf(*probe.pin);
    ASSERT_TRUE(contains(mapInWindow, picture.origin) &&
                contains(mapInWindow, {picture.origin.x + picture.size.width,
                                       picture.origin.y + picture.size.height}))
        << title << " lies partly off the map";
    const platform::Point centre = pinCentreInWindow(*probe.pin);
    ASSERT_FALSE(contains(calloutInWindow, centre)) << title << " lies under the callout";
    for (const auto& [identifier, other] : screen->mappedSpots()) {
      ASSERT_TRUE(other == probe.pin || !contains(pictureOf(*other), centre))
          << other->title() << " covers " << title;
    }
    EXPECT_TRUE(near(pixelAt(shot, centre), probe.colour)) << title;
  }
  // Just above the favourite and standard pictures the map shows.
  for (const auto& pin : {favoritePin, standardPin}) {
    const platform::Rect picture = pictureOf(*pin);
    const auto above =
        pixelAt(shot, {picture.origin.x + picture.size.width / 2, picture.origin.y - 4});
    for (const auto& colour : {kSelectedBlue, kFavoriteGold, kStandardRed}) {
      EXPECT_FALSE(near(above, colour)) << pin->title();
    }
  }

  // Back on the article: the selection goes, the pins are rebuilt in their own looks.
  ASSERT_NO_FATAL_FAILURE(tapTab(0));
  EXPECT_EQ(frame->spotListPager()->navigationController()->topViewController(), pager);
  EXPECT_FALSE(screen->selectedSpot().has_value());
  EXPECT_EQ(mapView->customCalloutView(), nullptr);
  EXPECT_EQ(screen->selectedAnnotationSpot(), nullptr);
  const auto rebuilt = pinTitled(kSelected);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_GT(rebuilt->marker()->identifier(), lastIdentifier);
  EXPECT_EQ(rebuilt->marker()->annotationView()->reuseIdentifier(), "annotationViewStandard");
}

}  // namespace
