#pragma once

#include <cstdint>

// Api codes a server-like request is refused with while it is read.
inline constexpr int32_t kApiCodeInvalidValue = 611;
// A start or via point that cannot be used.
inline constexpr int32_t kApiCodeBadStart = 681;
