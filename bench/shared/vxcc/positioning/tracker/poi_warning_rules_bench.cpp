// The warning rules file reader over 1,000 lines like the bundle's (a country key, the
// advice, the random flag and four distances), read from a file in memory so that the
// figure is the reading and parsing alone.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shared/vxcc/positioning/tracker/PoiWarningRulesFile.h"

namespace {

std::string thousandLines() {
  std::string text = "# country,advice,random,distances\n";
  for (int line = 0; line < 1000; ++line) {
    text += (line % 3 == 0 ? "GENERIC" : "MC") + std::string(",speed_cam_with_distance,") +
            (line % 2 == 0 ? "false" : "TRUE") + ",1000,500,300," + std::to_string(line) + "\r\n";
  }
  return text;
}

void BM_ReadWarningRules1000Lines(benchmark::State& state) {
  std::string text = thousandLines();
  for (auto _ : state) {
    std::FILE* file = fmemopen(text.data(), text.size(), "r");
    std::vector<PoiWarningRuleLine> lines = readPoiWarningRules(file);
    std::fclose(file);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadWarningRules1000Lines)->Unit(benchmark::kMicrosecond);

}  // namespace
