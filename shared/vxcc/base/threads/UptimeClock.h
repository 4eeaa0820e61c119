#pragma once

#include <cstdint>

// Microseconds of the monotonic system clock: the time base of animations and
// gestures, unaffected by changes of the wall clock.
int64_t uptimeMicroseconds();
