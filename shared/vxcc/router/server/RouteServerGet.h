#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <json/json.h>

#include "shared/vxcc/router/server/RetryClock.h"

// GETs `url` from the route server on the calling thread and parses the answer's body,
// whatever its HTTP status, into `root`. 600 when the body is JSON whose root is null or
// an object; 909 while the engine is offline, 910 when `internetAvailable` (when given) is
// false, 901 when `keepRunning` (when given) turns false, 690 for any other failure.
// A connection that cannot be opened or a request that cannot be sent is tried again,
// unless `singleAttempt`, after a pause that doubles from 0.25 s up to 4 s; a long wait is
// told to the host through the online-route-computation-hanging callback after more than
// 10, 27, 61, 129 ... seconds.
int32_t performRouteServerGet(const std::string& url, bool singleAttempt,
                              const std::atomic<bool>* keepRunning,
                              const std::atomic<bool>* internetAvailable, Json::Value& root,
                              RetryClock& clock = steadyRetryClock());
