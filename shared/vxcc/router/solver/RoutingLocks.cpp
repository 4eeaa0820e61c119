/*
 * Defines the on-board mutex, exposed through a constant pointer, and the tracker lock.
 */
#include "shared/vxcc/router/solver/RoutingLocks.h"

namespace {

std::mutex gOnboardRoutingMutex;

}  // namespace

std::mutex* const gAntiMultiThreadingMutexPtr = &gOnboardRoutingMutex;
std::shared_mutex gPoiTrackerRoutingLock;
