// Annotations on the map view over the real kit in a headless window of 320 x 480 points at
// scale 2: drawing an annotation view into its picture, adding pins of one look and of
// distinct looks, a stop and start of rendering that takes every pin and shape off the engine
// and puts it back, and the map view's handling of one moving frame's region. The kit starts once
// per process, offline on a copy of the compiled Monaco version.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "TSMapsFramework/TSMaps/Common/places/TSAnnotation.h"
#include "TSMapsFramework/TSMaps/Common/geometry/TSCircle.h"
#include "TSMapsFramework/TSMaps/Common/geometry/TSPolygon.h"
#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "TSMapsFramework/TSMaps/View/engine/TSAnnotationBitmap.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "bench/TSMapsFramework/TSMaps/View/OfflineKit.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Window.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr platform::Rect kFrame{{0, 0}, {320, 480}};
const TSCoordinateRegion kHarbour{{43.7384, 7.4246}, 16.0f};
constexpr int kAdds = 1000;
constexpr int kPinsAcrossStop = 500;
constexpr int kShapesAcrossStop = 50;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A pin's look: a filled disc with a rim, counting how often it is drawn.
class PinView : public platform::View {
 public:
  explicit PinView(double side) : platform::View(platform::Rect{{0, 0}, {side, side}}) {}
  void draw(cairo_t* cr, const platform::Rect& bounds) override {
    ++renderings;
    const double radius = bounds.size.width / 2 - 1;
    cairo_arc(cr, bounds.size.width / 2, bounds.size.height / 2, radius, 0, 6.283185307);
    cairo_set_source_rgb(cr, 0.9, 0.1, 0.1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
  long renderings = 0;
};

// The kit started offline, one map view on screen over the harbour.
struct KitMapView {
  KitMapView() {
    ::setenv("YPK_SOURCE_DIR", YPK_SOURCE_PATH, 0);
    ::setenv("FONTCONFIG_FILE", YPK_SOURCE_PATH "/tests/platform/ui/fonts.conf", 0);
    bundle = std::make_unique<KitBundleFixture>();
    platform::MainLoop::bindToCurrentThread();
    platform::Screen::main().setBoundsSize(kFrame.size);
    platform::Screen::main().setScale(2);
    const bool started = startKitOffline(bundle->root(), YPK_DATA_PATH);
    if (!started) {
      return;
    }
    window = std::make_shared<platform::Window>(kFrame);
    window->makeKeyAndVisible();
    mapView = TSMapView::create(kFrame);
    if (mapView != nullptr) {
      window->addSubview(mapView);
      mapView->setVisibleRegion(kHarbour);
      platform::MainLoop::runFor(2s);
    }
  }

  // Pins spread over the view, each of its own identifier.
  std::shared_ptr<TSAnnotation> pin(int identifier, std::shared_ptr<platform::View> view,
                                    std::string reuseIdentifier) {
    auto annotation = TSAnnotation::annotation();
    annotation->setIdentifier(identifier);
    annotation->setLocation(
        {43.7360 + (identifier % 40) * 0.00012, 7.4210 + (identifier / 40 % 40) * 0.00018});
    annotation->setAnnotationView(
        std::make_shared<TSAnnotationView>(std::move(view), std::move(reuseIdentifier)));
    return annotation;
  }

  // Translucent squares and circles spread over the view, half of each, with identifiers of
  // their own.
  void addShapes(int count) {
    for (int i = 0; i < count; ++i) {
      const platform::Location corner{43.7340 + (i % 10) * 0.0008, 7.4190 + (i / 10) * 0.0012};
      if (i % 2 == 0) {
        auto polygon = TSPolygon::polygon();
        polygon->setIdentifier(10000 + i);
        polygon->setCoordinates({corner,
                                 {corner.latitude + 0.0005, corner.longitude},
                                 {corner.latitude + 0.0005, corner.longitude + 0.0007},
                                 {corner.latitude, corner.longitude + 0.0007}});
        polygon->setFillColor(platform::Color{0, 0, 1, 0.5});
        polygon->setStrokeColor(platform::Color{0, 0, 0, 1});
        polygon->setBorderWidth(3);
        mapView->addPolygon(polygon);
      } else {
        auto circle = TSCircle::circle();
        circle->setIdentifier(10000 + i);
        circle->setCenterCoordinate(corner);
        circle->setRadius(40);
        circle->setFillColor(platform::Color{0, 0.6, 0, 0.5});
        circle->setStrokeColor(platform::Color{0, 0, 0, 1});
        circle->setBorderWidth(3);
        mapView->addCircle(circle);
      }
    }
  }

  // The bytes of the pictures the view keeps.
  std::size_t cacheBytes() const {
    std::size_t bytes = 0;
    for (const auto& [reuse, bitmap] : mapView->vectorMapView()->identifierToBitmap()) {
      bytes += bitmap->size();
    }
    return bytes;
  }

  std::unique_ptr<KitBundleFixture> bundle;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<TSMapView> mapView;
};

KitMapView& kit() {
  static KitMapView instance;
  return instance;
}

void BM_ConvertViewToBitmap(benchmark::State& state) {
  platform::MainLoop::bindToCurrentThread();
  platform::Screen::main().setScale(2);
  PinView view(static_cast<double>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(TSAnnotationBitmap::convertViewToBitmap(view));
  }
  state.counters["side"] = TSAnnotationBitmap::properAnnotationSizeForViewWithWidthAndHeight(
      static_cast<int>(state.range(0)), static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ConvertViewToBitmap)->Arg(40)->Arg(200)->Unit(benchmark::kMicrosecond);

// 1,000 pins of 40 x 40 points added to the view on screen, with one reuse identifier
// (range 0) or each its own (range 1); the pins are cleared between runs, the cache not.
void BM_AddThousandAnnotations(benchmark::State& state) {
  KitMapView& k = kit();
  if (k.mapView == nullptr) {
    state.SkipWithError("kit or map view missing");
    return;
  }
  const bool distinct = state.range(0) == 1;
  const auto settings = TSAnimationSettings::animationSettings();
  long renderings = 0;
  double milliseconds = 0;
  for (auto _ : state) {
    std::vector<std::shared_ptr<PinView>> views;
    views.reserve(kAdds);
    for (int i = 0; i < kAdds; ++i) {
      views.push_back(std::make_shared<PinView>(40));
    }
    const auto start = Clock::now();
    for (int i = 0; i < kAdds; ++i) {
      k.mapView->addAnnotation(
          k.pin(i, views[i], distinct ? "pin-" + std::to_string(i) : std::string("pin")),
          *settings);
    }
    milliseconds += millisecondsSince(start);
    state.PauseTiming();
    for (const auto& view : views) {
      renderings += view->renderings;
    }
    k.mapView->clearAllAnnotations();
    platform::MainLoop::runFor(50ms);
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ms_per_add"] = milliseconds / runs / kAdds;
  state.counters["renderings_per_run"] = static_cast<double>(renderings) / runs;
  state.counters["cache_bytes"] = static_cast<double>(k.cacheBytes());
}
BENCHMARK(BM_AddThousandAnnotations)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// A stop and start of rendering with 500 pins of one look and 50 shapes on the view: the stop
// takes them off the engine, the start adds them all again (with the rest of the saved
// state).
void BM_StopAndStartWithPins(benchmark::State& state) {
  KitMapView& k = kit();
  if (k.mapView == nullptr) {
    state.SkipWithError("kit or map view missing");
    return;
  }
  const auto settings = TSAnimationSettings::animationSettings();
  const auto look = std::make_shared<PinView>(40);
  for (int i = 0; i < kPinsAcrossStop; ++i) {
    k.mapView->addAnnotation(k.pin(i, look, "pin"), *settings);
  }
  k.addShapes(kShapesAcrossStop);
  platform::MainLoop::runFor(200ms);
  double stopMs = 0;
  double startMs = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    k.mapView->removeFromSuperview();
    stopMs += millisecondsSince(start);
    start = Clock::now();
    k.window->addSubview(k.mapView);
    startMs += millisecondsSince(start);
    state.PauseTiming();
    platform::MainLoop::runFor(100ms);
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["stop_ms"] = stopMs / runs;
  state.counters["start_ms"] = startMs / runs;
  state.counters["pins"] = static_cast<double>(k.mapView->annotations().size());
  state.counters["shapes"] = kShapesAcrossStop;
  k.mapView->clearAllAnnotations();
  k.mapView->clearAllOverlays();
}
BENCHMARK(BM_StopAndStartWithPins)->Iterations(10)->Unit(benchmark::kMillisecond);

// What the map view does with the region each moving frame reports, with the built-in
// callout shown and the debug read-out on: the callout placed again, the scale bar's scale,
// texts and fade timer, the read-out's three texts. The regions walk east as a pan does.
void BM_RegionChangePerMovingFrame(benchmark::State& state) {
  KitMapView& k = kit();
  if (k.mapView == nullptr) {
    state.SkipWithError("kit or map view missing");
    return;
  }
  k.mapView->setShowDebugView(true);
  k.mapView->showCalloutAtLocation(kHarbour.center, {0, 25}, false);
  platform::MainLoop::runFor(100ms);
  TSMapRendererView& renderer = *k.mapView->vectorMapView();
  TSCoordinateRegion region = kHarbour;
  long frame = 0;
  for (auto _ : state) {
    region.center.longitude = kHarbour.center.longitude + (frame++ % 200) * 0.00002;
    region.center.latitude = kHarbour.center.latitude + (frame % 7) * 0.00001;
    k.mapView->rendererViewChangedVisibleRegionToRegion(renderer, region, 0.0f);
  }
  k.mapView->hideCallout();
  k.mapView->setShowDebugView(false);
}
BENCHMARK(BM_RegionChangePerMovingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
