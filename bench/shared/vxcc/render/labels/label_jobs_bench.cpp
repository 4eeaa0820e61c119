// The label jobs of Monaco frames through the flat interface at 640 x 960, screen scale 2,
// tiles warm, in three views: zoom 15 and 17 flat, and 17 in 3D with street names as pop-ups.
// - BM_LabelJobs: after a frame of the view, each job alone on the GL thread in the order the
//   frame posts them (the place layout's stable pass, its clustered pass with the curved names
//   inside, the street badges; in pop-up mode the pop-up set-up first), then the curved names
//   alone: microseconds per job.
// - BM_LabelFrame: whole frames with the label passes (second argument 1) and without them
//   (0): the frame's time and its allocations in every thread after warm-up. Every frame
//   counts on stderr as "frames N", which scripts/callgrind-frame divides by.
// - BM_LabelJoin: frames under the pass observer, which finishes the GL work at each pass
//   boundary: microseconds waited at the join, the share of frames whose jobs still ran when
//   the join came, and the icon and text draws and the annotation pass (which draws the
//   pop-up names) with their GL work finished.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "bench/shared/vxcc/render/MonacoFrameEngine.h"
#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/threads/ThreadWorker.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/render/frame/FramePassObserver.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/style/gl/MatrixStack.h"
#include "tests/shared/vxcc/render/ForwardingLabelPasses.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr int kFrameLimit = 50;
constexpr int kSettleFrames = 20;
constexpr auto kWarmUpPause = std::chrono::milliseconds(40);

using Clock = std::chrono::steady_clock;

double microsecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

MonacoFrameEngine& engine() {
  static MonacoFrameEngine engine({.name = "label-jobs-bench",
                                   .width = kWidth,
                                   .height = kHeight,
                                   .cacheSize = 64u << 20,
                                   .reportFrames = true});
  return engine;
}

MapRenderer& renderer() {
  return MonacoFrameEngine::renderer();
}

struct View {
  double longitude;
  double latitude;
  float zoom;
  bool threeD;
  bool popups;
};

// Monaco's main road: flat at 15 and 17, then in 3D at 17 with pop-up street names.
constexpr View kViews[] = {{7.4215, 43.7365, 15.0f, false, false},
                           {7.4215, 43.7365, 17.0f, false, false},
                           {7.4215, 43.7365, 17.0f, true, true}};

// Shows the view with street signs on and frames until its tiles are built and the labels
// have settled; false when the engine did not start or the tiles never came.
bool show(const View& view) {
  if (!engine().ready()) {
    return false;
  }
  static const bool signs = [] {
    VX_ShowStreetSigns(1);
    // Road tiles built without signs hold no badges.
    renderer().clearRenderTileCaches(MapRenderer::kRoadCache);
    return true;
  }();
  (void)signs;
  renderer().setStreetNamesAsPopups(view.popups);
  VX_SetView3D(view.threeD ? 1 : 0);
  VX_SetViewPosition(view.longitude, view.latitude, 0, 0);
  VX_SetZoom(view.zoom, 0, 0);
  VX_SetAngle(0.0f, 0, 0);
  if (engine().warmUp(kFrameLimit, kWarmUpPause) == 0) {
    return false;
  }
  for (int frame = 0; frame < kSettleFrames; ++frame) {
    engine().frame();
  }
  return true;
}

// The projection the frame hands the label passes: pixels about the centre when flat, the
// camera's frustum when tilted.
Matrix4 frameProjection(const VXViewState& view, bool threeD) {
  if (!threeD) {
    return MapLabelPasses::screenProjection(view);
  }
  const CameraParameters& p = view.currentCamera();
  MatrixStack stack;
  stack.matrixMode(kMatrixProjection);
  stack.frustum(p.frustumLeft, p.frustumRight, p.frustumBottom, p.frustumTop, p.frustumNear,
                p.frustumFar);
  return stack.top(kMatrixProjection);
}

struct JobTimes {
  double popupSetUp = 0.0;
  double stablePass = 0.0;
  double clusteredPass = 0.0;
  double curvedNames = 0.0;
  double badges = 0.0;
};

template <typename Job>
double timed(Job&& job) {
  const Clock::time_point start = Clock::now();
  job();
  return microsecondsSince(start);
}

// One frame's jobs on the GL thread, after the frame that left the view's state.
JobTimes runJobs(bool popups) {
  return engine()
      .gl()
      .run([popups] {
        JobTimes times;
        MapRenderer& r = renderer();
        // As in a frame, which holds it: it is also the pop-up street names' mutex.
        std::lock_guard frame(r.rendererMutex());
        MapLabelPasses& passes = r.mapLabelPasses();
        const VXViewState view = r.frameView();
        const bool threeD = r.frameIs3D();
        const Matrix4 projection = frameProjection(view, threeD);
        LabelRTree::clear(&r.labelIndex());
        passes.beginMapPass(view, projection, threeD, popups);
        if (popups) {
          times.popupSetUp = timed([&] { passes.preparePopupRoadLabels(); });
        }
        times.stablePass = timed([&] { passes.layoutLabels(1); });
        if (!popups && !threeD) {
          times.clusteredPass = timed([&] { passes.layoutLabels(0); });
        }
        times.badges = timed([&] { passes.prepareStreetBadges(); });
        passes.endMapPass();
        // The curved names alone, over an empty collision index.
        LabelRTree::clear(&r.labelIndex());
        passes.beginMapPass(view, projection, threeD, popups);
        times.curvedNames = timed([&] { passes.prepareCurvedLabels(); });
        passes.endMapPass();
        return times;
      })
      .value();
}

void BM_LabelJobs(benchmark::State& state) {
  const View& view = kViews[state.range(0)];
  if (!show(view)) {
    state.SkipWithError("the Monaco view did not come up");
    return;
  }
  JobTimes sum;
  std::size_t runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine().frame();
    state.ResumeTiming();
    const JobTimes times = runJobs(view.popups);
    sum.popupSetUp += times.popupSetUp;
    sum.stablePass += times.stablePass;
    sum.clusteredPass += times.clusteredPass;
    sum.curvedNames += times.curvedNames;
    sum.badges += times.badges;
    ++runs;
  }
  const auto mean = [runs](double total) {
    return runs == 0 ? 0.0 : total / static_cast<double>(runs);
  };
  state.counters["popup_setup_us"] = mean(sum.popupSetUp);
  state.counters["pass1_us"] = mean(sum.stablePass);
  state.counters["pass0_us"] = mean(sum.clusteredPass);
  state.counters["curved_us"] = mean(sum.curvedNames);
  state.counters["badges_us"] = mean(sum.badges);
}
// Each iteration also draws a whole frame, untimed: a fixed count keeps the run short.
BENCHMARK(BM_LabelJobs)->Arg(0)->Arg(1)->Arg(2)->Iterations(40)->Unit(benchmark::kMicrosecond);

// The renderer's own label passes, lent without ownership: the renderer keeps them.
std::shared_ptr<FrameLabelPasses> rendererPasses() {
  return std::shared_ptr<FrameLabelPasses>(&renderer().mapLabelPasses(), [](FrameLabelPasses*) {});
}

void BM_LabelFrame(benchmark::State& state) {
  const View& view = kViews[state.range(0)];
  const bool labels = state.range(1) != 0;
  if (!show(view)) {
    state.SkipWithError("the Monaco view did not come up");
    return;
  }
  if (!labels) {
    renderer().setLabelPasses(nullptr);
  }
  // Warm-up of the passes' own buffers before counting.
  for (int frame = 0; frame < kSettleFrames; ++frame) {
    engine().frame();
  }
  std::size_t allocations = 0;
  std::size_t bytes = 0;
  std::size_t frames = 0;
  for (auto _ : state) {
    const std::size_t allocationsBefore = allocationCount();
    const std::size_t bytesBefore = allocatedBytes();
    state.SetIterationTime(engine().frame());
    allocations += allocationCount() - allocationsBefore;
    bytes += allocatedBytes() - bytesBefore;
    ++frames;
  }
  if (!labels) {
    renderer().setLabelPasses(rendererPasses());
  }
  if (frames > 0) {
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
  }
}
BENCHMARK(BM_LabelFrame)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The renderer's passes with the time their jobs ended and their draws measured.
class MeteredLabelPasses : public ForwardingLabelPasses {
 public:
  using ForwardingLabelPasses::ForwardingLabelPasses;

  void postJobs(ThreadWorker& worker, bool popupStreetNames) override {
    passes_.postJobs(worker, popupStreetNames);
    // The worker runs jobs in the order posted: this one ends after the frame's last.
    worker.post([this] { jobsEnded_ = Clock::now(); });
  }
  void drawBatches(const VXViewState& view) override {
    glFinish();
    const Clock::time_point start = Clock::now();
    passes_.drawBatches(view);
    glFinish();
    drawMicroseconds_ += microsecondsSince(start);
  }
  // The pop-up street names and the application's places draw here.
  void drawAnnotations(const VXViewState& view, bool view3D) override {
    glFinish();
    const Clock::time_point start = Clock::now();
    passes_.drawAnnotations(view, view3D);
    glFinish();
    annotationMicroseconds_ += microsecondsSince(start);
  }

  Clock::time_point jobsEnded() const { return jobsEnded_; }
  double drawMicroseconds() const { return drawMicroseconds_; }
  double annotationMicroseconds() const { return annotationMicroseconds_; }

 private:
  // Written by the last job, read after the join.
  Clock::time_point jobsEnded_;
  double drawMicroseconds_ = 0.0;
  double annotationMicroseconds_ = 0.0;
};

// The join of each frame: when it began, how long it waited and whether the jobs still ran.
class JoinMeter : public FramePassObserver {
 public:
  explicit JoinMeter(const MeteredLabelPasses& passes) : passes_(passes) {}

  void frameStarted() override {}
  void passEnded(Pass pass) override {
    const Clock::time_point now = Clock::now();
    if (pass == kComposite3D) {
      joinStarted_ = now;
    } else if (pass == kJoinWait) {
      waited_ += std::chrono::duration<double, std::micro>(now - joinStarted_).count();
      waitingFrames_ += passes_.jobsEnded() > joinStarted_ ? 1 : 0;
      ++frames_;
    }
  }

  double waitedMicroseconds() const { return waited_; }
  std::size_t waitingFrames() const { return waitingFrames_; }
  std::size_t frames() const { return frames_; }

 private:
  const MeteredLabelPasses& passes_;
  Clock::time_point joinStarted_;
  double waited_ = 0.0;
  std::size_t waitingFrames_ = 0;
  std::size_t frames_ = 0;
};

void BM_LabelJoin(benchmark::State& state) {
  const View& view = kViews[state.range(0)];
  if (!show(view)) {
    state.SkipWithError("the Monaco view did not come up");
    return;
  }
  auto metered = std::make_shared<MeteredLabelPasses>(renderer().mapLabelPasses());
  JoinMeter meter(*metered);
  renderer().setLabelPasses(metered);
  renderer().setFramePassObserver(&meter);
  for (auto _ : state) {
    engine().frame();
  }
  renderer().setFramePassObserver(nullptr);
  renderer().setLabelPasses(rendererPasses());
  const std::size_t frames = meter.frames();
  if (frames > 0) {
    const auto perFrame = static_cast<double>(frames);
    state.counters["join_wait_us"] = meter.waitedMicroseconds() / perFrame;
    state.counters["waiting_share"] = static_cast<double>(meter.waitingFrames()) / perFrame;
    state.counters["draws_us"] = metered->drawMicroseconds() / perFrame;
    state.counters["annotations_us"] = metered->annotationMicroseconds() / perFrame;
  }
}
BENCHMARK(BM_LabelJoin)->Arg(0)->Arg(1)->Arg(2)->Iterations(60)->Unit(benchmark::kMicrosecond);

}  // namespace
