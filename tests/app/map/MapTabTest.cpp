// The map tab on Monaco, opened from the tab bar of a freshly launched guide.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "app/map/MarkerIdentifiers.h"
#include "app/map/SpotPinKind.h"
#include "platform/ui/toolkit/BarButtonItem.h"
#include "platform/ui/toolkit/Button.h"
#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/NavigationBar.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/NavigationItem.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "tests/app/map/MapScreenFixture.h"

namespace {

class MapTabTest : public MapScreenFixture {
 protected:
  // The day style's water colour at the zoom.
  static std::array<int, 3> waterColour(float zoom) {
    constexpr uint16_t kSea = 1012;
    const auto sea = VXEngineState::instance().currentStyle.load()->findStyle(
        StyleCollection::StyleMap::Styles, kSea, static_cast<uint16_t>(zoom));
    if (sea == nullptr) {
      return {-1, -1, -1};
    }
    const auto byte = [](float value) {
      return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    const GLColor& c = sea->polygon.fillColor.value;
    return {byte(c.r), byte(c.g), byte(c.b)};
  }

  // The pins in identifier order.
  std::vector<std::pair<int, std::shared_ptr<MappedSpot>>> pins() const {
    return {map()->mappedSpots().begin(), map()->mappedSpots().end()};
  }
};

TEST_F(MapTabTest, TheMapTabShowsMonacoWithAPinPerSpotAndRebuildsOnEachOpening) {
  const int framesBefore = framesDrawn();
  ASSERT_NO_FATAL_FAILURE(tapTab(kMapTab));
  auto screen = map();
  ASSERT_EQ(screen, MapVectorController::sharedMapController());
  auto* navigation = screen->navigationController();
  ASSERT_NE(navigation, nullptr);
  EXPECT_EQ(frame->tabBarController()->selectedIndex(), kMapTab);
  EXPECT_EQ(navigation->viewControllers().front(), screen);

  // The map over the whole view, the screen its delegate.
  const auto mapView = screen->mapView();
  ASSERT_NE(mapView, nullptr);
  EXPECT_EQ(mapView->superview(), screen->view().get());
  const platform::Rect bounds = screen->view()->bounds();
  EXPECT_EQ(mapView->frame(), (platform::Rect{{0, 0}, bounds.size}));
  EXPECT_EQ(mapView->autoresizingMask(),
            platform::kAutoresizeFlexibleWidth | platform::kAutoresizeFlexibleHeight);
  EXPECT_EQ(mapView->delegate(), screen.get());
  EXPECT_TRUE(mapView->settings()->showCurrentPosition());
  EXPECT_FALSE(mapView->settings()->showDebugView());

  // Between the bars, so that the buttons at the bottom right and the compass stay clear of
  // them; the toggle hidden with no favourite.
  window().layoutIfNeeded();
  EXPECT_EQ(screen->view()->frame(), (platform::Rect{{0, 64}, {320, 455}}));
  const double height = screen->view()->bounds().size.height;
  ASSERT_NE(screen->fullmapButton(), nullptr);
  ASSERT_NE(screen->favoritesOnlyButton(), nullptr);
  EXPECT_EQ(screen->fullmapButton()->frame(), (platform::Rect{{268, height - 66}, {44, 43}}));
  EXPECT_EQ(screen->favoritesOnlyButton()->frame(),
            (platform::Rect{{269, height - 117}, {43, 43}}));
  EXPECT_TRUE(screen->favoritesOnlyButton()->isHidden());
  const auto categories = screen->navigationItem()->leftBarButtonItem();
  ASSERT_NE(categories, nullptr);
  const auto categoriesImage = platform::Image::named("categoriesbutton.png");
  ASSERT_NE(categoriesImage, nullptr);
  EXPECT_EQ(categories->view()->identifier(), "categories");
  EXPECT_EQ(categories->view()->frame().size,
            (platform::Size{categoriesImage->size().width + 8, categoriesImage->size().height}));
  const auto categoriesButton = std::dynamic_pointer_cast<platform::Button>(categories->view());
  ASSERT_NE(categoriesButton, nullptr);
  EXPECT_EQ(categoriesButton->contentHorizontalAlignment(),
            platform::ContentHorizontalAlignment::Right);

  // The bar: the activity's name and colour, the locate-me item, "Back" for what is pushed.
  const auto item = screen->navigationItem();
  EXPECT_EQ(item->title(), "Everything");
  ASSERT_NE(item->rightBarButtonItem(), nullptr);
  EXPECT_EQ(item->rightBarButtonItem()->view()->identifier(), "locateme");
  ASSERT_NE(item->backBarButtonItem(), nullptr);
  EXPECT_EQ(item->backBarButtonItem()->title(), "Back");
  EXPECT_EQ(navigation->navigationBar().barTintColor(), platform::rgb(74, 74, 74));
  EXPECT_TRUE(navigation->navigationBar().isTranslucent());

  // Offline, over the city's default region.
  EXPECT_NE(kit_logs::kitLog().find("Setting connectivity mode:1"), std::string::npos);
  EXPECT_FALSE(VX_GetOnLine());
  const TSCoordinateRegion region = mapView->visibleRegion();
  EXPECT_NEAR(region.center.latitude, 43.7383455, 1e-6);
  EXPECT_NEAR(region.center.longitude, 7.4244492, 1e-6);
  EXPECT_EQ(region.zoomLevel, 13.0f);

  // One standard pin per spot of "Everything", the first pins of the process, in title order.
  const auto& spots = screen->spots();
  ASSERT_TRUE(spots.has_value());
  const int count = static_cast<int>(spots->size());
  ASSERT_GT(count, 1);
  const auto firstPins = pins();
  ASSERT_EQ(static_cast<int>(firstPins.size()), count);
  for (int index = 0; index < count; ++index) {
    const auto& [identifier, spot] = firstPins[static_cast<std::size_t>(index)];
    EXPECT_EQ(identifier, index + 1);
    EXPECT_EQ(spot->title(), (*spots)[static_cast<std::size_t>(index)].title());
    EXPECT_EQ(spot->marker()->identifier(), identifier);
    EXPECT_EQ(spot->marker()->annotationView()->reuseIdentifier(), "annotationViewStandard");
    EXPECT_EQ(spot->marker()->offset(), (platform::Point{0, 0}));
  }
  EXPECT_EQ(static_cast<int>(mapView->annotations().size()), count);
  EXPECT_EQ(mapView->vectorMapView()->identifierToBitmap().size(), 1u);

  // Drawn whole within 50 frames; open sea reads the day style's water.
  ASSERT_TRUE(settle());
  EXPECT_LE(framesDrawn() - framesBefore, 50);
  // South-east of the harbour, well off the coast at zoom 13.
  const platform::Point sea =
      mapView->convertPointToView(mapView->pointForCoordinate({43.7260, 7.4380}), nullptr);
  const auto pixel =
      screenshot().pixel(static_cast<int>(sea.x * kScale), static_cast<int>(sea.y * kScale));
  const auto water = waterColour(region.zoomLevel);
  for (int channel = 0; channel < 3; ++channel) {
    EXPECT_NEAR(pixel[static_cast<std::size_t>(channel)], water[static_cast<std::size_t>(channel)],
                3)
        << "channel " << channel;
  }

  // A second opening rebuilds: new identifiers, the same number of pins.
  ASSERT_NO_FATAL_FAILURE(tapTab(0));
  ASSERT_NO_FATAL_FAILURE(tapTab(kMapTab));
  const auto secondPins = pins();
  ASSERT_EQ(static_cast<int>(secondPins.size()), count);
  EXPECT_EQ(secondPins.front().first, count + 1);
  EXPECT_EQ(secondPins.back().first, 2 * count);
  EXPECT_EQ(static_cast<int>(mapView->annotations().size()), count);
  EXPECT_EQ(MarkerIdentifiers::peek(), 2 * count + 1);
}

}  // namespace
