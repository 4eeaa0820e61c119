/*
 * Generates files in a temporary folder and serves them from a local standin::Server. One
 * benchmark streams a single large body to a file and reports peak resident memory growth. The
 * other sends 500 small downloads through an OperationQueue, creating a fresh queue each
 * iteration. Both bind the main loop to the benchmark thread and pump it with runUntil until the
 * callbacks have run.
 */
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/http/DownloadOperation.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/OperationQueue.h"
#include "tools/standin/server.h"

namespace {

using namespace std::chrono_literals;

// A folder of files served by a loopback stand-in, removed at the end.
class ServedFolder {
 public:
  ServedFolder() {
    std::random_device random;
    // The random number in the folder name keeps concurrent runs apart. The served and out
    // subfolders are created up front.
    root_ = std::filesystem::temp_directory_path() / ("ypk-http-bench-" + std::to_string(random()));
    std::filesystem::create_directories(root_ / "served");
    std::filesystem::create_directories(root_ / "out");
  }
  ~ServedFolder() { std::filesystem::remove_all(root_); }

  // Writes a 64 KiB pattern block over and over, cutting the last write short. For example, 60 KiB
  // is one write of 61,440 bytes, and 64 MiB is 1,024 full blocks.
  void addFile(const std::string& name, std::size_t size) {
    std::FILE* file = std::fopen((root_ / "served" / name).c_str(), "wb");
    std::string block(1 << 16, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) {
      // Each byte is i * 131 truncated to a char, so the pattern repeats within the block.
      block[i] = static_cast<char>(i * 131);
    }
    for (std::size_t written = 0; written < size; written += block.size()) {
      std::fwrite(block.data(), 1, std::min(block.size(), size - written), file);
    }
    std::fclose(file);
  }

  std::filesystem::path served() const { return root_ / "served"; }
  std::filesystem::path out() const { return root_ / "out"; }

 private:
  std::filesystem::path root_;
};

// ru_maxrss is a high-water mark for the process, reported in kilobytes on Linux, so it never goes
// down.
long peakRssKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One large body streamed to a file: throughput, and how far the peak resident
// memory of the process grows while it arrives (it stays far below the body).
void BM_DownloadLargeBodyToFile(benchmark::State& state) {
  platform::MainLoop::bindToCurrentThread();
  // The argument is in MiB: Arg(64) gives 64 << 20 = 67,108,864 bytes.
  const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
  ServedFolder folder;
  folder.addFile("large.bin", size);
  standin::Server server({.root = folder.served()});
  platform::HttpClient client;
  // Taken after the file is written and the server and client are created, so the growth covers
  // only the downloads.
  const long rssBefore = peakRssKilobytes();
  for (auto _ : state) {
    bool done = false;
    platform::HttpRequest request;
    request.url = server.baseUrl() + "/large.bin";
    // Each iteration overwrites the same output file. The callback ignores errors, so a failed
    // download still ends the iteration.
    client.download(request, folder.out() / "large.bin",
                    [&](const platform::HttpResponse&, const std::optional<platform::HttpError>&) {
                      done = true;
                    });
    platform::MainLoop::runUntil([&] { return done; }, std::chrono::minutes(5));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  // Because the value is a peak, growth from any iteration stays in the difference. Dividing by
  // 1024 turns kilobytes into MB.
  state.counters["peak_rss_growth_MB"] =
      static_cast<double>(peakRssKilobytes() - rssBefore) / 1024.0;
}
BENCHMARK(BM_DownloadLargeBodyToFile)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

// Small images one at a time through a serial operation queue, as an image batch runs.
void BM_SerialImageDownloads(benchmark::State& state) {
  platform::MainLoop::bindToCurrentThread();
  constexpr std::size_t kImageSize = 60 * 1024;
  const int count = static_cast<int>(state.range(0));
  ServedFolder folder;
  folder.addFile("image.jpg", kImageSize);
  standin::Server server({.root = folder.served()});
  platform::HttpClient client;
  for (auto _ : state) {
    // A fresh queue each iteration, so no operations carry over.
    platform::OperationQueue queue("com.yonderpicks.networkqueue", 1);
    int done = 0;
    for (int i = 0; i < count; ++i) {
      platform::HttpRequest request;
      request.url = server.baseUrl() + "/image.jpg";
      // Each operation writes its own file, 0.jpg to 499.jpg for Arg(500).
      queue.add(platform::DownloadOperation::make(
          client, request, folder.out() / (std::to_string(i) + ".jpg"),
          [&](const platform::HttpResponse&, const std::optional<platform::HttpError>&) {
            ++done;
          }));
    }
    // done is incremented by each callback, and the loop is pumped until all count have reported.
    platform::MainLoop::runUntil([&] { return done == count; }, std::chrono::minutes(5));
  }
  state.SetItemsProcessed(state.iterations() * count);
  // Per iteration that is 500 × 61,440 = 30,720,000 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * count * kImageSize));
}
BENCHMARK(BM_SerialImageDownloads)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
