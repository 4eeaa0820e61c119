// Several map views over the one engine: the view that comes on screen takes the engine
// over, the one it displaced keeps what it is asked in its saved state and gets it all back
// when it returns. Each test runs in a process of its own.

#include <gtest/gtest.h>

#include <string>

#include "TSMapsFramework/TSMaps/View/TSMapViewManager.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapViewCacheState.h"
#include "platform/application/Application.h"
#include "tests/TSMapsFramework/TSMaps/View/MapViewFixture.h"

namespace {

using namespace std::chrono_literals;

class MapViewTwoViewsTest : public MapViewFixture {
 protected:
  static constexpr TSCoordinateRegion kRegionA{{43.735, 7.42}, 15.0f};

  // View A on screen at kRegionA, turned by 20°, one-way arrows off; then view B added
  // over it.
  void showAThenB() {
    startKit();
    makeWindowAndMapView();
    window->addSubview(mapView);
    mapView->setVisibleRegion(kRegionA);
    mapView->setBearing(20.0f);
    mapView->settings()->setShowOneWays(false);
    ASSERT_TRUE(settle());
    newApiLines();
    other = TSMapView::create(kWindowFrame);
    ASSERT_NE(other, nullptr);
    window->addSubview(other);
    ASSERT_TRUE(settle());
  }

  std::shared_ptr<TSMapView> other;
};

TEST_F(MapViewTwoViewsTest, TheViewComingOnScreenTakesTheEngineAndTheOtherGetsItAllBack) {
  showAThenB();
  EXPECT_NE(kitLog().find("TSVectorMapView stopRendering"), std::string::npos);
  auto& manager = TSMapViewManager::sharedInstance();
  EXPECT_EQ(manager.vectorMapViewOnScreen(), other->vectorMapView());
  EXPECT_EQ(manager.mapViewOnScreen(), other);
  EXPECT_FALSE(mapView->vectorMapView()->mapVisible());
  EXPECT_EQ(mapView->lastRenderedFrame(), nullptr);
  // B starts with its own defaults: one-way arrows on.
  EXPECT_TRUE(other->vectorMapView()->showOneWays());

  // Off screen, a setting reaches no engine and waits in A's saved copy.
  newApiLines();
  mapView->settings()->setShowCompass(true);
  EXPECT_EQ(newApiLines().find("VX_SetNorthIndicator"), std::string::npos);
  EXPECT_TRUE(mapView->vectorMapView()->currentCache()->mapSettingsCache()->showCompass());

  mapView->removeFromSuperview();
  newApiLines();
  window->addSubview(mapView);
  ASSERT_TRUE(settle());
  const std::string restored = apiLog();
  EXPECT_NE(restored.rfind("\tVX_ShowOneWays 0\n"), std::string::npos);
  EXPECT_NE(restored.rfind("\tVX_SetNorthIndicator 1 0 0\n"), std::string::npos);
  const TSCoordinateRegion region = mapView->visibleRegion();
  EXPECT_NEAR(region.center.latitude, kRegionA.center.latitude, 1e-6);
  EXPECT_NEAR(region.center.longitude, kRegionA.center.longitude, 1e-6);
  EXPECT_NEAR(region.zoomLevel, kRegionA.zoomLevel, 1e-4);
  EXPECT_NEAR(mapView->bearing(), 20.0f, 1e-3);
  EXPECT_EQ(mapView->vectorMapView()->frameRate(), 30);
  EXPECT_EQ(manager.mapViewOnScreen(), mapView);
  EXPECT_FALSE(other->vectorMapView()->mapVisible());
}

TEST_F(MapViewTwoViewsTest, OffScreenCameraOperationsChangeOnlyTheSavedState) {
  showAThenB();
  const auto& cache = *mapView->vectorMapView()->currentCache();
  const TSCoordinateRegion saved = cache.tsRegionCurrentRegion();
  newApiLines();

  // No fix yet: the saved centre stays where it was.
  mapView->centerOnCurrentPosition();
  EXPECT_EQ(cache.tsRegionCurrentRegion(), saved);

  mapView->setBearing(45.0f);
  EXPECT_FLOAT_EQ(cache.bearing(), 45.0f);
  const TSCoordinateRegion moved{{43.74, 7.43}, 14.0f};
  mapView->setVisibleRegion(moved);
  EXPECT_EQ(cache.tsRegionCurrentRegion(), moved);
  const TSCoordinateRegion again{{43.73, 7.41}, 13.0f};
  mapView->changeVisibleRegion(again, true);
  EXPECT_EQ(cache.tsRegionCurrentRegion(), again);

  const std::string lines = newApiLines();
  for (const char* call :
       {"VX_SetAngle", "VX_SetViewPosition", "VX_SetZoom", "VX_CenterOnPosition"}) {
    EXPECT_EQ(lines.find(call), std::string::npos) << call;
  }
}

TEST_F(MapViewTwoViewsTest, AViewMadeBeforeTheKitStartedDrawsOnceItIsInAWindow) {
  window = std::make_shared<platform::Window>(kWindowFrame);
  window->makeKeyAndVisible();
  mapView = TSMapView::create(kWindowFrame);
  ASSERT_NE(mapView, nullptr);
  EXPECT_NE(kitLog().find("TSVectorMapView created before the map kit was started"),
            std::string::npos);
  EXPECT_EQ(countOf(apiLog(), "\tVX_SetRequestRenderCallback "), 0u);

  startKit();
  window->addSubview(mapView);
  mapView->setVisibleRegion(monacoHarbour());
  ASSERT_TRUE(settle());
  const std::string log = apiLog();
  EXPECT_EQ(countOf(log, "\tVX_InitializeGL refreshFonts 0 reloadFonts 0 reloadTextures 0\n"), 2u);
  EXPECT_EQ(countOf(log, "\tVX_SetRequestRenderCallback "), 1u);
  EXPECT_GT(framesToSettle, 0);
}

TEST_F(MapViewTwoViewsTest, BackgroundingCancelsTheLinkAndSavesNothing) {
  showMapAt(monacoHarbour());
  auto& view = *mapView->vectorMapView();
  const TSCoordinateRegion saved = view.currentCache()->tsRegionCurrentRegion();
  platform::Application::shared().resignActive();
  EXPECT_EQ(view.displayLink(), nullptr);
  EXPECT_FALSE(view.mapVisible());
  EXPECT_EQ(view.currentCache()->tsRegionCurrentRegion(), saved);
  EXPECT_EQ(framesDuring(300ms), 0);

  platform::Application::shared().becomeActive();
  EXPECT_TRUE(view.mapVisible());
  EXPECT_EQ(framesDuring(300ms), 1);
}

}  // namespace
