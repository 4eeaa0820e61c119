#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// One line of the angle configuration: the turn angles, in whole degrees positive to the
// right, that a direction covers.
struct AngleInterval {
  int32_t lower = 0;
  int32_t upper = 0;
  // An AdviceDirection.
  int32_t direction = -1;
};

// The entry of a key and its value "lower|upper". With several '|' the numbers around the
// last one count, a final '|' makes the upper angle the lower one, and a value without '|'
// is the upper angle, which the lower one then equals. None when the key names no
// direction.
std::optional<AngleInterval> angleIntervalFromPair(std::string_view key, std::string_view value);

// The entries are in the byte order of their keys: the lookups search from the last.

// The direction of a turn angle, or kDirectionNone. A U-turn covers the angles outside its
// interval (its bounds included); every other direction the angles inside it.
int32_t directionForAngle(const std::vector<AngleInterval>& intervals, int32_t angle);
// Whether the angle is as near to a right angle as the T-street tolerance (its upper angle).
bool isTStreetAngle(const std::vector<AngleInterval>& intervals, int32_t angle);
bool isBifurcationAngle(const std::vector<AngleInterval>& intervals, int32_t angle);
// Whether a bend is too small to mention; without an ignore entry every bend is.
bool isIgnoredAngle(const std::vector<AngleInterval>& intervals, int32_t angle);
