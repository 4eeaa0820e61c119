/*
 * Parses angle configuration entries and tells which direction or special interval a turn angle
 * falls in. Every lookup walks the entries from the last, so where two entries overlap or share a
 * direction, the later one decides. directionForAngle skips the T-street, fork and ignore entries,
 * which only their own tests read.
 */
#include "shared/vxcc/advice/config/AngleIntervals.h"

#include <cstdlib>

#include "shared/vxcc/advice/config/AdviceDirection.h"
#include "shared/vxcc/base/text/DecimalNumber.h"

namespace {

const AngleInterval* lastOfDirection(const std::vector<AngleInterval>& intervals,
                                     int32_t direction) {
  for (auto it = intervals.rbegin(); it != intervals.rend(); ++it) {
    if (it->direction == direction) {
      return &*it;
    }
  }
  return nullptr;
}

bool isSpecialInterval(int32_t direction) {
  return direction == kDirectionTStreet || direction == kDirectionBifurcation ||
         direction == kDirectionIgnore;
}

}  // namespace

std::optional<AngleInterval> angleIntervalFromPair(std::string_view key, std::string_view value) {
  const int32_t direction = directionFromName(key);
  if (direction == kDirectionNone) {
    return std::nullopt;
  }
  AngleInterval interval;
  interval.direction = direction;
  const std::size_t bar = value.rfind('|');
  if (bar == std::string_view::npos) {
    interval.upper = parseLeadingInteger(value);
    interval.lower = interval.upper;
    return interval;
  }
  // For "10|20|30" the last '|' is at 5 and the one before it at 2, so the lower angle is 20 and
  // the upper 30.
  const std::size_t previous = bar == 0 ? std::string_view::npos : value.rfind('|', bar - 1);
  const std::size_t lowerStart = previous == std::string_view::npos ? 0 : previous + 1;
  interval.lower = parseLeadingInteger(value.substr(lowerStart, bar - lowerStart));
  const std::string_view upper = value.substr(bar + 1);
  interval.upper = upper.empty() ? interval.lower : parseLeadingInteger(upper);
  return interval;
}

int32_t directionForAngle(const std::vector<AngleInterval>& intervals, int32_t angle) {
  for (auto it = intervals.rbegin(); it != intervals.rend(); ++it) {
    if (isSpecialInterval(it->direction)) {
      continue;
    }
    // With a U-turn interval of -170|170, the angles 175 and -170 match and 0 does not.
    const bool matches = it->direction == kDirectionUTurn
                             ? angle <= it->lower || angle >= it->upper
                             : angle >= it->lower && angle <= it->upper;
    if (matches) {
      return it->direction;
    }
  }
  return kDirectionNone;
}

bool isTStreetAngle(const std::vector<AngleInterval>& intervals, int32_t angle) {
  const AngleInterval* entry = lastOfDirection(intervals, kDirectionTStreet);
  if (entry == nullptr) {
    return false;
  }
  // With a tolerance of 15, the angles 80 and -100 both match, since |90 - 80| and |90 - 100| are
  // both 10; the 64-bit cast keeps the absolute value of the lowest int32 defined.
  return std::abs(90 - std::abs(static_cast<int64_t>(angle))) <= entry->upper;
}

bool isBifurcationAngle(const std::vector<AngleInterval>& intervals, int32_t angle) {
  const AngleInterval* entry = lastOfDirection(intervals, kDirectionBifurcation);
  return entry != nullptr && angle >= entry->lower && angle <= entry->upper;
}

bool isIgnoredAngle(const std::vector<AngleInterval>& intervals, int32_t angle) {
  const AngleInterval* entry = lastOfDirection(intervals, kDirectionIgnore);
  // The test is strict and reads only the upper angle: with 10, the angles 9 and -9 are ignored
  // but 10 is not.
  return entry == nullptr || std::abs(static_cast<int64_t>(angle)) < entry->upper;
}
