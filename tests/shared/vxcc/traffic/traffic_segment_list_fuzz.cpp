// Feeds arbitrary bytes to the traffic segment list decoder: it must either decode
// records whose lists agree in size, or fail with nothing decoded and the cursor
// where it started.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "shared/vxcc/traffic/TrafficSegmentList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  MemoryStream stream(bytes.data(), bytes.size());
  std::vector<TrafficSegmentRecord> records;
  if (decodeTrafficSegmentList(stream, records)) {
    if (records.size() * 4 > size) {
      std::fprintf(stderr, "more records than the bytes can hold\n");
      std::abort();
    }
    for (const TrafficSegmentRecord& record : records) {
      if (record.buckets.size() != record.splits.size() + 1) {
        std::fprintf(stderr, "bucket and split lists disagree\n");
        std::abort();
      }
    }
  } else if (!records.empty() || stream.position() != 0) {
    std::fprintf(stderr, "failed decode left records or moved the cursor\n");
    std::abort();
  }
  return 0;
}
