/*
 * Times each stage of a style load for the day (argument 0) and night (argument 1) files: file
 * read, JSON parse, StyleWalker walk and a full StyleCollection load. It then times queries on one
 * loaded day style. Each stage gets the previous stage's output ready outside the timed loop, so
 * its time leaves out the earlier stages. dayStyle loads once per process and is shared by the
 * query benchmarks run at 1, 4 and 8 threads.
 */
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleWalker.h"

namespace {

const std::string kStyles = YPK_SOURCE_STYLES;

// Any nonzero argument selects the night file.
std::string pathOf(int64_t night) {
  return night != 0 ? kStyles + "NightStyle/nightstyle.json" : kStyles + "DayStyle/daystyle.json";
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file byte for byte; a file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Json::Value parse(const std::string& text) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  builder["collectComments"] = true;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  // The success flag and error text are ignored, and root is returned as the parse left it.
  reader->parse(text.data(), text.data() + text.size(), &root, &errors);
  return root;
}

// Arguments: 0 day, 1 night.
void BM_StyleFileRead(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(readText(pathOf(state.range(0))));
  }
}
BENCHMARK(BM_StyleFileRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StyleJsonParse(benchmark::State& state) {
  const std::string text = readText(pathOf(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(parse(text));
  }
}
BENCHMARK(BM_StyleJsonParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The walk with the derived tables; the content's record memory is reported as a counter.
void BM_StyleWalk(benchmark::State& state) {
  const Json::Value root = parse(readText(pathOf(state.range(0))));
  std::size_t records = 0;
  for (auto _ : state) {
    // A new walker each iteration, so no walker state carries between runs.
    StyleWalker walker(1, 2);
    const auto content = walker.run(root);
    // Only the last iteration's count is kept for the counters.
    records = content->styles.size() + content->attributeStyles.size();
    benchmark::DoNotOptimize(content);
  }
  state.counters["records"] = static_cast<double>(records);
  // Both tables are costed at sizeof(VXStyle) per record; e.g. 2,048 records of 64 bytes give 128
  // KiB.
  state.counters["recordKiB"] = static_cast<double>(records * sizeof(VXStyle)) / 1024.0;
}
BENCHMARK(BM_StyleWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StyleLoad(benchmark::State& state) {
  for (auto _ : state) {
    StyleCollection style;
    style.prepareLoad(0, kStyles, pathOf(state.range(0)), 1, 2);
    benchmark::DoNotOptimize(style.load());
  }
}
BENCHMARK(BM_StyleLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

StyleCollection& dayStyle() {
  // A function-local static is initialised once even when threads race, and the collection is
  // never deleted, so every thread reads the same loaded style.
  static StyleCollection* style = [] {
    auto* loaded = new StyleCollection();
    loaded->prepareLoad(0, kStyles, pathOf(0), 1, 2);
    loaded->load();
    return loaded;
  }();
  return *style;
}

void BM_FindStyleHit(benchmark::State& state) {
  StyleCollection& style = dayStyle();
  for (auto _ : state) {
    benchmark::DoNotOptimize(style.findStyle(StyleCollection::StyleMap::Styles, 9, 16));
  }
}
BENCHMARK(BM_FindStyleHit)->Threads(1)->Threads(4)->Threads(8);

void BM_FindStyleMiss(benchmark::State& state) {
  StyleCollection& style = dayStyle();
  for (auto _ : state) {
    // Same map and first key as the hit case; only the last argument differs.
    benchmark::DoNotOptimize(style.findStyle(StyleCollection::StyleMap::Styles, 9, 3));
  }
}
BENCHMARK(BM_FindStyleMiss)->Threads(1)->Threads(4)->Threads(8);

void BM_GetStyles(benchmark::State& state) {
  StyleCollection& style = dayStyle();
  std::vector<float> widths;
  for (auto _ : state) {
    // widths is reused across iterations of the same thread.
    style.getStyles(StyleCollection::StyleMap::Styles, 9, widths, 1);
    benchmark::DoNotOptimize(widths.data());
  }
}
BENCHMARK(BM_GetStyles)->Threads(1)->Threads(4)->Threads(8);

void BM_Snapshot(benchmark::State& state) {
  StyleCollection& style = dayStyle();
  for (auto _ : state) {
    benchmark::DoNotOptimize(style.snapshot());
  }
}
BENCHMARK(BM_Snapshot)->Threads(1)->Threads(4)->Threads(8);

void BM_MaxFunctionalClass(benchmark::State& state) {
  StyleCollection& style = dayStyle();
  for (auto _ : state) {
    benchmark::DoNotOptimize(style.maxFunctionalClass(1, 14));
  }
}
BENCHMARK(BM_MaxFunctionalClass);

}  // namespace
