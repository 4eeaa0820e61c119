/*
 * Encodes traffic segment records as a delta-coded byte list. It starts with a 4-byte count; each
 * record then gets a flag byte, a tile delta when the tile changes, a key delta, a speed band byte
 * and its bucket and split bytes. The running tile and key drive both the order checks and the
 * deltas.
 */
#include "tools/trafficdata/TrafficSegmentListWriter.h"

#include <cmath>

#include "tools/trafficdata/VarintWriter.h"

namespace {

uint8_t bucketToWire(uint8_t bucket) {
  // Buckets go out one higher, so bucket 0 is sent as 1.
  return static_cast<uint8_t>(bucket + 1);
}

uint8_t splitToWire(float fraction) {
  // Scales the fraction to 256ths and clamps it: 0.5 gives 128, and 1.0 would give 256 so it is
  // stored as 255.
  const long position = std::lround(static_cast<double>(fraction) * 256.0);
  return static_cast<uint8_t>(position < 0 ? 0 : (position > 255 ? 255 : position));
}

}  // namespace

std::optional<std::vector<uint8_t>> encodeTrafficSegmentList(
    const std::vector<TrafficSegmentRecord>& records) {
  std::vector<uint8_t> out;
  putLittleEndian(out, records.size(), 4);
  int64_t tile = 0;
  int64_t key = 0;
  bool first = true;
  for (const TrafficSegmentRecord& record : records) {
    if (record.tileId < 0 || record.segmentIndex < 0 || record.splits.size() > 127 ||
        record.buckets.size() != record.splits.size() + 1) {
      return std::nullopt;
    }
    const int64_t recordKey =
        static_cast<int64_t>(record.segmentIndex) << 1 | (record.direction & 1);
    const bool newTile = first || record.tileId != tile;
    // Tiles must not decrease, and keys must not decrease within a tile, so every delta stays
    // non-negative; an equal key passes with delta 0.
    if (record.tileId < tile || (!newTile && recordKey < key)) {
      return std::nullopt;
    }
    // Example: 3 splits on a new tile give flag byte 7.
    out.push_back(static_cast<uint8_t>(record.splits.size() << 1 | (newTile ? 1 : 0)));
    if (newTile) {
      putVarint(out, static_cast<uint64_t>(record.tileId - tile));
      tile = record.tileId;
      // Key deltas restart from 0 in each new tile.
      key = 0;
    }
    putVarint(out, static_cast<uint64_t>(recordKey - key));
    key = recordKey;
    // Speeds 50 to 53 all give (48..51) >> 2 = 12.
    out.push_back(static_cast<uint8_t>(static_cast<uint8_t>(record.speed - 2) >> 2));
    out.push_back(bucketToWire(record.buckets[0]));
    // Bucket i+1 goes out just before split i, after the leading bucket 0.
    for (std::size_t split = 0; split < record.splits.size(); ++split) {
      out.push_back(bucketToWire(record.buckets[split + 1]));
      out.push_back(splitToWire(record.splits[split]));
    }
    first = false;
  }
  return out;
}
