#pragma once

#include <cstdint>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"

// Float-to-integer steps of the grid and texture code. Float-to-int conversion
// of NaN or of a value outside the int range is undefined behaviour, so these
// answer 0 for NaN and saturate at the int range instead.

// The largest integer not above the float.
std::int32_t floorToInt(float value);

// Moves `value` once by the range length when it lies outside [low, high].
float wrapIntoRange(float value, float low, float high);
