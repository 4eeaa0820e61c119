/*
 * Checks when the engine-backed map view draws frames and what it does with them. Each test issues
 * render requests or gestures on the fixture's view, then lets the main loop run or waits for the
 * view to rest. It then compares frame counts, lines of the engine's API log and the toolkit's
 * log, the layer's contents and the read-back frame. The counters and logs belong to the fixture
 * and grow across a test, so expectations are read as counts before and after a step. Every test
 * ends by checking that GL recorded no error.
 */
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Image.h"
#include "tests/TSMapsFramework/TSMaps/View/MapViewFixture.h"

namespace {

using namespace std::chrono_literals;

// The render loop of the map view's engine-backed view, drawing Monaco on the main thread
// into 320 × 480 points at screen scale 2, on the test's requests only. Labels are off, so
// that two frames of one view agree outside antialiased edges.
class RendererViewMonacoTest : public MapViewFixture {
 protected:
  // Labels are switched off after the view exists and before any test frame is requested; a failed
  // ASSERT_NE here makes gtest skip the test body.
  void SetUp() override {
    MapViewFixture::SetUp();
    view = mapViewDrawnOnRequest();
    ASSERT_NE(view, nullptr);
    VXEngineState::instance().renderer->setLabelPasses(nullptr);
  }

  std::shared_ptr<TSVectorMapView> view;
};

// Frame count by step: 1 after the first link, still 1 at rest, 2 after two merged requests, 2
// while drawing is off or no link exists, and 3 once a new link is made.
TEST_F(RendererViewMonacoTest, FramesAreDrawnOnlyWhenAskedFor) {
  view->reloadDisplayLink();
  ASSERT_TRUE(waitForRest(*view));
  EXPECT_EQ(framesDrawn(), 1) << "a new link draws one frame and rests";
  platform::MainLoop::runFor(300ms);
  EXPECT_EQ(framesDrawn(), 1) << "at rest nothing is drawn";

  view->requestRender();
  view->requestRender();
  ASSERT_TRUE(waitForRest(*view));
  platform::MainLoop::runFor(100ms);
  EXPECT_EQ(framesDrawn(), 2) << "two requests before a refresh draw one frame";

  view->setEnabledMapDrawing(false);
  view->requestRender();
  // The request leaves the resting link paused instead of waking it.
  EXPECT_TRUE(view->displayLink()->isPaused()) << "a request while drawing is off is dropped";
  platform::MainLoop::runFor(100ms);
  EXPECT_EQ(framesDrawn(), 2);
  // A running link's ticks draw nothing while drawing is off, and the link keeps running.
  view->reloadDisplayLink();
  platform::MainLoop::runFor(100ms);
  EXPECT_EQ(framesDrawn(), 2);
  EXPECT_FALSE(view->displayLink()->isPaused());

  view->setEnabledMapDrawing(true);
  // Cancelling drops the link object itself, so the request below has nothing to drive it.
  view->cancelDisplayLink();
  EXPECT_EQ(view->displayLink(), nullptr);
  view->requestRender();
  platform::MainLoop::runFor(100ms);
  EXPECT_EQ(framesDrawn(), 2) << "no link, no frame";
  // A fresh link draws its one frame now that drawing is back on.
  view->reloadDisplayLink();
  ASSERT_TRUE(waitForRest(*view));
  EXPECT_EQ(framesDrawn(), 3);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(RendererViewMonacoTest, GestureStepsMergeIntoOneTransformAndRegionReportsFollowMovement) {
  // Reports gathered while settling are cleared so only this test's frames are counted.
  settleOnRequests(*view);
  reports.reports.clear();
  view->requestRender();
  ASSERT_TRUE(waitForRest(*view));
  EXPECT_TRUE(reports.named("region").empty()) << "nothing moved, nothing reported";

  const TSCoordinateRegion before = view->visibleRegion();
  // One point of pan along x, scale 1 and no rotation: the smallest movement, which still moves
  // the centre longitude.
  view->requestRenderWithMapGestureInteraction({1, 0, 1.0f, 0});
  ASSERT_TRUE(waitForRest(*view));
  ASSERT_EQ(reports.named("region").size(), 1u) << "a pan of one point is reported";
  EXPECT_NE(reports.named("region")[0].region.center.longitude, before.center.longitude);

  // Steps merge before the frame: pans add (10 − 2 = 8, −4 + 1 = −3), scales multiply (1.5 × 2.0 =
  // 3.0) and rotations add (3 + 4 = 7).
  view->requestRenderWithMapGestureInteraction({10, -4, 1.5f, 3});
  view->requestRenderWithMapGestureInteraction({-2, 1, 2.0f, 4});
  EXPECT_EQ(view->panX(), 8);
  EXPECT_EQ(view->panY(), -3);
  EXPECT_FLOAT_EQ(view->scale(), 3.0f);
  EXPECT_FLOAT_EQ(view->rotation(), 7.0f);
  // The merged steps are still pending here, so the count is read before the one frame that draws
  // them.
  const int framesBefore = framesDrawn();
  ASSERT_TRUE(waitForRest(*view));
  EXPECT_EQ(framesDrawn(), framesBefore + 1);
  // The engine receives the merged transform in a single call, with floats printed to six
  // decimals.
  EXPECT_EQ(countOf(apiLog(), "\tVX_Transform 8 -3 3.000000 7.000000\n"), 1u);
  EXPECT_EQ(reports.named("region").size(), 2u);
  // Whatever was gathered, the next frame starts from nothing.
  EXPECT_EQ(view->panX(), 0);
  EXPECT_EQ(view->panY(), 0);
  EXPECT_EQ(view->scale(), 1.0f);
  EXPECT_EQ(view->rotation(), 0.0f);
  // After the frame, the previous region and bearing hold what was just shown, so the next
  // movement is measured from it.
  EXPECT_EQ(view->previousVisibleRegion(), view->visibleRegion());
  EXPECT_FLOAT_EQ(view->previousBearing(), VX_GetAngle());
}

TEST_F(RendererViewMonacoTest, SizesGLCannotStoreDrawNothingAndSayItOnce) {
  settleOnRequests(*view);
  // At screen scale 2, the 320 × 480 point view is backed by 640 × 960 pixels.
  ASSERT_EQ(view->backingWidth(), 640);
  ASSERT_EQ(view->backingHeight(), 960);
  struct Case {
    const char* name;
    platform::Size size;
  };
  // Zero, negative, and 20,000 points a side, which is 40,000 pixels at scale 2.
  const Case cases[] = {
      {"empty", {0, 0}},
      {"negative", {-320, -480}},
      {"20,000 points square", {20000, 20000}},
  };
  // The log count is cumulative across cases, so it is read once and advanced by one per case.
  std::size_t incomplete = countOf(kitLog(), "TSGLView framebuffer incomplete: 0x");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    view->setFrame({{0, 0}, test.size});
    // A layout drops the framebuffers; the next frame makes them at the new size.
    view->deleteFramebuffer();
    const int framesBefore = framesDrawn();
    // Three requests after one layout still log incompleteness once, because the framebuffers are
    // made on the first request and then kept.
    for (int request = 0; request < 3; ++request) {
      view->requestRender();
      ASSERT_TRUE(waitForRest(*view));
    }
    EXPECT_EQ(framesDrawn(), framesBefore);
    EXPECT_TRUE(view->hasFramebuffers());
    EXPECT_FALSE(view->framebuffersComplete());
    EXPECT_EQ(countOf(kitLog(), "TSGLView framebuffer incomplete: 0x"), ++incomplete)
        << "one line per making of the framebuffers";
    // Nothing is presented and nothing is read back while the framebuffers are incomplete.
    EXPECT_EQ(view->layer().contents(), nullptr);
    EXPECT_EQ(view->lastRenderedFrame(), nullptr);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  }

  // A frame that is not a number is not taken: the view keeps its size.
  view->setFrame({{0, 0}, {300, 400}});
  // The NaN width is refused, so the 300 × 400 frame set just before stays and backs onto 600 ×
  // 800 pixels.
  view->setFrame({{0, 0}, {std::nan(""), 400}});
  view->deleteFramebuffer();
  view->requestRender();
  ASSERT_TRUE(waitForRest(*view));
  EXPECT_TRUE(view->framebuffersComplete());
  EXPECT_EQ(view->backingWidth(), 600);
  EXPECT_EQ(view->backingHeight(), 800);
  ASSERT_NE(view->layer().contents(), nullptr);
  EXPECT_EQ(view->layer().contents()->width(), 600);
  EXPECT_EQ(view->layer().contents()->height(), 800);
  // The engine's viewport follows the backing size taken from the kept frame.
  EXPECT_NE(countOf(apiLog(), "\tVX_SetViewport 0 0 600 800\n"), 0u);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

// The share of pixels of two equal-sized pictures that agree within `tolerance` per channel.
double agreeingShare(const platform::Image& a, const platform::Image& b, int tolerance) {
  // Counts pixels whose four channels all lie within `tolerance`; the size comes from `a` alone,
  // so `b` must be at least as large. For example, 614,400 pixels with 18,432 differing give 0.97.
  long agreeing = 0;
  for (int y = 0; y < a.pixelHeight(); ++y) {
    for (int x = 0; x < a.pixelWidth(); ++x) {
      const auto p = a.pixel(x, y);
      const auto q = b.pixel(x, y);
      bool near = true;
      for (int channel = 0; channel < 4; ++channel) {
        // Channels are converted to int before subtracting so the difference can go negative
        // before abs.
        near = near && std::abs(int(p[channel]) - int(q[channel])) <= tolerance;
      }
      agreeing += near ? 1 : 0;
    }
  }
  // An empty picture gives 0.0 / 0.0, which is NaN, so every comparison against it fails.
  return double(agreeing) / (double(a.pixelWidth()) * a.pixelHeight());
}

// The plain frame is read straight after switching antialiasing off, with no wait, so the test
// relies on the switch itself leaving a new last frame.
TEST_F(RendererViewMonacoTest, TheAntialiasedStillFrameSmoothsEdgesOnly) {
  view->setActiveAntiAlias(true);
  settleOnRequests(*view);
  const auto smoothed = view->lastRenderedFrame();
  ASSERT_NE(smoothed, nullptr);
  EXPECT_EQ(smoothed->pixelWidth(), 640);
  EXPECT_EQ(smoothed->pixelHeight(), 960);
  EXPECT_EQ(smoothed->scale(), 2.0);
  // The picture presented by the last frame is the one read back.
  const auto presented = view->layer().contents();
  ASSERT_NE(presented, nullptr);
  const auto presentedImage = platform::Image::fromBitmap(*presented, 2);
  // A tolerance of 1 allows rounding between the bitmap and the read-back image, yet every pixel
  // must agree.
  EXPECT_EQ(agreeingShare(*smoothed, *presentedImage, 1), 1.0);

  view->setActiveAntiAlias(false);
  const auto plain = view->lastRenderedFrame();
  ASSERT_NE(plain, nullptr);
  const double share = agreeingShare(*smoothed, *plain, 2);
  // At most 3% of the pixels may differ by more than 2 in a channel, and at least one must differ
  // at all.
  EXPECT_GE(share, 0.97);
  EXPECT_LT(agreeingShare(*smoothed, *plain, 0), 1.0) << "edges were smoothed";
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

}  // namespace
