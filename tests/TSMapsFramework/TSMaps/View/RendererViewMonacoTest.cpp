/*
 * Tests the render loop of TSMapRendererView against the real engine on a Monaco copy, judged from
 * outside. Frames are counted as VX_Render lines in the engine's API log and merged gestures as
 * VX_Transform lines. Framebuffer failures are counted as lines of the kit's log, and pictures are
 * compared pixel by pixel. SetUp must make the view before VX_Initialize and VX_InitializeGL, then
 * attach the delegate and place the camera. settle then requests frames until the renderer reports
 * no missing tiles.
 */
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/TSLogger.h"
#include "TSMapsFramework/TSMaps/View/TSMapRendererView.h"
#include "platform/appfolders/AppFolders.h"
#include "platform/runloop/DisplayTicker.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Image.h"
#include "shared/vxcc/base/EngineLog.h"
#include "shared/vxcc/interface/VXCameraInterface.h"
#include "shared/vxcc/interface/VXEngineLifecycle.h"
#include "shared/vxcc/interface/VXSettingsInterface.h"
#include "shared/vxcc/interface/state/VXEngineState.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"

namespace {

using namespace std::chrono_literals;

// The render loop with the engine-backed view's bearing: the engine's angle.
class MonacoRendererView : public TSMapRendererView {
 public:
  // Returns null rather than a view whose GL context failed, so SetUp's ASSERT_NE stops the test
  // before the engine starts without a context.
  static std::shared_ptr<MonacoRendererView> make(const platform::Rect& frame) {
    std::shared_ptr<MonacoRendererView> view(new MonacoRendererView(frame));
    return view->contextReady() ? view : nullptr;
  }
  // Reading the engine's own angle lets previousBearing after a frame be compared with VX_GetAngle
  // directly.
  float bearing() const override { return VX_GetAngle(); }

 private:
  using TSMapRendererView::TSMapRendererView;
};

// Records each region the view reports after a frame, in order; tests clear it and count entries
// to see whether a frame moved the map.
class RegionReports : public TSMapRendererViewDelegate {
 public:
  void rendererViewChangedVisibleRegionToRegion(TSMapRendererView&,
                                                const TSCoordinateRegion& region, float) override {
    regions.push_back(region);
  }
  std::vector<TSCoordinateRegion> regions;
};

// A missing file yields an empty string rather than an error, so counts over it come out as zero.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each search restarts one character past the last match, so overlapping matches count: "aaa"
// holds "aa" twice.
int count(const std::string& text, const std::string& what) {
  int found = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++found;
  }
  return found;
}

// The engine started by the test on a scratch copy of Monaco with the day style, drawing on
// the main thread into a 320 × 480 view at screen scale 2, as the map view draws. The view
// is made first, so its shared context is current when the engine sets up its GL. Labels are
// off, so that two frames of one view agree outside antialiased edges. Each test runs in a
// process of its own: the engine and the context live once per process.
class RendererViewMonacoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    platform::MainLoop::bindToCurrentThread();
    platform::Screen::main().setScale(2);
    platform::Screen::main().setBoundsSize({320, 480});
    TSLogger::sharedInstance().setEnabled(true);
    TSLogger::sharedInstance().createNewLogFile();
    // The API module must append to a file in the scratch folder before VX_Initialize, because
    // frames() and the transform checks read that file.
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API), true);
    ASSERT_TRUE(log.setLogFolder(monaco.scratch() / "logs", 0));

    view = MonacoRendererView::make({{0, 0}, {320, 480}});
    ASSERT_NE(view, nullptr);

    const std::string styles = YPK_BUILT_STYLES;
    VXInitParameters& parameters = monaco.parameters;
    parameters.commonResourcesPath = styles + "Common/";
    parameters.shadersPath = (bundle.mapResources() / "Shaders/").string();
    parameters.mapServerUrl = "http://127.0.0.1:9/maps/";
    parameters.styleId = 0;
    parameters.styleFolderPath = styles + "DayStyle/";
    parameters.styleFilePath = styles + "DayStyle/daystyle.json";
    parameters.styleDetailLevel = 1;
    parameters.displayDensity = 2;
    parameters.screenScale = 2.0f;
    // The engine's viewport is in pixels: 320 × 480 points at scale 2 gives 640 × 960, the backing
    // size checked later.
    parameters.viewWidth = 640;
    parameters.viewHeight = 960;
    // 64u << 20 is 64 MiB for each of the three caches.
    parameters.roadCacheSize = parameters.shapeCacheSize = parameters.poiCacheSize = 64u << 20;
    parameters.advisor.adviceLanguage = "en";
    ASSERT_TRUE(VX_Initialize(parameters));
    ASSERT_EQ(VX_InitializeGL(0, 0, 0), 0);
    VXEngineState::instance().renderer->setLabelPasses(nullptr);

    view->setRenderingDelegate(&reports);
    view->setMapVisible(true);
    // Longitude comes first here: 7.4246, 43.7384 is the same centre that other tests give as
    // latitude then longitude.
    VX_SetViewPosition(7.4246, 43.7384, 0, 0);
    VX_SetZoom(16, 0, 0);
  }

  // The view is released before VX_Finalize, reversing the order SetUp made them in.
  void TearDown() override {
    view.reset();
    VX_Finalize();
  }

  static MapRenderer& renderer() { return *VXEngineState::instance().renderer; }

  std::string apiLog() const { return readFile(monaco.scratch() / "logs" / "VX_API.appLog"); }
  // Each drawn frame writes one VX_Render line, so this is the number of frames since the engine
  // started.
  int frames() const { return count(apiLog(), "\tVX_Render\n"); }

  static std::string kitLog() {
    // Waits for queued lines so the files read below hold everything logged so far; a missing
    // folder leaves the text empty because the error is ignored.
    TSLogger::sharedInstance().waitForQueuedLines();
    std::string text;
    std::error_code ignored;
    const auto folder = platform::AppFolders::standard().documents() / "TSMapsLogs";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
      text += readFile(entry.path());
    }
    return text;
  }

  // Pumps until the display link rests after a frame; false when none came.
  bool waitForRest() const {
    // A paused link means the requested frames are done; a view with no link never counts as
    // resting, so runUntil gives false after ten seconds.
    return platform::MainLoop::runUntil(
        [this] { return view->displayLink() != nullptr && view->displayLink()->isPaused(); }, 10s);
  }

  // Frames on request until every visible tile is there, then one more at rest.
  void settle() {
    // settle may run before any link exists, so one is made first.
    if (view->displayLink() == nullptr) {
      view->reloadDisplayLink();
    }
    for (int frame = 0; frame < 50; ++frame) {
      view->requestRender();
      ASSERT_TRUE(waitForRest());
      const MapRenderer::FrameReport& report = renderer().lastFrame();
      // Needs some road or shape tile visible as well, so an empty frame drawn before data loads
      // does not end the loop.
      if (report.missingTiles == 0 && report.visibleRoadTiles + report.visibleShapeTiles > 0) {
        return;
      }
      // Gives tiles time to load between requests; fifty rounds bound the wait.
      platform::MainLoop::runFor(20ms);
    }
    FAIL() << "the view never completed";
  }

  KitBundleFixture bundle;
  MonacoMapCopy monaco;
  std::shared_ptr<MonacoRendererView> view;
  RegionReports reports;
};

TEST_F(RendererViewMonacoTest, FramesAreDrawnOnlyWhenAskedFor) {
  view->reloadDisplayLink();
  ASSERT_TRUE(waitForRest());
  EXPECT_EQ(frames(), 1) << "a new link draws one frame and rests";
  platform::MainLoop::runFor(300ms);
  EXPECT_EQ(frames(), 1) << "at rest nothing is drawn";

  view->requestRender();
  // Both requests land before one refresh, so together they make a single frame.
  view->requestRender();
  ASSERT_TRUE(waitForRest());
  platform::MainLoop::runFor(100ms);
  EXPECT_EQ(frames(), 2) << "two requests before a refresh draw one frame";

  view->setEnabledMapDrawing(false);
  view->requestRender();
  EXPECT_TRUE(view->displayLink()->isPaused()) << "a request while drawing is off is dropped";
  platform::MainLoop::runFor(100ms);
  EXPECT_EQ(frames(), 2);
  // A running link's ticks draw nothing while drawing is off, and the link keeps running.
  view->reloadDisplayLink();
  platform::MainLoop::runFor(100ms);
  EXPECT_EQ(frames(), 2);
  EXPECT_FALSE(view->displayLink()->isPaused());

  view->setEnabledMapDrawing(true);
  view->cancelDisplayLink();
  EXPECT_EQ(view->displayLink(), nullptr);
  view->requestRender();
  platform::MainLoop::runFor(100ms);
  EXPECT_EQ(frames(), 2) << "no link, no frame";
  // A new link draws its first frame without a request, bringing the count to three.
  view->reloadDisplayLink();
  ASSERT_TRUE(waitForRest());
  EXPECT_EQ(frames(), 3);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(RendererViewMonacoTest, GestureStepsMergeIntoOneTransformAndRegionReportsFollowMovement) {
  settle();
  reports.regions.clear();
  view->requestRender();
  ASSERT_TRUE(waitForRest());
  EXPECT_TRUE(reports.regions.empty()) << "nothing moved, nothing reported";

  const TSCoordinateRegion before = view->visibleRegion();
  view->requestRenderWithMapGestureInteraction({1, 0, 1.0f, 0});
  ASSERT_TRUE(waitForRest());
  ASSERT_EQ(reports.regions.size(), 1u) << "a pan of one point is reported";
  EXPECT_NE(reports.regions[0].center.longitude, before.center.longitude);

  // Steps gathered before one refresh add their pans (10 − 2 = 8, −4 + 1 = −3) and rotations (3 +
  // 4 = 7) and multiply their scales (1.5 × 2 = 3).
  view->requestRenderWithMapGestureInteraction({10, -4, 1.5f, 3});
  view->requestRenderWithMapGestureInteraction({-2, 1, 2.0f, 4});
  EXPECT_EQ(view->panX(), 8);
  EXPECT_EQ(view->panY(), -3);
  EXPECT_FLOAT_EQ(view->scale(), 3.0f);
  EXPECT_FLOAT_EQ(view->rotation(), 7.0f);
  const int framesBefore = frames();
  ASSERT_TRUE(waitForRest());
  EXPECT_EQ(frames(), framesBefore + 1);
  // The merged steps reach the engine as exactly one VX_Transform carrying those totals.
  EXPECT_EQ(count(apiLog(), "\tVX_Transform 8 -3 3.000000 7.000000\n"), 1);
  EXPECT_EQ(reports.regions.size(), 2u);
  // Whatever was gathered, the next frame starts from nothing.
  EXPECT_EQ(view->panX(), 0);
  EXPECT_EQ(view->panY(), 0);
  EXPECT_EQ(view->scale(), 1.0f);
  EXPECT_EQ(view->rotation(), 0.0f);
  // After the frame the previous region and bearing equal the current ones, so the next report
  // compares against this frame.
  EXPECT_EQ(view->previousVisibleRegion(), view->visibleRegion());
  EXPECT_FLOAT_EQ(view->previousBearing(), VX_GetAngle());
}

TEST_F(RendererViewMonacoTest, SizesGLCannotStoreDrawNothingAndSayItOnce) {
  settle();
  ASSERT_EQ(view->backingWidth(), 640);
  ASSERT_EQ(view->backingHeight(), 960);
  struct Case {
    const char* name;
    platform::Size size;
  };
  const Case cases[] = {
      {"empty", {0, 0}},
      {"negative", {-320, -480}},
      {"20,000 points square", {20000, 20000}},
  };
  // Taken before the cases, so each case must add exactly one line.
  int incomplete = count(kitLog(), "TSGLView framebuffer incomplete: 0x");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // At scale 2 the square case asks for 40,000 × 40,000 pixels.
    view->setFrame({{0, 0}, test.size});
    // A layout drops the framebuffers; the next frame makes them at the new size.
    view->deleteFramebuffer();
    const int framesBefore = frames();
    // Three requests yet one logged failure: the failed framebuffers are kept and not remade on
    // each request.
    for (int request = 0; request < 3; ++request) {
      view->requestRender();
      ASSERT_TRUE(waitForRest());
    }
    EXPECT_EQ(frames(), framesBefore);
    EXPECT_TRUE(view->hasFramebuffers());
    EXPECT_FALSE(view->framebuffersComplete());
    EXPECT_EQ(count(kitLog(), "TSGLView framebuffer incomplete: 0x"), ++incomplete)
        << "one line per making of the framebuffers";
    EXPECT_EQ(view->layer().contents(), nullptr);
    EXPECT_EQ(view->lastRenderedFrame(), nullptr);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  }

  // A frame that is not a number is not taken: the view keeps its size.
  view->setFrame({{0, 0}, {300, 400}});
  view->setFrame({{0, 0}, {std::nan(""), 400}});
  view->deleteFramebuffer();
  view->requestRender();
  ASSERT_TRUE(waitForRest());
  EXPECT_TRUE(view->framebuffersComplete());
  // 300 × 400 points at scale 2 give 600 × 800, so the NaN frame left the earlier size in place.
  EXPECT_EQ(view->backingWidth(), 600);
  EXPECT_EQ(view->backingHeight(), 800);
  ASSERT_NE(view->layer().contents(), nullptr);
  EXPECT_EQ(view->layer().contents()->width(), 600);
  EXPECT_EQ(view->layer().contents()->height(), 800);
  EXPECT_NE(count(apiLog(), "\tVX_SetViewport 0 0 600 800\n"), 0);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

// The share of pixels of two equal-sized pictures that agree within `tolerance` per channel.
double agreeingShare(const platform::Image& a, const platform::Image& b, int tolerance) {
  // Both sizes come from a, so b must be at least as large; dividing by the pixel count keeps the
  // share between 0 and 1.
  long agreeing = 0;
  for (int y = 0; y < a.pixelHeight(); ++y) {
    for (int x = 0; x < a.pixelWidth(); ++x) {
      const auto p = a.pixel(x, y);
      const auto q = b.pixel(x, y);
      bool near = true;
      for (int channel = 0; channel < 4; ++channel) {
        // Channels are widened to int before subtracting, so a negative difference is not wrapped.
        near = near && std::abs(int(p[channel]) - int(q[channel])) <= tolerance;
      }
      agreeing += near ? 1 : 0;
    }
  }
  return double(agreeing) / (double(a.pixelWidth()) * a.pixelHeight());
}

TEST_F(RendererViewMonacoTest, TheAntialiasedStillFrameSmoothsEdgesOnly) {
  view->setActiveAntiAlias(true);
  settle();
  const auto smoothed = view->lastRenderedFrame();
  ASSERT_NE(smoothed, nullptr);
  EXPECT_EQ(smoothed->pixelWidth(), 640);
  EXPECT_EQ(smoothed->pixelHeight(), 960);
  // 640 × 960 pixels at scale 2 is the 320 × 480 point view.
  EXPECT_EQ(smoothed->scale(), 2.0);
  // The picture presented by the last frame is the one read back.
  const auto presented = view->layer().contents();
  ASSERT_NE(presented, nullptr);
  const auto presentedImage = platform::Image::fromBitmap(*presented, 2);
  EXPECT_EQ(agreeingShare(*smoothed, *presentedImage, 1), 1.0);

  view->setActiveAntiAlias(false);
  // Read straight after the switch, this frame already differs from the smoothed one, so the
  // switch redraws at once.
  const auto plain = view->lastRenderedFrame();
  ASSERT_NE(plain, nullptr);
  const double share = agreeingShare(*smoothed, *plain, 2);
  // At least 97 % of pixels agree within 2 per channel, while the exact comparison below must find
  // some difference: only a few pixels change.
  EXPECT_GE(share, 0.97);
  EXPECT_LT(agreeingShare(*smoothed, *plain, 0), 1.0) << "edges were smoothed";
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

}  // namespace
