#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "shared/vxcc/data/access/SegmentTraffic.h"
#include "shared/vxcc/data/access/SegmentTrafficQuery.h"

// One directional segment of a tile's flow, 5 bytes: its key (segment index << 1 |
// direction), speed in km/h, how many split points of the tile are its own, and the bucket
// of the piece after the last of them (of the whole segment without split points).
#pragma pack(push, 1)
struct SegmentSpeedEntry {
  uint16_t key = 0;
  uint8_t speed = 0;
  uint8_t splitCount = 0;
  uint8_t lastBucket = kTrafficBucketNoData;
};
#pragma pack(pop)
static_assert(sizeof(SegmentSpeedEntry) == 5);

// Where a piece ends (the fraction of the segment × 255, truncated) and its bucket.
struct SplitPoint {
  uint8_t position = 0;
  uint8_t bucket = kTrafficBucketNoData;
};
static_assert(sizeof(SplitPoint) == 2);

// The packed flow of one traffic tile (a road tile), handed out by shared handle. Built
// whole before it is shared and never changed afterwards, except for the key index that the
// first lookup builds, which two threads may ask for at once. The split points of an entry
// follow those of the entries before it.
struct TileTrafficInfo {
 public:
  // Slots both arrays start with and grow by.
  static constexpr int32_t kGrowth = 128;

  explicit TileTrafficInfo(int32_t tileId = 0);
  ~TileTrafficInfo();
  TileTrafficInfo(const TileTrafficInfo&) = delete;
  TileTrafficInfo& operator=(const TileTrafficInfo&) = delete;

  int32_t tileId() const { return tileId_; }
  int32_t entryCapacity() const { return entryCapacity_; }
  int32_t splitCapacity() const { return splitCapacity_; }
  int32_t entryCount() const { return entryCount_; }
  int32_t splitPointCount() const { return splitPointCount_; }
  std::span<const SegmentSpeedEntry> entries() const;
  std::span<const SplitPoint> splitPoints() const;

  // Adds one segment with its split points (at most 255 are kept, the entry counts them in
  // a byte).
  void append(uint16_t key, uint8_t speed, std::span<const SplitPoint> splits, uint8_t lastBucket);

  // Appends every entry, in order, to the element of its key: the split positions / 255, the
  // buckets and then the last bucket; sets the speed.
  void exportSegmentSpeeds(SegmentSpeeds& speeds) const;
  // Replaces the whole content by the map's segments, in the map's order. A position outside
  // 0..1 is held at the nearer end; a bucket the element lacks is no data.
  bool loadSegmentSpeeds(const SegmentSpeeds& speeds);
  // Fills each query whose segment the tile holds.
  void lookupSegments(std::span<SegmentTrafficQuery> queries) const;

 private:
  struct KeyIndex;

  void reset();
  const KeyIndex& keyIndex() const;

  int32_t tileId_ = 0;
  int32_t entryCapacity_ = 0;
  int32_t splitCapacity_ = 0;
  int32_t entryCount_ = 0;
  int32_t splitPointCount_ = 0;
  std::unique_ptr<SegmentSpeedEntry[]> entries_;
  std::unique_ptr<SplitPoint[]> splitPoints_;
  // Replaced, unbuilt, when the content changes after it was built.
  std::unique_ptr<KeyIndex> keyIndex_;
};
