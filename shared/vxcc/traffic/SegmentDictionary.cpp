/*
 * Turns an outside provider's road codes into records on the map's directional segments. addCodes
 * parses dictionary bytes into codes_: each code record is a 10-byte header (code, start trim, end
 * trim, element count) followed by 8 bytes per chain element. loadDictionaryTile feeds it each
 * tile's file once. convertCode looks a provider record up and picks the chain segments its
 * covered stretch overlaps. It walks the sub-segment speed points along the code to lay split
 * pieces on those segments, marks uncovered ends as no data, and finishes each record with a
 * harmonic mean speed in the segment's own direction.
 */
#include "shared/vxcc/traffic/SegmentDictionary.h"

#include <algorithm>
#include <climits>

#include "shared/vxcc/base/streams/ReadWholeFile.h"

namespace {

constexpr std::size_t kCodeHeaderBytes = 10;
constexpr std::size_t kElementBytes = 8;
// Offsets that stand for the code's own start and end rather than a distance.
constexpr int32_t kFromCodeStart = -1;
constexpr int32_t kToCodeEnd = INT_MAX;
constexpr int32_t kClosedSpeed = 255;
// Sub-segment speeds above this, other than the closed speed, are ignored.
constexpr int32_t kFastestSubSegmentSpeed = 89;
// Bucket of a piece the provider record does not cover.
constexpr uint8_t kNoData = 255;
constexpr double kKilometresPerMile = 1.60934;

// Little-endian: bytes[3] is shifted in first and ends up highest, so 01 00 00 00 reads as 1.
int32_t readInt32(const uint8_t* bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = value << 8 | bytes[i];
  }
  return static_cast<int32_t>(value);
}

uint16_t readUint16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

DictionaryChainElement elementOf(const uint8_t* bytes) {
  DictionaryChainElement element;
  element.tileId = readInt32(bytes);
  // The low 15 bits hold the segment index, bit 15 the direction and the upper 16 bits the length;
  // 0x00648005 gives index 5, direction 1 and length 100.
  const int32_t packed = readInt32(bytes + 4);
  element.segmentIndex = packed & 0x7fff;
  element.direction = (packed >> 15) & 1;
  // The upper half is signed: a set top bit gives a negative length.
  element.length = static_cast<int16_t>(static_cast<uint32_t>(packed) >> 16);
  return element;
}

// Where a sub-segment's speed begins or ends along the code, in metres from its start.
struct SpeedPoint {
  int64_t offset = 0;
  bool start = false;
  std::size_t subSegment = 0;
};

// One record being made. Its pieces are laid out in the code's direction while the code is
// walked and turned into the segment's own direction when the record is done.
struct ProducedRecord {
  TrafficSegmentRecord record;
  // Code offset where the segment begins; negative for a first segment reaching back into the
  // start trim.
  int64_t start = 0;
  // Fractions of the length from the end where the code enters the segment.
  std::vector<double> splits;
  std::vector<uint8_t> buckets;
  // Distance from that end at which each speed begins; 0 is none.
  std::vector<std::pair<double, int32_t>> speedChanges;

  // The split lies `metres` from the segment's start in the code's direction, or from its far end
  // when fromStart is false, stored as a fraction: on a 200 m segment, 50 m gives 0.25 from the
  // start and 0.75 from the end. The bucket is that of the piece after the split.
  void addSplit(double metres, bool fromStart, uint8_t bucket) {
    const double x = metres / record.length;
    splits.push_back(fromStart ? x : 1.0 - x);
    buckets.push_back(bucket);
  }

  // Splits are kept in the segment's own direction: a record running against its segment
  // has them mirrored and in reverse order.
  void finish() {
    // Example against the segment: splits {0.25, 0.75} with buckets {a, b, c} become {0.25, 0.75}
    // with {c, b, a}, since reversal and mirroring together keep them ascending.
    const bool along = record.direction == 1;
    if (!along) {
      std::reverse(splits.begin(), splits.end());
      std::reverse(buckets.begin(), buckets.end());
    }
    record.splits.reserve(splits.size());
    for (const double split : splits) {
      record.splits.push_back(static_cast<float>(along ? split : 1.0 - split));
    }
    record.buckets = std::move(buckets);
  }
};

// The length-weighted harmonic mean of the pieces' speeds in whole km/h; pieces without a
// speed do not count, and a record without any counts as 1.
uint8_t averageSpeed(const ProducedRecord& produced) {
  const double length = produced.record.length;
  double metres = 0.0;
  double hours = 0.0;
  const auto& changes = produced.speedChanges;
  // Each change's piece runs to the next change or the record's end, clamped into the record.
  // Length 100 with changes (0, 30) and (50, 60) gives 100 m over 2.5 units of time, a mean of 40,
  // and 40 × 1.60934 truncates to 64.
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const double end = i + 1 < changes.size() ? changes[i + 1].first : length;
    const double piece = std::clamp(end, 0.0, length) - std::clamp(changes[i].first, 0.0, length);
    // Speed 0 marks uncovered pieces, so they add neither distance nor time.
    if (changes[i].second < 1 || piece <= 0.0) {
      continue;
    }
    metres += piece;
    hours += piece / changes[i].second;
  }
  // A mean that is whole in exact arithmetic stays whole despite rounding in the sums.
  constexpr double kWholeTolerance = 1e-9;
  const int64_t mph = hours > 0.0 ? static_cast<int64_t>(metres / hours + kWholeTolerance) : 1;
  if (mph == 0 || mph == 1) {
    return 1;
  }
  // The mean is taken as miles per hour, turned into km/h, capped at 255 and truncated.
  return static_cast<uint8_t>(std::min<double>(mph * kKilometresPerMile, 255.0));
}

}  // namespace

uint8_t providerSpeedBucket(int32_t speed, int32_t referenceSpeed) {
  if (speed == kClosedSpeed) {
    return 0;
  }
  // Without a positive reference there is no ratio to take; the speed counts as fastest.
  if (referenceSpeed <= 0) {
    return 4;
  }
  // 30 against 100 gives 0.3, bucket 2; 70 against 100 gives 0.7, bucket 4.
  const float ratio = static_cast<float>(speed) / static_cast<float>(referenceSpeed);
  if (ratio < 0.19f) {
    return 1;
  }
  if (ratio < 0.34f) {
    return 2;
  }
  return ratio < 0.65f ? 3 : 4;
}

bool SegmentDictionary::loadDictionaryTile(const std::string& path, const TrafficTileEntry& tile) {
  // addCodes appends to the chain of a code read before, so reading a tile twice would double its
  // chains.
  if (isLoaded(tile)) {
    return true;
  }
  std::string bytes;
  if (readRegularFileCapped(path, kMaxFileBytes, bytes) != CappedReadResult::kRead) {
    return false;
  }
  addCodes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // Recorded only after a successful read, so a failed tile is tried again on the next call.
  loadedTiles_.push_back(tile);
  return true;
}

bool SegmentDictionary::isLoaded(const TrafficTileEntry& tile) const {
  return std::any_of(loadedTiles_.begin(), loadedTiles_.end(),
                     [&](const TrafficTileEntry& loaded) { return loaded.sameTile(tile); });
}

std::size_t SegmentDictionary::addCodes(const uint8_t* bytes, std::size_t size) {
  std::size_t read = 0;
  std::size_t at = 0;
  // A trailing remainder shorter than a header is ignored.
  while (size - at >= kCodeHeaderBytes) {
    const uint8_t* header = bytes + at;
    // The count is signed: zero or negative counts add no elements to the code.
    const int16_t count = static_cast<int16_t>(readUint16(header + 8));
    const std::size_t elements = count < 1 ? 0 : static_cast<std::size_t>(count);
    // A record whose elements run past the end stops the reading before anything of it is stored;
    // 26 bytes hold one record of two elements, 25 bytes hold none.
    if (size - at - kCodeHeaderBytes < elements * kElementBytes) {
      break;
    }
    // Creates the code on first sight, otherwise reuses it so the new elements are appended.
    DictionaryCode& code = codes_[readInt32(header)];
    code.startTrim = readUint16(header + 4);
    code.endTrim = readUint16(header + 6);
    at += kCodeHeaderBytes;
    for (std::size_t i = 0; i < elements; ++i, at += kElementBytes) {
      code.chain.push_back(elementOf(bytes + at));
    }
    ++read;
  }
  return read;
}

const DictionaryCode* SegmentDictionary::findCode(int32_t code) const {
  const auto found = codes_.find(code);
  return found != codes_.end() ? &found->second : nullptr;
}

bool SegmentDictionary::convertCode(const VXInrixTrafficInfo& info,
                                    std::vector<TrafficSegmentRecord>& out) const {
  const DictionaryCode* code = findCode(info.code);
  const int64_t startOffset = info.unusedMinusOne;
  const int64_t endOffset = info.unusedMaximum;
  if (code == nullptr || endOffset < startOffset || code->chain.empty()) {
    return false;
  }
  // Offsets count from where the code starts. With start trim 20, lengths 100 and 150 and end trim
  // 30, the segments lie at -20..80 and 80..230 and the code ends at 200.
  int64_t chainEnd = -static_cast<int64_t>(code->startTrim);
  for (const DictionaryChainElement& element : code->chain) {
    chainEnd += element.length;
  }
  const int64_t codeEnd = chainEnd - code->endTrim;
  const int64_t coverStart = startOffset == kFromCodeStart ? 0 : startOffset;
  const int64_t coverEnd = endOffset == kToCodeEnd ? codeEnd : endOffset;

  // The chain segments overlapping the covered stretch; one without a length covers nothing.
  std::vector<ProducedRecord> produced;
  // The offset advances by every element's length, also for elements left out, so later segments
  // keep their place along the code.
  int64_t offset = -static_cast<int64_t>(code->startTrim);
  for (const DictionaryChainElement& element : code->chain) {
    // A segment is kept when it overlaps the half-open covered stretch; one merely touching it is
    // left out.
    if (element.length > 0 && offset < coverEnd && offset + element.length > coverStart) {
      ProducedRecord made;
      made.record.tileId = element.tileId;
      made.record.segmentIndex = element.segmentIndex;
      made.record.length = element.length;
      made.record.usedLength = element.length;
      made.record.direction = element.direction;
      made.start = offset;
      produced.push_back(std::move(made));
    }
    offset += element.length;
  }
  if (produced.empty()) {
    return false;
  }

  const bool closed = info.isClosed != 0;
  // When the whole record is closed, every open sub-segment speed counts as fastest.
  const auto bucketOf = [&](int32_t speed) -> uint8_t {
    if (speed == kClosedSpeed) {
      return 0;
    }
    return closed ? 4 : providerSpeedBucket(speed, info.referenceSpeed);
  };

  std::vector<const VXInrixSubSegment*> kept;
  std::vector<SpeedPoint> points;
  for (const VXInrixSubSegment& sub : info.subSegments) {
    const bool usable =
        (sub.speed >= 1 && sub.speed <= kFastestSubSegmentSpeed) || sub.speed == kClosedSpeed;
    if (!usable || sub.offset2 < coverStart || sub.offset1 > coverEnd) {
      continue;
    }
    // Both ends are clamped into the covered stretch and to the code's end. Points come in the
    // order the provider lists sub-segments, and the walk below only moves forward through
    // records.
    const int64_t begin =
        sub.offset1 > codeEnd ? codeEnd : std::max<int64_t>(sub.offset1, coverStart);
    const int64_t end = sub.offset2 > codeEnd ? codeEnd : std::min<int64_t>(sub.offset2, coverEnd);
    points.push_back({begin, true, kept.size()});
    points.push_back({end, false, kept.size()});
    kept.push_back(&sub);
  }

  // In the example above with cover from 0, the first segment begins 20 m before it. That gives a
  // no-data split at 20/100 = 0.2, 80 m used, and a speed change of 0 so the gap does not count in
  // the mean.
  const int64_t leadingGap = coverStart - produced.front().start;
  if (leadingGap > 0) {
    // This precedes beginRecord below, so the no-data bucket becomes the first piece and the
    // covered speed follows the split.
    produced.front().addSplit(static_cast<double>(leadingGap), true, kNoData);
    produced.front().record.usedLength -= static_cast<int32_t>(leadingGap);
    produced.front().speedChanges.emplace_back(0.0, 0);
  }

  // bucket and speed carry the speed in force as the walk goes on, so a record begun later starts
  // with the piece running when the previous one ended.
  const int32_t baseSpeed = closed ? kClosedSpeed : info.speed;
  const uint8_t baseBucket = baseSpeed == kClosedSpeed ? 0 : bucketOf(baseSpeed);
  uint8_t bucket = baseBucket;
  int32_t speed = baseSpeed;
  std::size_t current = 0;
  const auto beginRecord = [&](ProducedRecord& record) {
    record.buckets.push_back(bucket);
    // Only the first record can already hold a change (the leading gap's); its covered speed then
    // starts at the gap's end.
    const double from = record.speedChanges.empty() ? 0.0 : static_cast<double>(leadingGap);
    record.speedChanges.emplace_back(from, speed);
  };
  beginRecord(produced.front());
  for (const SpeedPoint& point : points) {
    // A point exactly on a boundary stays with the earlier record; records no point falls in are
    // begun with the running speed.
    while (current + 1 < produced.size() &&
           point.offset > produced[current].start + produced[current].record.length) {
      beginRecord(produced[++current]);
    }
    ProducedRecord& record = produced[current];
    const double along = std::clamp<double>(static_cast<double>(point.offset - record.start), 0.0,
                                            record.record.length);
    const VXInrixSubSegment& sub = *kept[point.subSegment];
    if (point.start) {
      // When the previous kept sub-segment ends exactly where this one begins, its end point
      // already laid this speed, so no second split is made.
      const bool continuesPrevious =
          point.subSegment > 0 && kept[point.subSegment - 1]->offset2 == sub.offset1;
      if (!continuesPrevious) {
        bucket = bucketOf(sub.speed);
        speed = sub.speed;
        record.addSplit(along, true, bucket);
        record.speedChanges.emplace_back(along, speed);
      }
      continue;
    }
    // Nothing follows the code's end, so no piece starts there.
    if (point.offset == codeEnd) {
      continue;
    }
    // An adjoining next sub-segment takes over, otherwise the base speed resumes. Base speed 50
    // and a speed-20 sub-segment over 20..60 m of a 200 m segment give splits 0.1 and 0.3 with
    // buckets base, that of 20, base.
    const bool nextStartsHere =
        point.subSegment + 1 < kept.size() && kept[point.subSegment + 1]->offset1 == sub.offset2;
    bucket = nextStartsHere ? bucketOf(kept[point.subSegment + 1]->speed) : baseBucket;
    speed = nextStartsHere ? kept[point.subSegment + 1]->speed : baseSpeed;
    record.addSplit(along, true, bucket);
    record.speedChanges.emplace_back(along, speed);
  }
  while (current + 1 < produced.size()) {
    beginRecord(produced[++current]);
  }

  ProducedRecord& last = produced.back();
  // In the example with cover ending at 200, the last segment runs to 230. That gives a no-data
  // split at 1 − 30/150 = 0.8, 120 m used and a speed change of 0 from 120 m on.
  const int64_t trailingGap = last.start + last.record.length - coverEnd;
  if (trailingGap > 0) {
    last.addSplit(static_cast<double>(trailingGap), false, kNoData);
    last.record.usedLength -= static_cast<int32_t>(trailingGap);
    last.speedChanges.emplace_back(static_cast<double>(last.record.length - trailingGap), 0);
  }

  for (ProducedRecord& made : produced) {
    // A closed record's speed is left as the record was made.
    if (!closed) {
      made.record.speed = averageSpeed(made);
    }
    made.finish();
    out.push_back(std::move(made.record));
  }
  return true;
}
