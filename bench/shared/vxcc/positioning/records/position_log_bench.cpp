#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "shared/vxcc/positioning/records/PositionLogStart.h"
#include "shared/vxcc/positioning/sources/Positioner.h"

namespace {

constexpr int kGpxPositions = 10000;

// A fresh folder under the system's temporary folder, removed with its logs.
class LogFolder {
 public:
  LogFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ypk-log-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
  }
  ~LogFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  LogFolder(const LogFolder&) = delete;
  LogFolder& operator=(const LogFolder&) = delete;

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

GpsPosition fixAt(int64_t index) {
  return GpsPosition(43.73 + 1e-6 * static_cast<double>(index % 1000), 7.42, 90.0, 10.0, 5.0,
                     1433161800000000LL + index * 1000000);
}

// Each position is one line, written and flushed under the source's logging lock.
void BM_TextLogLine(benchmark::State& state) {
  LogFolder folder;
  Positioner source;
  if (!startPositionLogger(source, folder / "drive.log")) {
    state.SkipWithError("the log does not open");
    return;
  }
  int64_t index = 0;
  for (auto _ : state) {
    source.logPosition(fixAt(index++));
  }
  source.stopLogging();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextLogLine);

// The stop of a GPX log that holds 10,000 positions writes the whole file.
void BM_GpxLogCloseAfter10000Positions(benchmark::State& state) {
  LogFolder folder;
  Positioner source;
  for (auto _ : state) {
    state.PauseTiming();
    if (!startPositionLogger(source, folder / "drive.gpx")) {
      state.SkipWithError("the log does not open");
      return;
    }
    for (int i = 0; i < kGpxPositions; ++i) {
      source.logPosition(fixAt(i));
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(source.stopLogging());
  }
}
BENCHMARK(BM_GpxLogCloseAfter10000Positions)->Unit(benchmark::kMillisecond);

}  // namespace
