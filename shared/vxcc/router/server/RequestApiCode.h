#pragma once

#include <cstdint>

// Api codes a server-like request is refused with while it is read.
inline constexpr int32_t kApiCodeMissingKey = 610;
inline constexpr int32_t kApiCodeInvalidValue = 611;
inline constexpr int32_t kApiCodeUnknownService = 621;
// A start or via point (and, for reachable areas, the start) that cannot be used.
inline constexpr int32_t kApiCodeBadStart = 681;
inline constexpr int32_t kApiCodeBadDestination = 682;
