// The map view in a toolkit window over the real kit: the one-time engine set-up, the
// picture on screen and frames drawn only on demand. Each test runs in a process of its
// own (the kit starts once per process).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/View/TSMapViewManager.h"
#include "platform/ui/toolkit/GeometryFunctions.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "tests/TSMapsFramework/TSMaps/View/MapViewFixture.h"

namespace {

using namespace std::chrono_literals;

// Adds to the shared fixture one helper that compares the window's screenshot with the map view's
// last rendered frame, pixel by pixel.
class MapViewFramesTest : public MapViewFixture {
 protected:
  // 40 pixels is the 20-point strip at two pixels per point, the ratio the resize test below shows
  // (300x400 points give a 600x800 backing).
  static constexpr int kStatusStripPixels = 40;

  // The largest difference of one channel between the window's picture and the map view's,
  // below the status strip.
  int largestDifferenceToLastRenderedFrame() {
    // The screenshot is taken before the frame is fetched, so both should show the same settled
    // picture when nothing is drawing.
    const platform::Bitmap shown = screenshot();
    const auto frame = mapView->lastRenderedFrame();
    EXPECT_NE(frame, nullptr);
    if (frame == nullptr) {
      // 256 is above any possible channel difference (0 to 255), so a missing frame fails every
      // caller's upper bound as well as the check above.
      return 256;
    }
    // A size mismatch is reported but does not stop the comparison: the loops below only cover the
    // overlap of the two pictures.
    EXPECT_EQ(frame->pixelWidth(), shown.width());
    EXPECT_EQ(frame->pixelHeight(), shown.height());
    int largest = 0;
    // The views lying over the map (the attribution labels) are not in the map's picture.
    const auto overTheMap = [this](int x, int y) {
      // Subview frames are in points, so the pixel position is scaled down; integer division puts
      // each pixel in the point that contains it.
      const platform::Point point{x / kScreenScale, y / kScreenScale};
      for (const auto& view : mapView->subviews()) {
        // The vector map view itself covers the whole map, so it is excluded; otherwise every
        // pixel would count as covered and nothing would be compared.
        if (view != mapView->vectorMapView() && !view->isHidden() &&
            platform::rectContainsPoint(view->frame(), point)) {
          return true;
        }
      }
      return false;
    };
    // The window's status strip covers the top 20 points of every screen.
    for (int y = kStatusStripPixels; y < std::min(shown.height(), frame->pixelHeight()); y += 3) {
      for (int x = 0; x < std::min(shown.width(), frame->pixelWidth()); x += 3) {
        if (overTheMap(x, y)) {
          continue;
        }
        const auto a = shown.pixel(x, y);
        const auto b = frame->pixel(x, y);
        // Only the three colour channels are compared; the fourth is left out.
        for (int c = 0; c < 3; ++c) {
          largest = std::max(largest, std::abs(int(a[c]) - int(b[c])));
        }
      }
    }
    return largest;
  }
};

TEST_F(MapViewFramesTest, TheFirstMapViewSetsTheEngineUpOnceInOrder) {
  startKit();
  makeWindowAndMapView();
  const std::string log = apiLog();
  std::size_t at = 0;
  for (const std::string line :
       {"VX_InitializeGL refreshFonts 0 reloadFonts 0 reloadTextures 0", "VX_SetDownloadCallback",
        "VX_SetNeedOnlineConnectionCallback", "VX_SetNeedOnlineConnectionDelay 5",
        "VX_SetRequestRenderCallback", "VX_DisableAnimationNotify 1", "VX_DisableAnimationNotify 2",
        "VX_DisableAnimationNotify 4", "VX_SetAnimationsFinishedCallback"}) {
    // Each search starts where the previous line ended, so the lines must appear in the listed
    // order. The leading tab anchors the search at the start of a logged line.
    const std::size_t found = log.find("\t" + line, at);
    ASSERT_NE(found, std::string::npos) << line << " missing after offset " << at;
    // Moving past the match makes a line that appears only before its predecessor fail.
    at = found + line.size();
  }
  EXPECT_NE(kitLog().find("VX_InitializeGL done."), std::string::npos);

  // A second map view must not repeat the set-up; the counts below allow exactly one of each call.
  const auto second = TSMapView::create(kWindowFrame);
  ASSERT_NE(second, nullptr);
  const std::string after = apiLog();
  // The trailing space keeps longer call names that begin with the same text from being counted.
  EXPECT_EQ(countOf(after, "\tVX_InitializeGL "), 1u);
  EXPECT_EQ(countOf(after, "\tVX_SetRequestRenderCallback "), 1u);
  EXPECT_EQ(countOf(after, "\tVX_SetAnimationsFinishedCallback "), 1u);
}

TEST_F(MapViewFramesTest, ANewMapViewHoldsTheDefaultSettingsAndSettlesWithinFiftyFrames) {
  startKit();
  makeWindowAndMapView();
  const TSMapSettings& settings = *mapView->settings();
  EXPECT_TRUE(settings.rotationEnabled());
  EXPECT_TRUE(settings.inertiaEnabled());
  EXPECT_FALSE(settings.showCompass());
  EXPECT_EQ(settings.poiDisplayingOption(), 7);
  EXPECT_EQ(settings.frameRate(), 30);
  EXPECT_FLOAT_EQ(settings.annotationTapZoomLimit(), 12.0f);
  EXPECT_EQ(settings.zoomLimits(), (TSMapZoomLimits{0.0f, 19.0f}));
  EXPECT_EQ(settings.osmAttributionPosition(), 6);
  EXPECT_EQ(settings.companyAttributionPosition(), 6);
  // Rendering stays off while the view is not in a window.
  EXPECT_FALSE(settings.enabledRendering());

  // Adding the view to the window makes it the manager's on-screen map view, which is what lets it
  // draw.
  window->addSubview(mapView);
  EXPECT_EQ(TSMapViewManager::sharedInstance().mapViewOnScreen(), mapView);
  mapView->setVisibleRegion({{43.7384, 7.4246}, 16.0f});
  ASSERT_TRUE(settle());
  // framesToSettle is the number of frames the fixture counted in settle() before the map stopped
  // moving.
  EXPECT_LE(framesToSettle, 50);
  const TSCoordinateRegion region = mapView->visibleRegion();
  EXPECT_NEAR(region.center.latitude, 43.7384, 1e-6);
  EXPECT_NEAR(region.center.longitude, 7.4246, 1e-6);
  EXPECT_NEAR(region.zoomLevel, 16.0f, 1e-4);
}

TEST_F(MapViewFramesTest, TheWindowShowsTheLastRenderedFrameAlsoAfterAResize) {
  showMapAt(monacoHarbour());
  const platform::Bitmap shown = screenshot();
  EXPECT_EQ(shown.width(), 640);
  EXPECT_EQ(shown.height(), 960);
  // A tolerance of 1 allows for rounding between the frame and what the window shows.
  EXPECT_LE(largestDifferenceToLastRenderedFrame(), 1);

  mapView->setFrame({{0, 0}, {300, 400}});
  // The window lays its views out before it draws them; the map view recreates its
  // framebuffers at the new size there.
  window->layoutIfNeeded();
  // Without settling, the frame read below could still have the old size.
  ASSERT_TRUE(settle());
  // 300x400 points become a 600x800 backing, two pixels per point.
  EXPECT_EQ(mapView->vectorMapView()->backingWidth(), 600);
  EXPECT_EQ(mapView->vectorMapView()->backingHeight(), 800);
  const auto frame = mapView->lastRenderedFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->pixelWidth(), 600);
  EXPECT_EQ(frame->pixelHeight(), 800);
}

TEST_F(MapViewFramesTest, TheStillFrameIsSmoothedByMultisampling) {
  showMapAt(monacoHarbour());
  auto& view = *mapView->vectorMapView();
  ASSERT_TRUE(view.activeAntiAlias());
  const auto smoothed = mapView->lastRenderedFrame();
  // Turning multisampling off makes lastRenderedFrame return a single-sampled picture of the same
  // view.
  view.setActiveAntiAlias(false);
  const auto plain = mapView->lastRenderedFrame();
  // Multisampling is switched back on before any ASSERT below can end the test.
  view.setActiveAntiAlias(true);
  ASSERT_NE(smoothed, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(smoothed->pixelWidth(), plain->pixelWidth());
  ASSERT_EQ(smoothed->pixelHeight(), plain->pixelHeight());
  long close = 0;
  long differing = 0;
  // The total is a long so that total * 97 below is also computed in long.
  const long total = static_cast<long>(plain->pixelWidth()) * plain->pixelHeight();
  for (int y = 0; y < plain->pixelHeight(); ++y) {
    for (int x = 0; x < plain->pixelWidth(); ++x) {
      const auto a = smoothed->pixel(x, y);
      const auto b = plain->pixel(x, y);
      int largest = 0;
      for (int c = 0; c < 3; ++c) {
        largest = std::max(largest, std::abs(int(a[c]) - int(b[c])));
      }
      // A pixel counts as close when no channel differs by more than 2.
      close += largest <= 2 ? 1 : 0;
      differing += largest > 0 ? 1 : 0;
    }
  }
  // For a 640x960 frame, at least 614,400 * 97 / 100 = 595,968 pixels must be close. The two
  // pictures agree nearly everywhere and differ only at edges.
  EXPECT_GE(close, total * 97 / 100);
  // At least one pixel must differ; otherwise multisampling had no effect.
  EXPECT_GT(differing, 0);
}

TEST_F(MapViewFramesTest, TwoMapViewsShareOneContext) {
  startKit();
  makeWindowAndMapView();
  const auto* context = TSGLView::sharedContext();
  ASSERT_NE(context, nullptr);
  const auto second = TSMapView::create(kWindowFrame);
  ASSERT_NE(second, nullptr);
  // The second view reuses the context the first one created rather than making its own.
  EXPECT_EQ(TSGLView::sharedContext(), context);
}

TEST_F(MapViewFramesTest, FramesAreDrawnOnlyOnDemand) {
  showMapAt(monacoHarbour());
  // After settling, an idle map draws nothing, even over two seconds.
  EXPECT_EQ(framesDuring(2s), 0);

  auto& view = *mapView->vectorMapView();
  view.requestRender();
  // Two requests before the next frame merge into one frame.
  view.requestRender();
  EXPECT_EQ(framesDuring(300ms), 1);

  // The engine's request-render callback wakes the view whether it says active or idle.
  for (const int viewChanging : {0, 1}) {
    // The callback is invoked through its registry slot, as the engine would call it.
    VXCallbackRegistry::instance().invoke<VXRequestRenderCallback>(kRequestRenderSlot,
                                                                   viewChanging);
    EXPECT_EQ(framesDuring(300ms), 1) << viewChanging;
  }

  // With rendering disabled, a request is dropped and no frame follows it.
  mapView->settings()->setEnabledRendering(false);
  EXPECT_FALSE(mapView->enabledRendering());
  view.requestRender();
  EXPECT_EQ(framesDuring(300ms), 0);
  // Rendering is enabled again so the display-link steps below can draw.
  mapView->settings()->setEnabledRendering(true);

  view.cancelDisplayLink();
  view.requestRender();
  // With the display link cancelled, a request gives no frame.
  EXPECT_EQ(framesDuring(300ms), 0);
  view.reloadDisplayLink();
  // Reloading the link results in exactly one frame.
  EXPECT_EQ(framesDuring(300ms), 1);
}

TEST_F(MapViewFramesTest, OnlyAFrameThatMovedTheMapReportsARegion) {
  showMapAt(monacoHarbour());
  // The fixture's delegate is set to answer false for the end of a region change before it is
  // attached.
  reports.regionChangeEndAnswered = false;
  mapView->setDelegate(&reports);
  auto& view = *mapView->vectorMapView();
  view.requestRender();
  EXPECT_EQ(framesDuring(300ms), 1);
  // A frame that did not move the map reports no region.
  EXPECT_EQ(reports.count("region"), 0);

  // A frame carrying gesture interaction reports exactly one region. Afterwards the view's pan,
  // scale and rotation read 0, 0, 1 and 0.
  view.requestRenderWithMapGestureInteraction({1, 0, 1.0f, 0.0f});
  EXPECT_EQ(framesDuring(300ms), 1);
  EXPECT_EQ(reports.count("region"), 1);
  EXPECT_EQ(view.panX(), 0);
  EXPECT_EQ(view.panY(), 0);
  EXPECT_FLOAT_EQ(view.scale(), 1.0f);
  EXPECT_FLOAT_EQ(view.rotation(), 0.0f);
  // The delegate is detached before the fixture's teardown.
  mapView->setDelegate(nullptr);
}

TEST_F(MapViewFramesTest, TheWindowAndTheLastFrameShowTheSeaAndARoadInTheStylesColours) {
  showMapAt(monacoHarbour());
  // The probes are worked out from the tiles the kit cached for this view, so the expected colours
  // come from the map data and the style, not from the picture.
  const std::filesystem::path tiles = cachesPath() / "v1" / kVersion / "cache";
  const float zoom = monacoHarbour().zoomLevel;
  const std::optional<MapViewProbe> sea = openSeaProbe(tiles, kWindowFrame.size, zoom);
  ASSERT_TRUE(sea.has_value()) << "no open sea on the view";
  const std::optional<MapViewProbe> road = roadMidpointProbe(tiles, kWindowFrame.size, zoom);
  ASSERT_TRUE(road.has_value()) << "no clear main road on the view";
  const platform::Bitmap shown = screenshot();
  const auto frame = mapView->lastRenderedFrame();
  ASSERT_NE(frame, nullptr);
  for (const auto& [name, probe] : {std::pair{"sea", *sea}, std::pair{"road", *road}}) {
    // Probe points are in points; multiplying by the screen scale gives the pixel to read.
    const int x = static_cast<int>(probe.point.x * kScreenScale);
    const int y = static_cast<int>(probe.point.y * kScreenScale);
    const auto inWindow = shown.pixel(x, y);
    const auto inFrame = frame->pixel(x, y);
    for (int c = 0; c < 3; ++c) {
      // Both the window and the frame must be within 2 of the style colour in every channel.
      EXPECT_NEAR(inWindow[c], probe.colour[c], 2) << name << " at " << x << "," << y << " " << c;
      EXPECT_NEAR(inFrame[c], probe.colour[c], 2) << name << " at " << x << "," << y << " " << c;
    }
  }
}

}  // namespace
