/*
 * Compares two ways of writing 16 MiB in 1 KiB pieces: consume calls on a MemoryStream that starts
 * at 64 KiB and grows, and plain memcpy into a buffer already large enough. The growth benchmark
 * also reports how often the stream's capacity changed, counted in the last iteration, as the
 * reallocations counter.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "shared/vxcc/base/streams/MemoryStream.h"

namespace {

constexpr size_t kChunk = 1024;
constexpr size_t kTotal = 16 * 1024 * 1024;

// 1 KiB writes into a 64 KiB stream until it holds 16 MiB.
void BM_MemoryStreamGrowth(benchmark::State& state) {
  std::vector<uint8_t> chunk(kChunk, 0x5a);
  size_t reallocations = 0;
  for (auto _ : state) {
    MemoryStream stream(65536);
    size_t capacity = stream.capacity();
    // Reset in each iteration, so the counter reflects a single 16 MiB run.
    reallocations = 0;
    for (size_t written = 0; written < kTotal; written += kChunk) {
      stream.consume(chunk.data(), chunk.size());
      // Each change in reported capacity counts as one reallocation.
      if (stream.capacity() != capacity) {
        capacity = stream.capacity();
        ++reallocations;
      }
    }
    benchmark::DoNotOptimize(stream.start());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
  state.counters["reallocations"] = static_cast<double>(reallocations);
}
BENCHMARK(BM_MemoryStreamGrowth)->Unit(benchmark::kMillisecond);

// The same bytes with memcpy into storage that is already large enough.
void BM_MemcpySameBytes(benchmark::State& state) {
  std::vector<uint8_t> chunk(kChunk, 0x5a);
  std::vector<uint8_t> target(kTotal);
  for (auto _ : state) {
    for (size_t written = 0; written < kTotal; written += kChunk) {
      memcpy(target.data() + written, chunk.data(), kChunk);
    }
    benchmark::DoNotOptimize(target.data());
    // Makes the compiler treat the copied bytes as observed, so the copies are not dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
