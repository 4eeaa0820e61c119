// Feeds arbitrary bytes to the flow answer parser, as a whole answer (status texts and the
// LZMA container) when the first byte is even and as an already decoded payload when it is
// odd. A parse either succeeds with records whose lists agree in size, or fails with the
// outputs as they were.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "shared/vxcc/traffic/TrafficTileAnswer.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"

namespace {

constexpr int32_t kUntouched = -77;

void check(bool done, const std::vector<TrafficSegmentRecord>& records, int32_t timestamp,
           int32_t header) {
  if (!done) {
    if (records.size() != 1 || records[0].tileId != kUntouched || timestamp != kUntouched ||
        header != kUntouched) {
      std::fprintf(stderr, "a failed parse changed its outputs\n");
      std::abort();
    }
    return;
  }
  for (const TrafficSegmentRecord& record : records) {
    if (record.buckets.size() != record.splits.size() + 1) {
      std::fprintf(stderr, "bucket and split lists disagree\n");
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  std::vector<uint8_t> bytes(data + 1, data + size);
  std::vector<TrafficSegmentRecord> records(1);
  records[0].tileId = kUntouched;
  int32_t timestamp = kUntouched;
  int32_t header = kUntouched;
  if (data[0] % 2 == 0) {
    const int32_t status = parseFlowTileResponse(bytes, records, timestamp, header);
    if (status < kTrafficTileDone || status > kTrafficTileUnchanged) {
      std::fprintf(stderr, "status %d out of range\n", status);
      std::abort();
    }
    check(status == kTrafficTileDone, records, timestamp, header);
  } else {
    MemoryStream payload(bytes.data(), bytes.size());
    check(parseFlowTilePayload(payload, records, timestamp, header), records, timestamp, header);
  }
  return 0;
}
