// Start-up and shut-down of the whole engine, once: the engine exists once per process
// and cannot start again after finalisation, so this runs a single iteration. It is
// registered after the API log benchmarks (file order), which need the log still on.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"

namespace {

void BM_EngineStartAndStop(benchmark::State& state) {
  char pattern[] = "/tmp/ypk-startup-XXXXXX";
  const std::string folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
  std::filesystem::create_directories(folder + "/data/v1/20150413");
  std::ofstream(folder + "/data/v1/version.txt")
      << "20150413 100 http://127.0.0.1:9/ router 1.0 names 1.0\n";
  std::ofstream(folder + "/style.json") << R"({"version": 1, "layers": []})";
  VXInitParameters parameters;
  parameters.dataPaths[0] = folder + "/data";
  parameters.styleId = 1;
  parameters.styleFolderPath = folder;
  parameters.styleFilePath = folder + "/style.json";
  parameters.mapServerUrl = "http://127.0.0.1:9/vxemaps/versioned/full/";

  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto started = Clock::now();
    const bool usable = VX_Initialize(parameters);
    const auto initialized = Clock::now();
    const bool stopped = VX_Finalize();
    const auto finalized = Clock::now();
    if (!usable || !stopped) {
      state.SkipWithError("the engine did not start and stop");
    }
    state.counters["initialize_ms"] =
        std::chrono::duration<double, std::milli>(initialized - started).count();
    state.counters["finalize_ms"] =
        std::chrono::duration<double, std::milli>(finalized - initialized).count();
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_EngineStartAndStop)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
