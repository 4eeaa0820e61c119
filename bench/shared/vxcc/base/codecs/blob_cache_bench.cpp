/*
 * Measures inserting a front-coded name blob into KeyedBlobCache, and reading fields back from a
 * cache that is filled once and then shared by 1, 4 or 8 threads. The blob is built from committed
 * seed files, so both benchmarks decode real street names. The insert benchmark also walks every
 * field of the last inserted key after timing, to report a decoded-bytes rate next to the insert
 * rate.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shared/vxcc/base/codecs/KeyedBlobCache.h"

namespace {

constexpr std::size_t kBlobSize = 64 * 1024;

// About 64 KiB of Monaco street names, front-coded: the committed fuzz seeds
// (blobs of real names written by the map compiler's writer) repeated.
// Each seed starts with a full string, so their concatenation is a valid blob.
std::string monacoNamesBlob() {
  // The path is relative to this source file, so the seeds are found wherever the tree is checked
  // out. A missing seed file adds no bytes.
  const std::filesystem::path corpus = std::filesystem::path(__FILE__).parent_path() /
                                       "../../../../../tests/fuzz/corpus/keyed_blob_cache";
  std::string seeds;
  for (const char* name :
       {"monaco_avenues", "monaco_boulevards", "monaco_rues", "monaco_accented"}) {
    std::ifstream file(corpus / name, std::ios::binary);
    seeds.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::string blob;
  // Appends whole copies of the concatenated seeds while they still fit in 64 KiB. For example,
  // 10,000 seed bytes give six copies, or 60,000 bytes, because a seventh would reach 70,000.
  // Empty seeds give an empty blob, and the benchmark skips on that.
  while (!seeds.empty() && blob.size() + seeds.size() <= kBlobSize) {
    blob += seeds;
  }
  return blob;
}

void BM_BlobCacheInsert(benchmark::State& state) {
  std::string bytes = monacoNamesBlob();
  if (bytes.empty()) {
    state.SkipWithError("the Monaco seed blobs are missing");
    return;
  }
  KeyedBlobCache cache;
  std::int32_t key = 0;
  for (auto _ : state) {
    MemoryStream blob(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
    // key grows every round, so each insert uses a new key.
    benchmark::DoNotOptimize(cache.insert(blob, key++));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  std::size_t decoded = 0;
  std::string field;
  // Reads fields 1, 2, … of the last key until getField fails, and counts each field's length plus
  // one.
  for (std::int32_t number = 1; cache.getField(number, field, key - 1); ++number) {
    decoded += field.size() + 1;
  }
  // kIsRate divides the decoded bytes of one blob times the rounds by the elapsed time.
  state.counters["decoded_bytes_per_second"] =
      benchmark::Counter(static_cast<double>(decoded) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlobCacheInsert)->Unit(benchmark::kMicrosecond);

KeyedBlobCache& filledCache() {
  static KeyedBlobCache cache;
  // Function-local static initialisation runs this filling lambda once, even when several
  // benchmark threads arrive together. Every key from 0 to kSlotCount − 1 holds the same blob.
  static const bool filled = [] {
    std::string bytes = monacoNamesBlob();
    for (std::int32_t key = 0; key < KeyedBlobCache::kSlotCount; ++key) {
      MemoryStream blob(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
      cache.insert(blob, key);
    }
    return true;
  }();
  (void)filled;
  return cache;
}

void BM_BlobCacheGetField(benchmark::State& state) {
  KeyedBlobCache& cache = filledCache();
  std::string field;
  // Each thread starts at a different field number, so the threads don't request the same field in
  // lockstep.
  std::int32_t number = 1 + static_cast<std::int32_t>(state.thread_index());
  for (auto _ : state) {
    if (!cache.getField(number, field, number % KeyedBlobCache::kSlotCount)) {
      state.SkipWithError("a field went missing");
      break;
    }
    // Cycles the field numbers through 1 to 200, so 199 becomes 200 and 200 becomes 1. The key is
    // the number modulo kSlotCount.
    number = number % 200 + 1;
  }
}
BENCHMARK(BM_BlobCacheGetField)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

}  // namespace
