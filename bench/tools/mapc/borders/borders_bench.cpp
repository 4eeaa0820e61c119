// mapc borders on Debian's crude border file (read, join, encode; the file write is left
// out), and the engine's first load of the file it writes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shared/vxcc/render/passes/GlobeBorders.h"
#include "tools/mapc/borders/BorderPolylines.h"
#include "tools/mapc/borders/BordersFile.h"
#include "tools/mapc/borders/GshhgBins.h"

namespace {

// Reads the GSHHG border file, keeps the national-level borders as polylines and encodes them; on
// failure it marks the benchmark skipped and returns an empty string.
std::string bordersFileBytes(benchmark::State& state) {
  mapc::GshhgBins bins;
  std::string error;
  std::vector<mapc::LonLatPolyline> polylines;
  if (!mapc::readGshhgBins(GSHHG_BORDER_FILE, bins, error) ||
      !mapc::borderPolylines(bins, mapc::kNationalBorderLevel, polylines, error)) {
    state.SkipWithError(error.c_str());
    return {};
  }
  return mapc::encodeBordersFile(polylines);
}

void BM_MapcBorders(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The whole read, join and encode runs on every iteration; only the last size is kept.
    bytes = bordersFileBytes(state).size();
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MapcBorders)->Unit(benchmark::kMillisecond);

void BM_BordersFirstLoad(benchmark::State& state) {
  // The file is built and written once, before the loop, into a scratch folder that is removed at
  // the end.
  const std::string bytes = bordersFileBytes(state);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ypk-borders-bench";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / GlobeBorders::kFileName, std::ios::binary) << bytes;
  std::size_t polylines = 0;
  for (auto _ : state) {
    // A new GlobeBorders each iteration makes every ensureLoaded a first load.
    GlobeBorders borders(folder.string() + "/");
    borders.ensureLoaded();
    polylines = borders.polylines().size();
  }
  state.counters["polylines"] = static_cast<double>(polylines);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BordersFirstLoad)->Unit(benchmark::kMillisecond);

}  // namespace
