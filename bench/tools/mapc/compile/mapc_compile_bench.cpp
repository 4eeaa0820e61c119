// mapc compile on the Monaco extract, on one thread and on all, beside two references
// measured in the same run: reading the extract with libosmium alone, with no output (the
// floor), and Debian's planetsplitter preparing the same file for routing (skipped when it
// is not installed). Every run is a child process: the reported time is its wall time, and
// its CPU time ("cpu_s") and peak resident memory ("peak_MiB") are its own. "ms_per_MB" is
// the median wall time per megabyte of input; "x_floor" and "x_planetsplitter" divide the
// median wall time by that of the floor on as many threads and of planetsplitter.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <osmium/io/pbf_input.hpp>
#include <osmium/thread/pool.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

std::string monacoExtract() {
  const char* shared = std::getenv("YPK_SHARED_DIR");
  return shared != nullptr ? std::string(shared) + "/data/osm/monaco.osm.pbf" : MONACO_EXTRACT;
}

double inputMegabytes() {
  std::error_code code;
  const auto bytes = fs::file_size(monacoExtract(), code);
  return code ? 0 : static_cast<double>(bytes) / 1e6;
}

// A fresh folder for one benchmark's output, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() : path_(fs::temp_directory_path() / ("bench_mapc_" + std::to_string(getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Median wall times of the references, by thread count (0: all), for the ratios.
std::map<int64_t, double>& floorSeconds() {
  static std::map<int64_t, double> seconds;
  return seconds;
}
double& planetsplitterSeconds() {
  static double seconds = 0;
  return seconds;
}

// Times `run` once per iteration and reports the counters every benchmark here shares;
// answers the median wall time, or 0 after a failed run.
double measure(benchmark::State& state, const std::function<ChildRun()>& run) {
  const double megabytes = inputMegabytes();
  if (megabytes == 0) {
    state.SkipWithError("the Monaco extract is missing");
    return 0;
  }
  std::vector<double> walls;
  double cpu = 0;
  double peak = 0;
  for (auto _ : state) {
    const ChildRun result = run();
    if (!result.ok) {
      state.SkipWithError("the run failed");
      return 0;
    }
    state.SetIterationTime(result.wallSeconds);
    walls.push_back(result.wallSeconds);
    cpu += result.cpuSeconds;
    peak = std::max(peak, result.peakMiB);
  }
  const double wall = median(walls);
  state.counters["cpu_s"] = cpu / static_cast<double>(walls.size());
  state.counters["peak_MiB"] = peak;
  state.counters["ms_per_MB"] = wall * 1000 / megabytes;
  state.SetBytesProcessed(static_cast<int64_t>(megabytes * 1e6) * state.iterations());
  return wall;
}

void BM_PlainReadFloor(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const double wall = measure(state, [threads] {
    return runChild([threads] {
      osmium::thread::Pool pool(threads);
      osmium::io::Reader reader(monacoExtract(), pool, osmium::io::read_meta::no);
      size_t objects = 0;
      while (osmium::memory::Buffer buffer = reader.read()) {
        objects += static_cast<size_t>(std::distance(buffer.begin(), buffer.end()));
      }
      reader.close();
      return objects > 0 ? 0 : 1;
    });
  });
  floorSeconds()[threads] = wall;
}

void BM_Planetsplitter(benchmark::State& state) {
  const std::string program = findOnPath("planetsplitter");
  if (program.empty()) {
    state.SkipWithError("planetsplitter is not installed (Debian package routino)");
    return;
  }
  const ScratchFolder scratch;
  planetsplitterSeconds() = measure(state, [&] {
    return runProgram({program, "--dir=" + scratch.path().string(),
                       "--tmpdir=" + scratch.path().string(), monacoExtract()});
  });
}

void BM_MapcCompile(benchmark::State& state) {
  const int64_t jobs = state.range(0);
  const ScratchFolder scratch;
  int run = 0;
  const double wall = measure(state, [&] {
    // A fresh output folder each time, so no run replaces an earlier one; jobs 0 leaves
    // mapc its default of one thread per core.
    std::vector<std::string> arguments = {
        MAPC_PATH,       "compile",  "--input",
        monacoExtract(), "--output", (scratch.path() / std::to_string(run++)).string()};
    if (jobs != 0) {
      arguments.insert(arguments.end(), {"--jobs", std::to_string(jobs)});
    }
    return runProgram(arguments);
  });
  if (wall == 0) {
    return;
  }
  if (const auto floor = floorSeconds().find(jobs);
      floor != floorSeconds().end() && floor->second > 0) {
    state.counters["x_floor"] = wall / floor->second;
  }
  if (planetsplitterSeconds() > 0) {
    state.counters["x_planetsplitter"] = wall / planetsplitterSeconds();
  }
}

// The references run first, so the compile benchmarks can divide by their times. Each
// benchmark repeats a fixed number of runs, since one run takes about a second.
BENCHMARK(BM_PlainReadFloor)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Planetsplitter)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapcCompile)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
