#pragma once

#include <cstdint>

// Microseconds of the monotonic system clock: the time base of animations and
// gestures, unaffected by changes of the wall clock. Tests may hold it and move it on
// themselves, so that gestures and animations take the times they choose. Safe from any
// thread.
int64_t uptimeMicroseconds();

// From now on uptimeMicroseconds() answers `micros`, until advanced, set again or reset.
void setUptimeForTesting(int64_t micros);
// Moves a held clock on; on the system clock it does nothing.
void advanceUptimeForTesting(int64_t micros);
// Back to the system clock.
void resetUptimeForTesting();
