/*
 * Decodes the segment list of a traffic answer into records; on any failure it clears the records
 * and puts the reader back where it started. The list is a little-endian count followed by
 * delta-coded records. Each record has a flag byte whose bit 0 means a tile delta follows (which
 * also resets the key) and whose upper bits count the splits. Then come a varint key delta, a
 * speed code, the first bucket byte, and a bucket and position byte for each split.
 */
#include "shared/vxcc/traffic/TrafficSegmentList.h"

#include <cstddef>
#include <cstdint>

#include "shared/vxcc/traffic/TrafficAnswerReader.h"

namespace {

// Every record holds at least its flag, key, speed and first bucket byte.
constexpr std::size_t kSmallestRecordBytes = 4;

// A bucket byte is stored plus one, so 0 on the wire means "no data" (255).
uint8_t bucketFromWire(uint8_t wire) {
  // Wire 0 wraps to 255 and wire 1 becomes 0.
  return static_cast<uint8_t>(wire - 1);
}

bool decodeRecords(TrafficAnswerReader& in, std::vector<TrafficSegmentRecord>& records) {
  uint32_t count = 0;
  // A count that could not fit in the remaining bytes is refused before resize allocates; for
  // example, 40 bytes left allow at most 10 records.
  if (!in.uint32LittleEndian(count) || count > in.remaining() / kSmallestRecordBytes) {
    return false;
  }
  records.resize(count);
  uint32_t tile = 0;
  uint32_t key = 0;
  for (TrafficSegmentRecord& record : records) {
    uint8_t flags = 0;
    if (!in.byte(flags)) {
      return false;
    }
    uint64_t delta = 0;
    if ((flags & 1) != 0) {
      if (!in.varint(delta)) {
        return false;
      }
      // The tile and key add up across records; the tile never resets, and a tile delta restarts
      // the key at 0.
      tile += static_cast<uint32_t>(delta);
      key = 0;
    }
    if (!in.varint(delta)) {
      return false;
    }
    key += static_cast<uint32_t>(delta);
    record.tileId = static_cast<int32_t>(tile);
    // The low bit of the key is the direction and the rest is the index: key 9 gives direction 1
    // and segment index 4.
    record.direction = static_cast<uint8_t>(key & 1);
    record.segmentIndex = static_cast<int32_t>(key) >> 1;

    uint8_t speedCode = 0;
    uint8_t firstBucket = 0;
    if (!in.byte(speedCode) || !in.byte(firstBucket)) {
      return false;
    }
    // Example: speed code 10 gives speed 42.
    record.speed = static_cast<uint8_t>(speedCode * 4 + 2);
    // flags >> 1 gives 0 to 127 splits, and each split adds one bucket, so there is always one
    // more bucket than splits.
    const unsigned splitCount = flags >> 1;
    record.buckets.assign(1, bucketFromWire(firstBucket));
    record.splits.clear();
    for (unsigned split = 0; split < splitCount; ++split) {
      uint8_t bucket = 0;
      uint8_t position = 0;
      if (!in.byte(bucket) || !in.byte(position)) {
        return false;
      }
      record.buckets.push_back(bucketFromWire(bucket));
      // The position byte is a fraction of 256: 128 gives 0.5, and 255 gives about 0.996.
      record.splits.push_back(static_cast<float>(position / 256.0));
    }
  }
  return true;
}

}  // namespace

bool decodeTrafficSegmentList(MemoryStream& reader, std::vector<TrafficSegmentRecord>& records) {
  const std::size_t start = reader.position();
  TrafficAnswerReader in(reader);
  if (decodeRecords(in, records)) {
    return true;
  }
  // On failure the caller gets no partial records and the stream is back at its starting position.
  records.clear();
  reader.setPosition(start);
  return false;
}
