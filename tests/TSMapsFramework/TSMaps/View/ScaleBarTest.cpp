// The scale bar on the map view over the real kit: its distances at Monaco's zoom levels,
// its colours on screen, and its fade after the last region change. Each test runs in a
// process of its own (the kit starts once per process).

#include <gtest/gtest.h>

#include <chrono>

#include "TSMapsFramework/TSMaps/Common/setup/TSAPIUtils.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSMapViewStyle.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSMapsCache.h"
#include "TSMapsFramework/TSMaps/View/controls/TSMapScaleView.h"
#include "platform/ui/toolkit/Colors.h"
#include "tests/TSMapsFramework/TSMaps/View/MapViewFixture.h"

namespace {

using namespace std::chrono_literals;

class ScaleBarTest : public MapViewFixture {
 protected:
  static constexpr TSCoordinateRegion kCentre{{43.7384, 7.4246}, 17.0f};

  // A region change as the engine-backed view reports it after a frame.
  void reportRegionChange() {
    mapView->rendererViewChangedVisibleRegionToRegion(*mapView->vectorMapView(),
                                                      mapView->visibleRegion(), 0.0f);
  }

  void showZoom(float zoom) {
    mapView->setVisibleRegion({kCentre.center, zoom});
    ASSERT_TRUE(settle());
  }
};

TEST_F(ScaleBarTest, DistancesAtMonacoZoomLevelsAndDayColoursOnScreen) {
  showMapAt(kCentre);
  const auto& bar = mapView->mapScaleView();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->frame(), (platform::Rect{{5, 20}, {200, 31}}));
  // Bottom to top: the engine-backed view, then the bar.
  ASSERT_GE(mapView->subviews().size(), 2u);
  EXPECT_EQ(mapView->subviews()[0], mapView->vectorMapView());
  EXPECT_EQ(mapView->subviews()[1], bar);

  // The frames that showed the region set the bar's scale.
  const float metresPerPoint = mapView->vectorMapView()->mapScaleForLatitude(43.7384f);
  EXPECT_NEAR(metresPerPoint, 0.862, 0.001);
  EXPECT_FLOAT_EQ(bar->scale(), metresPerPoint);
  EXPECT_NEAR(bar->scaleWidth(), 145.0, 0.1);
  EXPECT_EQ(bar->secondLabel()->text(), "125 m");
  EXPECT_TRUE(bar->thirdLabel()->isHidden());
  EXPECT_TRUE(bar->fourthLabel()->isHidden());
  EXPECT_TRUE(bar->whiteScaleView()->isHidden());

  // A day map starts with the day colours: black bar in a white rim, at full alpha right
  // after a region change. The bar spans (10, 41)-(155, 46) in the window.
  EXPECT_FALSE(bar->nightStyle());
  reportRegionChange();
  const platform::Bitmap shot = screenshot();
  const auto middle = shot.pixel(165, 87);
  EXPECT_LE(middle[0] + middle[1] + middle[2], 3 * 10) << int(middle[0]);
  const auto rim = shot.pixel(165, 82);
  EXPECT_GE(rim[0] + rim[1] + rim[2], 3 * 245) << int(rim[0]);

  showZoom(15.0f);
  EXPECT_NEAR(mapView->vectorMapView()->mapScaleForLatitude(43.7384f), 3.449, 0.002);
  EXPECT_EQ(bar->secondLabel()->text(), "250");
  EXPECT_EQ(bar->thirdLabel()->text(), "500 m");
  EXPECT_FALSE(bar->thirdLabel()->isHidden());
  EXPECT_FALSE(bar->whiteScaleView()->isHidden());
  EXPECT_NEAR(bar->whiteScaleView()->frame().origin.x, 72.5, 0.1);
  EXPECT_NEAR(bar->whiteScaleView()->frame().origin.x + bar->whiteScaleView()->frame().size.width,
              145.0, 0.1);

  showZoom(14.0f);
  EXPECT_EQ(bar->secondLabel()->text(), "1.25 km");
}

TEST_F(ScaleBarTest, AMapMadeOnTheNightStyleStartsInNightColours) {
  // The kit's start-up sets the style the maps start with.
  startKit();
  const auto& style = TSAPIUtils::sharedInstance().mapsCache()->mapViewStyle();
  ASSERT_NE(style, nullptr);
  const std::string dayFile = style->styleFileName();
  style->setStyleFileName("nightstyle.json");
  makeWindowAndMapView();
  EXPECT_TRUE(mapView->mapScaleView()->nightStyle());
  EXPECT_EQ(mapView->mapScaleView()->mainColor(), platform::whiteColor());
  style->setStyleFileName(dayFile);
  const auto dayView = TSMapView::create(kWindowFrame);
  ASSERT_NE(dayView, nullptr);
  EXPECT_FALSE(dayView->mapScaleView()->nightStyle());
  EXPECT_EQ(dayView->mapScaleView()->mainColor(), platform::blackColor());
}

TEST_F(ScaleBarTest, FadesTwoSecondsAfterTheLastRegionChange) {
  showMapAt(kCentre);
  const auto bar = mapView->mapScaleView();
  bar->setAlpha(0.0);
  reportRegionChange();
  EXPECT_EQ(bar->alpha(), 1.0);

  // A change before the two seconds are over starts them again.
  platform::MainLoop::runFor(1500ms);
  EXPECT_EQ(bar->alpha(), 1.0);
  const auto second = std::chrono::steady_clock::now();
  reportRegionChange();
  platform::MainLoop::runFor(1000ms);
  EXPECT_EQ(bar->alpha(), 1.0);
  ASSERT_TRUE(pumpUntil([&] { return bar->alpha() == 0.0; }, 10s));
  EXPECT_GE(std::chrono::steady_clock::now() - second, 2000ms);
  EXPECT_EQ(platform::View::lastAnimationDuration(), 1.0);

  // A view that goes with its fade pending leaves nothing behind to run.
  reportRegionChange();
  mapView->removeFromSuperview();
  mapView.reset();
  platform::MainLoop::runFor(2500ms);
  EXPECT_EQ(bar->alpha(), 1.0);
}

}  // namespace
