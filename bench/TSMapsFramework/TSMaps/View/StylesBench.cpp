// Map styles and the settings file on a map view on screen over the real kit (offline,
// Monaco, 320 x 480 points at scale 2): the main style switched day to night, measured to
// the return and to the settled view; the alternative style switched in and out; a settings
// file with every key applied.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "TSMapsFramework/TSMaps/Common/setup/TSAPIUtils.h"
#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Window.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kVersion = "20150413";
constexpr platform::Rect kWindowFrame{{0, 0}, {320, 480}};

// A main bundle with the kit's bundle, the application's folders and the Monaco version in
// a scratch folder; the kit started offline; one map view on screen over the harbour.
struct Environment {
  Environment() {
    root = fs::temp_directory_path() / ("ypk-styles-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "bundle");
    fs::copy_file(fs::path(YPK_SOURCE_DIR) / "app/resources/BundleInfo.plist",
                  root / "bundle" / "BundleInfo.plist");
    // The built bundle: the alternative style is swapped in from its preloaded pictures.
    fs::copy(fs::path(YPK_BUILT_BUNDLE), root / "bundle" / "TSMaps.bundle",
             fs::copy_options::recursive);
    ::setenv("YPK_BUNDLE_DIR", (root / "bundle").c_str(), 1);
    ::setenv("YPK_HOME", (root / "home").c_str(), 1);
    fs::create_directories(root / "caches" / "v1");
    fs::copy(fs::path(YPK_MONACO_VERSION), root / "caches" / "v1" / kVersion,
             fs::copy_options::recursive);
    platform::MainLoop::bindToCurrentThread();
    platform::Screen::main().setBoundsSize(kWindowFrame.size);
    platform::Screen::main().setScale(2.0);

    auto settings = TSMapsInitSettings::mapsInitSettings();
    settings->setCachesPath((root / "caches").string());
    settings->setConnectivityMode(1);
    TSMapsService::sharedInstance().initializeTSMapsWithAPIKey("KEY", settings);
    platform::MainLoop::runUntil(
        [] {
          const auto versions = TSMapsService::sharedInstance().mapsVersioningManager();
          return versions != nullptr && versions->currentMapVersion() == kVersion;
        },
        60s);
    window = std::make_shared<platform::Window>(kWindowFrame);
    window->makeKeyAndVisible();
    mapView = TSMapView::create(kWindowFrame);
    window->addSubview(mapView);
    mapView->setVisibleRegion({{43.7384, 7.4246}, 16.0f});
    settle();
  }
  ~Environment() {
    mapView->removeFromSuperview();
    mapView.reset();
    window.reset();
    VX_Finalize();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // Grows with every presented frame.
  std::uint64_t framesDrawn() const { return window->displayGeneration(); }

  // Pumps until every visible tile is drawn and no frame came for 300 ms; answers when the
  // last frame was drawn.
  Clock::time_point settle() const {
    auto lastFrame = Clock::now();
    std::uint64_t frames = framesDrawn();
    const auto limit = Clock::now() + 30s;
    while (Clock::now() < limit) {
      platform::MainLoop::runFor(5ms);
      const auto now = Clock::now();
      if (framesDrawn() != frames) {
        frames = framesDrawn();
        lastFrame = now;
      }
      const MapRenderer::FrameReport& report = VXEngineState::instance().renderer->lastFrame();
      if (report.missingTiles == 0 && now - lastFrame >= 300ms) {
        break;
      }
    }
    return lastFrame;
  }

  fs::path root;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<TSMapView> mapView;
};

Environment& environment() {
  static Environment instance;
  return instance;
}

std::shared_ptr<TSMapViewStyle> styleNamed(const char* name, int id = 0) {
  auto style = TSAPIUtils::mapViewStyleForName(name);
  style->setStyleID(id);
  return style;
}

void BM_SetMapStyleDayToNightReturns(benchmark::State& state) {
  const Environment& env = environment();
  const auto day = styleNamed("day");
  const auto night = styleNamed("night");
  for (auto _ : state) {
    benchmark::DoNotOptimize(TSMapView::setMapStyle(*night));
    state.PauseTiming();
    TSMapView::setMapStyle(*day);
    env.settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SetMapStyleDayToNightReturns)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SetMapStyleDayToNightSettled(benchmark::State& state) {
  const Environment& env = environment();
  const auto day = styleNamed("day");
  const auto night = styleNamed("night");
  for (auto _ : state) {
    const auto start = Clock::now();
    TSMapView::setMapStyle(*night);
    const auto settled = env.settle();
    state.SetIterationTime(std::chrono::duration<double>(settled - start).count());
    TSMapView::setMapStyle(*day);
    env.settle();
  }
}
BENCHMARK(BM_SetMapStyleDayToNightSettled)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// Argument 1 measures the switch to the alternative style, 0 the switch back.
void BM_UseAlternativeMapStyle(benchmark::State& state) {
  const Environment& env = environment();
  const bool measured = state.range(0) == 1;
  static const bool prepared = [] {
    const auto night = styleNamed("night", 7);
    TSMapView::parseAlternativeMapStyle(night, false);
    return TSMapView::loadAlternativeMapStyle(night);
  }();
  benchmark::DoNotOptimize(prepared);
  for (auto _ : state) {
    state.PauseTiming();
    TSMapView::useAlternativeMapStyle(!measured);
    env.settle();
    state.ResumeTiming();
    benchmark::DoNotOptimize(TSMapView::useAlternativeMapStyle(measured));
  }
  TSMapView::useAlternativeMapStyle(false);
  env.settle();
}
BENCHMARK(BM_UseAlternativeMapStyle)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every key; the style named is the one shown, so no switch is measured.
void BM_ApplySettingsFileEveryKey(benchmark::State& state) {
  const Environment& env = environment();
  const fs::path path = env.root / "settings.json";
  std::ofstream(path) << R"({"bicycleLanes": true, "onewayArrows": false, "pois": 2,
    "styleName": "day", "i18n": {"primaryLang": "de", "fallbackLang": "fr", "firstLabel": 2,
    "secondaryLabel": 3, "combinedLabels": 2, "translitBackup": true}})";
  for (auto _ : state) {
    env.mapView->applySettingsFromFileAtPath(path.string());
  }
  env.settle();
}
BENCHMARK(BM_ApplySettingsFileEveryKey)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
