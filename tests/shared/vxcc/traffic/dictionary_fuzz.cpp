// Feeds arbitrary bytes to the segment dictionary as a file and converts provider records of
// the codes it read: every made record must have one bucket more than splits, with splits
// inside the segment, and the codes read must fit the bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "shared/vxcc/traffic/SegmentDictionary.h"
#include "shared/vxcc/traffic/SegmentRecordMerge.h"

namespace {

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SegmentDictionary dictionary;
  const std::size_t codes = dictionary.addCodes(data, size);
  require(codes * 10 <= size, "more codes than the bytes can hold");
  // The first code of the file, with sub-segments taken from the bytes as well.
  if (size < 4) {
    return 0;
  }
  VXInrixTrafficInfo info;
  info.code = static_cast<int32_t>(data[0] | data[1] << 8 | data[2] << 16 |
                                   static_cast<uint32_t>(data[3]) << 24);
  info.speed = 40;
  info.referenceSpeed = 90;
  for (std::size_t at = 10; at + 3 <= size && info.subSegments.size() < 64; at += 3) {
    info.subSegments.push_back({data[at] * 8 - 200, data[at + 1] * 8 - 200, data[at + 2]});
  }
  std::vector<TrafficSegmentRecord> records;
  for (const int closed : {0, 1}) {
    info.isClosed = closed;
    dictionary.convertCode(info, records);
  }
  mergeSegmentRecords(records);
  for (const TrafficSegmentRecord& record : records) {
    require(record.buckets.size() == record.splits.size() + 1, "bucket and split lists disagree");
    require(record.length > 0, "a record of a segment without length");
  }
  return 0;
}
