#pragma once

#include <mutex>
#include <shared_mutex>

// The process-wide locks of on-board routing, taken in this order:
// gAntiMultiThreadingMutexPtr, then the routing data lock for reading (live traffic), then
// gPoiTrackerRoutingLock for reading (the place tracker's solver).

// One on-board route computation, reachable area or solver memory release at a time,
// whatever the solver. Set from program start.
extern std::mutex* const gAntiMultiThreadingMutexPtr;

// Read by the place tracker's solver for a whole computation; written by the route
// manager's solver while the routing map releases tiles or clears its slope attempts.
extern std::shared_mutex gPoiTrackerRoutingLock;
