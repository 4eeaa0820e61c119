/*
 * Each new coordinate is stamped with the wall clock's current time; every other value starts at
 * zero or empty.
 */
#include "TSMapsFramework/TSMaps/Common/geometry/TSCoordinate.h"

#include "platform/clock/WallClock.h"

TSCoordinate::TSCoordinate() : time_(platform::WallClock::now()) {}
