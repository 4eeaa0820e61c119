#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "shared/vxcc/items/fonts/TextureFont.h"

// The glyph atlas without GL (the CPU copies are what the label jobs write): rasterising and
// copying glyphs at three sizes, a full reset with the Latin letters inserted again, and the
// two measurements of a label cold and cached.
namespace {

std::string fontFile(const char* name) {
  return std::string(YPK_BUILT_STYLES) + "Common/" + name;
}

// Latin Extended, Greek and Cyrillic letters.
const std::vector<uint32_t>& letters() {
  static const std::vector<uint32_t> list = [] {
    std::vector<uint32_t> out;
    for (uint32_t c = 0x41; c < 0x7B; ++c)
      out.push_back(c);
    for (uint32_t c = 0x100; c < 0x180; ++c)
      out.push_back(c);
    for (uint32_t c = 0x391; c < 0x3CA; ++c)
      out.push_back(c);
    for (uint32_t c = 0x410; c < 0x450; ++c)
      out.push_back(c);
    return out;
  }();
  return list;
}

void emptyForRefill(TextureFont& font) {
  font.setCharSize(font.fontSize, font.fontSize, 72, 72);
  font.atlasReset = false;
}

// range(0): pixel size; range(1): 1 with halo.
void BM_InsertGlyph(benchmark::State& state) {
  const auto size = static_cast<float>(state.range(0));
  TextureFont font({fontFile("DejaVuSans.ttf")}, state.range(1) != 0, 1.0f, 1, size, 1);
  if (!font.hasAtlas()) {
    state.SkipWithError("DejaVuSans.ttf missing from the built bundle");
    return;
  }
  std::size_t next = 0;
  std::size_t inserted = 0;
  for (auto _ : state) {
    if (next == letters().size() || font.atlasReset) {
      state.PauseTiming();
      emptyForRefill(font);
      next = 0;
      state.ResumeTiming();
    }
    TexGlyph glyph;
    benchmark::DoNotOptimize(font.insertGlyph(letters()[next++], glyph));
    ++inserted;
  }
  state.SetItemsProcessed(static_cast<int64_t>(inserted));
}
BENCHMARK(BM_InsertGlyph)
    ->ArgsProduct({{16, 24, 48}, {0, 1}})
    ->ArgNames({"px", "halo"})
    ->Unit(benchmark::kMicrosecond);

// A full atlas empties itself (both copies zeroed) and the 52 letters go in again.
void BM_AtlasResetAndRefill(benchmark::State& state) {
  TextureFont font({fontFile("DejaVuSans.ttf")}, true, 1.0f, 1, 24.0f, 1);
  if (!font.hasAtlas()) {
    state.SkipWithError("DejaVuSans.ttf missing from the built bundle");
    return;
  }
  for (auto _ : state) {
    // The next insertion finds no room below the cursor: the atlas resets.
    font.cursorY = font.atlasHeight;
    TexGlyph glyph;
    font.insertGlyph('.', glyph);
    font.atlasReset = false;
    font.preloadLetters();
    benchmark::DoNotOptimize(font.glyphs.size());
  }
}
BENCHMARK(BM_AtlasResetAndRefill)->Unit(benchmark::kMicrosecond);

const std::string kLabel = "Boulevard de Belgiqu";  // 20 characters

// range(0): 1 keeps the caches warm.
void BM_MeasureText(benchmark::State& state) {
  TextureFont font({fontFile("DejaVuSans.ttf")}, true, 1.0f, 1, 13.0f, 1);
  const bool cached = state.range(0) != 0;
  font.measureText(kLabel, 0.0f);
  const std::size_t before = allocationCount();
  for (auto _ : state) {
    if (!cached) {
      font.metrics.clear();
    }
    benchmark::DoNotOptimize(font.measureText(kLabel, 0.0f));
  }
  state.counters["allocs/label"] = benchmark::Counter(
      static_cast<double>(allocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MeasureText)->Arg(0)->Arg(1)->ArgName("cached");

void BM_MeasureWidth(benchmark::State& state) {
  TextureFont font({fontFile("DejaVuSans.ttf")}, true, 1.0f, 1, 13.0f, 1);
  const bool cached = state.range(0) != 0;
  font.measureWidth(kLabel);
  for (auto _ : state) {
    if (!cached) {
      state.PauseTiming();
      emptyForRefill(font);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(font.measureWidth(kLabel));
  }
}
BENCHMARK(BM_MeasureWidth)->Arg(0)->Arg(1)->ArgName("cached");

}  // namespace
