/*
 * Packs a traffic tile's segment speeds into two flat, growable arrays. One holds 5-byte entries
 * and the other holds split points, stored back to back in entry order, so each entry's points
 * begin where the previous entry's end. loadSegmentSpeeds resets both arrays and refills them from
 * a keyed map through append, turning split fractions into bytes; exportSegmentSpeeds turns them
 * back into a map. Lookups go through a key index built once, on first use, under a once_flag. An
 * append after the index is built swaps in a fresh index, so the next lookup rebuilds it.
 */
#include "shared/vxcc/data/access/TileTrafficInfo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

// An entry counts its split points in one byte, so any points past this many are dropped.
constexpr std::size_t kMostSplitsPerEntry = 255;

// Makes room for `needed` more elements, growing in steps of kGrowth slots and copying what
// the array holds.
template <typename T>
void makeRoom(std::unique_ptr<T[]>& array, int32_t& capacity, int32_t count, std::size_t needed) {
  // Worked in 64 bits so count plus needed cannot overflow int32.
  const int64_t wanted = static_cast<int64_t>(count) + static_cast<int64_t>(needed);
  if (wanted <= capacity) {
    return;
  }
  // Rounds up to whole growth steps; e.g. count 128, capacity 128, needed 1 gives wanted 129,
  // steps (1 + 127) / 128 = 1, and a new capacity of 256.
  const int64_t steps =
      (wanted - capacity + TileTrafficInfo::kGrowth - 1) / TileTrafficInfo::kGrowth;
  const auto grown = static_cast<int32_t>(capacity + steps * TileTrafficInfo::kGrowth);
  auto larger = std::make_unique<T[]>(static_cast<std::size_t>(grown));
  // Only the used elements are copied; the rest of the new array is value-initialised by
  // make_unique.
  std::copy_n(array.get(), count, larger.get());
  array = std::move(larger);
  capacity = grown;
}

// The fraction × 255 truncated, held inside the byte (NaN at the start).
uint8_t positionOf(float fraction) {
  const double scaled = static_cast<double>(fraction) * 255.0;
  // The negated test sends NaN, zero and negatives to 0; e.g. 0.5 gives 127.5 and then 127, while
  // 1.2 gives 306 and is held at 255.
  if (!(scaled > 0.0)) {
    return 0;
  }
  return static_cast<uint8_t>(std::min(scaled, 255.0));
}

uint8_t bucketAt(const std::vector<uint8_t>& buckets, std::size_t index) {
  // A bucket list shorter than the split list gives no data for the missing pieces instead of
  // reading past its end.
  return index < buckets.size() ? buckets[index] : kTrafficBucketNoData;
}

}  // namespace

struct TileTrafficInfo::KeyIndex {
  std::once_flag once;
  // Set inside the once: an index never built needs no replacement when entries are added.
  std::atomic<bool> built{false};
  // Key → (entry index, index of its first split point).
  std::unordered_map<uint16_t, std::pair<int32_t, int32_t>> positions;
};

TileTrafficInfo::TileTrafficInfo(int32_t tileId) : tileId_(tileId) {
  // reset allocates both arrays and the index, so even a fresh object has valid pointers.
  reset();
}

TileTrafficInfo::~TileTrafficInfo() = default;

void TileTrafficInfo::reset() {
  entryCapacity_ = kGrowth;
  splitCapacity_ = kGrowth;
  entryCount_ = 0;
  splitPointCount_ = 0;
  entries_ = std::make_unique<SegmentSpeedEntry[]>(kGrowth);
  splitPoints_ = std::make_unique<SplitPoint[]>(kGrowth);
  // A new index, because a fired once_flag cannot be re-armed.
  keyIndex_ = std::make_unique<KeyIndex>();
}

std::span<const SegmentSpeedEntry> TileTrafficInfo::entries() const {
  return {entries_.get(), static_cast<std::size_t>(entryCount_)};
}

std::span<const SplitPoint> TileTrafficInfo::splitPoints() const {
  return {splitPoints_.get(), static_cast<std::size_t>(splitPointCount_)};
}

void TileTrafficInfo::append(uint16_t key, uint8_t speed, std::span<const SplitPoint> splits,
                             uint8_t lastBucket) {
  const std::span<const SplitPoint> kept =
      splits.first(std::min(splits.size(), kMostSplitsPerEntry));
  // The entry below records kept.size(), so its count always matches the points copied here.
  makeRoom(splitPoints_, splitCapacity_, splitPointCount_, kept.size());
  std::copy(kept.begin(), kept.end(), splitPoints_.get() + splitPointCount_);
  splitPointCount_ += static_cast<int32_t>(kept.size());
  makeRoom(entries_, entryCapacity_, entryCount_, 1);
  entries_[static_cast<std::size_t>(entryCount_++)] =
      SegmentSpeedEntry{key, speed, static_cast<uint8_t>(kept.size()), lastBucket};
  // An unbuilt index will include this entry when it is first built, so only a built one is
  // discarded.
  if (keyIndex_->built.load()) {
    keyIndex_ = std::make_unique<KeyIndex>();
  }
}

void TileTrafficInfo::exportSegmentSpeeds(SegmentSpeeds& speeds) const {
  std::size_t firstPoint = 0;
  for (const SegmentSpeedEntry& entry : entries()) {
    // operator[] creates a missing element; an existing one is appended to, not cleared.
    SegmentTraffic& traffic = speeds[entry.key];
    // firstPoint is the running total of earlier entries' counts, which is where this entry's
    // points begin.
    for (const SplitPoint& point : splitPoints().subspan(firstPoint, entry.splitCount)) {
      // Turns the byte back into a fraction; e.g. 127 / 255 is about 0.498.
      traffic.splits.push_back(static_cast<float>(point.position / 255.0));
      traffic.buckets.push_back(point.bucket);
    }
    traffic.buckets.push_back(entry.lastBucket);
    traffic.speed = entry.speed;
    firstPoint += entry.splitCount;
  }
}

bool TileTrafficInfo::loadSegmentSpeeds(const SegmentSpeeds& speeds) {
  reset();
  std::vector<SplitPoint> points;
  // The map's iteration order becomes the entry order.
  for (const auto& [key, traffic] : speeds) {
    const std::size_t splitCount = std::min(traffic.splits.size(), kMostSplitsPerEntry);
    points.clear();
    for (std::size_t i = 0; i < splitCount; ++i) {
      points.push_back({positionOf(traffic.splits[i]), bucketAt(traffic.buckets, i)});
    }
    // The last bucket is the one right after the kept splits; e.g. with 3 splits it is buckets[3].
    append(static_cast<uint16_t>(key), static_cast<uint8_t>(traffic.speed), points,
           bucketAt(traffic.buckets, splitCount));
  }
  return true;
}

const TileTrafficInfo::KeyIndex& TileTrafficInfo::keyIndex() const {
  // Concurrent first lookups build the index once; the other callers wait until the build
  // finishes.
  std::call_once(keyIndex_->once, [this] {
    int32_t firstPoint = 0;
    int32_t index = 0;
    for (const SegmentSpeedEntry& entry : entries()) {
      const uint16_t key = entry.key;  // packed: copied, never bound by reference
      // try_emplace keeps the first entry of a repeated key, so later entries with that key are
      // never found by lookups.
      keyIndex_->positions.try_emplace(key, index++, firstPoint);
      firstPoint += entry.splitCount;
    }
    keyIndex_->built.store(true);
  });
  return *keyIndex_;
}

void TileTrafficInfo::lookupSegments(std::span<SegmentTrafficQuery> queries) const {
  const KeyIndex& index = keyIndex();
  for (SegmentTrafficQuery& query : queries) {
    // Builds the key the same way it was stored; e.g. segment 5, direction 1 gives 11.
    const auto key = static_cast<uint16_t>(query.segmentIndex << 1 | query.direction);
    const auto found = index.positions.find(key);
    if (found == index.positions.end()) {
      // A query whose key is absent is left exactly as it came in.
      continue;
    }
    const auto [entryIndex, firstPoint] = found->second;
    const SegmentSpeedEntry& entry = entries_[static_cast<std::size_t>(entryIndex)];
    query.found = true;
    query.speed = entry.speed;
    for (const SplitPoint& point :
         splitPoints().subspan(static_cast<std::size_t>(firstPoint), entry.splitCount)) {
      // Splits and buckets are appended to whatever the query already holds.
      query.splits.push_back(static_cast<float>(point.position / 255.0));
      query.buckets.push_back(point.bucket);
    }
    query.buckets.push_back(entry.lastBucket);
  }
}
