#pragma once

#include <cstdint>

// Api codes a server-like request is refused with while it is read.
// A required key is missing.
inline constexpr int32_t kApiCodeMissingKey = 610;
inline constexpr int32_t kApiCodeInvalidValue = 611;
// A start or via point that cannot be used.
inline constexpr int32_t kApiCodeBadStart = 681;
// A destination that cannot be used; in the Inrix dialect, no waypoint 2.
inline constexpr int32_t kApiCodeBadDestination = 682;
// No routing profile fits a reachable-area request.
inline constexpr int32_t kApiCodeNoProfile = 683;
// The Inrix waypoint numbers have a gap.
inline constexpr int32_t kApiCodeWaypointGap = 684;
// A request that cannot be computed as given: an even number of energy weights, or a
// reachable area asked in a dialect that has none.
inline constexpr int32_t kApiCodeNotComputable = 690;
// The request's path names no service.
inline constexpr int32_t kApiCodeUnknownPath = 621;
