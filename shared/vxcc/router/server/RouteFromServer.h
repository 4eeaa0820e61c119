#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <json/json.h>

#include "shared/vxcc/router/route/SRouteSolverInput.h"
#include "shared/vxcc/router/route/ServerRouteResult.h"

// Asks the route server at `base` (with the server's `name` and interface `version`) for
// the route of `input` and reads its answer, left in `root`, into `routes` (one entry per
// route of the answer). The api code: 600, the answer's own, or performRouteServerGet's.
int32_t requestRouteFromServer(const std::string& base, const std::string& name,
                               const std::string& version, const SRouteSolverInput& input,
                               std::vector<ServerRouteResult>& routes, bool singleAttempt,
                               const std::atomic<bool>* keepRunning,
                               const std::atomic<bool>* internetAvailable, Json::Value& root);
