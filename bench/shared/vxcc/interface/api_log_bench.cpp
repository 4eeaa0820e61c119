// The API log prologue every flat-interface function runs first, measured on
// VX_GetOnLine: with the "VX_API" module off (a few atomic loads) and on, writing
// each line to a file.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"

namespace {

constexpr int32_t kApiModule = static_cast<int32_t>(EngineLogModule::VX_API);

void BM_GetOnLineApiLogOff(benchmark::State& state) {
  EngineLog::instance().setModuleEnabled(kApiModule, false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VX_GetOnLine());
  }
}
BENCHMARK(BM_GetOnLineApiLogOff);

void BM_GetOnLineApiLogToFile(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "ypk-apilog-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  EngineLog& log = EngineLog::instance();
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setModuleEnabled(kApiModule, true);
  log.setLogFolder(folder, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VX_GetOnLine());
  }
  log.setModuleEnabled(kApiModule, false);
  log.deleteLogFiles(kApiModule);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_GetOnLineApiLogToFile)->Unit(benchmark::kMicrosecond);

}  // namespace
