// One offline pass of the recorder over a backlog of 200 cached chunks of about 2 KB of one
// trip: the index read, then compaction, which reads every file, merges neighbours into
// files of at most 32 KiB and rewrites the index.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/BenchFolder.h"
#include "shared/vxcc/fcd/FcdPacket.h"
#include "shared/vxcc/fcd/FcdRecorder.h"

namespace {

constexpr int kCachedFiles = 200;
constexpr std::size_t kFileBytes = 2048;
constexpr const char* kTripId = "2027-01-15T08:00:00+0100#0123456789abcdef0123456789abcdef";

// A cached chunk of about kFileBytes: position lines and a barometer block.
FcdPacket chunkPacket(int chunk) {
  FcdPacket packet;
  char line[128];
  for (int i = 0; packet.fileBytes() < kFileBytes - 400; ++i) {
    std::snprintf(line, sizeof line, "%f|%f|%d|%.03f|%d|%.02f|%d|%.02f\n",
                  43.73 + 0.0001 * (chunk * 32 + i), 7.42, 90, chunk * 180.0 + i, 5, 12.3, 3, 13.9);
    packet.positions += line;
  }
  packet.accelerations = "Barometer data\n";
  while (packet.fileBytes() < kFileBytes - 16) {
    std::snprintf(line, sizeof line, "%.02f|%.03f\n", 1.5, chunk * 180.0);
    packet.accelerations += line;
  }
  return packet;
}

void BM_OfflinePassOverCachedChunks(benchmark::State& state) {
  BenchFolder folder("fcd-cache");
  const std::string cache = folder.path().string() + "/";
  VXFcdInitParams parameters;
  parameters.cachePath = cache;
  parameters.language = "en";
  parameters.serverUrl = "http://127.0.0.1:1/tor";
  int64_t seconds = 1800000000;
  FcdSeams seams{[&seconds] { return seconds * 1000000; }, [](int low, int) { return low; }};

  std::size_t filesLeft = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(folder.path());
    std::filesystem::create_directories(folder.path());
    std::string meta;
    for (int chunk = 0; chunk < kCachedFiles; ++chunk) {
      const std::string name = std::to_string(1700000000 + chunk);
      chunkPacket(chunk).writeToFile(cache + name);
      meta += std::string(kTripId) + "[@/0]" + name + "\n";
    }
    meta += std::string(kTripId) + "[@/1]4\n";
    std::FILE* index = std::fopen((cache + "meta").c_str(), "wb");
    std::fwrite(meta.data(), 1, meta.size(), index);
    std::fclose(index);
    FcdRecorder recorder(parameters, seams);
    state.ResumeTiming();

    recorder.initCache();
    recorder.sendCachedData(kTripId);
    filesLeft = recorder.index().tripFiles.at(kTripId).size();
  }
  state.counters["files_before"] = kCachedFiles;
  state.counters["files_after"] = static_cast<double>(filesLeft);
}

BENCHMARK(BM_OfflinePassOverCachedChunks)->Unit(benchmark::kMillisecond);

}  // namespace
