// Decoding a 20,000-record traffic segment list written by the tools' writer.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "shared/vxcc/traffic/TrafficSegmentList.h"
#include "tools/trafficdata/TrafficSegmentListWriter.h"

namespace {

std::vector<uint8_t> writeList(int count) {
  // A fixed seed makes the list the same on every run; each record draws 0 to 3 split points at
  // 0.25, 0.5 and 0.75 and gets one bucket more than it has splits.
  std::mt19937 random(5);
  std::uniform_int_distribution<int> splits(0, 3);
  std::vector<TrafficSegmentRecord> records;
  for (int i = 0; i < count; ++i) {
    TrafficSegmentRecord record;
    // This gives 20,000 records over 100 tiles of 200 segments, with speeds running from 2 to 118.
    record.tileId = 1000 + i / 200;
    record.segmentIndex = i % 200;
    record.direction = static_cast<uint8_t>(i & 1);
    record.speed = static_cast<uint8_t>(4 * (i % 30) + 2);
    const int n = splits(random);
    for (int s = 0; s < n; ++s) {
      record.splits.push_back(static_cast<float>(s + 1) / 4.0f);
    }
    record.buckets.assign(static_cast<std::size_t>(n + 1), 2);
    records.push_back(record);
  }
  return encodeTrafficSegmentList(records).value();
}

void BM_DecodeTrafficSegmentList(benchmark::State& state) {
  std::vector<uint8_t> bytes = writeList(20000);
  std::vector<TrafficSegmentRecord> records;
  for (auto _ : state) {
    // A new stream each iteration starts decoding from the first byte again, while the records
    // vector is reused.
    MemoryStream stream(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(decodeTrafficSegmentList(stream, records));
  }
  state.SetItemsProcessed(state.iterations() * 20000);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeTrafficSegmentList)->Unit(benchmark::kMicrosecond);

}  // namespace
