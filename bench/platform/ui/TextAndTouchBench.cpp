// Pango layout of 40-character labels, with the font cache cold (a size not used before)
// and warm; a tap dispatched through 500 views, 10 deep, with 3 recognisers on its path.

#include <benchmark/benchmark.h>

#include "bench/platform/ui/BenchSupport.h"
#include "platform/ui/toolkit/Font.h"
#include "platform/ui/toolkit/PanGestureRecognizer.h"
#include "platform/ui/toolkit/TapGestureRecognizer.h"
#include "platform/ui/toolkit/TextLayout.h"
#include "platform/ui/toolkit/LongPressGestureRecognizer.h"
#include "platform/ui/toolkit/Window.h"

namespace platform {
namespace {

const char* kLabel = "Musee Oceanographique, Monaco-Ville 12";

void BM_LabelLayoutWarm(benchmark::State& state) {
  bench::bindMainThread();
  const Font font("Adelle-Regular", 18);
  TextLayout::Options options;
  options.width = 280;
  options.numberOfLines = 1;
  options.lineBreakMode = LineBreakMode::TruncateTail;
  benchmark::DoNotOptimize(TextLayout(kLabel, font, options).size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(TextLayout(kLabel, font, options).size());
  }
}
BENCHMARK(BM_LabelLayoutWarm)->Unit(benchmark::kMicrosecond);

void BM_LabelLayoutCold(benchmark::State& state) {
  bench::bindMainThread();
  TextLayout::Options options;
  options.width = 280;
  options.numberOfLines = 1;
  double size = 10;
  for (auto _ : state) {
    // Every size is new to the font caches.
    size += 0.001;
    benchmark::DoNotOptimize(TextLayout(kLabel, Font("Adelle-Regular", size), options).size());
  }
}
BENCHMARK(BM_LabelLayoutCold)->Unit(benchmark::kMicrosecond);

void BM_TapThroughFiveHundredViews(benchmark::State& state) {
  bench::bindMainThread();
  auto window = std::make_shared<Window>();
  window->makeKeyAndVisible();
  // 50 columns of 10 nested views; the tap lands in the deepest view of the last column.
  std::shared_ptr<View> deepest;
  for (int column = 0; column < 50; ++column) {
    std::shared_ptr<View> parent = window;
    for (int level = 0; level < 10; ++level) {
      auto view = std::make_shared<View>(Rect{{level == 0 ? column * 6.0 : 0.5, level == 0 ? 0.0 : 0.5}, {300, 500}});
      parent->addSubview(view);
      parent = view;
    }
    deepest = parent;
  }
  int taps = 0;
  deepest->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));
  deepest->superview()->addGestureRecognizer(std::make_shared<PanGestureRecognizer>());
  deepest->superview()->superview()->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>());
  double time = 1;
  for (auto _ : state) {
    window->sendEvent({time, {{1, TouchPhase::Began, {299, 10}}}});
    window->sendEvent({time + 0.05, {{1, TouchPhase::Ended, {299, 10}}}});
    time += 1;
  }
  state.counters["taps"] = taps;
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TapThroughFiveHundredViews)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
