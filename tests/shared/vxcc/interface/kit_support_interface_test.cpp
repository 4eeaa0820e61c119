// The flat interface functions the kit's start-up and utilities call: coordinates and
// scales, place display, floating-car data, search and travel-guide settings and the
// place categories. Every test starts the one engine of its process; ctest runs each in
// its own.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/fcd/VXFcd.h"
#include "shared/vxcc/interface/data/VXFcdInterface.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/navigation/VXFcdInterface.h"
#include "shared/vxcc/interface/navigation/VXPositionReportInterface.h"
#include "shared/vxcc/interface/navigation/VXPositioningInterface.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/search/VXSearchInterface.h"
#include "shared/vxcc/interface/search/VXTravelGuideInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/search/MapSearch.h"
#include "shared/vxcc/search/WikiTravelManager.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"
#include "tests/support/Eventually.h"

namespace {

// Same scratch engine as the base class, with a screen scale of 2 set before any test calls start.
class KitSupportInterfaceTest : public ScratchEngineTest {
 protected:
  void SetUp() override {
    ScratchEngineTest::SetUp();
    parameters.screenScale = 2.0f;
  }
};

// Before start the conversions leave their outputs as they were and the zoom scale reads 0. After
// start they work.
TEST_F(KitSupportInterfaceTest, ConversionsLeaveTheirOutputsAloneUntilTheEngineRuns) {
  double x = -1.0;
  double y = -2.0;
  VX_GPSToMercator(7.42, 43.73, &x, &y);
  VX_MercatorToGPS(1.0, 2.0, &x, &y);
  EXPECT_EQ(x, -1.0);
  EXPECT_EQ(y, -2.0);
  EXPECT_EQ(VX_ZoomToScale(17.0f), 0.0f);
  VXBoundingBox box{1, 2, 3, 4};
  VX_GetBoundingBoxByZoom(7.42, 43.73, 640, 960, 17.0f, &box);
  EXPECT_EQ(box, (VXBoundingBox{1, 2, 3, 4}));

  start();
  // Longitude -180 maps to x 0 and the equator to y 16777216, which is 2^24; converting (16777216,
  // 16777216) back gives (0, 0).
  VX_GPSToMercator(-180.0, 0.0, &x, &y);
  EXPECT_DOUBLE_EQ(x, 0.0);
  EXPECT_DOUBLE_EQ(y, 16777216.0);
  double longitude = 0.0;
  double latitude = 0.0;
  VX_MercatorToGPS(16777216.0, 16777216.0, &longitude, &latitude);
  EXPECT_NEAR(longitude, 0.0, 1e-9);
  EXPECT_NEAR(latitude, 0.0, 1e-9);
  // Zoom 17 gives scale 1, and each further level doubles it.
  EXPECT_EQ(VX_ZoomToScale(17.0f), 1.0f);
  EXPECT_EQ(VX_ZoomToScale(18.0f), 2.0f);
}

TEST_F(KitSupportInterfaceTest, BoxByZoomSpansTheViewportInPointsAroundTheTruncatedPosition) {
  start();
  double x = 0.0;
  double y = 0.0;
  VX_GPSToMercator(7.42, 43.73, &x, &y);
  const auto cx = static_cast<int32_t>(x);
  const auto cy = static_cast<int32_t>(y);
  VXBoundingBox box;
  VX_GetBoundingBoxByZoom(7.42, 43.73, 640, 960, 17.0f, &box);
  // With screen scale 2, the 640 by 960 pixels are 320 by 480 points, so at scale 1 the box runs
  // 160 either side in x and 240 in y around the truncated position.
  EXPECT_EQ(box, (VXBoundingBox{cx - 160, cy - 240, cx + 160, cy + 240}));
  // Zoomed out to the whole world the box saturates instead of wrapping round.
  VX_GetBoundingBoxByZoom(7.42, 43.73, 640, 960, -30.0f, &box);
  EXPECT_LT(box.minX, box.maxX);
  EXPECT_LT(box.minY, box.maxY);
}

TEST_F(KitSupportInterfaceTest, PlaceViewStateSetsTheBuilderBits) {
  // Called before start; after start the bits read 8, not the 1 | 4 that the same arguments give
  // later, and overlay and street signs read true.
  VX_SetPOIViewState(1, 0, 1);
  start();
  TileRenderBuilder& builder = VXEngineState::instance().renderer->tileRenderBuilder();
  EXPECT_EQ(builder.poiViewBits(), 8u);
  EXPECT_TRUE(builder.overlayEnabled.load());
  EXPECT_TRUE(builder.streetSigns.load());
  VX_SetPOIViewState(1, 1, 1);
  // (1, 1, 1) sets all four bits, (1, 0, 1) leaves 1 and 4, and all zeros clears them.
  EXPECT_EQ(builder.poiViewBits(), 1u | 2u | 4u | 8u);
  VX_SetPOIViewState(1, 0, 1);
  EXPECT_EQ(builder.poiViewBits(), 1u | 4u);
  VX_SetPOIViewState(0, 0, 0);
  EXPECT_EQ(builder.poiViewBits(), 0u);
}

// Enabling twice keeps the same collector. Disabling leaves floating-car data uninitialized, and
// enabling again once online initializes it. Every call answers 1.
TEST_F(KitSupportInterfaceTest, EnablingFloatingCarDataKeepsOneCollector) {
  start();
  std::shared_ptr<FcdCollector> collector = VXFcd_Collector();
  ASSERT_NE(collector, nullptr);
  EXPECT_EQ(VX_EnableFcd(1), 1);
  EXPECT_EQ(VX_EnableFcd(1), 1);
  EXPECT_EQ(VXFcd_Collector(), collector);
  EXPECT_EQ(VX_EnableFcd(0), 1);
  EXPECT_FALSE(VXFcd_IsInitialized());
  VX_SetOnLine(1);
  EXPECT_EQ(VX_EnableFcd(1), 1);
  EXPECT_TRUE(VXFcd_IsInitialized());
}

// Ids of the trips reported by the trip-started callback, in the order they were reported.
std::vector<std::string> tripsStarted;

void onTripStarted(const std::string& tripId) {
  tripsStarted.push_back(tripId);
}

// Reports a straight drive north of 300 m, a fix every 10 m and second of the clock.
void driveNorth(std::atomic<int64_t>& clock) {
  // 31 fixes from 0 to 300 m. Each latitude step is 10 / 111000 degrees, about 10 m, and the clock
  // moves on 1000000 units per fix.
  for (int north = 0; north <= 300; north += 10) {
    clock += 1000000;
    VX_ReportNewPosition(7.42, 43.73 + north / 111000.0, 0.0, 10.0, 5.0, 3.0, 50.0);
  }
}

TEST_F(KitSupportInterfaceTest, NavigationRecordsATripUntilItStopsAndFinalizingStopsTheCollector) {
  // A collector thread that steps every few milliseconds, on a clock of its own.
  std::atomic<int64_t> clock{1428926400000000};
  // The collector reads the test's atomic clock, and the second seam always returns its lower
  // bound, so the steps can be repeated exactly.
  VXFcd_UseSeams(FcdSeams{[&clock] { return clock.load(); }, [](int low, int) { return low; }},
                 std::chrono::milliseconds(5));
  start();
  const std::shared_ptr<FcdCollector> collector = VXFcd_Collector();
  ASSERT_NE(collector, nullptr);
  ASSERT_TRUE(eventually([&] { return collector->state() == FcdCollector::kIdle; }));
  VX_SetFcdTripStartedCallback(&onTripStarted);

  // Navigation mode numbers as passed to VX_Navigate: 4 records with real GPS, 0 stops navigating.
  const int realGps = 4;
  const int none = 0;
  ASSERT_TRUE(VX_Navigate(realGps));
  ASSERT_EQ(tripsStarted.size(), 1u);
  EXPECT_EQ(tripsStarted.front(), collector->trip().tripId);
  EXPECT_EQ(collector->trip().navigationMode, realGps);
  EXPECT_EQ(collector->trip().routeMode, -1) << "no route is followed";
  // Asking again for the mode already running must not start a second trip.
  ASSERT_TRUE(VX_Navigate(realGps));
  EXPECT_EQ(tripsStarted.size(), 1u) << "the same mode starts no second trip";
  ASSERT_TRUE(eventually([&] { return collector->state() == FcdCollector::kRecord; }));
  driveNorth(clock);
  EXPECT_FALSE(collector->lists().positions.empty()) << "released past the start zone";
  ASSERT_TRUE(VX_Navigate(none));
  ASSERT_TRUE(eventually([&] { return collector->state() == FcdCollector::kIdle; }));
  EXPECT_EQ(tripsStarted.size(), 1u);

  // Finalizing in the middle of the next trip stops the collector, which stays and refuses.
  ASSERT_TRUE(VX_Navigate(realGps));
  ASSERT_EQ(tripsStarted.size(), 2u);
  ASSERT_TRUE(eventually([&] { return collector->state() == FcdCollector::kRecord; }));
  driveNorth(clock);
  const std::size_t kept = collector->lists().positions.size();
  ASSERT_GT(kept, 0u);
  // Finalize stops the collector and its thread but keeps the object, which VXFcd_Collector still
  // returns. VXFcd_AddPosition answers 1, yet no position is stored.
  VX_Finalize();
  EXPECT_TRUE(VXFcd_IsInitialized());
  EXPECT_EQ(VXFcd_Collector(), collector);
  EXPECT_EQ(collector->state(), FcdCollector::kStopped);
  EXPECT_FALSE(collector->threadRunning());
  const VxFcd::Location location = fcdLocation(7.42, 43.74, 0.0, 10.0, 5.0, 3.0, 50.0);
  EXPECT_EQ(VXFcd_AddPosition(&location), 1);
  EXPECT_EQ(collector->lists().positions.size(), kept) << "the stopped collector refuses it";
}

// Before start both settings are dropped: search from files stays false and no travel-guide
// address is stored. After start both take effect, and the travel-guide manager adds a trailing
// slash.
TEST_F(KitSupportInterfaceTest, SearchAndTravelGuideSettingsNeedTheirEngineObjects) {
  VX_SetSearchFromFiles(1);
  VX_SetWikiTravelURL("http://guides.example/130625");
  EXPECT_EQ(ServerSettings::getWikiTravelUrl(), "");
  start();
  MapSearch* search = VXEngineState::instance().mapSearch;
  ASSERT_NE(search, nullptr);
  EXPECT_FALSE(search->searchFromFiles.load());
  VX_SetSearchFromFiles(1);
  EXPECT_TRUE(search->searchFromFiles.load());
  VX_SetWikiTravelURL("http://guides.example/130625");
  EXPECT_EQ(ServerSettings::getWikiTravelUrl(), "http://guides.example/130625");
  EXPECT_EQ(tessara::WikiTravelManager::instance()->wikiTravelUrl(),
            "http://guides.example/130625/");
  // An empty address keeps the stored one.
  VX_SetWikiTravelURL("");
  EXPECT_EQ(tessara::WikiTravelManager::instance()->wikiTravelUrl(),
            "http://guides.example/130625/");
}

// Before start the call answers 1 and leaves the map as it was. After start it answers 1 and
// leaves a cleared map empty, because the style holds no place records.
TEST_F(KitSupportInterfaceTest, PlaceCategoriesOfAStyleWithoutRecordsAreNone) {
  std::map<uint32_t, VXPOIData> categories{{7, {}}};
  EXPECT_EQ(VX_GetPOIDataMap(categories), 1);
  EXPECT_EQ(categories.size(), 1u);
  start();
  categories.clear();
  EXPECT_EQ(VX_GetPOIDataMap(categories), 1);
  EXPECT_TRUE(categories.empty());
  const StyleCollection* style = VXEngineState::instance().currentStyle.load();
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->findStyle(StyleCollection::StyleMap::Styles, 12, 18), nullptr);
  EXPECT_EQ(style->findStyle(StyleCollection::StyleMap::AttributeStyles, 50, 3), nullptr);
}

}  // namespace
