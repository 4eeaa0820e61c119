// The guide's map tab over the real kit, launched in this process as the map tests launch it
// (Monaco installed and open, headless at 320 x 568 points at scale 2 on llvmpipe):
// - the tap on the "Map" tab item to the end of the first frame after which the view is
//   complete and every pin is on the engine, cold (the first opening of the process: run the
//   binary once per sample with --benchmark_filter=Cold) and warm (tab 0, then tab 1 again);
// - a one-finger pan across the view, 2 s of moves at 60 Hz, at zoom 13 and 16, with every
//   pin of "Everything" and with none;
// - `setup` over 2,000 synthetic spots of one category.
// Frames are timed by a pass observer on the renderer, which finishes the GL work at the end
// of every pass: frame times are the GL work's own, and the overlay pass (custom places,
// labels, ordered layers and the compass) is timed apart; the annotation pass's share is the
// overlay pass's growth from no pins to all pins.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "app/map/MappedSpot.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/render/frame/FramePassObserver.h"
#include "tests/app/map/MapScreenFixture.h"

// Counts the store's favourite questions: the bench links with --wrap of this symbol.
extern "C" bool __real__ZNK11DataManager10isFavoriteERK4Spot(const DataManager*, const Spot&);
namespace {
long favoriteQuestions = 0;
}  // namespace
extern "C" bool __wrap__ZNK11DataManager10isFavoriteERK4Spot(const DataManager* store,
                                                             const Spot& spot) {
  ++favoriteQuestions;
  return __real__ZNK11DataManager10isFavoriteERK4Spot(store, spot);
}

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double peakRssMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// When each frame ended, how long it took, and how long its overlay pass took.
class FrameClock : public FramePassObserver {
 public:
  struct Frame {
    Clock::time_point end;
    double milliseconds;
    double overlayMilliseconds;
  };

  void frameStarted() override {
    start_ = Clock::now();
    mark_ = start_;
    overlay_ = 0;
  }
  void passEnded(Pass pass) override {
    const auto now = Clock::now();
    if (pass == kOverlay) {
      overlay_ = millisecondsBetween(mark_, now);
    }
    mark_ = now;
    if (pass == kOffscreenFinish) {
      frames.push_back({now, millisecondsBetween(start_, now), overlay_});
    }
  }

  std::vector<Frame> frames;

 private:
  Clock::time_point start_;
  Clock::time_point mark_;
  double overlay_ = 0;
};

double percentile(std::vector<double> values, double share) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

// The map tests' launched guide, kept for the whole process.
class MapScreenHost : public MapScreenFixture {
 public:
  using MapScreenFixture::map;
  using MapScreenFixture::settle;
  using MapScreenFixture::store;
  using MapScreenFixture::tapTab;

  void TestBody() override {}

  bool start() {
    SetUp();
    if (HasFatalFailure() || IsSkipped() || frame == nullptr) {
      return false;
    }
    VXEngineState::instance().renderer->setFramePassObserver(&clock);
    return true;
  }

  // Every pin of the screen is among the engine's custom places.
  bool pinsOnEngine() const {
    const auto* layer = VXEngineState::instance().renderer->customPlaces();
    VXCustomPOIInfo place{};
    for (const auto& [identifier, spot] : map()->mappedSpots()) {
      if (layer == nullptr || !layer->copyCustomPOI(identifier, place)) {
        return false;
      }
    }
    return true;
  }

  // Pins pictures made since the last call: cache entries that are new or replaced.
  long bitmapsRendered() {
    long made = 0;
    // Before the map tab was first shown the screen has made no map view, hence no pictures.
    if (map() == nullptr || map()->mapView() == nullptr) {
      return made;
    }
    const auto& cache = map()->mapView()->vectorMapView()->identifierToBitmap();
    for (const auto& [reuse, bitmap] : cache) {
      const auto known = bitmaps_.find(reuse);
      made += known == bitmaps_.end() || known->second != bitmap.get() ? 1 : 0;
      bitmaps_[reuse] = bitmap.get();
    }
    return made;
  }

  // Taps the "Map" tab item and runs the main loop until a frame ends with the view complete
  // and every pin on the engine; the milliseconds from the tap to that frame's end, and the
  // frames drawn meanwhile.
  bool openMapTab(double& milliseconds, long& frames) {
    bitmapsRendered();
    clock.frames.clear();
    const auto tapped = Clock::now();
    tapTab(kMapTab);
    const auto limit = tapped + std::chrono::seconds(120);
    std::size_t seen = 0;
    while (Clock::now() < limit) {
      platform::MainLoop::runFor(std::chrono::milliseconds(1));
      for (; seen < clock.frames.size(); ++seen) {
        if (viewComplete() && pinsOnEngine()) {
          milliseconds = millisecondsBetween(tapped, clock.frames[seen].end);
          frames = static_cast<long>(seen + 1);
          return true;
        }
      }
    }
    return false;
  }

  bool showRegion(const TSCoordinateRegion& region, bool pins) {
    map()->setup();
    if (!pins) {
      map()->mapView()->clearAllAnnotations();
    }
    map()->mapView()->setVisibleRegion(region);
    return settle();
  }

  // 2 s of one-finger moves at 60 Hz across the view, held still before the lift so that
  // nothing glides on.
  void pan() {
    platform::TouchSynthesizer touches = fingers();
    touches.pan({30, 300}, {290, 260}, 120, 2.0, 1, 0.05);
  }

  FrameClock clock;

 private:
  std::map<std::string, const void*> bitmaps_;
};

MapScreenHost* host() {
  static MapScreenHost* launched = [] {
    auto* made = new MapScreenHost();
    return made->start() ? made : nullptr;
  }();
  return launched;
}

// The launched guide with its map tab shown once, for the benchmarks that need the map view.
MapScreenHost* hostOnMapTab() {
  MapScreenHost* h = host();
  if (h != nullptr && !h->map()->isViewLoaded()) {
    double ignored = 0;
    long frames = 0;
    h->openMapTab(ignored, frames);
  }
  return h;
}

void BM_MapTabCold(benchmark::State& state) {
  MapScreenHost* h = host();
  if (h == nullptr) {
    state.SkipWithError("the guide did not launch (monaco_maps, monaco_guide built?)");
    return;
  }
  if (h->map()->isViewLoaded()) {
    state.SkipWithError("the map tab was opened before: run this benchmark alone");
    return;
  }
  for (auto _ : state) {
    double milliseconds = 0;
    long frames = 0;
    if (!h->openMapTab(milliseconds, frames)) {
      state.SkipWithError("the map never completed");
      return;
    }
    state.SetIterationTime(milliseconds / 1000);
    state.counters["ms"] = milliseconds;
    state.counters["frames"] = static_cast<double>(frames);
  }
  state.counters["pin_bitmaps"] = static_cast<double>(h->bitmapsRendered());
  state.counters["pins"] = static_cast<double>(h->map()->mappedSpots().size());
  state.counters["peak_rss_MB"] = peakRssMegabytes();
}
BENCHMARK(BM_MapTabCold)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MapTabWarm(benchmark::State& state) {
  MapScreenHost* h = hostOnMapTab();
  if (h == nullptr) {
    state.SkipWithError("the guide did not launch");
    return;
  }
  double totalFrames = 0;
  long bitmaps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    h->tapTab(0);
    h->settle();
    h->bitmapsRendered();
    state.ResumeTiming();
    double milliseconds = 0;
    long frames = 0;
    if (!h->openMapTab(milliseconds, frames)) {
      state.SkipWithError("the map never completed");
      return;
    }
    state.SetIterationTime(milliseconds / 1000);
    totalFrames += static_cast<double>(frames);
    bitmaps += h->bitmapsRendered();
    h->settle();
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["frames"] = totalFrames / runs;
  state.counters["pin_bitmaps"] = static_cast<double>(bitmaps) / runs;
  state.counters["peak_rss_MB"] = peakRssMegabytes();
}
BENCHMARK(BM_MapTabWarm)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Arguments: zoom level, pins (1 every pin of "Everything", 0 none).
void BM_Pan(benchmark::State& state) {
  MapScreenHost* h = hostOnMapTab();
  if (h == nullptr) {
    state.SkipWithError("the guide did not launch");
    return;
  }
  const auto zoom = static_cast<float>(state.range(0));
  const bool pins = state.range(1) != 0;
  std::vector<double> times;
  double overlay = 0;
  double total = 0;
  double drawn = 0;
  double wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!h->showRegion({{43.7383455, 7.4244492}, zoom}, pins)) {
      state.SkipWithError("the map never settled");
      return;
    }
    h->clock.frames.clear();
    state.ResumeTiming();
    const auto began = Clock::now();
    h->pan();
    const auto ended = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(ended - began).count());
    wall += std::chrono::duration<double>(ended - began).count();
    for (const auto& f : h->clock.frames) {
      times.push_back(f.milliseconds);
      overlay += f.overlayMilliseconds;
      total += f.milliseconds;
    }
    drawn += static_cast<double>(h->clock.frames.size());
  }
  state.counters["fps"] = drawn / wall;
  state.counters["frame_p50_ms"] = percentile(times, 0.5);
  state.counters["frame_p99_ms"] = percentile(times, 0.99);
  state.counters["overlay_ms"] = times.empty() ? 0 : overlay / static_cast<double>(times.size());
  state.counters["overlay_share"] = total > 0 ? overlay / total : 0;
  state.counters["pins"] = pins ? static_cast<double>(h->map()->mappedSpots().size()) : 0;
}
BENCHMARK(BM_Pan)
    ->Args({13, 1})
    ->Args({13, 0})
    ->Args({16, 1})
    ->Args({16, 0})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 2,000 spots of one category spread over Monaco, as the open guide.
bool openSyntheticGuide(MapScreenHost& h) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> latitude(43.7250, 43.7500);
  std::uniform_real_distribution<double> longitude(7.4050, 7.4400);
  platform::PlistArray records;
  for (int index = 0; index < 2000; ++index) {
    platform::PlistDictionary record;
    record["id"] = platform::PlistValue(std::to_string(900000 + index));
    record["title"] = platform::PlistValue("Synthetic spot " + std::to_string(index));
    record["subtitle"] = platform::PlistValue(std::string("Sights"));
    record["activity"] = platform::PlistValue(std::string("[2]"));
    record["latitude"] = platform::PlistValue(latitude(random));
    record["longitude"] = platform::PlistValue(longitude(random));
    records.emplace_back(std::move(record));
  }
  if (h.store().importDataFromArray(records, "monaco")) {
    return false;
  }
  if (h.store().switchToCity("monaco")) {
    return false;
  }
  h.map()->setActivity(h.store().activityWithName("Sights"));
  h.map()->setup();
  return h.map()->mappedSpots().size() == 2000 && h.settle();
}

void BM_Rebuild2000(benchmark::State& state) {
  MapScreenHost* h = hostOnMapTab();
  if (h == nullptr) {
    state.SkipWithError("the guide did not launch");
    return;
  }
  if (!openSyntheticGuide(*h)) {
    state.SkipWithError("the synthetic guide did not open with 2,000 pins");
    return;
  }
  h->bitmapsRendered();
  long bitmaps = 0;
  long questions = 0;
  for (auto _ : state) {
    const long before = favoriteQuestions;
    h->map()->setup();
    questions += favoriteQuestions - before;
    state.PauseTiming();
    bitmaps += h->bitmapsRendered();
    state.ResumeTiming();
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["pins"] = static_cast<double>(h->map()->mappedSpots().size());
  state.counters["bitmaps_per_rebuild"] = static_cast<double>(bitmaps) / runs;
  state.counters["isFavorite_per_rebuild"] = static_cast<double>(questions) / runs;
}
BENCHMARK(BM_Rebuild2000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
