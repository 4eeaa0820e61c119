// The large catalog: parse time, the memory a parse takes, and the time of a lookup by
// code.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "bench/maptools/catalog/LargeCatalog.h"
#include "maptools/catalog/TSTMapsObject.h"

namespace {

using bench::kPackages;
using bench::largeCatalog;
using bench::LargeCatalog;

// ru_maxrss is a high-water mark in kilobytes on Linux, so only its growth over a benchmark is
// meaningful.
long peakRssKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_ParseCatalog(benchmark::State& state) {
  const LargeCatalog& catalog = largeCatalog();
  const long rssBefore = peakRssKilobytes();
  std::size_t heldBytes = 0;
  for (auto _ : state) {
    // uordblks counts bytes malloc has handed out. The previous iteration's result is already
    // freed, so the difference is what this parse still holds.
    const std::size_t before = mallinfo2().uordblks;
    auto parsed = TSTMapsObject::convertFromJSON(catalog.json);
    heldBytes = mallinfo2().uordblks - before;
    // A parse that returns anything but kPackages packages ends the run with an error.
    if (parsed->packages().size() != static_cast<std::size_t>(kPackages)) {
      state.SkipWithError("the catalog lost packages");
      break;
    }
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["json_MB"] = static_cast<double>(catalog.json.size()) / (1 << 20);
  state.counters["held_after_parse_MB"] = static_cast<double>(heldBytes) / (1 << 20);
  state.counters["peak_rss_growth_MB"] =
      static_cast<double>(peakRssKilobytes() - rssBefore) / 1024.0;
}
BENCHMARK(BM_ParseCatalog)->Unit(benchmark::kMillisecond);

void BM_PackageForCode(benchmark::State& state) {
  const LargeCatalog& catalog = largeCatalog();
  const auto parsed = TSTMapsObject::convertFromJSON(catalog.json);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(parsed->packageForCode(catalog.cityCodes[next]));
    // There are 4745 city codes, and 7919 is prime and larger, so the stride visits every code in
    // a scattered order: 0, 3174, 1603, and so on.
    next = (next + 7919) % catalog.cityCodes.size();
  }
}
BENCHMARK(BM_PackageForCode)->Unit(benchmark::kNanosecond);

}  // namespace
