// Map settings reaching the engine from a map view on screen, waiting in the saved copy of
// one off screen, and the engine callbacks the first map view registers. Each test runs in
// a process of its own.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapViewCacheState.h"
#include "platform/application/Application.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "tests/TSMapsFramework/TSMaps/View/MapViewFixture.h"

namespace {

using namespace std::chrono_literals;

// One setting change, the API lines it must log in order, and whether the view must ask for a
// frame after it.
struct SettingRow {
  const char* name;
  std::function<void(TSMapSettings&)> change;
  std::vector<std::string> lines;  // in this order
  bool frame;                      // the view asks for one
};

// The rows run in sequence on one view, so a row can depend on the ones before it. For example,
// compassOffset logs indicator state 1 because showCompass turned the indicator on earlier.
std::vector<SettingRow> engineSettingRows() {
  // The trail and language settings are shared pointers captured by the lambdas, so they live as
  // long as the rows do.
  auto trail = std::make_shared<TSTrailSettings>();
  auto languages = std::make_shared<TSMapInternationalizationSettings>();
  // Languages 3 and 2 show up as VX_SetMapLanguage 3, VX_SetMapFallbackLanguage 2 and langOpt2 3.
  languages->setPrimaryInternationalLanguage(3);
  languages->setFallbackInternationalLanguage(2);
  return {
      {"showCurrentPosition",
       [](TSMapSettings& s) { s.setShowCurrentPosition(false); },
       {"VX_ShowPosition 0"},
       true},
      {"showAccuracyCircle",
       [](TSMapSettings& s) { s.setShowAccuracyCircle(false); },
       {"VX_ShowAccuracyCircle 0"},
       true},
      {"showCompass",
       [](TSMapSettings& s) { s.setShowCompass(true); },
       {"VX_SetNorthIndicator 1 0 0"},
       true},
      {"compassOffset",
       [](TSMapSettings& s) {
         // The expected line shows the offset is truncated toward zero: 12.7 becomes 12 and -3.2
         // becomes -3, not the rounded 13.
         s.setCompassOffset({12.7, -3.2});
       },
       {"VX_SetNorthIndicator 1 12 -3"},
       true},
      {"displayMode", [](TSMapSettings& s) { s.setDisplayMode(1); }, {"VX_SetView3D 1"}, true},
      {"terrainElevationEnabled",
       [](TSMapSettings& s) { s.setTerrainElevationEnabled(true); },
       {"VX_SetViewTerrain 1"},
       true},
      {"showStreetNamePopUps",
       [](TSMapSettings& s) { s.setShowStreetNamePopUps(true); },
       {"VX_ShowStreetNamesAsPopups 1"},
       true},
      {"showBicycleLanes",
       [](TSMapSettings& s) { s.setShowBicycleLanes(true); },
       {"VX_RenderBicycleLanes 1"},
       true},
      {"showStreetBadges",
       [](TSMapSettings& s) { s.setShowStreetBadges(false); },
       {"VX_ShowStreetSigns 0"},
       true},
      {"showMapPoiIcons",
       [](TSMapSettings& s) { s.setShowMapPoiIcons(false); },
       {"VX_SetPOIIconVisibility 0"},
       true},
      {"showOneWays",
       [](TSMapSettings& s) { s.setShowOneWays(false); },
       {"VX_ShowOneWays 0"},
       true},
      {"showHouseNumbers",
       [](TSMapSettings& s) { s.setShowHouseNumbers(false); },
       {"VX_RenderHouseNumbers 0"},
       true},
      {"showWikiTravelPOIs",
       [](TSMapSettings& s) { s.setShowWikiTravelPOIs(true); },
       {"VX_ShowWikiCityPOIs 1"},
       false},
      {"poiDisplayingOption",
       [](TSMapSettings& s) { s.setPoiDisplayingOption(5); },
       {"VX_SetPOIViewState 1 0 1"},
       true},
      {"mapInternationalization",
       [languages](TSMapSettings& s) { s.setMapInternationalization(languages); },
       {"VX_SetMapLanguage 3", "VX_SetMapFallbackLanguage 2",
        "VX_SetInternationalization langOpt1 1 langOpt2 3 addLangs 0 backupTranslit 0"},
       true},
      {"trailSettings on",
       [trail](TSMapSettings& s) { s.setTrailSettings(trail); },
       {"VX_SetTrailType 1", "VX_SetLogTrail 1", "VX_SetShowTrail 1", "VX_SetPedestrianTrail 0 1"},
       true},
      {"trailSettings off",
       [](TSMapSettings& s) { s.setTrailSettings(nullptr); },
       {"VX_ClearTrail", "VX_SetLogTrail 0", "VX_SetShowTrail 0"},
       true},
      {"frameRate",
       [](TSMapSettings& s) { s.setFrameRate(20); },
       {"VX_SetFrameRate 20.000000"},
       false},
      {"cameraSettings none",
       [](TSMapSettings& s) { s.setCameraSettings(nullptr); },
       {"VX_FreeCameraSetCenterPosition", "VX_FreeCameraSetRotationAngle",
        "VX_FreeCameraSetDistance"},
       false},
      {"zoomLimits",
       [](TSMapSettings& s) {
         // Zoom limits are logged as floats with six decimals, as in 3.000000 17.000000.
         s.setZoomLimits({3.0f, 17.0f});
       },
       {"VX_SetZoomLimits 3.000000 17.000000"},
       false},
      {"followUserPosition off",
       [](TSMapSettings& s) { s.setFollowUserPosition(false); },
       {"VX_FollowPositions 0"},
       true},
      {"drawingOrderType",
       [](TSMapSettings& s) { s.setDrawingOrderType(1); },
       {"VX_SetDrawingOrder"},
       true},
  };
}

class MapViewSettingsTest : public MapViewFixture {
 protected:
  // Whether the lines appear in this order in the text.
  static ::testing::AssertionResult inOrder(const std::string& text,
                                            const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
      // The tab and newline around the line make it match a whole logged line only. Without them,
      // "VX_ShowPosition 0" would also match a line that merely starts with that text.
      const std::size_t found = text.find("\t" + line + "\n", at);
      if (found == std::string::npos) {
        // The failure message includes the whole text, so the lines actually logged can be seen.
        return ::testing::AssertionFailure() << "\"" << line << "\" missing in\n" << text;
      }
      // Searching on from the end of the match enforces the order of the lines.
      at = found + line.size();
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(MapViewSettingsTest, EachEngineSettingGivesItsLinesAndAFrameWhereDue) {
  showMapAt(monacoHarbour());
  for (const SettingRow& row : engineSettingRows()) {
    // Reading the new lines first discards what earlier rows logged, so the next read holds only
    // this row's lines.
    newApiLines();
    row.change(*mapView->settings());
    const std::string lines = newApiLines();
    EXPECT_TRUE(inOrder(lines, row.lines)) << row.name;
    // Rows without a frame of their own may still get one the engine asks for.
    if (row.frame) {
      EXPECT_GT(framesDuring(300ms), 0) << row.name;
    } else {
      // The frames are still drained, so a frame the engine asks for here does not count toward
      // the next row.
      framesDuring(300ms);
    }
  }
}

TEST_F(MapViewSettingsTest, HeadingModesFollowTheirTable) {
  showMapAt(monacoHarbour());
  auto& view = *mapView->vectorMapView();
  // Route mode 3 decides the navigation zoom that heading mode 4 also sets.
  view.setRouteMode(3);
  const std::string navigationZoom =
      "VX_SetZoom " + std::to_string(TSUtils::defaultNavigationZoomLevelForRouteMode(3)) + " 0 500";
  const struct {
    int mode;
    std::vector<std::string> lines;
  } rows[] = {
      {0, {"VX_FollowHeading 0"}},
      {1, {"VX_FollowHeading 0"}},
      {2, {"VX_FollowHeading 1"}},
      {3, {"VX_FollowHeading 2"}},
      {4, {"VX_FollowHeading 3", navigationZoom}},
  };
  for (const auto& row : rows) {
    newApiLines();
    mapView->settings()->setHeadingMode(row.mode);
    EXPECT_TRUE(inOrder(newApiLines(), row.lines)) << row.mode;
  }
  newApiLines();
  // A mode outside the table logs no heading call, but it is still stored on the view and in its
  // saved copy.
  mapView->settings()->setHeadingMode(7);
  EXPECT_EQ(newApiLines().find("VX_FollowHeading"), std::string::npos);
  EXPECT_EQ(view.headingMode(), 7);
  EXPECT_EQ(view.currentCache()->mapSettingsCache()->headingMode(), 7);
}

TEST_F(MapViewSettingsTest, OffScreenEverySettingWaitsInTheSavedCopy) {
  startKit();
  // The view is made but not added to the window, so it is off screen.
  makeWindowAndMapView();
  newApiLines();
  auto& settings = *mapView->settings();
  settings.setShowOneWays(false);
  settings.setFrameRate(12);
  settings.setShowDebugView(true);
  settings.setOsmAttributionPosition(2);
  // Off screen, no setting reaches the engine; every one is kept in the saved copy instead.
  EXPECT_EQ(newApiLines().find("VX_"), std::string::npos);
  const auto& copy = *mapView->vectorMapView()->currentCache()->mapSettingsCache();
  EXPECT_FALSE(copy.showOneWays());
  EXPECT_EQ(copy.frameRate(), 12);
  EXPECT_TRUE(copy.showDebugView());
  EXPECT_EQ(copy.osmAttributionPosition(), 2);
  // The debug view set off screen waits in the copy and is not applied to the map view itself.
  EXPECT_FALSE(mapView->showDebugView());
}

TEST_F(MapViewSettingsTest, TheMapViewsOwnFiveSettingsStayWithIt) {
  showMapAt(monacoHarbour());
  newApiLines();
  auto& settings = *mapView->settings();
  settings.setShowDebugView(true);
  settings.setOsmAttributionPosition(3);
  settings.setCompanyAttributionPosition(4);
  settings.setCompanyAttributionOffset({5, 6});
  // These settings belong to the map view and send nothing to the engine.
  EXPECT_EQ(newApiLines().find("VX_"), std::string::npos);
  EXPECT_TRUE(mapView->showDebugView());
  EXPECT_EQ(mapView->osmAttributionPosition(), 3);
  EXPECT_EQ(mapView->companyAttributionPosition(), 4);
  EXPECT_EQ(mapView->companyAttributionOffset(), (platform::Point{5, 6}));
  const auto& copy = *mapView->vectorMapView()->currentCache()->mapSettingsCache();
  // The saved copy keeps its defaults; 6 is the default attribution position seen in the defaults
  // test.
  EXPECT_FALSE(copy.showDebugView());
  EXPECT_EQ(copy.osmAttributionPosition(), 6);
}

// A test delegate that records which view reported, on which thread, and how many times each
// report arrived.
class OnlineConnectionRecorder : public TSMapViewDelegate {
 public:
  bool respondsToWillRequireOnlineConnection() const override { return true; }
  void mapViewWillRequireOnlineConnection(TSMapView* mapView) override {
    onMainThread = platform::MainLoop::isMainThread();
    reportedView = mapView;
    ++calls;
  }
  bool respondsToDidFinishRenderingImageInBoundingBox() const override { return true; }
  // Draws a frame from inside the report: told from inside the engine's frame, with its
  // frame lock held, this would never return.
  void mapViewDidFinishRenderingImageInBoundingBox(TSMapView* mapView) override {
    reportedView = mapView;
    // Reads a frame from inside the report; this only returns if the report comes after the
    // engine's frame has finished.
    frameFromReport = mapView != nullptr && mapView->lastRenderedFrame() != nullptr;
    ++images;
  }
  bool onMainThread = false;
  bool frameFromReport = false;
  TSMapView* reportedView = nullptr;
  int calls = 0;
  int images = 0;
};

TEST_F(MapViewSettingsTest, TheOnlineConnectionReportReachesTheDelegateOnTheMainQueue) {
  showMapAt(monacoHarbour());
  // Without a delegate the report is logged.
  std::thread([] {
    // The report is raised from another thread and joined, so it is sent before pumping starts.
    VXCallbackRegistry::instance().invoke<VXNotifyCallback>(kNeedOnlineConnectionSlot);
  }).join();
  ASSERT_TRUE(pumpUntil([&] {
    return kitLog().find("needOnlineConnectionCallback: no delegate or selfObject") !=
           std::string::npos;
  }));

  OnlineConnectionRecorder recorder;
  mapView->setDelegate(&recorder);
  std::thread([] {
    VXCallbackRegistry::instance().invoke<VXNotifyCallback>(kNeedOnlineConnectionSlot);
  }).join();
  // Nothing is delivered on the calling thread; the report is posted to the main loop and arrives
  // only while it is pumped.
  EXPECT_EQ(recorder.calls, 0);
  ASSERT_TRUE(pumpUntil([&] { return recorder.calls == 1; }));
  EXPECT_TRUE(recorder.onMainThread);
  EXPECT_EQ(recorder.reportedView, mapView.get());
  // The recorder is a local, so it is detached before it goes out of scope.
  mapView->setDelegate(nullptr);
}

TEST_F(MapViewSettingsTest, TheDownloadReportTurnsTheActivityIndicatorOnAndOff) {
  showMapAt(monacoHarbour());
  auto& application = platform::Application::shared();
  // The first flag turns the network activity indicator on; the report with false turns it off.
  VXCallbackRegistry::instance().invoke<VXDownloadCallback>(VXCallbackRegistry::kDownloadSlot, true,
                                                            true);
  ASSERT_TRUE(pumpUntil([&] { return application.isNetworkActivityIndicatorVisible(); }));
  VXCallbackRegistry::instance().invoke<VXDownloadCallback>(VXCallbackRegistry::kDownloadSlot,
                                                            false, true);
  ASSERT_TRUE(pumpUntil([&] { return !application.isNetworkActivityIndicatorVisible(); }));
}

TEST_F(MapViewSettingsTest, AnImageIsReportedAfterItsFrameHasReturned) {
  showMapAt(monacoHarbour());
  OnlineConnectionRecorder recorder;
  mapView->setDelegate(&recorder);
  const auto path = bundle.root() / "image.png";
  // The box runs from its top-left corner (43.745, 7.415) to its bottom-right corner (43.73,
  // 7.435) and is drawn into a 256x256 image.
  const auto box = TSBoundingBox::boundingBoxWithTopLeftCoordinate({43.745, 7.415}, {43.73, 7.435});
  mapView->renderMapImageInBoundingBox(*box, path.string(), {256, 256});
  ASSERT_TRUE(pumpUntil([&] { return recorder.images == 1; }));
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(recorder.reportedView, mapView.get());
  // A frame read from inside the report returned, so the image was reported after its own frame
  // had finished.
  EXPECT_TRUE(recorder.frameFromReport);
  mapView->setDelegate(nullptr);
}

}  // namespace
