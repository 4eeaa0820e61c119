/*
 * Produces repeatable flow records for one tile in one situation. Every value is drawn from a hash
 * of the situation name, tile, segment index and direction, so reruns give the same records and
 * the two situations differ. recordOf picks pieces and buckets from separate bit fields of that
 * hash and derives the speed from the slowest bucket; segments the situation closes get
 * closedRecordOf instead. storedSpeed and countedBucket read the records back.
 */
#include "tools/mapc/traffic/FlowSituation.h"

#include <algorithm>
#include <utility>

namespace mapc {

namespace {

// Bucket 255 means no data and 0 means closed; segments without a legal speed are taken at 50
// km/h.
constexpr uint8_t kNoData = 255;
constexpr uint8_t kClosed = 0;
constexpr int32_t kDefaultSpeed = 50;
// Fractions of the legal speed the buckets 1 to 4 stand for.
constexpr double kBucketShare[] = {0.0, 0.15, 0.3, 0.55, 0.9};
// Top of the speed clamp; 146 = 2 + 36 × 4 is itself a band centre.
constexpr int32_t kFastestSpeed = 146;

// Scrambles all 64 bits, so neighbouring inputs give unrelated outputs, with fixed constants
// keeping every run identical.
uint64_t mix(uint64_t value) {
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

// 1..4, or 255 for no data: 2 in 16 slowest, 3 slow, 4 moderate, 5 fast, 2 no data.
uint8_t bucketOf(uint64_t bits) {
  static constexpr uint8_t kTable[16] = {1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, kNoData,
                                         kNoData};
  // Only the low four bits choose the bucket.
  return kTable[bits & 15];
}

// The centre of the record's 4 km/h band, as the answer carries it.
uint8_t bandSpeed(double speed) {
  const int32_t whole = std::clamp(static_cast<int32_t>(speed), 2, kFastestSpeed);
  // Bands are 4 km/h wide from 2: 15 km/h gives (13 / 4) × 4 + 2 = 14, and anything below 2
  // becomes 2.
  return static_cast<uint8_t>((whole - 2) / 4 * 4 + 2);
}

TrafficSegmentRecord recordOf(const TrafficRoadSegment& segment, uint8_t direction,
                              uint64_t seed) {
  TrafficSegmentRecord record;
  record.tileId = segment.tileId;
  record.segmentIndex = segment.segmentIndex;
  record.direction = direction;
  // The tile goes in the high half, and the segment index is shifted left by one so the direction
  // bit stays apart.
  const uint64_t bits = mix(seed ^ (static_cast<uint64_t>(segment.tileId) << 32) ^
                            (static_cast<uint64_t>(segment.segmentIndex) << 1) ^ direction);
  // One segment in eight is cut into two to four pieces.
  const int splits = (bits >> 8 & 7) == 0 ? 1 + static_cast<int>((bits >> 12) % 3) : 0;
  record.buckets.push_back(bucketOf(bits >> 4));
  for (int split = 0; split < splits; ++split) {
    // Even spacing plus a jitter of −8 to +7 in 256ths: two cuts give spacing 85 and cuts near
    // 85/256 and 170/256. Each later piece takes its bucket from its own four bits from bit 32
    // upward.
    const int spacing = 256 / (splits + 1);
    const int jitter = static_cast<int>((bits >> (16 + 4 * split)) & 15) - 8;
    record.splits.push_back(static_cast<float>(spacing * (split + 1) + jitter) / 256.0f);
    record.buckets.push_back(bucketOf(bits >> (32 + 4 * split)));
  }
  // Minimum over the pieces: 255 only remains when no piece has data, and then the legal speed is
  // used unchanged.
  uint8_t slowest = kNoData;
  for (const uint8_t bucket : record.buckets) {
    slowest = std::min(slowest, bucket);
  }
  const int32_t legal = segment.legalSpeed > 0 ? segment.legalSpeed : kDefaultSpeed;
  // Legal 50 with slowest bucket 1 gives 50 × 0.15 = 7.5, banded to 6.
  record.speed = bandSpeed(slowest == kNoData ? legal : legal * kBucketShare[slowest]);
  return record;
}

TrafficSegmentRecord closedRecordOf(const TrafficRoadSegment& segment, uint8_t direction) {
  TrafficSegmentRecord record;
  record.tileId = segment.tileId;
  record.segmentIndex = segment.segmentIndex;
  record.direction = direction;
  record.buckets.push_back(kClosed);
  // Lowest band centre; storedSpeed reports 1 for these records anyway.
  record.speed = 2;
  return record;
}

}  // namespace

int32_t flowLevelOf(int32_t roadLevel) {
  return roadLevel <= 2 ? 1 : 3;
}

std::vector<TrafficSegmentRecord> flowRecords(const TrafficRoads& roads, int32_t tileId,
                                              const FlowSituation& situation) {
  // The seed depends only on the name, so situation 'a' yields the same records on every run.
  const uint64_t seed = mix(static_cast<uint64_t>(situation.name));
  std::vector<TrafficSegmentRecord> records;
  for (std::size_t index = 0; index < roads.segments.size(); ++index) {
    const TrafficRoadSegment& segment = roads.segments[index];
    if (segment.tileId != tileId || !segment.carsAllowed) {
      continue;
    }
    // Closures are indices into roads.segments, like `index`, not segment.segmentIndex.
    const bool closed = situation.closed.contains(index);
    for (uint8_t direction = 0; direction < (segment.oneWay ? 1 : 2); ++direction) {
      records.push_back(closed ? closedRecordOf(segment, direction)
                               : recordOf(segment, direction, seed));
    }
  }
  // Every record here shares the tile, so sorting by segment index and then direction gives the
  // list its order.
  std::sort(records.begin(), records.end(), [](const auto& left, const auto& right) {
    return std::pair(left.segmentIndex, left.direction) <
           std::pair(right.segmentIndex, right.direction);
  });
  return records;
}

int32_t storedSpeed(const TrafficSegmentRecord& record) {
  return countedBucket(record) == kClosed ? 1 : record.speed;
}

int32_t countedBucket(const TrafficSegmentRecord& record) {
  // Needs at least one bucket, which both builders above always add; closed (0) sorts below every
  // bucket and no data (255) above them all.
  return *std::min_element(record.buckets.begin(), record.buckets.end());
}

}  // namespace mapc
