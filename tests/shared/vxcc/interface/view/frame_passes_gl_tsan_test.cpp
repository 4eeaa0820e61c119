// The label steps of whole Monaco frames in their pass order, the frame's one wait for the
// label jobs, the further frame after a font atlas reset, the label records dropped with
// the place tiles, and what a frame's set-up derives. Each test is a process of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/threads/ThreadWorker.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/render/frame/FrameLabelPasses.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

namespace {

using Calls = std::vector<std::string>;

// Logs every call with its thread. With postJob set, each frame's job sleeps 30 ms on the
// worker and writes the frame's number into a plain int that drawBatches reads.
class RecordingLabelPasses : public FrameLabelPasses {
 public:
  void beginMapPass(const VXViewState&, const Matrix4&, bool, bool) override {
    record("beginMapPass");
  }
  void postJobs(ThreadWorker& worker, bool) override {
    record("postJobs");
    if (postJob) {
      const int number = ++frameNumber;
      worker.post([this, number] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        jobThread = std::this_thread::get_id();
        written = number;
      });
    }
  }
  void drawBatches(const VXViewState&) override {
    record("drawBatches");
    if (postJob) {
      readsOfThisFrame += written == frameNumber ? 1 : 0;
    }
  }
  void drawAnnotations(const VXViewState&, bool) override { record("drawAnnotations"); }
  void drawSky(int, int, float) override { record("drawSky"); }
  void endMapPass() override { record("endMapPass"); }
  bool takeAtlasReset() override {
    record("takeAtlasReset");
    return std::exchange(atlasReset, false);
  }
  void drawGlobeBorders(const VXViewState&) override { record("drawGlobeBorders"); }
  void drawHeadingIndicator(const VXViewState&, bool) override { record("drawHeadingIndicator"); }
  void drawPositionPoints(const std::vector<vec2<int32_t>>&, const GLColor&) override {
    record("drawPositionPoints");
  }
  void drawTrackerDebug() override { record("drawTrackerDebug"); }
  void drawCrossingPicture(const VXViewState&) override { record("drawCrossingPicture"); }
  void dropLabelRecords() override { record("dropLabelRecords"); }

  Calls takeCalls() {
    std::lock_guard guard(mutex_);
    Calls names;
    for (const auto& [name, thread] : calls_) {
      names.push_back(name);
    }
    calls_.clear();
    return names;
  }
  // Whether every call since the last take came from `thread`.
  bool allFrom(std::thread::id thread) {
    std::lock_guard guard(mutex_);
    for (const auto& call : calls_) {
      if (call.second != thread) {
        return false;
      }
    }
    return true;
  }

  bool postJob = false;
  bool atlasReset = false;
  int frameNumber = 0;
  int written = 0;
  int readsOfThisFrame = 0;
  std::thread::id jobThread;

 private:
  void record(const char* name) {
    std::lock_guard guard(mutex_);
    calls_.emplace_back(name, std::this_thread::get_id());
  }

  std::mutex mutex_;
  std::vector<std::pair<std::string, std::thread::id>> calls_;
};

const Calls kFlatFrame = {"beginMapPass",        "postJobs",   "drawBatches",   "drawAnnotations",
                          "drawCrossingPicture", "endMapPass", "takeAtlasReset"};

class FramePassesTest : public MonacoEngineGLTest {
 protected:
  void SetUp() override {
    MonacoEngineGLTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    VX_SetViewPosition(7.4246, 43.7384, 0, 0);
    VX_SetZoom(16.0f, 0, 0);
    renderUntilComplete();
    renderer().setLabelPasses(passes);
  }

  // The label steps of one frame.
  Calls frameCalls() {
    passes->takeCalls();
    render();
    return passes->takeCalls();
  }

  std::thread::id glThread() {
    return gl->run([] { return std::this_thread::get_id(); }).value();
  }

  std::shared_ptr<RecordingLabelPasses> passes = std::make_shared<RecordingLabelPasses>();
};

TEST_F(FramePassesTest, AFlatFrameCallsEachLabelStepOnceInPassOrderOnTheGLThread) {
  passes->takeCalls();
  render();
  EXPECT_TRUE(passes->allFrom(glThread()));
  EXPECT_EQ(passes->takeCalls(), kFlatFrame);
  // Pop-up street names are drawn only in tilted frames: a flat one still draws the batches
  // and the setting stays as the host left it.
  renderer().setStreetNamesAsPopups(true);
  EXPECT_EQ(frameCalls(), kFlatFrame);
  EXPECT_FALSE(renderer().frameSetup().popupStreetNames);
  EXPECT_TRUE(renderer().streetNamesAsPopups());
}

TEST_F(FramePassesTest, ATiltedFrameAddsTheSkyAndItsPopupsSkipTheBatches) {
  VX_SetZoom(16.5f, 0, 0);
  ASSERT_TRUE(VX_SetView3D(1));
  Calls tilted = kFlatFrame;
  tilted.insert(tilted.end() - 2, "drawSky");
  EXPECT_EQ(frameCalls(), tilted);
  renderer().setStreetNamesAsPopups(true);
  tilted.erase(tilted.begin() + 2);
  EXPECT_EQ(frameCalls(), tilted);
  EXPECT_TRUE(renderer().frameSetup().popupStreetNames);
  renderer().setStreetNamesAsPopups(false);
  EXPECT_FALSE(renderer().streetNamesAsPopups());
  render();
  EXPECT_FALSE(renderer().frameSetup().popupStreetNames);
}

TEST_F(FramePassesTest, TheGlobeAddsItsBordersBeforeTheMapPasses) {
  VX_SetZoom(2.0f, 0, 0);
  Calls globe = kFlatFrame;
  globe.insert(globe.begin(), "drawGlobeBorders");
  EXPECT_EQ(frameCalls(), globe);
  EXPECT_TRUE(renderer().lastFrame().globeDrawn);
}

TEST_F(FramePassesTest, AnnotationsFollowTheDrawingOrder) {
  const struct {
    int order[2];
    int annotations;
  } cases[] = {{{0, 1}, 1}, {{1, 0}, 1}, {{1, 1}, 2}, {{0, 0}, 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(VX_SetDrawingOrder(c.order, 2));
    const Calls calls = frameCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "drawAnnotations"), c.annotations)
        << c.order[0] << "," << c.order[1];
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "drawCrossingPicture"), 1);
  }
}

TEST_F(FramePassesTest, TheFramesOneWaitOrdersTheLabelJobBeforeTheBatches) {
  // A small viewport keeps 200 frames quick under ThreadSanitizer.
  gl->run([] { VX_SetViewport(0, 0, 128, 128); });
  passes->postJob = true;
  constexpr int kFrames = 200;
  for (int frame = 0; frame < kFrames; ++frame) {
    render();
  }
  EXPECT_EQ(passes->frameNumber, kFrames);
  EXPECT_EQ(passes->readsOfThisFrame, kFrames);
  EXPECT_NE(passes->jobThread, glThread());
  // Without passes no job is posted and no step is called.
  renderer().setLabelPasses(nullptr);
  passes->takeCalls();
  render();
  EXPECT_TRUE(passes->takeCalls().empty());
  EXPECT_EQ(passes->frameNumber, kFrames);
}

TEST_F(FramePassesTest, AFontAtlasResetAsksForExactlyOneFurtherFrame) {
  // The timer thread would take the request before it is looked at.
  renderer().frameTimer().stop();
  VXRedrawFlags& flags = VXRedrawFlags::instance();
  const auto clearFlags = [&flags] {
    flags.needsRedraw.store(false);
    flags.changeFlags.store(0);
  };
  // Tile work still finishing asks for frames of its own; wait for a quiet frame.
  bool quiet = false;
  for (int frame = 0; frame < kFrameLimit && !quiet; ++frame) {
    clearFlags();
    render();
    quiet = !flags.needsRedraw.load();
  }
  ASSERT_TRUE(quiet);
  passes->atlasReset = true;
  clearFlags();
  render();
  EXPECT_TRUE(flags.needsRedraw.load());
  EXPECT_EQ(flags.changeFlags.load() & VXRedrawFlags::kStateChanged, VXRedrawFlags::kStateChanged);
  clearFlags();
  render();
  EXPECT_FALSE(flags.needsRedraw.load());
  EXPECT_EQ(flags.changeFlags.load(), 0);
}

TEST_F(FramePassesTest, DroppedPlaceTilesAndANewLanguageDropTheLabelRecords) {
  const Calls dropped = {"dropLabelRecords"};
  passes->takeCalls();
  renderer().clearRenderTileCaches(MapRenderer::kPoiCache);
  EXPECT_EQ(passes->takeCalls(), dropped);
  ASSERT_TRUE(renderer().setMapLanguage(3));
  EXPECT_EQ(passes->takeCalls(), dropped);
  EXPECT_FALSE(renderer().setMapLanguage(3));
  EXPECT_TRUE(passes->takeCalls().empty());
}

TEST_F(FramePassesTest, RoutesDrawForNavigationOnlyWithTheirFlagWhileNavigating) {
  RouteLayer& routes = renderer().routeLayer();
  const struct {
    bool style;
    int32_t mode;
    bool drawing;
  } cases[] = {
      {false, 0, false}, {true, 0, false}, {false, 4, false}, {true, 1, true}, {true, 4, true}};
  for (const auto& c : cases) {
    routes.setNavigationStyle(c.style);
    renderer().setNavigationMode(c.mode);
    render();
    EXPECT_EQ(routes.navigationDrawing(), c.drawing) << c.style << " " << c.mode;
  }
  // The matcher's mode is its own; it tells the renderer whether positions are real.
  MapMatcher& matcher = *VXEngineState::instance().matcher;
  matcher.setNavigationMode(2);
  EXPECT_TRUE(renderer().positionNotFromGPS());
  EXPECT_EQ(renderer().getNavigationMode(), 4);
  matcher.setNavigationMode(4);
  EXPECT_FALSE(renderer().positionNotFromGPS());
  EXPECT_EQ(matcher.getNavigationMode(), 4);
}

}  // namespace
