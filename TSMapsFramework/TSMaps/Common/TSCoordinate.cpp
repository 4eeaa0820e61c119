/*
 * Stamps each coordinate made by the default constructor with the wall-clock time at which it was
 * made.
 */
#include "TSMapsFramework/TSMaps/Common/TSCoordinate.h"

#include "platform/clock/WallClock.h"

TSCoordinate::TSCoordinate() : time_(platform::WallClock::now()) {}
