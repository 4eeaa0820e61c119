// The elevation step of mapc compile on the Monaco extract: the grid of heights over the
// extract's two level-1 tiles, with the world's sea beyond the extract's box, their prediction
// and compression, on one thread and on all. The extract and the shoreline are read once,
// outside the timing. "step_peak_MiB" is the step's peak resident
// memory above what the process held before it (the peak mark is reset before each run).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tools/mapc/compile/MapCompiler.h"
#include "tools/mapc/compile/MappingTable.h"
#include "tools/mapc/osm/MapFeatures.h"
#include "tools/mapc/shoreline/WorldLand.h"

namespace {

const mapc::MapFeatures& monacoFeatures() {
  static const mapc::MapFeatures features = [] {
    const char* shared = std::getenv("YPK_SHARED_DIR");
    return mapc::readMapFeatures(
        shared != nullptr ? std::string(shared) + "/data/osm/monaco.osm.pbf" : MONACO_EXTRACT, 0);
  }();
  return features;
}

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM"), 0 when it cannot be read.
double statusMiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  while (status >> name) {
    if (name == field + ":") {
      double kilobytes = 0;
      status >> kilobytes;
      return kilobytes / 1024;
    }
  }
  return 0;
}

void resetPeakResident() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_MonacoElevationStep(benchmark::State& state) {
  const mapc::MapFeatures& features = monacoFeatures();
  if (!features.hasBox) {
    state.SkipWithError("the Monaco extract has no box");
    return;
  }
  mapc::MappingTable mapping;
  mapc::WorldLand world;
  std::string error;
  if (!mapping.load(MAPC_MAPPING_FILE, error) || !world.read(SHORELINE_FILE, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const mapc::CompileContext context{features, mapping, {}, {}, {}};
  const TileBox box = mapc::mercatorBoxOf(features.boxMin.lon * 1e-7, features.boxMin.lat * 1e-7,
                                          features.boxMax.lon * 1e-7, features.boxMax.lat * 1e-7);
  const auto jobs = static_cast<unsigned>(state.range(0));
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    resetPeakResident();
    const double before = statusMiB("VmRSS");
    state.ResumeTiming();
    mapc::CompiledMap map;
    if (!mapc::compileElevation(context, box, &world, jobs, map, error) ||
        map.elevationTiles.size() != 2) {
      state.SkipWithError("the elevation step failed");
      return;
    }
    state.PauseTiming();
    peak = std::max(peak, statusMiB("VmHWM") - before);
    state.ResumeTiming();
  }
  state.counters["step_peak_MiB"] = peak;
}
BENCHMARK(BM_MonacoElevationStep)
    ->Arg(1)
    ->Arg(static_cast<int64_t>(std::thread::hardware_concurrency()))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

}  // namespace
