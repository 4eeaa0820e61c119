// The flow download path after the network: a synthetic answer of 20,000 segments of one
// tile, decoded, checked, merged into the tile that already holds those 20,000 segments and
// published, against the LZMA decode of the same answer alone. Counters per iteration:
// operator new calls and the bytes they asked for (the decoders' own buffers come from
// malloc and are not counted).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "shared/vxcc/traffic/TrafficTileAnswer.h"
#include "tools/trafficdata/FlowAnswerWriter.h"

namespace {

constexpr int32_t kTile = 4242;
constexpr int32_t kSegments = 20000;

// Both directions of 10,000 segments with seeded speeds and buckets, some cut into up to
// four pieces.
std::vector<TrafficSegmentRecord> tileRecords(uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> speedBand(1, 36);
  std::uniform_int_distribution<int> bucket(1, 4);
  std::uniform_int_distribution<int> splitCount(-4, 3);
  std::vector<TrafficSegmentRecord> records;
  for (int32_t key = 0; key < kSegments; ++key) {
    TrafficSegmentRecord record;
    record.tileId = kTile;
    record.segmentIndex = key >> 1;
    record.direction = static_cast<uint8_t>(key & 1);
    record.speed = static_cast<uint8_t>(4 * speedBand(random) + 2);
    const int splits = std::max(0, splitCount(random));
    for (int s = 1; s <= splits; ++s) {
      record.splits.push_back(static_cast<float>(s) / static_cast<float>(splits + 1));
    }
    for (int piece = 0; piece <= splits; ++piece) {
      record.buckets.push_back(static_cast<uint8_t>(bucket(random)));
    }
    records.push_back(record);
  }
  return records;
}

const std::vector<uint8_t>& answer() {
  static const std::vector<uint8_t> bytes = encodeFlowAnswer(1700, tileRecords(30)).value();
  return bytes;
}

void countAllocations(benchmark::State& state, std::size_t allocations, std::size_t bytes) {
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["allocations"] = static_cast<double>(allocations) / iterations;
  state.counters["allocatedBytes"] = static_cast<double>(bytes) / iterations;
  state.counters["answerBytes"] = static_cast<double>(answer().size());
}

void BM_FlowAnswerLzmaDecode(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = answer();
  const std::size_t allocationsBefore = allocationCount();
  const std::size_t bytesBefore = allocatedBytes();
  for (auto _ : state) {
    MemoryStream payload(kTrafficPayloadInitialBytes);
    benchmark::DoNotOptimize(decodeTrafficTileAnswer(bytes, payload));
  }
  countAllocations(state, allocationCount() - allocationsBefore, allocatedBytes() - bytesBefore);
}
BENCHMARK(BM_FlowAnswerLzmaDecode)->Unit(benchmark::kMicrosecond);

void BM_FlowDownloadPath(benchmark::State& state) {
  TrafficManager manager;
  std::vector<uint32_t> changed;
  manager.mergeFlowRecords(tileRecords(50), changed);
  const std::vector<uint8_t>& bytes = answer();
  const std::size_t allocationsBefore = allocationCount();
  const std::size_t bytesBefore = allocatedBytes();
  for (auto _ : state) {
    std::vector<TrafficSegmentRecord> records;
    int32_t timestamp = 0;
    int32_t header = 0;
    benchmark::DoNotOptimize(parseFlowTileResponse(bytes, records, timestamp, header));
    changed.clear();
    manager.mergeFlowRecords(records, changed);
  }
  countAllocations(state, allocationCount() - allocationsBefore, allocatedBytes() - bytesBefore);
  state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(BM_FlowDownloadPath)->Unit(benchmark::kMicrosecond);

}  // namespace
