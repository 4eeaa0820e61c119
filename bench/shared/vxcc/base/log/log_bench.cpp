/*
 * Measures the cost of engine log calls in three cases: every output off, an output on with the
 * line's module disabled, and lines appended to files. Each case runs with 1 and 8 threads.
 * Settings live on the shared EngineLog instance, so each benchmark sets the bits it needs, and
 * the module and file benchmarks turn output off again. In the file benchmark only thread 0 sets
 * the folder and cleans up.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "shared/vxcc/base/log/EngineLog.h"

namespace {

// Start values: every output off. The guard must cost a few atomic loads.
void BM_LogDisabledLine(benchmark::State& state) {
  EngineLog::instance().setOutputBits(0);
  int i = 0;
  for (auto _ : state) {
    // The incrementing argument keeps the formatted value changing on every call.
    engineLogError(EngineLogModule::Router, "msg %d", ++i);
  }
}
BENCHMARK(BM_LogDisabledLine)->Threads(1)->Threads(8)->UseRealTime();

// An output is on, but the line's module is not.
void BM_LogDisabledModule(benchmark::State& state) {
  EngineLog::instance().setOutputBits(EngineLog::kAppendToFile);
  EngineLog::instance().setModuleEnabled(static_cast<int32_t>(EngineLogModule::Styler), false);
  int i = 0;
  for (auto _ : state) {
    engineLogError(EngineLogModule::Styler, "msg %d", ++i);
  }
  EngineLog::instance().setOutputBits(0);
}
BENCHMARK(BM_LogDisabledModule)->Threads(1)->Threads(8)->UseRealTime();

const std::string& benchLogFolder() {
  // Named per process under the temp directory, so concurrent runs write separate files.
  static const std::string folder =
      (std::filesystem::temp_directory_path() / ("ypk-log-bench-" + std::to_string(getpid())))
          .string();
  return folder;
}

void BM_LogLinesToFile(benchmark::State& state) {
  EngineLog& log = EngineLog::instance();
  // Only thread 0 sets the folder. The output bits and module flag below are written identically
  // by every thread.
  if (state.thread_index() == 0) {
    log.setLogFolder(benchLogFolder(), 0);
  }
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Router), true);
  int i = 0;
  for (auto _ : state) {
    engineLogError(EngineLogModule::Router, "msg %d", ++i);
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    log.setOutputBits(0);
    // Files are deleted before the folder is removed, still on thread 0 only.
    log.deleteLogFiles(EngineLog::kAllModules);
    std::filesystem::remove_all(benchLogFolder());
  }
}
BENCHMARK(BM_LogLinesToFile)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
