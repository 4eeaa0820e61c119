#pragma once

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/SRouteSolverInput.h"

// The routing rules of the hybrid mode: whether a route computed on board with success is
// worth checking against the route server's. Only when tiles were missing on the device and
// the area around the route's ends lacks some (`routeAreaMissing`), the request has no via
// points, one-way factors, live traffic or slopes (the server knows none of them), the
// engine is online and the route is too long for the air distance between its ends. Logs
// its verdict as the Router log tells it.
bool routingRulesAskServer(const SRouteSolverInput& input, const CRoute& route,
                           bool routeAreaMissing, bool online);

// Whether the route computed on board misses road or terrain tiles.
bool routeMissesTiles(const CRouterOutput& route);
