/*
 * Times copying a 64 MiB file with copyFile and with copyFileViaTemp, against a plain read/write
 * loop. It also times, as a pair, a whole-file load through FileOrMemoryReader against fread, for
 * 1 MiB and 64 MiB. All of them read from one set of files that BenchFiles writes under the system
 * temp folder on first use. Each copy benchmark overwrites the same target path.
 */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/PairedRatio.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/streams/FileOrMemoryReader.h"

namespace {

constexpr size_t kFileSize = 64 * 1024 * 1024;
constexpr size_t kSmallFileSize = 1024 * 1024;

// One 64 MiB and one 1 MiB source file for the whole run, removed at exit.
class BenchFiles {
 public:
  // The folder name includes the process id, so two runs at the same time don't share files.
  BenchFiles()
      : folder_((std::filesystem::temp_directory_path() /
                 ("ypk-files-bench-" + std::to_string(getpid())))
                    .string()) {
    // Writes the 64,108,864-byte pattern to source. The first 1,048,576 bytes of the same pattern
    // go to small.
    std::filesystem::create_directories(folder_);
    std::vector<char> bytes(kFileSize);
    for (size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<char>(i * 131 + (i >> 12));
    }
    writeFile(source(), bytes.data(), bytes.size());
    writeFile(small(), bytes.data(), kSmallFileSize);
  }
  // Runs at program exit, because the only instance is a function-local static.
  ~BenchFiles() { std::filesystem::remove_all(folder_); }
  std::string source() const { return folder_ + "/source"; }
  std::string small() const { return folder_ + "/small"; }
  std::string target() const { return folder_ + "/target"; }

 private:
  std::string folder_;
};

const BenchFiles& files() {
  // Built on the first call, and shared by every benchmark after that.
  static const BenchFiles instance;
  return instance;
}

void BM_CopyFile(benchmark::State& state) {
  files();  // the source is written before timing starts
  for (auto _ : state) {
    benchmark::DoNotOptimize(copyFile(files().source(), files().target()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond);

void BM_CopyFileViaTemp(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(copyFileViaTemp(files().source(), files().target()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_CopyFileViaTemp)->Unit(benchmark::kMillisecond);

// The baseline: a plain 64 KiB read-write loop over the same file.
void BM_PlainReadWriteLoop(benchmark::State& state) {
  std::vector<char> buffer(65536);
  for (auto _ : state) {
    const int in = open(files().source().c_str(), O_RDONLY);
    // O_TRUNC empties the target each round, so every round writes the full 64 MiB again.
    const int out = open(files().target().c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0666);
    ssize_t count = 0;
    // read returns 0 at the end of the file and -1 on error, and either one ends the loop.
    while ((count = read(in, buffer.data(), buffer.size())) > 0) {
      benchmark::DoNotOptimize(write(out, buffer.data(), static_cast<size_t>(count)));
    }
    close(in);
    close(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_PlainReadWriteLoop)->Unit(benchmark::kMillisecond);

// A whole-file load through the reader against fread of the same file into a buffer that is
// ready (allocated and touched) before timing: 1 MiB and 64 MiB.
void BM_WholeFileLoadAgainstFread(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  // range(0) is the size and picks the file: 64 MiB reads source, and anything else reads small.
  const std::string path = size == kFileSize ? files().source() : files().small();
  // Filled with 1s, so its pages are touched before any timing and fread pays no first-touch cost.
  std::vector<char> ready(size, 1);
  measurePair(
      state,
      [&] {
        // Succeeds only if the reader holds the file in memory at exactly the expected size.
        FileOrMemoryReader reader(path.c_str(), false);
        return reader.memory() != nullptr && reader.memory()->size() == size;
      },
      [&] {
        FILE* file = fopen(path.c_str(), "rb");
        if (file == nullptr) {
          return false;
        }
        const size_t got = fread(ready.data(), 1, size, file);
        fclose(file);
        benchmark::DoNotOptimize(ready.data());
        return got == size;
      });
  // Both factors are widened to 64 bits before multiplying, so a large number of iterations times
  // 64 MiB can't overflow in size_t arithmetic on narrow platforms.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_WholeFileLoadAgainstFread)
    ->Arg(kSmallFileSize)
    ->Arg(kFileSize)
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

}  // namespace
