/*
 * Merges the records several sources made for one directional segment and tidies their split
 * pieces. mergeSegmentRecords sorts records by tile and segment and hands each run of one segment
 * to joinRun. joinRun returns a whole-segment record if there is one, or joins the pieces with
 * joinInto; the result is then normalised. normaliseSegmentRecord repeats normalisePass until no
 * needless split is left. Throughout, buckets holds one entry more than splits.
 */
#include "shared/vxcc/traffic/SegmentRecordMerge.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

constexpr uint8_t kNoData = 255;
constexpr float kLeadingEdge = 0.004f;
constexpr float kTrailingEdge = 0.996f;
constexpr float kShortestPiece = 0.01f;

int64_t segmentOrder(const TrafficSegmentRecord& record) {
  // Both directions of a segment sort next to each other; index 5, direction 1 gives 11.
  return static_cast<int64_t>(record.segmentIndex) * 2 + record.direction;
}

bool sameSegment(const TrafficSegmentRecord& a, const TrafficSegmentRecord& b) {
  return a.tileId == b.tileId && segmentOrder(a) == segmentOrder(b);
}

bool needsNormalising(const TrafficSegmentRecord& record) {
  for (std::size_t i = 0; i + 1 < record.buckets.size(); ++i) {
    if (record.buckets[i] == record.buckets[i + 1]) {
      return true;
    }
  }
  for (std::size_t i = 0; i + 1 < record.splits.size(); ++i) {
    if (record.splits[i + 1] - record.splits[i] <= kShortestPiece) {
      return true;
    }
  }
  return false;
}

// One pass of each step, every step in a single sweep over the lists.
void normalisePass(std::vector<float>& splits, std::vector<uint8_t>& buckets) {
  // Dropping a leading split drops the piece before it: splits {0.002, 0.5} with buckets {a, b, c}
  // become {0.5} with {b, c}.
  std::size_t leading = 0;
  while (leading < splits.size() && splits[leading] < kLeadingEdge) {
    ++leading;
  }
  splits.erase(splits.begin(), splits.begin() + static_cast<std::ptrdiff_t>(leading));
  buckets.erase(buckets.begin(), buckets.begin() + static_cast<std::ptrdiff_t>(leading));
  while (!splits.empty() && splits.back() > kTrailingEdge) {
    splits.pop_back();
    buckets.pop_back();
  }

  std::vector<float> keptSplits;
  // The trimming removes splits and buckets in pairs, so buckets still holds one entry more than
  // splits and front() has an entry.
  std::vector<uint8_t> keptBuckets{buckets.front()};
  // A split stays only when the pieces on both sides of it differ.
  for (std::size_t i = 0; i < splits.size(); ++i) {
    if (buckets[i + 1] != keptBuckets.back()) {
      keptSplits.push_back(splits[i]);
      keptBuckets.push_back(buckets[i + 1]);
    }
  }

  splits.clear();
  buckets.assign(1, keptBuckets.front());
  for (std::size_t i = 0; i < keptSplits.size(); ++i) {
    // Kept splits {0.3, 0.305} with buckets {a, b, c} end as {0.3} with {a, c}.
    if (!splits.empty() && keptSplits[i] - splits.back() <= kShortestPiece) {
      // The short piece ending here goes; the piece after it starts at the split before.
      buckets.back() = keptBuckets[i + 1];
      continue;
    }
    splits.push_back(keptSplits[i]);
    buckets.push_back(keptBuckets[i + 1]);
  }
}

void joinInto(TrafficSegmentRecord& joined, const TrafficSegmentRecord& next) {
  // Splits {0.5} with buckets {2, no data}, joined by {0.5, 0.8} with {no data, 3, no data}, give
  // {0.5, 0.8} with {2, 3, no data}: the next record's first split goes and its covered part
  // starts at the joined record's last split.
  const bool joinsAtEnd = !joined.buckets.empty() && joined.buckets.back() == kNoData &&
                          !next.buckets.empty() && next.buckets.front() == kNoData;
  if (joinsAtEnd) {
    joined.buckets.pop_back();
    if (!next.splits.empty()) {
      joined.splits.insert(joined.splits.end(), next.splits.begin() + 1, next.splits.end());
    }
    joined.buckets.insert(joined.buckets.end(), next.buckets.begin() + 1, next.buckets.end());
    return;
  }
  const bool joinsAtStart = !joined.buckets.empty() && joined.buckets.front() == kNoData &&
                            !next.buckets.empty() && next.buckets.back() == kNoData;
  // Records that meet neither way add no pieces, though joinRun still counts their length and
  // speed.
  if (!joinsAtStart) {
    return;
  }
  // When the two meet within 0.01, the joined record's leading no-data piece goes and the next
  // record's pieces lead straight into it; otherwise the no-data gap between them stays.
  if (!joined.splits.empty() && !next.splits.empty() &&
      std::fabs(joined.splits.front() - next.splits.back()) <= kShortestPiece) {
    joined.splits.erase(joined.splits.begin());
    joined.buckets.erase(joined.buckets.begin());
  }
  joined.splits.insert(joined.splits.begin(), next.splits.begin(), next.splits.end());
  joined.buckets.insert(joined.buckets.begin(), next.buckets.begin(), next.buckets.end() - 1);
}

TrafficSegmentRecord joinRun(std::vector<TrafficSegmentRecord>::iterator begin,
                             std::vector<TrafficSegmentRecord>::iterator end) {
  // A record without splits covers the segment whole and wins over the rest.
  const auto whole = std::find_if(
      begin, end, [](const TrafficSegmentRecord& record) { return record.splits.empty(); });
  if (whole != end) {
    return std::move(*whole);
  }
  if (end - begin == 1) {
    return std::move(*begin);
  }
  // Every record left here has splits, so front() has an entry.
  std::stable_sort(begin, end, [](const TrafficSegmentRecord& a, const TrafficSegmentRecord& b) {
    return a.splits.front() < b.splits.front();
  });
  TrafficSegmentRecord joined = *begin;
  int64_t total = std::max(joined.usedLength, 0);
  int64_t weighted = total * joined.speed;
  for (auto next = begin + 1; next != end; ++next) {
    // Each later record counts only up to the length not yet used. Length 200, 80 m at 40, then
    // 150 m at 60 counted as 120 m, give (3200 + 7200) / 200 = 52.
    const int64_t used =
        std::clamp<int64_t>(next->usedLength, 0, std::max<int64_t>(joined.length - total, 0));
    total += used;
    weighted += used * next->speed;
    joinInto(joined, *next);
  }
  joined.usedLength = static_cast<int32_t>(total);
  if (total > 0) {
    joined.speed = static_cast<uint8_t>(weighted / total);
  }
  return joined;
}

}  // namespace

void normaliseSegmentRecord(TrafficSegmentRecord& record) {
  // Records whose counts do not match are left untouched.
  if (record.buckets.size() != record.splits.size() + 1) {
    return;
  }
  // A pass can make neighbours equal again, as a, b, a after b's short piece goes, so passes
  // repeat; one that removes no split ends the loop.
  while (needsNormalising(record)) {
    const std::size_t before = record.splits.size();
    normalisePass(record.splits, record.buckets);
    if (record.splits.size() == before) {
      break;
    }
  }
}

void mergeSegmentRecords(std::vector<TrafficSegmentRecord>& records) {
  // Stable, so the records of one segment keep the order they came in.
  std::stable_sort(records.begin(), records.end(),
                   [](const TrafficSegmentRecord& a, const TrafficSegmentRecord& b) {
                     if (a.tileId != b.tileId) {
                       return a.tileId < b.tileId;
                     }
                     return segmentOrder(a) < segmentOrder(b);
                   });
  std::vector<TrafficSegmentRecord> merged;
  for (auto begin = records.begin(); begin != records.end();) {
    auto end = begin + 1;
    while (end != records.end() && sameSegment(*begin, *end)) {
      ++end;
    }
    merged.push_back(joinRun(begin, end));
    normaliseSegmentRecord(merged.back());
    begin = end;
  }
  records = std::move(merged);
}
